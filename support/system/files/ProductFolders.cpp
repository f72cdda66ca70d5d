// The product's lists for the uninstaller and the dispatcher's upkeep.
#include "support/system/files/ProductFolders.h"

#include "platform/base/codepage.h"
#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/registry/registry.h"
#include "support/system/settings/CRegistryKey.h"
#include "support/system/settings/SettingsStore.h"

bool AddUninstallRenameEntry(LPCTSTR current, LPCTSTR finalPath) {
  CRegistryKey key;
  return key.Create(HKEY_LOCAL_MACHINE, TEXT("%s\\Rename"), kProductKeyPath) && finalPath &&
         key.SetString(current, finalPath);
}

namespace {

LPCTSTR DeleteEntryFormat(int kind) {
  if (kind == kUninstallDeleteFolder) return TEXT("Dir%d");
  if (kind == kUninstallDeleteFolderIfEmpty) return TEXT("IfEmptyDir%d");
  return TEXT("File%d");
}

}  // namespace

bool AddUninstallDeleteEntry(LPCTSTR path, int kind) {
  CRegistryKey key;
  if (!path || !key.Create(HKEY_LOCAL_MACHINE, TEXT("%s\\Delete"), kProductKeyPath)) return false;
  // The whole range is searched before a name is chosen: a path recorded
  // after a gap in the numbering is still the same entry.
  int freeNumber = 0;
  for (int n = 1; n <= kUninstallDeleteEntries; ++n) {
    TCHAR name[32];
    wsprintf(name, DeleteEntryFormat(kind), n);
    LPCTSTR recorded = key.GetString(name);
    if (recorded && lstrcmpi(recorded, path) == 0) return true;
    if (!freeNumber && !key.HasValue(name)) freeNumber = n;
  }
  if (!freeNumber) return false;
  TCHAR name[32];
  wsprintf(name, DeleteEntryFormat(kind), freeNumber);
  return key.SetString(name, path) != 0;
}
