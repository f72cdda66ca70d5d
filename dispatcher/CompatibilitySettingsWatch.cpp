// CCompatibilitySettingsWatch: the compatibility settings, read again when
// they changed.
#include "dispatcher/CompatibilitySettingsWatch.h"

#include <string>

#include "platform/kernel/sync_objects.h"
#include "platform/kernel/waits.h"
#include "platform/registry/registry.h"
#include "support/startup/ProductStartup.h"
#include "support/system/settings/CRegistryKey.h"
#include "support/system/settings/SettingsStore.h"

CCompatibilitySettingsWatch::CCompatibilitySettingsWatch()
    : machine_{HKEY_LOCAL_MACHINE, nullptr, {}}, user_{HKEY_CURRENT_USER, nullptr, {}} {}
CCompatibilitySettingsWatch::~CCompatibilitySettingsWatch() = default;

void CCompatibilitySettingsWatch::Refresh() {
  if (watching_ && !Changed()) return;
  // Watched before the read: a change made while reading is reported.
  watching_ = Watch();
  ReadCompatibilitySettings();
}

bool CCompatibilitySettingsWatch::Changed() const {
  for (const KeyWatch* watch : {&machine_, &user_}) {
    if (WaitForSingleObject(watch->changed.get(), 0) == WAIT_OBJECT_0) return true;
  }
  return false;
}

bool CCompatibilitySettingsWatch::Watch() {
  // Both, whatever the first gives.
  const bool machine = Watch(machine_);
  const bool user = Watch(user_);
  return machine && user;
}

bool CCompatibilitySettingsWatch::Watch(KeyWatch& watch) {
  // The old handle goes first: closing it fires its watch, on the event
  // that is reset below.
  watch.key = std::make_unique<CRegistryKey>();
  if (!watch.changed) watch.changed.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!watch.changed) return false;
  // The key itself for its values; else the nearest parent that exists,
  // for the creation of the next key on the way (a key deleted fires the
  // watch on it as well).
  std::string path = kProductKeyPath;
  DWORD filter = REG_NOTIFY_CHANGE_LAST_SET;
  while (!watch.key->Open(watch.root, TEXT("%s"), path.c_str())) {
    filter = REG_NOTIFY_CHANGE_NAME;
    const size_t separator = path.rfind('\\');
    if (separator == std::string::npos) return false;
    path.resize(separator);
  }
  (void)ResetEvent(watch.changed.get());
  return RegNotifyChangeKeyValue(watch.key->GetHandle(), FALSE, filter, watch.changed.get(), TRUE) == ERROR_SUCCESS;
}
