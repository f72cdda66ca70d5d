// CProfileIni: reading win.ini, the system's profile.
#pragma once

#include "platform/base/types.h"
#include "support/system/settings/CIniNameList.h"

// A short-lived reader of win.ini. Its key list and value buffer stay valid
// until the next call that fills them, or the object's end. One thread at a
// time.
class CProfileIni {
 public:
  static constexpr int kValueSize = 512;

  CProfileIni() = default;
  virtual ~CProfileIni();

  // The key names of a section of win.ini in file order, one by one; null
  // after the last, or when the section is empty or missing.
  LPCTSTR GetFirstKey(LPCTSTR section);
  LPCTSTR GetNextKey();
  // GetProfileInt.
  [[nodiscard]] int GetInt(LPCTSTR section, LPCTSTR key, int defaultValue);
  // The value in the object's buffer (kValueSize characters) when it is not
  // empty, else `defaultValue` (which may be null).
  [[nodiscard]] LPCTSTR GetString(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue);
  // GetProfileString with an empty default into `buffer` of `size`
  // characters; returns the number of characters.
  [[nodiscard]] int GetStringInto(LPCTSTR section, LPCTSTR key, LPTSTR buffer, int size);

 private:
  CIniNameList keys_;
  TCHAR value_[kValueSize] = {};
};
