// Windows paths on the machine root: their normal form, the mapping to host
// paths and back, the process's current directory, and the folders and
// drives that Windows reports.
//
// The mapping. Drive X: is the folder $ROOT/x (a lower-case letter) and the
// UNC share \\server\share is $ROOT/unc/server/share, where $ROOT is
// platform::MachineRoot(). A drive exists when its folder exists; nothing here
// creates drives or shares. One drive is mapped elsewhere: Z: is the host's
// "/", so that files outside the root (the modules in the build's bin folder,
// for instance) have Windows paths too, and the path GetModuleFileName gives
// for them can be handed back to LoadLibrary or CreateFile.
//
// Normal form, as Windows builds it: "\" and "/" both separate; runs of
// separators count as one; "." and ".." are resolved by the text alone and
// never climb above the drive or the share; a relative path is taken against
// the current directory ("C:\" at start and whenever the machine root
// changes), "\x" against the root of the current directory and "D:x" against
// the root of D: unless the current directory is on D:. Trailing dots and
// spaces are trimmed from the last name (unless the path ends in a
// separator), and one trailing dot from every other name.
//
// Lookups are case-insensitive and case-preserving: each name is matched
// exactly first, then with platform::CompareNoCase against the names in its
// host folder; a name that does not exist keeps the spelling given, so that
// creating it uses that spelling. Host names are UTF-8. A name with a
// character Windows refuses (< > : " | ? * or a control character), or longer
// than 255 UTF-16 units, gives ERROR_INVALID_NAME; a path longer than 32767
// units gives ERROR_FILENAME_EXCED_RANGE.
//
// All functions may be called from any thread; the current directory is one
// per process, as on Windows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

// The functions that return a path copy it with its terminator when it fits
// and return its length without the terminator; when it does not fit they
// write nothing and return the size needed, terminator included. Sizes and
// lengths count characters of the buffer's type (bytes of the ANSI code page
// for the A forms). Failure returns 0 with the last error set.

// The normal form of `fileName` (it need not exist). `filePart`, when not
// null, receives a pointer to the last name in `buffer`, or null when the path
// ends in a separator.
[[nodiscard]] DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
[[nodiscard]] DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart);

// The current directory: no trailing separator except at the root ("C:\").
[[nodiscard]] DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
[[nodiscard]] DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer);
// Fails with ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a folder that
// does not exist and ERROR_DIRECTORY for a file.
BOOL SetCurrentDirectoryA(LPCSTR pathName);
BOOL SetCurrentDirectoryW(LPCWSTR pathName);

// The profile's Windows folder; its system folder (System32 on the NT family,
// System on 9x); its Temp folder with a trailing backslash.
[[nodiscard]] UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
[[nodiscard]] UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
[[nodiscard]] UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
[[nodiscard]] UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);
[[nodiscard]] DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);
[[nodiscard]] DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);

// DRIVE_FIXED for the root of a drive whose folder exists ("C:\" or "C:"),
// DRIVE_REMOTE for the root of a UNC share that exists, DRIVE_NO_ROOT_DIR for
// anything else. Null means the root of the current directory.
UINT GetDriveTypeA(LPCSTR rootPathName);
UINT GetDriveTypeW(LPCWSTR rootPathName);

// Sizes of the host file system that holds the folder (statvfs). Null means
// the root of the current directory; any out pointer may be null.
[[nodiscard]] BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                                       PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes);
[[nodiscard]] BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                                       PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes);

// There are no 8.3 names here: both copy the path as it is, after checking
// that it exists (ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND otherwise).
// The source and the destination may be the same buffer.
[[nodiscard]] DWORD GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD bufferLength);
[[nodiscard]] DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD bufferLength);
[[nodiscard]] DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD bufferLength);
[[nodiscard]] DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD bufferLength);

[[nodiscard]] inline DWORD GetFullPathName(LPCSTR n, DWORD l, LPSTR b, LPSTR* f) {
  return GetFullPathNameA(n, l, b, f);
}
[[nodiscard]] inline DWORD GetFullPathName(LPCWSTR n, DWORD l, LPWSTR b, LPWSTR* f) {
  return GetFullPathNameW(n, l, b, f);
}
[[nodiscard]] inline DWORD GetCurrentDirectory(DWORD l, LPSTR b) { return GetCurrentDirectoryA(l, b); }
[[nodiscard]] inline DWORD GetCurrentDirectory(DWORD l, LPWSTR b) { return GetCurrentDirectoryW(l, b); }
inline BOOL SetCurrentDirectory(LPCSTR p) { return SetCurrentDirectoryA(p); }
inline BOOL SetCurrentDirectory(LPCWSTR p) { return SetCurrentDirectoryW(p); }
[[nodiscard]] inline UINT GetWindowsDirectory(LPSTR b, UINT s) { return GetWindowsDirectoryA(b, s); }
[[nodiscard]] inline UINT GetWindowsDirectory(LPWSTR b, UINT s) { return GetWindowsDirectoryW(b, s); }
[[nodiscard]] inline UINT GetSystemDirectory(LPSTR b, UINT s) { return GetSystemDirectoryA(b, s); }
[[nodiscard]] inline UINT GetSystemDirectory(LPWSTR b, UINT s) { return GetSystemDirectoryW(b, s); }
[[nodiscard]] inline DWORD GetTempPath(DWORD l, LPSTR b) { return GetTempPathA(l, b); }
[[nodiscard]] inline DWORD GetTempPath(DWORD l, LPWSTR b) { return GetTempPathW(l, b); }
// These two are often called with NULL, so their generic names follow the
// build's TCHAR instead of the argument's type.
inline UINT GetDriveType(LPCTSTR r) {
#ifdef UNICODE
  return GetDriveTypeW(r);
#else
  return GetDriveTypeA(r);
#endif
}
[[nodiscard]] inline BOOL GetDiskFreeSpaceEx(LPCTSTR d, PULARGE_INTEGER a, PULARGE_INTEGER t, PULARGE_INTEGER f) {
#ifdef UNICODE
  return GetDiskFreeSpaceExW(d, a, t, f);
#else
  return GetDiskFreeSpaceExA(d, a, t, f);
#endif
}
[[nodiscard]] inline DWORD GetLongPathName(LPCSTR s, LPSTR l, DWORD n) { return GetLongPathNameA(s, l, n); }
[[nodiscard]] inline DWORD GetLongPathName(LPCWSTR s, LPWSTR l, DWORD n) { return GetLongPathNameW(s, l, n); }
[[nodiscard]] inline DWORD GetShortPathName(LPCSTR l, LPSTR s, DWORD n) { return GetShortPathNameA(l, s, n); }
[[nodiscard]] inline DWORD GetShortPathName(LPCWSTR l, LPWSTR s, DWORD n) { return GetShortPathNameW(l, s, n); }

namespace platform {

// A Windows path in normal form, taken apart.
struct WindowsPath {
  std::u16string root;                // "C:" or "\\server\share", spelled as given
  std::vector<std::u16string> names;  // below the root; never "." or ".."
  bool trailingSeparator = false;     // the text ended in a separator

  bool IsRoot() const { return names.empty(); }
  bool IsUnc() const { return root.size() > 2 && root[0] == u'\\'; }
  // "C:\a\b", "C:\" for a root, "\\server\share\a"; a trailing separator is
  // kept when there was one.
  std::u16string Text() const;
};

// Normalises `path` (see above). Characters are not checked here: the normal
// form of a pattern such as "C:\a\*.txt" is valid. Fails with
// ERROR_PATH_NOT_FOUND for an empty path, ERROR_BAD_PATHNAME for a UNC path
// without a share, ERROR_FILENAME_EXCED_RANGE for an overlong one.
[[nodiscard]] bool ParseWindowsPath(std::u16string_view path, WindowsPath* result);

// The host path of a Windows path (case-insensitive lookup, see above); false
// with the last error set when the path is not valid. The host path need not
// exist.
[[nodiscard]] bool HostPathFromWindows(std::u16string_view windowsPath, std::string* hostPath);
[[nodiscard]] bool HostPathFromParsed(const WindowsPath& path, std::string* hostPath);

// The Windows path of an absolute host path: under the machine root by its
// drive or share, elsewhere through Z:. Empty for a relative path.
std::u16string WindowsPathFromHost(const std::string& hostPath);

// Whether `name` may be a file or folder name (no character Windows refuses,
// 1..255 units). `wildcards` allows '*' and '?' as in a search pattern.
bool IsValidWindowsName(std::u16string_view name, bool wildcards = false);

// Looks `name` up in the host folder: the exact name when it exists, else the
// first (in byte order) whose UTF-16 form equals it without case. False when
// there is none.
[[nodiscard]] bool FindNameNoCase(const std::string& hostFolder, std::u16string_view name, std::string* hostName);

// The current directory in normal form.
std::u16string CurrentDirectory();

// Copies `text` out under the rules above; the ANSI form converts to the
// machine's code page first.
DWORD CopyTextOut(std::u16string_view text, LPWSTR buffer, DWORD size);
DWORD CopyTextOut(std::u16string_view text, LPSTR buffer, DWORD size);

}  // namespace platform
