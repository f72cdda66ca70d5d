/*
 * Redirects a few sections of win.ini to registry keys. Find matches a section name against a
 * table, checks that the file is win.ini and fills in a WinIniSection; Value, List and Write then
 * work on that result. They open the key afresh through Open, which creates and seeds it when
 * needed, and close it before returning, so no handle outlives a call. Find has to succeed first,
 * as a default WinIniSection names no key.
 */
#include "platform/registry/internal/win_ini_mapping.h"

#include <cstdio>
#include <iterator>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/locale.h"
#include "platform/base/machine.h"
#include "platform/kernel/paths.h"
#include "platform/registry/internal/ini_access.h"
#include "platform/registry/internal/registry_core.h"
#include "platform/registry/internal/registry_names.h"

namespace platform::registry {
namespace {

// The pointers are to string literals, so a WinIniSection can keep copies of them without owning
// anything.
struct Mapping {
  const char16_t* section;
  HKEY root;
  const char16_t* path;
};

// Seed compares section names exactly, so the spelling here has to match the literals there; a
// caller's spelling may differ in case.
const Mapping kMappings[] = {
    {u"Intl", HKEY_CURRENT_USER, u"Control Panel\\International"},
    {u"FontSubstitutes", HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes"},
    {u"Devices", HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices"},
    {u"PrinterPorts", HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\PrinterPorts"},
    {u"Windows", HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows"},
};

// The pairs a new Windows installation has.
const std::pair<const char16_t*, const char16_t*> kFontSubstitutes[] = {
    {u"Helv", u"MS Sans Serif"},
    {u"Helvetica", u"Arial"},
    {u"Times", u"Times New Roman"},
    {u"Tms Rmn", u"MS Serif"},
    {u"MS Shell Dlg", u"Microsoft Sans Serif"},
    {u"MS Shell Dlg 2", u"Tahoma"},
    {u"Arial Baltic,186", u"Arial,186"},
    {u"Arial CE,238", u"Arial,238"},
    {u"Arial CYR,204", u"Arial,204"},
    {u"Arial Greek,161", u"Arial,161"},
    {u"Arial TUR,162", u"Arial,162"},
    {u"Courier New Baltic,186", u"Courier New,186"},
    {u"Courier New CE,238", u"Courier New,238"},
    {u"Courier New CYR,204", u"Courier New,204"},
    {u"Courier New Greek,161", u"Courier New,161"},
    {u"Courier New TUR,162", u"Courier New,162"},
    {u"Times New Roman Baltic,186", u"Times New Roman,186"},
    {u"Times New Roman CE,238", u"Times New Roman,238"},
    {u"Times New Roman CYR,204", u"Times New Roman,204"},
    {u"Times New Roman Greek,161", u"Times New Roman,161"},
    {u"Times New Roman TUR,162", u"Times New Roman,162"},
};

// [Intl] keys and the locale settings they are seeded from.
const std::pair<const char16_t*, LCTYPE> kIntl[] = {
    {u"sLanguage", LOCALE_SABBREVLANGNAME},
    {u"sCountry", LOCALE_SENGCOUNTRY},
    {u"sList", LOCALE_SLIST},
    {u"sDecimal", LOCALE_SDECIMAL},
    {u"sThousand", LOCALE_STHOUSAND},
    {u"sShortDate", LOCALE_SSHORTDATE},
    {u"sDate", LOCALE_SDATE},
    {u"sTime", LOCALE_STIME},
    {u"iTime", LOCALE_ITIME},
    {u"s1159", LOCALE_S1159},
    {u"s2359", LOCALE_S2359},
};

constexpr char16_t kIntlLocale[] = u"Locale";

LONG WriteString(HKEY key, std::u16string_view name, std::u16string_view text) {
  // The terminator is added before the conversion so that the stored size counts it; StringOf cuts
  // it off again on reading.
  const std::string bytes = BytesFromUtf16(std::u16string(text) + u'\0');
  return WriteValue(key, name, REG_SZ, bytes.data(), bytes.size());
}

// Tests presence alone: a value of another type counts too, so seeding does not overwrite one that
// StringOf would refuse.
bool HasValue(HKEY key, std::u16string_view name) {
  DWORD type = 0;
  std::string data;
  size_t size = 0;
  return ReadValue(key, name, &type, &data, &size) == ERROR_SUCCESS;
}

// [Intl] as the user's locale gives it, with the locale's id, which marks
// the key as seeded: a key made otherwise (by a program, or a hive that
// came without it) gets the values it lacks, and keeps those it has.
void SeedIntl(HKEY key) {
  for (const auto& [name, type] : kIntl) {
    WCHAR text[80];
    // GetLocaleInfoW returns 0 on failure, also when the text does not fit; that setting is then
    // left out.
    if (!HasValue(key, name) && GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text, static_cast<int>(std::size(text))) > 0)
      (void)WriteString(key, name, text);
  }
  char locale[16];
  // Eight hex digits, so a locale id of 0x409 is stored as "00000409". Written after the settings:
  // if seeding stops before this, the next open runs it again and fills in what is still lacking.
  std::snprintf(locale, sizeof locale, "%08X", static_cast<unsigned>(Machine().userLocale));
  (void)WriteString(key, kIntlLocale, Utf16FromUtf8(locale));
}

// Font pairs are written just when the key is new, so a pair deleted later stays deleted. [Intl]
// is also seeded when its marker is absent; the other sections start empty.
void Seed(HKEY key, const char16_t* section, bool created) {
  if (created && std::u16string_view(section) == u"FontSubstitutes") {
    for (const auto& [face, substitute] : kFontSubstitutes) (void)WriteString(key, face, substitute);
  } else if (std::u16string_view(section) == u"Intl" && (created || !HasValue(key, kIntlLocale))) {
    SeedIntl(key);
  }
}

// A string value's text, without its terminator; false for other types.
bool StringOf(DWORD type, const std::string& data, std::u16string* text) {
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  *text = Utf16FromBytes(data);
  // Cuts at the first NUL; data stored without a terminator is kept whole.
  const size_t end = text->find(u'\0');
  if (end != std::u16string::npos) text->resize(end);
  return true;
}

// Compared as Windows paths, since win.ini itself need not exist.
bool IsWinIni(std::u16string_view fileName) {
  WindowsPath path, winIni;
  // An empty name stands for win.ini in the Windows folder, which gives the path to compare with.
  // A name that does not parse is not win.ini.
  return ParseWindowsPath(IniWindowsPath(fileName), &path) && ParseWindowsPath(IniWindowsPath(u""), &winIni) &&
         CompareNoCase(path.Text(), winIni.Text()) == 0;
}

}  // namespace

bool WinIniSection::Find(std::u16string_view fileName, std::u16string_view section, WinIniSection* mapped) {
  if (!Machine().IsNt()) return false;
  for (const Mapping& mapping : kMappings) {
    if (CompareNoCase(section, mapping.section) != 0) continue;
    // Section names in the table are distinct, so no later row could match.
    if (!IsWinIni(fileName)) return false;
    mapped->root_ = mapping.root;
    mapped->path_ = mapping.path;
    mapped->section_ = mapping.section;
    return true;
  }
  return false;
}

LONG WinIniSection::Open(HKEY* key) const {
  DWORD disposition = 0;
  // On success the caller owns *key and must close it. The read-only fallback creates and seeds
  // nothing, and failures while seeding do not fail the open.
  LONG error = CreateKey(root_, path_, u"", KEY_READ | KEY_WRITE, key, &disposition);
  // Someone who may only read still reads.
  if (error == ERROR_ACCESS_DENIED) return OpenKey(root_, path_, KEY_READ, key);
  if (error == ERROR_SUCCESS) Seed(*key, section_, disposition == REG_CREATED_NEW_KEY);
  return error;
}

bool WinIniSection::Value(std::u16string_view key, std::u16string* value) const {
  HKEY section = nullptr;
  if (Open(&section) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  std::string data;
  size_t size = 0;
  const bool found = ReadValue(section, key, &type, &data, &size) == ERROR_SUCCESS && StringOf(type, data, value);
  CloseKey(section);
  return found;
}

std::vector<std::u16string> WinIniSection::List(bool withValues) const {
  std::vector<std::u16string> entries;
  HKEY section = nullptr;
  if (Open(&section) != ERROR_SUCCESS) return entries;
  StoredValue stored;
  // The index counts values of all types, so it also advances past those that are skipped as not
  // being strings.
  for (DWORD index = 0; ValueAt(section, index, &stored) == ERROR_SUCCESS; ++index) {
    std::u16string text;
    if (!StringOf(stored.type, stored.data, &text)) continue;
    entries.push_back(withValues ? stored.name + u"=" + text : stored.name);
  }
  CloseKey(section);
  return entries;
}

std::vector<std::u16string> WinIniSection::Names() const { return List(false); }
std::vector<std::u16string> WinIniSection::Entries() const { return List(true); }

BOOL WinIniSection::Write(const std::u16string* key, const std::u16string* value) const {
  HKEY section = nullptr;
  LONG error = Open(&section);
  if (error != ERROR_SUCCESS) return Fail(static_cast<DWORD>(error));
  if (!key) {
    // From the last, so that the indexes of those still to go stay put.
    StoredValue stored;
    std::vector<std::u16string> names;
    // Names are collected before the first removal, whatever their type, and the first failure
    // stops the removals. The registry key itself stays. For [Intl] the "Locale" marker goes too,
    // so the next open seeds it again.
    for (DWORD index = 0; ValueAt(section, index, &stored) == ERROR_SUCCESS; ++index) names.push_back(stored.name);
    for (auto it = names.rbegin(); error == ERROR_SUCCESS && it != names.rend(); ++it)
      error = RemoveValue(section, *it);
  } else if (!value) {
    error = RemoveValue(section, *key);
    // Deleting a key that is not there counts as success.
    if (error == ERROR_FILE_NOT_FOUND) error = ERROR_SUCCESS;
  } else {
    error = WriteString(section, *key, *value);
  }
  CloseKey(section);
  return error == ERROR_SUCCESS ? TRUE : Fail(static_cast<DWORD>(error));
}

}  // namespace platform::registry
