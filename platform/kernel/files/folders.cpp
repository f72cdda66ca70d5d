// The path functions that report folders and drives: GetFullPathName, the
// Windows, system and temporary folders, drive types, free space, and the
// long and short forms of a path.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/kernel/files/host_io.h"
#include "platform/kernel/paths.h"

namespace platform {
namespace {

// Answers questions about folders and drives from two sources: the machine's settings for the
// Windows, system and temporary folders, and the host's stat and statvfs for what depends on a
// real path. Caller paths are parsed and mapped to the host before they are examined, and text
// goes back through helpers that return the length when it fits and the size needed when it does
// not. Most A functions convert their argument and call the W form; those that return part of the
// caller's path work on bytes themselves.
std::u16string WindowsFolder() { return Utf16FromUtf8(Machine().windowsDirectory); }

std::u16string SystemFolder() { return WindowsFolder() + u"\\" + Utf16FromUtf8(Machine().SystemDirectory()); }

// Ends in a separator, unlike the other two folders, so callers can append a file name directly.
std::u16string TempFolder() { return WindowsFolder() + u"\\Temp\\"; }

// The path "\" has no drive of its own, so the parser completes it from the current directory.
// Used where a caller passes null for the root.
WindowsPath RootOfCurrentDirectory() {
  WindowsPath root;
  (void)ParseWindowsPath(u"\\", &root);  // a constant that always parses
  return root;
}

// "C:" alone names the drive here, not the current directory on it.
bool IsBareDrive(std::u16string_view text) {
  return text.size() == 2 && text[1] == u':' &&
         ((text[0] >= u'A' && text[0] <= u'Z') || (text[0] >= u'a' && text[0] <= u'z'));
}

// Maps a path to the host and accepts it if it is an existing folder; stat follows links, so a
// link to a folder passes. `host` is written on success alone.
bool FolderStatus(std::u16string_view text, std::string* host) {
  ResolvedPath path;
  // A string_view need not end in a zero, which ResolvePath's pointer argument needs.
  const std::u16string copy(text);
  if (!ResolvePath(copy.c_str(), &path)) return false;
  struct stat st;
  if (stat(path.host.c_str(), &st) != 0) return FailForPath(errno, path.host);
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  *host = path.host;
  return true;
}

// Callers may pass null for a figure they do not want. 1000 blocks of 4096 bytes give 4096000.
void StoreSize(PULARGE_INTEGER out, unsigned long long blocks, unsigned long long blockSize) {
  if (out) out->QuadPart = blocks * blockSize;
}

bool PathExists(LPCWSTR path) {
  ResolvedPath resolved;
  if (!ResolvePath(path, &resolved)) return false;
  struct stat st;
  // FailForPath returns FALSE after setting the last error, so the expression is both the answer
  // and the error report.
  return stat(resolved.host.c_str(), &st) == 0 || FailForPath(errno, resolved.host);
}

// Returns the length without the zero when the text fits, else the size needed with it. "abc" with
// a size of 4 is copied and gives 3; with a size of 3 nothing is written and the result is 4.
DWORD CopyBytesOut(const char* text, LPSTR buffer, DWORD size) {
  const size_t length = std::strlen(text);
  if (!buffer || size <= length) return static_cast<DWORD>(length + 1);
  // The caller may pass one buffer for both input and output, and memcpy does not allow overlap.
  std::memmove(buffer, text, length + 1);
  return static_cast<DWORD>(length);
}

}  // namespace
}  // namespace platform

using platform::CopyTextOut;

DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart) {
  // Cleared first so that the failure returns below leave no stale pointer with the caller.
  if (filePart) *filePart = nullptr;
  if (!fileName) return platform::Fail(ERROR_INVALID_PARAMETER);
  platform::WindowsPath parsed;
  if (!platform::ParseWindowsPath(fileName, &parsed)) return 0;
  const std::u16string full = parsed.Text();
  const DWORD result = CopyTextOut(full, buffer, bufferLength);
  // A result below bufferLength means the text was copied. A root or a path that ends in a
  // separator has no file part, so the pointer stays null. For "C:\src\a.txt" the length is 12 and
  // the last name 5, so it points at offset 7.
  if (filePart && result < bufferLength && !parsed.IsRoot() && !parsed.trailingSeparator) {
    *filePart = buffer + (full.size() - parsed.names.back().size());
  }
  return result;
}

DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
  if (filePart) *filePart = nullptr;
  if (!fileName) return platform::Fail(ERROR_INVALID_PARAMETER);
  platform::WindowsPath parsed;
  if (!platform::ParseWindowsPath(platform::Utf16FromAnsi(fileName), &parsed)) return 0;
  const std::u16string full = parsed.Text();
  const DWORD result = CopyTextOut(full, buffer, bufferLength);
  if (filePart && result < bufferLength && !parsed.IsRoot() && !parsed.trailingSeparator) {
    // Offsets in the output count bytes, and a character may take more than one in the ANSI code
    // page. The folder part is converted by itself to find where the name starts.
    const std::u16string folder = full.substr(0, full.size() - parsed.names.back().size());
    *filePart = buffer + platform::AnsiFromUtf16(folder).size();
  }
  return result;
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) { return CopyTextOut(platform::WindowsFolder(), buffer, size); }
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) { return CopyTextOut(platform::WindowsFolder(), buffer, size); }
UINT GetSystemDirectoryA(LPSTR buffer, UINT size) { return CopyTextOut(platform::SystemFolder(), buffer, size); }
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) { return CopyTextOut(platform::SystemFolder(), buffer, size); }
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer) {
  return CopyTextOut(platform::TempFolder(), buffer, bufferLength);
}
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
  return CopyTextOut(platform::TempFolder(), buffer, bufferLength);
}

UINT GetDriveTypeW(LPCWSTR rootPathName) {
  platform::WindowsPath root;
  if (!rootPathName) {
    root = platform::RootOfCurrentDirectory();
  } else {
    std::u16string text = rootPathName;
    if (platform::IsBareDrive(text)) text += u'\\';
    // Just a root has a drive type here: "C:\" is accepted, while "C:\src" gives DRIVE_NO_ROOT_DIR
    // even if it exists.
    if (!platform::ParseWindowsPath(text, &root) || !root.IsRoot()) return DRIVE_NO_ROOT_DIR;
  }
  std::string host;
  struct stat st;
  if (!platform::HostPathFromParsed(root, &host) || stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return DRIVE_NO_ROOT_DIR;
  }
  // The type comes from the form of the path, not from the host's file system: a UNC root is
  // remote and any other is fixed.
  return root.IsUnc() ? DRIVE_REMOTE : DRIVE_FIXED;
}

UINT GetDriveTypeA(LPCSTR rootPathName) { return GetDriveTypeW(platform::WideFromAnsi(rootPathName).get()); }

BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes) {
  const std::u16string text = directoryName ? directoryName : platform::RootOfCurrentDirectory().Text();
  std::string host;
  // Checked before statvfs, which would also accept a plain file; that case fails with
  // ERROR_DIRECTORY.
  if (!platform::FolderStatus(text, &host)) return FALSE;
  struct statvfs fs;
  if (statvfs(host.c_str(), &fs) != 0) return platform::FailFromErrno();
  // statvfs counts blocks in units of f_frsize, not f_bsize. f_bavail leaves out blocks reserved
  // for privileged users, so this figure can be smaller than the total free space below.
  platform::StoreSize(freeBytesAvailableToCaller, fs.f_bavail, fs.f_frsize);
  platform::StoreSize(totalNumberOfBytes, fs.f_blocks, fs.f_frsize);
  platform::StoreSize(totalNumberOfFreeBytes, fs.f_bfree, fs.f_frsize);
  return TRUE;
}

BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes) {
  return GetDiskFreeSpaceExW(platform::WideFromAnsi(directoryName).get(), freeBytesAvailableToCaller,
                             totalNumberOfBytes, totalNumberOfFreeBytes);
}

DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD bufferLength) {
  if (!shortPath) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (!platform::PathExists(shortPath)) return 0;
  // The text is copied to a string before the output is written, so longPath may be the same
  // buffer as shortPath. The path comes back as the caller wrote it, neither completed nor changed
  // in case.
  return CopyTextOut(std::u16string(shortPath), longPath, bufferLength);
}

DWORD GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD bufferLength) {
  if (!shortPath) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (!platform::PathExists(platform::WideFromAnsi(shortPath).get())) return 0;
  // The caller's own bytes are returned, so a trip through UTF-16 and back cannot alter them; the
  // wide form serves the existence check alone.
  return platform::CopyBytesOut(shortPath, longPath, bufferLength);
}

DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD bufferLength) {
  // A path serves as its own short form, so the two directions give the same result and fail alike
  // for a missing path.
  return GetLongPathNameW(longPath, shortPath, bufferLength);
}

DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD bufferLength) {
  return GetLongPathNameA(longPath, shortPath, bufferLength);
}
