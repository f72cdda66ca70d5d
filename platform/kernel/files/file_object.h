// The kernel object behind a file handle: an open host file descriptor, the
// access it was opened with, and the Windows path it was opened by.
//
// Internal to platform/kernel. Handles share one FileObject per CreateFile
// (DuplicateHandle gives another handle to the same object), so the file
// pointer, which is the descriptor's offset, is shared as on Windows. The
// descriptor is closed, its share mode given up, and a
// FILE_FLAG_DELETE_ON_CLOSE file deleted, when the last reference goes.
#pragma once

#include <string>

#include "platform/kernel/files/share_modes.h"
#include "platform/kernel/handles.h"

namespace platform {

class FileObject : public KernelObject {
 public:
  // Takes ownership of `fd` and of the open's record of its share mode.
  FileObject(int fd, bool canRead, bool canWrite, std::u16string windowsPath, std::string hostPath, bool deleteOnClose,
             ShareModeLock shareMode = {});
  ~FileObject() override;

  int Fd() const { return fd_; }
  bool CanRead() const { return canRead_; }
  bool CanWrite() const { return canWrite_; }
  // The full Windows path the file was opened by, for fault matching.
  const std::u16string& WindowsPath() const { return windowsPath_; }

 private:
  int fd_;
  bool canRead_;
  bool canWrite_;
  std::u16string windowsPath_;
  std::string hostPath_;
  bool deleteOnClose_;
  ShareModeLock shareMode_;
};

}  // namespace platform
