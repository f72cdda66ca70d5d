// CProfileListKey: the user profiles of the machine.
#pragma once

#include "support/system/settings/CRegistryKey.h"

// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList,
// opened for reading: one subkey per user profile, named by the user's SID.
class CProfileListKey : public CRegistryKey {
 public:
  CProfileListKey();
  ~CProfileListKey() override;

  // The first and the next profile's subkey name; null at the end.
  LPCTSTR GetFirstProfile() { return GetFirstSubKey(); }
  LPCTSTR GetNextProfile() { return GetNextSubKey(); }
};

// The path of the ProfileList key below HKEY_LOCAL_MACHINE.
extern const TCHAR kProfileListPath[];
