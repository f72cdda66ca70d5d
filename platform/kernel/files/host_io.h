// What the kernel's file functions share: a caller's path resolved to the
// host, host errors reported as Windows reports them for a path, status of
// host files, whole reads and writes, and the Windows attributes kept on the
// host.
//
// Attributes: FILE_ATTRIBUTE_READONLY is the absence of the owner-write bit,
// enforced by the kernel's functions themselves since tests run as root.
// HIDDEN, SYSTEM and ARCHIVE are kept in the extended attribute
// "user.vqx.attributes" (four bytes, little-endian); on a file system without
// user extended attributes they are dropped. A file without that attribute
// reports ARCHIVE, as a file Windows has just created does; a folder reports
// none. A symbolic link seen without following it reports
// FILE_ATTRIBUTE_REPARSE_POINT only, never DIRECTORY, so that tree walks do not
// descend into it.
//
// Internal to platform/kernel. Thread-safe (no state).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "platform/base/types.h"
#include "platform/kernel/paths.h"

namespace platform {

// The UTF-16 form of an A function's string argument (ANSI code page); a
// null argument stays null.
class WideFromAnsi {
 public:
  explicit WideFromAnsi(LPCSTR text);
  LPCWSTR get() const { return null_ ? nullptr : text_.c_str(); }

 private:
  std::u16string text_;
  bool null_;
};

struct ResolvedPath {
  WindowsPath windows;
  std::u16string full;  // windows.Text(), without a trailing separator
  std::string host;
  bool trailingSeparator = false;  // the caller's path ended in one, naming a folder
};

// Parses and maps a caller's path; null gives ERROR_PATH_NOT_FOUND. False
// with the last error set on failure.
[[nodiscard]] bool ResolvePath(LPCWSTR path, ResolvedPath* result);

// The Win32 code for a host error on `hostPath`: a missing name is
// ERROR_FILE_NOT_FOUND when its folder exists and ERROR_PATH_NOT_FOUND when
// not; a file where a folder was needed is ERROR_PATH_NOT_FOUND; a folder
// where a file was needed is ERROR_ACCESS_DENIED.
DWORD ErrorForPath(int error, const std::string& hostPath);
// Sets that code as the last error and returns FALSE.
BOOL FailForPath(int error, const std::string& hostPath);

// The folder part of a host path ("/" for a top-level name).
std::string HostFolderOf(const std::string& hostPath);

struct HostStat {
  mode_t mode = 0;
  dev_t device = 0;
  ino_t inode = 0;
  ULONGLONG size = 0;
  FILETIME creation{};  // the birth time where the file system keeps one, else the last write
  FILETIME lastAccess{};
  FILETIME lastWrite{};
};

// Status of a path (following a final symbolic link or not) or an open file;
// false with errno set.
[[nodiscard]] bool StatPath(const std::string& hostPath, bool followLink, HostStat* result);
[[nodiscard]] bool StatFile(int fd, HostStat* result);

inline bool IsReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// The attributes below: READONLY from the mode, the stored ones from the
// extended attribute, DIRECTORY or REPARSE_POINT from the type, NORMAL when
// there is nothing else.
DWORD AttributesOf(const std::string& hostPath, const HostStat& status);

// The stored attributes (HIDDEN, SYSTEM, ARCHIVE) of a path, with `present`
// false when none are stored; and storing them. Storing succeeds when the file
// system keeps no extended attributes (the attributes are dropped).
[[nodiscard]] DWORD StoredAttributes(const std::string& hostPath, bool* present);
[[nodiscard]] bool StoreAttributes(const std::string& hostPath, DWORD attributes);
[[nodiscard]] bool StoreAttributes(int fd, DWORD attributes);

// Reads until `size` bytes or the end of the file; writes all `size` bytes,
// retrying short writes. Both retry EINTR; on failure errno is set and the
// count done so far is in *done.
[[nodiscard]] bool ReadFully(int fd, void* data, size_t size, size_t* done);
[[nodiscard]] bool WriteFully(int fd, const void* data, size_t size, size_t* done);

// fsync of the folder that holds `hostPath`, so that a rename survives a crash.
[[nodiscard]] bool SyncFolderOf(const std::string& hostPath);

}  // namespace platform
