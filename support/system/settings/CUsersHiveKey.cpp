// CUsersHiveKey: HKEY_USERS, with the user hives this object loaded.
#include "support/system/settings/CUsersHiveKey.h"

#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "platform/base/tstring.h"
#include "platform/registry/registry.h"
#include "platform/services/security.h"
#include "support/base/ProductInfo.h"
#include "support/system/SystemInfo.h"
#include "support/system/settings/CProfileListKey.h"
#include "support/system/settings/CUserProfileKey.h"

namespace {

constexpr DWORD kNameBufferStep = 1024;

}  // namespace

CUsersHiveKey::CUsersHiveKey(bool load) {
  (void)Attach(HKEY_USERS);  // always taken; only its counts may stay unread
  // LoadAllHives allocates again when this fails, and fails itself then.
  (void)hives_.Alloc(kNameBufferStep, GHND, kNameBufferStep);
  // The hives that loaded are recorded; the count is for callers of LoadAllHives.
  if (load) (void)LoadAllHives();
}

CUsersHiveKey::~CUsersHiveKey() {
  UnloadHives();
  (void)Detach();  // HKEY_USERS is predefined: given up, never closed
}

int CUsersHiveKey::LoadAllHives() {
  if (ProductInfo.NtLevel == 0) return 0;
  if (!hives_.GetData() && !hives_.Alloc(kNameBufferStep, GHND, kNameBufferStep)) return 0;
  CProfileListKey profiles;
  if (!profiles.GetHandle() || !EnablePrivilege(SE_RESTORE_NAME, true)) return 0;
  int count = 0;
  for (LPCTSTR sid = profiles.GetFirstProfile(); sid; sid = profiles.GetNextProfile()) {
    CRegistryKey loaded;
    if (loaded.Open(HKEY_USERS, TEXT("%s"), sid)) continue;
    CUserProfileKey profile(sid);
    TCHAR hive[MAX_PATH];
    if (!profile.LoadHive(hive)) continue;
    // A hive that cannot be recorded would never be unloaded.
    if (!hives_.AppendString(hive, true)) {
      (void)RegUnLoadKey(HKEY_USERS, hive);  // undoing the load; nothing more to do when it fails
      continue;
    }
    ++count;
  }
  (void)EnablePrivilege(SE_RESTORE_NAME, false);  // giving the privilege up again
  return count;
}

void CUsersHiveKey::UnloadHives() {
  DWORD bytes = 0;
  LPCTSTR names = GetHiveNames(&bytes);
  if (ProductInfo.NtLevel == 0 || bytes == 0) return;
  // Without the privilege the hives fail to unload and are kept below.
  (void)EnablePrivilege(SE_RESTORE_NAME, true);
  std::vector<std::basic_string<TCHAR>> kept;
  for (LPCTSTR name = names; name < names + bytes / sizeof(TCHAR); name += _tcslen(name) + 1)
    if (RegUnLoadKey(HKEY_USERS, name) != ERROR_SUCCESS) kept.emplace_back(name);
  (void)EnablePrivilege(SE_RESTORE_NAME, false);  // giving the privilege up again
  // The kept names were all in the buffer before, so they fit where they were.
  (void)hives_.SetPos(0);
  for (const auto& name : kept) (void)hives_.AppendString(name.c_str(), true);
}

LPCTSTR CUsersHiveKey::GetHiveNames(DWORD* bytes) const {
  *bytes = hives_.GetData() ? hives_.GetPos() : 0;
  return reinterpret_cast<LPCTSTR>(hives_.GetData());
}
