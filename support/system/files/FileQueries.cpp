// Questions about files and folders.
#include "support/system/files/FileQueries.h"

#include <cstring>

#include "platform/base/clock.h"
#include "platform/base/tstring.h"
#include "platform/kernel/files.h"
#include "resources/vqxr132_ids.h"
#include "support/base/text/PathText.h"
#include "support/system/ErrorReporter.h"
#include "support/system/OwnedHandles.h"
#include "support/system/files/CMappedFile.h"

namespace {

// The file queries below share this test, so they agree that a null or empty path or a folder is
// not a file. `data` may be used only after true.
bool RegularFileData(LPCTSTR path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  if (!path || !*path || !GetFileAttributesEx(path, GetFileExInfoStandard, data)) return false;
  return (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool SameBytes(LPCTSTR a, LPCTSTR b) {
  CMappedFile first, second;
  const void* bytesA = first.Open(a, false);
  const void* bytesB = bytesA ? second.Open(b, false) : nullptr;
  // The sizes of the two mappings are compared before the bytes, so memcmp cannot run past the end
  // of the shorter one.
  return bytesB && first.GetSize() == second.GetSize() && std::memcmp(bytesA, bytesB, first.GetSize()) == 0;
}

}  // namespace

// Whatever keeps the attributes from being read, not just a missing file, gives false.
bool FileExists(LPCTSTR path, bool report) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (RegularFileData(path, &data)) return true;
  if (report) ShowMessageById(kStrFileMissing, {path ? path : TEXT("")});
  return false;
}

bool FileExistsIn(LPCTSTR folder, LPCTSTR name, bool report) {
  TCHAR path[MAX_PATH];
  JoinPath(folder, name, path);
  return FileExists(path, report);
}

bool IsDirectory(LPCTSTR path) {
  if (!path || !*path) return false;
  const DWORD attributes = GetFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsSymbolicLink(LPCTSTR path) {
  // The search reports an entry as it is, where the attribute functions
  // follow a link.
  WIN32_FIND_DATA entry;
  HANDLE find = path && *path ? FindFirstFile(path, &entry) : INVALID_HANDLE_VALUE;
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  // Other reparse points, such as junctions, carry this attribute too and count as links here.
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// False can also mean that the folder could not be searched, so it does not prove that the folder
// holds something.
bool IsFolderEmpty(LPCTSTR folder) {
  TCHAR pattern[MAX_PATH];
  JoinPath(folder, TEXT("*.*"), pattern);
  if (!pattern[0]) return false;
  WIN32_FIND_DATA entry;
  HANDLE find = FindFirstFile(pattern, &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool empty = true;
  do {
    const LPCTSTR name = entry.cFileName;
    // The entries for the folder itself and its parent do not count. The first other entry ends
    // the search.
    if (_tcscmp(name, TEXT(".")) != 0 && _tcscmp(name, TEXT("..")) != 0) empty = false;
  } while (empty && FindNextFile(find, &entry));
  FindClose(find);
  return empty;
}

bool IsFileWritable(LPCTSTR path) {
  // A file that is not there yet counts as writable; the rights on its folder are not looked at.
  if (!FileExists(path, false)) return true;
  // Opening for writing is the test: it fails for a read-only file and for one that another handle
  // holds open for writing. OPEN_EXISTING leaves the contents alone, and the handle is closed on
  // return.
  const OwnedFileHandle file(CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  return static_cast<bool>(file);
}

bool IsFileWritableIn(LPCTSTR folder, LPCTSTR name) {
  TCHAR path[MAX_PATH];
  JoinPath(folder, name, path);
  return IsFileWritable(path);
}

bool GetFileSizeChecked(LPCTSTR path, DWORD* size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // A folder gets the message for a missing file too, and `size` is then left as it was.
  if (!RegularFileData(path, &data)) {
    ShowMessageById(kStrFileMissing, {path ? path : TEXT("")});
    return false;
  }
  *size = data.nFileSizeLow;
  return true;
}

// False when the times are equal or when either file is missing, so false does not mean that `b`
// is the newer one.
bool IsNewerFile(LPCTSTR a, LPCTSTR b) {
  WIN32_FILE_ATTRIBUTE_DATA dataA, dataB;
  return RegularFileData(a, &dataA) && RegularFileData(b, &dataB) &&
         CompareFileTime(&dataB.ftLastWriteTime, &dataA.ftLastWriteTime) < 0;
}

// Compares what the files hold, not whether the paths lead to one file. Different sizes settle it
// without opening either. After that, equal write times are enough without `compareContents`; with
// it, the times are ignored and the bytes decide.
bool IsSameFile(LPCTSTR a, LPCTSTR b, bool compareContents) {
  WIN32_FILE_ATTRIBUTE_DATA dataA, dataB;
  if (!RegularFileData(a, &dataA) || !RegularFileData(b, &dataB)) return false;
  if (dataA.nFileSizeLow != dataB.nFileSizeLow || dataA.nFileSizeHigh != dataB.nFileSizeHigh) return false;
  if (!compareContents) return CompareFileTime(&dataA.ftLastWriteTime, &dataB.ftLastWriteTime) == 0;
  return SameBytes(a, b);
}
