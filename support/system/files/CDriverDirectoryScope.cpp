// CDriverDirectoryScope: the printer-driver folder as the current directory.
#include "support/system/files/CDriverDirectoryScope.h"

#include "support/system/files/DriverPaths.h"

namespace {

// Lives until the base class has changed to it.
struct DriverFolder {
  TCHAR path[MAX_PATH];
  DriverFolder() { GetDriverPath(nullptr, path); }
  LPCTSTR OrNull() const { return path[0] ? path : nullptr; }
};

}  // namespace

CDriverDirectoryScope::CDriverDirectoryScope() : CCurrentDirectory(DriverFolder().OrNull()) {}
