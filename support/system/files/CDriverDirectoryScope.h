// CDriverDirectoryScope: the printer-driver folder as the current directory.
#pragma once

#include "support/system/files/CCurrentDirectory.h"

// For the object's lifetime the current directory is the local driver
// folder (GetDriverPath without a file), so that libraries and files named
// without a folder are found there; the destructor changes back. Without a
// driver folder the current directory stays as it is. The current
// directory belongs to the process: one thread at a time.
class CDriverDirectoryScope : public CCurrentDirectory {
 public:
  CDriverDirectoryScope();
};
