// CSharedDllsKey: the reference counts of shared files.
#include "support/settings/CSharedDllsKey.h"

#include "platform/registry/registry.h"

// Keeps Windows' usage counts of shared files, one DWORD value per file, named by its path.
CSharedDllsKey::CSharedDllsKey() {
  Create(HKEY_LOCAL_MACHINE, TEXT("%s"), TEXT("Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"));
}

CSharedDllsKey::~CSharedDllsKey() = default;

DWORD CSharedDllsKey::GetCount(LPCTSTR path) { return GetDword(path, 0); }

// The count is read back after the write, so a failed write shows as an unchanged result.
DWORD CSharedDllsKey::AddRef(LPCTSTR path) {
  SetDword(path, GetCount(path) + 1);
  return GetCount(path);
}

// A count of 2 becomes 1, a count of 1 removes the value, and 0 is left alone, since subtracting
// would wrap.
DWORD CSharedDllsKey::Release(LPCTSTR path) {
  const DWORD count = GetCount(path);
  if (count == 1) {
    DeleteValue(path);
  } else if (count > 1) {
    SetDword(path, count - 1);
  }
  return GetCount(path);
}
