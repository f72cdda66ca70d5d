// CProfileIni: reading win.ini.
#include "support/system/settings/CProfileIni.h"

#include "platform/registry/profile.h"

// Reads win.ini through the Windows profile functions; key names are stepped through in keys_,
// while single values go to value_ or the caller's buffer.
CProfileIni::~CProfileIni() = default;

LPCTSTR CProfileIni::GetFirstKey(LPCTSTR section) { return keys_.Read(section, nullptr, true); }

LPCTSTR CProfileIni::GetNextKey() { return keys_.Next(); }

int CProfileIni::GetInt(LPCTSTR section, LPCTSTR key, int defaultValue) {
  // GetProfileInt returns an unsigned number; the cast brings a default of -1 back as -1.
  return static_cast<int>(GetProfileInt(section, key, defaultValue));
}

LPCTSTR CProfileIni::GetString(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue) {
  // A length of 0 means missing or empty, and both select the default.
  return GetProfileString(section, key, TEXT(""), value_, kValueSize) ? value_ : defaultValue;
}

int CProfileIni::GetStringInto(LPCTSTR section, LPCTSTR key, LPTSTR buffer, int size) {
  if (!buffer || size < 1) return 0;
  return static_cast<int>(GetProfileString(section, key, TEXT(""), buffer, static_cast<DWORD>(size)));
}
