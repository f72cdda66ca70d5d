/*
 * Answers locale queries from a built-in table of facts. The LCID is first resolved to one table
 * row, the requested fact is then produced as UTF-8 text, and the A or W entry point converts that
 * text and copies it out. Both widths share these steps, so a new fact needs a case in ValueOf
 * only. Nothing is cached here: the default locales are read from the machine profile on each
 * call, so a changed profile takes effect with the next query.
 */
#include "platform/base/locale.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"

namespace {

struct LocaleFacts {
  LCID id;
  const char* language;      // LOCALE_SLANGUAGE (in English here)
  const char* englishName;   // LOCALE_SENGLANGUAGE
  const char* abbreviation;  // LOCALE_SABBREVLANGNAME
  const char* country;       // LOCALE_SENGCOUNTRY
  UINT ansiCodePage;
  UINT oemCodePage;
  const char* list;
  const char* decimal;
  const char* thousand;
  const char* shortDate;
  const char* dateSeparator;
  const char* timeSeparator;
  int clock24;  // LOCALE_ITIME
  const char* am;
  const char* pm;
};

// FactsOf falls back to the first row, so US English must stay first. The strings must be UTF-8,
// since both entry points convert from it.
const LocaleFacts kLocales[] = {
    {0x0409, "English (United States)", "English", "ENU", "United States", 1252, 437, ",", ".", ",", "M/d/yyyy", "/",
     ":", 0, "AM", "PM"},
    {0x0809, "English (United Kingdom)", "English", "ENG", "United Kingdom", 1252, 850, ",", ".", ",", "dd/MM/yyyy",
     "/", ":", 1, "", ""},
    {0x0407, "German (Germany)", "German", "DEU", "Germany", 1252, 850, ";", ",", ".", "dd.MM.yyyy", ".", ":", 1, "",
     ""},
    {0x040C, "French (France)", "French", "FRA", "France", 1252, 850, ";", ",", " ", "dd/MM/yyyy", "/", ":", 1, "", ""},
    {0x0410, "Italian (Italy)", "Italian", "ITA", "Italy", 1252, 850, ";", ",", ".", "dd/MM/yyyy", "/", ".", 1, "", ""},
    {0x0C0A, "Spanish (Spain)", "Spanish", "ESN", "Spain", 1252, 850, ";", ",", ".", "dd/MM/yyyy", "/", ":", 1, "", ""},
    {0x0411, "Japanese (Japan)", "Japanese", "JPN", "Japan", 932, 932, ",", ".", ",", "yyyy/MM/dd", "/", ":", 1, "AM",
     "PM"},
    {0x0804, "Chinese (PRC)", "Chinese", "CHS", "People's Republic of China", 936, 936, ",", ".", ",", "yyyy-M-d", "-",
     ":", 1, "AM", "PM"},
    {0x0404, "Chinese (Taiwan)", "Chinese", "CHT", "Taiwan", 950, 950, ",", ".", ",", "yyyy/M/d", "/", ":", 0, "AM",
     "PM"},
    {0x0412, "Korean (Korea)", "Korean", "KOR", "Korea", 949, 949, ",", ".", ",", "yyyy-MM-dd", "-", ":", 0, "AM",
     "PM"},
};

const LocaleFacts& FactsOf(LCID locale) {
  // The neutral id counts as the system default. Both default ids are replaced before the search
  // because no row carries them.
  if (locale == LOCALE_SYSTEM_DEFAULT || locale == LOCALE_NEUTRAL) locale = platform::Machine().systemLocale;
  if (locale == LOCALE_USER_DEFAULT) locale = platform::Machine().userLocale;
  // Only the low 16 bits, the language id, are compared: 0x00010407, German with another sort
  // order, still finds the 0x0407 row.
  for (const LocaleFacts& facts : kLocales)
    if (facts.id == (locale & 0xFFFF)) return facts;
  return kLocales[0];
}

bool ValueOf(const LocaleFacts& f, LCTYPE type, std::string& value) {
  char number[16];
  // The flag is masked out because the table holds no user overrides: 0x8000000E is answered as
  // LOCALE_SDECIMAL.
  switch (type & ~LOCALE_NOUSEROVERRIDE) {
    case LOCALE_ILANGUAGE:
    case LOCALE_IDEFAULTLANGUAGE:
      // Four lower-case hexadecimal digits without a prefix: 0x040C becomes "040c".
      std::snprintf(number, sizeof number, "%04x", f.id);
      value = number;
      return true;
    case LOCALE_SLANGUAGE:
      value = f.language;
      return true;
    case LOCALE_SENGLANGUAGE:
      value = f.englishName;
      return true;
    case LOCALE_SABBREVLANGNAME:
      value = f.abbreviation;
      return true;
    case LOCALE_SENGCOUNTRY:
      value = f.country;
      return true;
    case LOCALE_IDEFAULTANSICODEPAGE:
      value = std::to_string(f.ansiCodePage);
      return true;
    case LOCALE_IDEFAULTCODEPAGE:
      value = std::to_string(f.oemCodePage);
      return true;
    case LOCALE_SLIST:
      value = f.list;
      return true;
    case LOCALE_SDECIMAL:
      value = f.decimal;
      return true;
    case LOCALE_STHOUSAND:
      value = f.thousand;
      return true;
    case LOCALE_SSHORTDATE:
      value = f.shortDate;
      return true;
    case LOCALE_SDATE:
      value = f.dateSeparator;
      return true;
    case LOCALE_STIME:
      value = f.timeSeparator;
      return true;
    case LOCALE_ITIME:
      value = std::to_string(f.clock24);
      return true;
    case LOCALE_S1159:
      value = f.am;
      return true;
    case LOCALE_S2359:
      value = f.pm;
      return true;
    default:
      return false;
  }
}

// Copies all or nothing: "ENU" needs 4 units with its terminator, so size 4 returns 4, while size
// 3 fails and leaves data untouched. A negative size fails too.
template <class T>
int CopyOut(const std::basic_string<T>& value, T* data, int size) {
  const int needed = static_cast<int>(value.size()) + 1;
  // Tested before data, so a length query may pass a null pointer.
  if (size == 0) return needed;
  if (!data || size < needed) return platform::Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(data, value.c_str(), needed * sizeof(T));
  return needed;
}

}  // namespace

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
  std::string value;
  if (!ValueOf(FactsOf(locale), type, value)) return platform::Fail(ERROR_INVALID_FLAGS);
  return CopyOut(platform::Utf16FromUtf8(value), data, size);
}

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
  std::string value;
  if (!ValueOf(FactsOf(locale), type, value)) return platform::Fail(ERROR_INVALID_FLAGS);
  // Converted before measuring, so the length returned counts units of the ANSI text.
  return CopyOut(platform::AnsiFromUtf8(value), data, size);
}

LCID GetSystemDefaultLCID() { return platform::Machine().systemLocale; }
LCID GetUserDefaultLCID() { return platform::Machine().userLocale; }
// The language id is the low word of the LCID; the cast drops the sort order above it.
LANGID GetSystemDefaultLangID() { return static_cast<LANGID>(platform::Machine().systemLocale); }
LANGID GetUserDefaultLangID() { return static_cast<LANGID>(platform::Machine().userLocale); }
