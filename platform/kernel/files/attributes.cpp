// File attributes by name: GetFileAttributes(Ex) and SetFileAttributes.
#include <sys/stat.h>

#include <cerrno>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/files/faults.h"
#include "platform/kernel/files/host_io.h"

namespace platform {
namespace {

// Reads and changes file attributes by path, with the ANSI forms converting the name and calling
// the wide ones. Queries resolve and stat the path through StatByName, then AttributesOf builds
// the Windows bits. Setting splits the request in two: READONLY becomes the host's write
// permission bits, while the bits in this mask go to StoreAttributes.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

bool StatByName(LPCWSTR fileName, ResolvedPath* path, HostStat* status) {
  if (!ResolvePath(fileName, path)) return false;
  if (!StatPath(path->host, true, status)) return FailForPath(errno, path->host);
  // "name\" names a folder, never a file of that name.
  if (path->trailingSeparator && !S_ISDIR(status->mode)) return Fail(ERROR_INVALID_NAME);
  return true;
}

}  // namespace
}  // namespace platform

DWORD GetFileAttributesW(LPCWSTR fileName) {
  platform::ResolvedPath path;
  platform::HostStat status;
  if (!platform::StatByName(fileName, &path, &status)) return INVALID_FILE_ATTRIBUTES;
  return platform::AttributesOf(path.host, status);
}

// The converted temporary lives until the full expression ends, so its pointer outlasts the wide
// call.
DWORD GetFileAttributesA(LPCSTR fileName) { return GetFileAttributesW(platform::WideFromAnsi(fileName).get()); }

BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel, LPVOID fileInformation) {
  // Checked before the path, so a bad level gives ERROR_INVALID_PARAMETER even when the file does
  // not exist.
  if (infoLevel != GetFileExInfoStandard || !fileInformation) return platform::Fail(ERROR_INVALID_PARAMETER);
  platform::ResolvedPath path;
  platform::HostStat status;
  if (!platform::StatByName(fileName, &path, &status)) return FALSE;
  WIN32_FILE_ATTRIBUTE_DATA* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(fileInformation);
  data->dwFileAttributes = platform::AttributesOf(path.host, status);
  data->ftCreationTime = status.creation;
  data->ftLastAccessTime = status.lastAccess;
  data->ftLastWriteTime = status.lastWrite;
  // Folders report size 0. A file of 0x140000000 bytes (5 GiB) gives a high part of 1 and a low
  // part of 0x40000000.
  const ULONGLONG size = S_ISDIR(status.mode) ? 0 : status.size;
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  return TRUE;
}

BOOL GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel, LPVOID fileInformation) {
  return GetFileAttributesExW(platform::WideFromAnsi(fileName).get(), infoLevel, fileInformation);
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes) {
  platform::ResolvedPath path;
  if (!platform::ResolvePath(fileName, &path)) return FALSE;
  // The fault is matched against the full path, so this follows ResolvePath, and it precedes every
  // change to the file.
  if (platform::FailIfFaulted(platform::FaultOp::SetAttributes, path.full)) return FALSE;
  platform::HostStat status;
  if (!platform::StatPath(path.host, true, &status)) return platform::FailForPath(errno, path.host);
  const bool readOnly = (fileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  // Read-only drops all three write bits, but clearing it gives back only the owner's: 0664
  // becomes 0444, then 0644.
  const mode_t mode = readOnly ? (status.mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (status.mode | S_IWUSR);
  // The attributes are stored while the file is writable: a user who is not
  // root cannot store them on a read-only file.
  const auto storeAttributes = [&] {
    // The mask removes READONLY and NORMAL, so NORMAL alone stores 0 and clears the kept
    // attributes.
    return platform::StoreAttributes(path.host, fileAttributes & platform::kKeptAttributes);
  };
  if (readOnly && !storeAttributes()) return platform::FailForPath(errno, path.host);
  // The mask 07777 leaves the file type bits out. Skipping an unchanged mode avoids a chmod that
  // would fail for a user who does not own the file.
  if ((mode & 07777) != (status.mode & 07777) && chmod(path.host.c_str(), mode & 07777) != 0) {
    return platform::FailForPath(errno, path.host);
  }
  if (!readOnly && !storeAttributes()) return platform::FailForPath(errno, path.host);
  return TRUE;
}

BOOL SetFileAttributesA(LPCSTR fileName, DWORD fileAttributes) {
  return SetFileAttributesW(platform::WideFromAnsi(fileName).get(), fileAttributes);
}
