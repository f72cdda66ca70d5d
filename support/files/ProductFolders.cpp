// The product's lists for the uninstaller and the dispatcher's upkeep.
#include "support/files/ProductFolders.h"

#include "platform/registry/registry.h"
#include "support/settings/CRegistryKey.h"
#include "support/settings/SettingsStore.h"

bool AddUninstallRenameEntry(LPCTSTR current, LPCTSTR finalPath) {
  CRegistryKey key;
  return key.Create(HKEY_LOCAL_MACHINE, TEXT("%s\\Rename"), kProductKeyPath) && finalPath &&
         key.SetString(current, finalPath);
}
