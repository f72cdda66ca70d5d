// Locale facts of the machine: the system and user locales come from the
// machine profile; the facts of each locale from a small built-in table of
// the locales the system is tested with (English, German, French, Italian,
// Spanish, Japanese, Chinese, Korean). An unknown locale answers as US
// English.
#pragma once

#include "platform/base/types.h"

#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_NEUTRAL 0x0000
#define LOCALE_NOUSEROVERRIDE 0x80000000

#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_SLANGUAGE 0x00000002
#define LOCALE_SABBREVLANGNAME 0x00000003
#define LOCALE_IDEFAULTLANGUAGE 0x00000009
#define LOCALE_IDEFAULTCODEPAGE 0x0000000B
#define LOCALE_SLIST 0x0000000C
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
#define LOCALE_SDATE 0x0000001D
#define LOCALE_STIME 0x0000001E
#define LOCALE_SSHORTDATE 0x0000001F
#define LOCALE_ITIME 0x00000023
#define LOCALE_S1159 0x00000028
#define LOCALE_S2359 0x00000029
#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_SENGCOUNTRY 0x00001002
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004

// The number of characters written with the terminator, or needed when
// `size` is 0; 0 with ERROR_INSUFFICIENT_BUFFER or ERROR_INVALID_FLAGS.
[[nodiscard]] int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);
[[nodiscard]] int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size);
[[nodiscard]] inline int GetLocaleInfo(LCID l, LCTYPE t, LPSTR d, int n) { return GetLocaleInfoA(l, t, d, n); }
[[nodiscard]] inline int GetLocaleInfo(LCID l, LCTYPE t, LPWSTR d, int n) { return GetLocaleInfoW(l, t, d, n); }

LCID GetSystemDefaultLCID();
LCID GetUserDefaultLCID();
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultLangID();
