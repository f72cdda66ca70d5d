// CSharedDllsKey: the reference counts of shared files.
#pragma once

#include "support/system/settings/CRegistryKey.h"

// HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\SharedDLLs,
// always created: one REG_DWORD count per shared file, named by its path.
class CSharedDllsKey : public CRegistryKey {
 public:
  CSharedDllsKey();
  // The same key below `machine`, a handle of HKEY_LOCAL_MACHINE (one of a
  // registry transaction).
  explicit CSharedDllsKey(HKEY machine);
  ~CSharedDllsKey() override;

  // The count; 0 when absent or not a REG_DWORD.
  [[nodiscard]] DWORD GetCount(LPCTSTR path);
  // Writes count + 1 and returns the count read back.
  [[nodiscard]] DWORD AddRef(LPCTSTR path);
  // Count 0: writes nothing. Count 1: deletes the value. Else writes
  // count - 1. Returns the count read back (0 once deleted).
  [[nodiscard]] DWORD Release(LPCTSTR path);
};
