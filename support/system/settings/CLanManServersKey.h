// CLanManServersKey: the print servers the LanMan print provider knows.
#pragma once

#include "support/system/settings/CRegistryKey.h"

// HKEY_LOCAL_MACHINE's LanMan print-provider "Servers" key (under
// SYSTEM\CurrentControlSet on NT 4.0, under SOFTWARE\Microsoft\Windows NT
// from Windows 2000 on). Mode 0 opens it for reading, 1 creates it; any
// other mode, and Windows 9x, open nothing (check GetHandle).
class CLanManServersKey : public CRegistryKey {
 public:
  explicit CLanManServersKey(int mode);
  ~CLanManServersKey() override;
};
