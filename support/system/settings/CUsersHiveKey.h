// CUsersHiveKey: HKEY_USERS, with the user hives this object loaded.
#pragma once

#include "support/system/CGlobalBuffer.h"
#include "support/system/settings/CRegistryKey.h"

// Attaches the HKEY_USERS root and keeps the names of the hives it loads
// (each followed by a NUL, in load order) in a growable global-memory
// buffer. The destructor unloads them and detaches HKEY_USERS without
// closing it. Nothing of this works on Windows 9x, which has no hives.
class CUsersHiveKey : public CRegistryKey {
 public:
  // Loads every profile's hive that is not loaded yet when `load` is set.
  explicit CUsersHiveKey(bool load);
  ~CUsersHiveKey() override;

  // For every profile of ProfileList whose hive is not loaded (HKEY_USERS
  // has no key of its SID), loads it (CUserProfileKey::LoadHive) with
  // SeRestorePrivilege enabled for the while, and records its name. Returns
  // the number loaded; 0 on Windows 9x, when the name buffer cannot be
  // allocated, ProfileList does not open or the privilege cannot be enabled.
  [[nodiscard]] int LoadAllHives();
  // Unloads the recorded hives in the order they were loaded, with
  // SeRestorePrivilege enabled for the while; those that unload are
  // forgotten, the others kept for a later try.
  void UnloadHives();
  // The recorded names, each followed by a NUL, and their size in bytes
  // (0 when there are none).
  LPCTSTR GetHiveNames(DWORD* bytes) const;

 private:
  CGlobalBuffer hives_;
};
