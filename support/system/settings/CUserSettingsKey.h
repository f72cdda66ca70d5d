// CUserSettingsKey: a user's product key.
#pragma once

#include "support/system/settings/CRegistryKey.h"

// The product key under HKEY_CURRENT_USER, or under a given root (a user's
// hive below HKEY_USERS). Mode 0 opens it for reading, 1 creates it; any
// other mode opens nothing (check GetHandle).
class CUserSettingsKey : public CRegistryKey {
 public:
  explicit CUserSettingsKey(int mode);
  CUserSettingsKey(HKEY root, int mode);
  ~CUserSettingsKey() override;

  // The "DataDir" string of the key; "" when absent, not a string, or the
  // key is not open. Points into the key's data buffer (valid until the
  // next read).
  LPCTSTR GetDataDir();
};
