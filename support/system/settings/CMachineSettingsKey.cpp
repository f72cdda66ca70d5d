// CMachineSettingsKey: the machine's product key.
#include "support/system/settings/CMachineSettingsKey.h"

#include "platform/registry/registry.h"
#include "support/system/settings/SettingsStore.h"

CMachineSettingsKey::CMachineSettingsKey(int mode) {
  // A key that does not open stays closed; its reads give their defaults.
  (void)OpenSettingsKey(*this, HKEY_LOCAL_MACHINE, mode, kProductKeyPath);
}

CMachineSettingsKey::~CMachineSettingsKey() = default;
