// CMachineSettingsKey: the machine's product key.
#include "support/CMachineSettingsKey.h"

#include "platform/registry/registry.h"
#include "support/SettingsStore.h"

// OpenSettingsKey does the opening on this object; the constructor itself passes on no result.
CMachineSettingsKey::CMachineSettingsKey(int mode) {
  OpenSettingsKey(*this, HKEY_LOCAL_MACHINE, mode, kProductKeyPath);
}

CMachineSettingsKey::~CMachineSettingsKey() = default;
