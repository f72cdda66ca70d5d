// Operations on files and folders.
#include "support/system/files/FileOperations.h"

#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/PathText.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/File.h"
#include "support/system/files/FileQueries.h"

void FolderOf(LPCTSTR path, LPTSTR folder) {
  CopyStringBounded(folder, MAX_PATH, path);
  *GetFileNamePart(folder) = 0;
}

bool ReplaceWithTemp(LPCTSTR temp, LPCTSTR destination) {
  // MOVEFILE_COPY_ALLOWED is not given, so the move fails rather than turning into a copy when the
  // two paths are on different volumes. The temporary file therefore has to be made on the
  // destination's volume.
  if (MoveFileEx(temp, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD error = GetLastError();
  (void)DeleteFile(temp);  // clean-up: the move's error is the one that counts
  SetLastError(error);
  return false;
}

namespace {

bool WriteAll(HANDLE file, const void* data, DWORD length) {
  DWORD written = 0;
  if (length && !WriteFile(file, data, length, &written, nullptr)) return false;
  // WriteFile can succeed with a short count and then gives no error of its own, so one is
  // supplied. A length of 0 skips the write and passes this test.
  if (written != length) return platform::Fail(ERROR_WRITE_FAULT);
  return true;
}

}  // namespace

// Tries a plain delete first and touches attributes only after access was denied. `error` holds
// the result of the last delete tried, because the calls in between can change the system's value.
bool ForceDeleteFile(LPCTSTR path, bool quiet) {
  if (DeleteFile(path)) return true;
  DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED && !IsSymbolicLink(path)) {
    // Read-only: clear the attribute for the delete, and put it back if the
    // file stays. Never through a link, whose target lies outside the path.
    const DWORD attributes = GetFileAttributes(path);
    // Deleting a folder is also refused with access denied, so folders are ruled out before any
    // attribute is changed.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL)) {
      if (DeleteFile(path)) return true;
      error = GetLastError();
      (void)SetFileAttributes(path, attributes);  // best effort: the delete's error is the one that counts
    }
  }
  // This also covers a file that vanished between the first delete and the second.
  if (error == ERROR_FILE_NOT_FOUND) return true;
  if (!quiet) ShowMessageById(kStrFileDeleteFailed, {path});
  SetLastError(error);
  return false;
}

bool DeleteFileIn(LPCTSTR folder, LPCTSTR name, bool quiet) {
  TCHAR path[MAX_PATH];
  JoinPath(folder, name, path);
  return ForceDeleteFile(path, quiet);
}

bool CopyFileReplacing(LPCTSTR source, LPCTSTR destination) {
  const DWORD attributes = GetFileAttributes(destination);
  const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                        (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  // Only the read-only bit is cleared; the other attributes stay. They are put back only when the
  // copy fails, since after a success the destination carries the source's attributes.
  if (readOnly && !SetFileAttributes(destination, attributes & ~FILE_ATTRIBUTE_READONLY)) return false;
  // CopyFile builds the copy under another name and renames it into place.
  if (CopyFile(source, destination, FALSE)) return true;
  const DWORD error = GetLastError();
  if (readOnly) (void)SetFileAttributes(destination, attributes);  // best effort: the copy's error counts
  SetLastError(error);
  return false;
}

bool CopyFileOver(LPCTSTR source, LPCTSTR destination, bool overwrite, bool quiet) {
  // With TRUE, CopyFile itself refuses an existing destination, so no separate check is needed
  // that another process could overtake.
  const bool copied = overwrite ? CopyFileReplacing(source, destination) : CopyFile(source, destination, TRUE) != 0;
  if (!copied && !quiet) {
    const DWORD error = GetLastError();
    ShowMessageById(kStrFileCopyFailed, {GetFileNamePart(source), destination});
    SetLastError(error);
  }
  return copied;
}

bool CopyFileBetweenFolders(LPCTSTR sourceFolder, LPCTSTR name, LPCTSTR destinationFolder, LPCTSTR destinationName,
                            bool overwrite, bool quiet) {
  TCHAR source[MAX_PATH];
  TCHAR destination[MAX_PATH];
  JoinPath(sourceFolder, name, source);
  if (!FileExists(source, false) || !IsDirectory(destinationFolder)) return false;
  JoinPath(destinationFolder, destinationName && *destinationName ? destinationName : name, destination);
  // An empty result means that JoinPath produced no path, so there is nothing to copy to.
  if (!destination[0]) return false;
  return CopyFileOver(source, destination, overwrite, quiet);
}

bool CreateOneFolder(LPCTSTR path) {
  if (CreateDirectory(path, nullptr)) return true;
  // A file of that name gives the same error as a folder, so IsDirectory tells them apart. A
  // folder that another thread created meanwhile counts as success.
  if (GetLastError() == ERROR_ALREADY_EXISTS && IsDirectory(path)) return true;
  const DWORD error = GetLastError();
  ShowMessageById(kStrFolderCreateFailed, {path});
  SetLastError(error);
  return false;
}

// Works from the root down, since CreateDirectory makes only the last folder of a path. For
// "C:\a\b" the loop cuts the text to "C:\a" and creates that, puts the backslash back, and the
// final call creates "C:\a\b". Folders made before a failure stay.
bool CreateFolderPath(LPCTSTR path) {
  if (!path || !*path) return true;
  TCHAR full[MAX_PATH];
  if (!GetFullPath(path, full, MAX_PATH)) return false;
  if (IsDirectory(full)) return true;
  // Skip the root: "C:\" or "\\server\share\".
  LPTSTR cut = full;
  if (full[0] == TEXT('\\') && full[1] == TEXT('\\')) {
    // For "\\server\share\dir" this finds the backslash after the server, and the next search the
    // one after the share. A path that ends before either has no folder to create and fails.
    cut = FindBackslash(full + 2);
    if (!cut) return false;
  }
  cut = FindBackslash(cut + 1);
  if (!cut) return false;
  for (cut = FindBackslash(cut + 1); cut; cut = FindBackslash(cut + 1)) {
    *cut = 0;
    // Existing parents are passed over without a create, which could be refused for lack of rights
    // although the folder is there.
    const bool made = IsDirectory(full) || CreateOneFolder(full);
    *cut = TEXT('\\');
    if (!made) return false;
  }
  return CreateOneFolder(full);
}

int CreateTempFile(LPTSTR out) { return CreateTempFileIn(nullptr, out); }

int CreateTempFileIn(LPCTSTR folder, LPTSTR out) {
  TCHAR tempFolder[MAX_PATH];
  out[0] = 0;
  if (!folder || !*folder) {
    const DWORD length = GetTempPath(MAX_PATH, tempFolder);
    // A length of MAX_PATH or more means that the path did not fit and the buffer holds no usable
    // text.
    if (length == 0 || length >= MAX_PATH) return 0;
    folder = tempFolder;
  }
  // The 0 makes GetTempFileName pick a free name and create the file, so the name is taken from
  // then on.
  if (!GetTempFileName(folder, kTempFilePrefix, 0, out)) {
    out[0] = 0;
    return 0;
  }
  return static_cast<int>(_tcslen(out));
}

bool WriteWholeFile(LPCTSTR path, const void* data, DWORD length) {
  TCHAR folder[MAX_PATH];
  TCHAR temp[MAX_PATH];
  FolderOf(path, folder);
  if (!CreateTempFileIn(folder[0] ? folder : nullptr, temp)) return false;
  // A share mode of 0 keeps others from opening the file while it is half written.
  HANDLE file = CreateFile(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  bool written = file != INVALID_HANDLE_VALUE && WriteAll(file, data, length);
  // CloseHandle stands first so that the handle is closed even after a failed write. It must be
  // closed before the move, because it was opened without sharing deletion. A failed close counts
  // as a failed write.
  if (file != INVALID_HANDLE_VALUE) written = CloseHandle(file) && written;
  if (written) return ReplaceWithTemp(temp, path);
  const DWORD error = GetLastError();
  (void)DeleteFile(temp);  // clean-up: the write's error is the one that counts
  SetLastError(error);
  return false;
}

bool MakeUniqueFileName(LPTSTR path, int size) {
  if (!FileExists(path, false)) return true;
  LPTSTR extensionAt = GetExtensionPart(path);
  TCHAR extension[MAX_PATH];
  CopyStringBounded(extension, MAX_PATH, extensionAt);
  const size_t stem = static_cast<size_t>(extensionAt - path);
  TCHAR candidate[MAX_PATH + 16];
  // Each candidate is built from the original stem, so "report_1.pdf" is followed by
  // "report_2.pdf" and not by "report_1_2.pdf". `path` is written only once a free name is found.
  for (int n = 1; n < kMaxUniqueNumber; ++n) {
    TCHAR suffix[16];
    wsprintf(suffix, TEXT("_%d"), n);
    const size_t length = stem + _tcslen(suffix) + _tcslen(extension);
    // "report.pdf" with "_1" needs 6 + 2 + 4 = 12 characters, so `size` must be at least 13 for
    // the NUL. A later suffix is never shorter, so the search ends here.
    if (size < 1 || length >= static_cast<size_t>(size) || length >= MAX_PATH) return false;
    _tcsncpy(candidate, path, stem);
    candidate[stem] = 0;
    _tcscat(candidate, suffix);
    _tcscat(candidate, extension);
    if (!FileExists(candidate, false)) {
      _tcscpy(path, candidate);
      return true;
    }
  }
  return false;
}
