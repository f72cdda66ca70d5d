// Share modes of open files, kept across every process of the machine root.
//
// An open that reads, writes or deletes a file records, for as long as it
// is open, the access it has and the access it denies others (what its
// share mode leaves out). A later open conflicts, as on Windows, when it
// asks for access an earlier open denies, or denies access an earlier open
// has; a conflict is ERROR_SHARING_VIOLATION. Opens that neither read, write
// nor delete (queries only) take no part.
//
// How: the lock file "run/share-modes.lock" in the machine root holds six
// bytes for each file, at an offset drawn from a 64-bit hash of the file's
// device and inode (two files open at once that share a hash would be taken
// for one, which is vanishingly unlikely). An open holds read locks of its
// own open file description (F_OFD_SETLK) on the bytes of its access and of
// what it denies; the host drops them when the descriptor closes, in a crash
// too, so nothing is ever left behind. Checking and taking happen under
// flock() on the same file, so two opens cannot both pass. Programs outside
// the machine root, which know nothing of this, are neither kept out nor
// keep anyone out. When the lock file cannot be opened, nothing is enforced.
//
// Internal to platform/kernel. Thread-safe; a ShareModeLock itself belongs to
// one open file object.
#pragma once

#include <sys/types.h>

#include "platform/base/types.h"

namespace platform {

// Access and share bits, the same values as FILE_SHARE_READ, _WRITE, _DELETE.
constexpr DWORD kShareRead = 0x1;
constexpr DWORD kShareWrite = 0x2;
constexpr DWORD kShareDelete = 0x4;

class ShareModeLock {
 public:
  ShareModeLock() = default;
  ~ShareModeLock();
  ShareModeLock(ShareModeLock&& other) noexcept;
  ShareModeLock& operator=(ShareModeLock&& other) noexcept;
  ShareModeLock(const ShareModeLock&) = delete;
  ShareModeLock& operator=(const ShareModeLock&) = delete;

  // Records an open of the file (device, inode) with `access` sharing
  // `share` (both of the bits above) in *lock, which holds it until it is
  // destroyed. False with ERROR_SHARING_VIOLATION when it conflicts.
  [[nodiscard]] static bool Acquire(dev_t device, ino_t inode, DWORD access, DWORD share, ShareModeLock* lock);

  // Whether an open with `access` sharing `share` would be let in now,
  // without recording one (for deleting and renaming). False with
  // ERROR_SHARING_VIOLATION when not.
  [[nodiscard]] static bool Check(dev_t device, ino_t inode, DWORD access, DWORD share);

 private:
  int fd_ = -1;
};

}  // namespace platform
