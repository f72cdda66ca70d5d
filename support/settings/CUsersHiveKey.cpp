// CUsersHiveKey: HKEY_USERS, with the user hives this object loaded.
#include "support/settings/CUsersHiveKey.h"

#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "platform/base/tstring.h"
#include "platform/registry/registry.h"
#include "platform/services/security.h"
#include "support/ProductInfo.h"
#include "support/SystemInfo.h"
#include "support/settings/CProfileListKey.h"
#include "support/settings/CUserProfileKey.h"

namespace {

// Gives access to HKEY_USERS and can load the hives of profiles that are not loaded yet. The names
// of the hives loaded here collect in `hives_`, and unloading walks that list, so hives loaded by
// others are left alone.
constexpr DWORD kNameBufferStep = 1024;

}  // namespace

CUsersHiveKey::CUsersHiveKey(bool load) {
  Attach(HKEY_USERS);
  hives_.Alloc(kNameBufferStep, GHND, kNameBufferStep);
  if (load) LoadAllHives();
}

// The hives go first; Detach then lets go of the predefined root key, which the constructor
// attached without opening it.
CUsersHiveKey::~CUsersHiveKey() {
  UnloadHives();
  Detach();
}

int CUsersHiveKey::LoadAllHives() {
  if (ProductInfo.NtLevel == 0) return 0;
  // Makes up for an allocation that failed in the constructor; without the list nothing may be
  // loaded.
  if (!hives_.GetData() && !hives_.Alloc(kNameBufferStep, GHND, kNameBufferStep)) return 0;
  CProfileListKey profiles;
  // Loading and unloading a hive both need the restore privilege.
  if (!profiles.GetHandle() || !EnablePrivilege(SE_RESTORE_NAME, true)) return 0;
  int count = 0;
  for (LPCTSTR sid = profiles.GetFirstProfile(); sid; sid = profiles.GetNextProfile()) {
    CRegistryKey loaded;
    // A profile that opens is already loaded, for instance because its user is logged on, and is
    // not this object's to unload.
    if (loaded.Open(HKEY_USERS, TEXT("%s"), sid)) continue;
    CUserProfileKey profile(sid);
    TCHAR hive[MAX_PATH];
    if (!profile.LoadHive(hive)) continue;
    // A hive that cannot be recorded would never be unloaded.
    if (!hives_.AppendString(hive, true)) {
      RegUnLoadKey(HKEY_USERS, hive);
      continue;
    }
    ++count;
  }
  EnablePrivilege(SE_RESTORE_NAME, false);
  return count;
}

void CUsersHiveKey::UnloadHives() {
  DWORD bytes = 0;
  LPCTSTR names = GetHiveNames(&bytes);
  if (ProductInfo.NtLevel == 0 || bytes == 0) return;
  EnablePrivilege(SE_RESTORE_NAME, true);
  // Copies are needed because the list is rewritten below; a hive still in use fails to unload and
  // stays listed for another try.
  std::vector<std::basic_string<TCHAR>> kept;
  for (LPCTSTR name = names; name < names + bytes / sizeof(TCHAR); name += _tcslen(name) + 1)
    if (RegUnLoadKey(HKEY_USERS, name) != ERROR_SUCCESS) kept.emplace_back(name);
  EnablePrivilege(SE_RESTORE_NAME, false);
  hives_.SetPos(0);
  for (const auto& name : kept) hives_.AppendString(name.c_str(), true);
}

LPCTSTR CUsersHiveKey::GetHiveNames(DWORD* bytes) const {
  *bytes = hives_.GetData() ? hives_.GetPos() : 0;
  return reinterpret_cast<LPCTSTR>(hives_.GetData());
}
