// The kernel object behind a file handle.
#include "platform/kernel/files/file_object.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileObject::FileObject(int fd, bool canRead, bool canWrite, std::u16string windowsPath, std::string hostPath,
                       bool deleteOnClose, ShareModeLock shareMode)
    : KernelObject(ObjectKind::File),
      fd_(fd),
      canRead_(canRead),
      canWrite_(canWrite),
      windowsPath_(std::move(windowsPath)),
      hostPath_(std::move(hostPath)),
      deleteOnClose_(deleteOnClose),
      shareMode_(std::move(shareMode)) {}

FileObject::~FileObject() {
  // Only while the path still names this file: one renamed meanwhile is left
  // alone, and so is another file created under the old name.
  if (deleteOnClose_) {
    struct stat open, named;
    if (fstat(fd_, &open) == 0 && lstat(hostPath_.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
        open.st_ino == named.st_ino) {
      unlink(hostPath_.c_str());
    }
  }
  close(fd_);
}

}  // namespace platform
