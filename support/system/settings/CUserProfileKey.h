// CUserProfileKey: one user's profile entry, and the user's hive.
#pragma once

#include "support/system/settings/CRegistryKey.h"

// HKEY_LOCAL_MACHINE ProfileList\<SID>, opened for reading (check
// GetHandle). Its values "ProfileImagePath" (the profile folder) and "Sid"
// (the user's binary SID) are read as outside input.
class CUserProfileKey : public CRegistryKey {
 public:
  // `sid`: the profile's subkey name, a SID in its text form.
  explicit CUserProfileKey(LPCTSTR sid);
  ~CUserProfileKey() override;

  // Loads the user's hive file (the profile folder, REG_SZ as it stands or
  // REG_EXPAND_SZ expanded, joined with "ntuser.dat") under HKEY_USERS,
  // named by the last name of this key's path (the SID). The caller needs
  // SeRestorePrivilege enabled. `hiveName` (MAX_PATH, optional) receives
  // that name. Returns the name's length, or 0 when the folder value is
  // missing, empty or of another type, or the hive does not load.
  [[nodiscard]] int LoadHive(LPTSTR hiveName);
  // The account name of the profile's "Sid" value on this computer, in the
  // object's buffer of MAX_PATH characters; null when the value is missing,
  // is not a well-formed SID or names no account.
  LPCTSTR GetAccountName();

 private:
  TCHAR accountName_[MAX_PATH] = {};
};
