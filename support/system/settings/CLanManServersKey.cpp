// CLanManServersKey: the print servers the LanMan print provider knows.
#include "support/system/settings/CLanManServersKey.h"

#include "platform/registry/registry.h"
#include "support/base/ProductInfo.h"
#include "support/system/settings/SettingsStore.h"

CLanManServersKey::CLanManServersKey(int mode) {
  if (ProductInfo.NtLevel == 0) return;
  LPCTSTR path = ProductInfo.NtLevel == 1
                     ? TEXT("SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\LanMan Print Services\\Servers")
                     : TEXT(
                           "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\LanMan Print "
                           "Services\\Servers");
  // A key that does not open stays closed; its reads give their defaults.
  (void)OpenSettingsKey(*this, HKEY_LOCAL_MACHINE, mode, path);
}

CLanManServersKey::~CLanManServersKey() = default;
