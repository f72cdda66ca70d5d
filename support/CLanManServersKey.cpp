// CLanManServersKey: the print servers the LanMan print provider knows.
#include "support/CLanManServersKey.h"

#include "platform/registry/registry.h"
#include "support/ProductInfo.h"

CLanManServersKey::CLanManServersKey(int mode) {
  // With NT level 0 or another mode the key is left unopened.
  if (ProductInfo.NtLevel == 0 || (mode != 0 && mode != 1)) return;
  // Level 1 keeps the list under SYSTEM, higher levels under SOFTWARE.
  LPCTSTR path = ProductInfo.NtLevel == 1
                     ? TEXT("SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\LanMan Print Services\\Servers")
                     : TEXT(
                           "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\LanMan Print "
                           "Services\\Servers");
  if (mode == 0) {
    // Mode 0 needs an existing key, mode 1 creates it; the path goes in as an argument, not as the
    // format.
    Open(HKEY_LOCAL_MACHINE, TEXT("%s"), path);
  } else {
    Create(HKEY_LOCAL_MACHINE, TEXT("%s"), path);
  }
}

CLanManServersKey::~CLanManServersKey() = default;
