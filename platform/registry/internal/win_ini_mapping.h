// The sections of win.ini that the NT family keeps in the registry.
//
// On an NT-level machine profile, the profile functions read and write these
// sections of win.ini (in the Windows folder) in registry keys instead of
// the file, as NT does:
//   [Intl]            HKCU\Control Panel\International
//   [FontSubstitutes] HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\FontSubstitutes
//   [Devices], [PrinterPorts], [Windows]
//                     HKCU\Software\Microsoft\Windows NT\CurrentVersion\<section>
// A key of the section is a string value of the registry key (values of
// other types read as missing). A key created for the first time is seeded
// as Windows setup leaves it: [Intl] with the user locale's settings and
// the locale's id ("Locale"), [FontSubstitutes] with the usual pairs. An
// [Intl] key without "Locale" (made by a program, or come with a hive) was
// never seeded: it gets the locale's settings it lacks when the profile
// functions first open it. Windows 9x keeps win.ini whole.
//
// Internal to platform/registry. Thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace platform::registry {

class WinIniSection {
 public:
  // Whether `section` of the INI file named `fileName` (as the profile
  // functions take it) lives in the registry; if so, *mapped names it.
  static bool Find(std::u16string_view fileName, std::u16string_view section, WinIniSection* mapped);

  // Reads: false when the key (or the registry key) is missing.
  bool Value(std::u16string_view key, std::u16string* value) const;
  // The names of the string values, or "name=value" entries, in the
  // registry's order.
  std::vector<std::u16string> Names() const;
  std::vector<std::u16string> Entries() const;

  // Writes: a null key deletes every value of the section, a null value the
  // key. TRUE, or FALSE with the last error set.
  BOOL Write(const std::u16string* key, const std::u16string* value) const;

 private:
  // The registry key, created (and seeded) when missing; a Win32 code.
  LONG Open(HKEY* key) const;
  std::vector<std::u16string> List(bool withValues) const;

  HKEY root_ = nullptr;
  const char16_t* path_ = nullptr;
  const char16_t* section_ = nullptr;
};

}  // namespace platform::registry
