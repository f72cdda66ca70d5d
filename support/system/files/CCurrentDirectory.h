// CCurrentDirectory: a scope that changes the process's current directory
// and changes it back when it ends.
//
// The current directory is one per process: two threads that use scopes at
// the same time change it under each other. A failed change (a folder that
// is not there) is not reported and leaves the directory as it was.
#pragma once

#include "platform/base/types.h"

class CCurrentDirectory {
 public:
  // Saves the current directory; with a path, changes to it.
  explicit CCurrentDirectory(LPCTSTR path = nullptr);
  virtual ~CCurrentDirectory();
  CCurrentDirectory(const CCurrentDirectory&) = delete;
  CCurrentDirectory& operator=(const CCurrentDirectory&) = delete;

 private:
  TCHAR saved_[MAX_PATH] = {};
};
