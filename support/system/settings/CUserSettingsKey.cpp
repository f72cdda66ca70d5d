// CUserSettingsKey: a user's product key.
#include "support/system/settings/CUserSettingsKey.h"

#include "platform/registry/registry.h"
#include "support/system/settings/SettingsStore.h"

CUserSettingsKey::CUserSettingsKey(int mode) : CUserSettingsKey(HKEY_CURRENT_USER, mode) {}

CUserSettingsKey::CUserSettingsKey(HKEY root, int mode) {
  // A key that does not open stays closed; its reads give their defaults.
  (void)OpenSettingsKey(*this, root, mode, kProductKeyPath);
}

CUserSettingsKey::~CUserSettingsKey() = default;

LPCTSTR CUserSettingsKey::GetDataDir() { return GetStringDefault(TEXT("DataDir"), TEXT("")); }
