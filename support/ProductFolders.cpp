// The product's lists for the uninstaller and the dispatcher's upkeep.
#include "support/ProductFolders.h"

#include "platform/registry/registry.h"
#include "support/CRegistryKey.h"
#include "support/SettingsStore.h"

bool AddUninstallRenameEntry(LPCTSTR current, LPCTSTR finalPath) {
  CRegistryKey key;
  return key.Create(HKEY_LOCAL_MACHINE, TEXT("%s\\Rename"), kProductKeyPath) && finalPath &&
         key.SetString(current, finalPath);
}
