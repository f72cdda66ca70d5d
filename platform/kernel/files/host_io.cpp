// Shared helpers of the file functions: resolving paths, errors for a path,
// status, whole reads and writes, attributes kept on the host.
#include "platform/kernel/files/host_io.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"

namespace platform {
namespace {

// Stands between Windows file semantics and Linux calls. A caller's path is parsed, stripped of
// its trailing separator and mapped to a host path, which the status, attribute and error helpers
// then take. Helpers that return bool for a host call leave errno for the caller to translate,
// while the path helpers set the Windows last error themselves. Attributes are put together from
// the file's type, its mode and a small extended attribute.
constexpr const char kAttributeName[] = "user.vqx.attributes";
constexpr DWORD kStoredAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

FILETIME FileTimeOf(const struct statx_timestamp& t) {
  // The seconds are widened before the multiplication: 1 s and 500 ns give 1000000500. Signed
  // 64-bit nanoseconds reach to the year 2262.
  return MakeFileTime(FileTimeFromUnixNanoseconds(static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec));
}

bool FromStatx(int result, const struct statx& sx, HostStat* out) {
  // Nothing is called before this return, so errno from statx reaches the caller intact.
  if (result != 0) return false;
  out->mode = sx.stx_mode;
  out->device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  out->inode = sx.stx_ino;
  out->size = sx.stx_size;
  out->lastAccess = FileTimeOf(sx.stx_atime);
  out->lastWrite = FileTimeOf(sx.stx_mtime);
  // statx clears the STATX_BTIME bit in the mask when the file system has no birth time, and
  // stx_btime then holds nothing usable.
  out->creation = (sx.stx_mask & STATX_BTIME) ? FileTimeOf(sx.stx_btime) : out->lastWrite;
  return true;
}

// The stored bits are outside input (anyone may set the attribute): only a
// value of the right size counts, and only the bits we keep are taken.
DWORD DecodeAttributes(const unsigned char* bytes, ssize_t size, bool* present) {
  *present = size == 4;
  // A failed read arrives as size -1 and ends here too, before the unfilled bytes are looked at.
  if (!*present) return 0;
  // The bytes are promoted to int, so the top one is cast first: shifting 0x80 or more by 24 would
  // run into the sign bit. Bytes 23 00 00 00 give 0x23, and the mask below leaves 0x22, HIDDEN and
  // ARCHIVE.
  const DWORD value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
  return value & kStoredAttributes;
}

void EncodeAttributes(DWORD attributes, unsigned char* bytes) {
  // Drops READONLY, DIRECTORY and the like, which are derived from the host's mode and type on
  // reading and so cannot go stale in the store.
  attributes &= kStoredAttributes;
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(attributes >> (8 * i));
}

// File systems without user extended attributes drop the stored attributes.
bool AttributeUnsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

}  // namespace

// Null is remembered apart from the text, since an empty string and a null argument mean different
// things to the W functions.
WideFromAnsi::WideFromAnsi(LPCSTR text) : null_(text == nullptr) {
  if (text) text_ = Utf16FromAnsi(text);
}

bool ResolvePath(LPCWSTR path, ResolvedPath* result) {
  if (!path) return Fail(ERROR_PATH_NOT_FOUND);
  if (!ParseWindowsPath(path, &result->windows)) return false;
  result->trailingSeparator = result->windows.trailingSeparator;
  // Cleared before the text and the host path are made, so neither carries the separator; the
  // caller's wish for a folder survives in result->trailingSeparator.
  result->windows.trailingSeparator = false;
  result->full = result->windows.Text();
  return HostPathFromParsed(result->windows, &result->host);
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives
// ".".
std::string HostFolderOf(const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

DWORD ErrorForPath(int error, const std::string& hostPath) {
  switch (error) {
    case ENOENT: {
      // ENOENT does not say which part of the path is missing, so the parent is looked up. This
      // stat may change errno, which is why the error comes in as a value.
      struct stat st;
      const bool folderExists = stat(HostFolderOf(hostPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      return folderExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case EISDIR:
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    default:
      return Win32ErrorFromErrno(error);
  }
}

BOOL FailForPath(int error, const std::string& hostPath) { return Fail(ErrorForPath(error, hostPath)); }

bool StatPath(const std::string& hostPath, bool followLink, HostStat* result) {
  struct statx sx;
  const int flags = followLink ? 0 : AT_SYMLINK_NOFOLLOW;
  // FromStatx takes sx by reference and reads it in its body, after statx has run, whatever order
  // the arguments are evaluated in.
  return FromStatx(statx(AT_FDCWD, hostPath.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx), sx, result);
}

bool StatFile(int fd, HostStat* result) {
  struct statx sx;
  // The empty name with AT_EMPTY_PATH asks about the descriptor itself, so the answer holds even
  // after the file is renamed or unlinked.
  return FromStatx(statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx), sx, result);
}

DWORD StoredAttributes(const std::string& hostPath, bool* present) {
  // Larger than the four bytes expected, so a value of five to eight bytes is read with its true
  // size and turned down. A longer one makes getxattr fail.
  unsigned char bytes[8];
  const ssize_t size = getxattr(hostPath.c_str(), kAttributeName, bytes, sizeof bytes);
  return DecodeAttributes(bytes, size, present);
}

DWORD AttributesOf(const std::string& hostPath, const HostStat& status) {
  // Must come before the stored attributes are read: getxattr follows links and would return those
  // of the target.
  if (S_ISLNK(status.mode)) return FILE_ATTRIBUTE_REPARSE_POINT;
  DWORD attributes = 0;
  bool present = false;
  const DWORD stored = StoredAttributes(hostPath, &present);
  if (S_ISDIR(status.mode)) {
    attributes = FILE_ATTRIBUTE_DIRECTORY | stored;
  } else {
    // A stored zero is not the same as nothing stored. With mode 0644, a file with no stored value
    // reports ARCHIVE, and one with a stored zero ends up as NORMAL below.
    attributes = present ? stored : FILE_ATTRIBUTE_ARCHIVE;
  }
  if (IsReadOnlyMode(status.mode)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool StoreAttributes(const std::string& hostPath, DWORD attributes) {
  unsigned char bytes[4];
  EncodeAttributes(attributes, bytes);
  // The flags value 0 creates the attribute or replaces it, so callers need not know whether one
  // exists.
  return setxattr(hostPath.c_str(), kAttributeName, bytes, sizeof bytes, 0) == 0 || AttributeUnsupported(errno);
}

bool StoreAttributes(int fd, DWORD attributes) {
  unsigned char bytes[4];
  EncodeAttributes(attributes, bytes);
  return fsetxattr(fd, kAttributeName, bytes, sizeof bytes, 0) == 0 || AttributeUnsupported(errno);
}

// Reaching the end of the file counts as success, so a caller that needs the full size must
// compare *done with it. If 100 bytes are wanted and read returns 60 and then 0, the result is
// true with *done at 60.
bool ReadFully(int fd, void* data, size_t size, size_t* done) {
  *done = 0;
  while (*done < size) {
    const ssize_t n = read(fd, static_cast<char*>(data) + *done, size - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    *done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteFully(int fd, const void* data, size_t size, size_t* done) {
  *done = 0;
  while (*done < size) {
    const ssize_t n = write(fd, static_cast<const char*>(data) + *done, size - *done);
    // Interrupted before anything was written, so the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write that makes no progress would loop for ever; the disk is full.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    *done += static_cast<size_t>(n);
  }
  return true;
}

bool SyncFolderOf(const std::string& hostPath) {
  const int fd = open(HostFolderOf(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  // close may overwrite errno, and the caller needs the one from fsync.
  const int saved = errno;
  close(fd);
  errno = saved;
  return synced;
}

}  // namespace platform
