// CMachineSettingsKey: the machine's product key.
#pragma once

#include "support/system/settings/CRegistryKey.h"

// HKEY_LOCAL_MACHINE's product key. Mode 0 opens it for reading, 1 creates
// it; any other mode opens nothing (check GetHandle).
class CMachineSettingsKey : public CRegistryKey {
 public:
  explicit CMachineSettingsKey(int mode);
  ~CMachineSettingsKey() override;
};
