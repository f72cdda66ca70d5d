#include "platform/kernel/files/share_modes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/base/error.h"
#include "platform/base/machine.h"

namespace platform {
namespace {

constexpr const char* kLockFile = "/run/share-modes.lock";

// Each file's record: three bytes for the access its opens have (read,
// write, delete), three for the access they deny.
constexpr off_t kRecordBytes = 8;
constexpr int kDeniedOffset = 3;
constexpr uint64_t kRecordCount = uint64_t{1} << 58;  // offsets stay far below the largest off_t

constexpr DWORD kBits[] = {kShareRead, kShareWrite, kShareDelete};

off_t RecordOf(dev_t device, ino_t inode) {
  // splitmix64 over both numbers, so that neighbouring inodes spread out.
  uint64_t x = static_cast<uint64_t>(device) * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(inode);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  return static_cast<off_t>(x % kRecordCount) * kRecordBytes;
}

struct flock OneByte(short type, off_t byte) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  return lock;
}

// Whether another open file description holds a lock on the byte.
bool Held(int fd, off_t byte) {
  struct flock probe = OneByte(F_WRLCK, byte);
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
  return probe.l_type != F_UNLCK;
}

bool Take(int fd, off_t byte) {
  struct flock lock = OneByte(F_RDLCK, byte);
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool Conflicts(int fd, off_t record, DWORD access, DWORD share) {
  for (int i = 0; i < 3; ++i) {
    if ((access & kBits[i]) && Held(fd, record + kDeniedOffset + i)) return true;
    if (!(share & kBits[i]) && Held(fd, record + i)) return true;
  }
  return false;
}

// The lock file opened afresh (a description of its own) and locked for a
// check; -1 when it cannot be had.
int OpenLocked() {
  const int fd = open((MachineRoot() + kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(fd);
      return -1;
    }
  }
  return fd;
}

constexpr DWORD kAllAccess = kShareRead | kShareWrite | kShareDelete;

}  // namespace

ShareModeLock::~ShareModeLock() {
  if (fd_ >= 0) close(fd_);
}

ShareModeLock::ShareModeLock(ShareModeLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ShareModeLock& ShareModeLock::operator=(ShareModeLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool ShareModeLock::Acquire(dev_t device, ino_t inode, DWORD access, DWORD share, ShareModeLock* lock) {
  access &= kAllAccess;
  if (access == 0) return true;
  const int fd = OpenLocked();
  if (fd < 0) return true;
  const off_t record = RecordOf(device, inode);
  DWORD error = Conflicts(fd, record, access, share) ? ERROR_SHARING_VIOLATION : 0;
  for (int i = 0; !error && i < 3; ++i) {
    if (((access & kBits[i]) && !Take(fd, record + i)) ||
        (!(share & kBits[i]) && !Take(fd, record + kDeniedOffset + i)))
      error = Win32ErrorFromErrno(errno);
  }
  flock(fd, LOCK_UN);
  if (error) {
    close(fd);
    return Fail(error);
  }
  *lock = ShareModeLock();
  lock->fd_ = fd;
  return true;
}

bool ShareModeLock::Check(dev_t device, ino_t inode, DWORD access, DWORD share) {
  const int fd = OpenLocked();
  if (fd < 0) return true;
  const bool conflicts = Conflicts(fd, RecordOf(device, inode), access & kAllAccess, share);
  close(fd);
  return !conflicts || Fail(ERROR_SHARING_VIOLATION);
}

}  // namespace platform
