// CMachineSettingsKey: the machine's product key.
#include "support/settings/CMachineSettingsKey.h"

#include "platform/registry/registry.h"
#include "support/settings/SettingsStore.h"

// Opens the product key below HKEY_LOCAL_MACHINE; the handle can stay null, so callers check
// GetHandle before reading.
CMachineSettingsKey::CMachineSettingsKey(int mode) {
  OpenSettingsKey(*this, HKEY_LOCAL_MACHINE, mode, kProductKeyPath);
}

CMachineSettingsKey::~CMachineSettingsKey() = default;
