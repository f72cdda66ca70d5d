// CSharedDllsKey: the reference counts of shared files.
#include "support/system/settings/CSharedDllsKey.h"

#include "platform/registry/registry.h"

// A key that cannot be created reads as counts of 0 and keeps no write.
CSharedDllsKey::CSharedDllsKey() : CSharedDllsKey(HKEY_LOCAL_MACHINE) {}

CSharedDllsKey::CSharedDllsKey(HKEY machine) {
  (void)Create(machine, TEXT("%s"), TEXT("Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"));
}

CSharedDllsKey::~CSharedDllsKey() = default;

DWORD CSharedDllsKey::GetCount(LPCTSTR path) { return GetDword(path, 0); }

// AddRef and Release return the count read back, which shows whether the
// write took.
DWORD CSharedDllsKey::AddRef(LPCTSTR path) {
  (void)SetDword(path, GetCount(path) + 1);
  return GetCount(path);
}

DWORD CSharedDllsKey::Release(LPCTSTR path) {
  const DWORD count = GetCount(path);
  if (count == 1) {
    (void)DeleteValue(path);
  } else if (count > 1) {
    (void)SetDword(path, count - 1);
  }
  return GetCount(path);
}
