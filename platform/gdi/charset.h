// Font character sets and their code pages: the *_CHARSET values of a
// LOGFONT's lfCharSet, and TranslateCharsetInfo.
#pragma once

#include "platform/base/types.h"

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define MAC_CHARSET 77
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define HANGUL_CHARSET 129
#define JOHAB_CHARSET 130
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define OEM_CHARSET 255

#define TCI_SRCCHARSET 1
#define TCI_SRCCODEPAGE 2
#define TCI_SRCFONTSIG 3
#define TCI_SRCLOCALE 0x1000

struct FONTSIGNATURE {
  DWORD fsUsb[4];  // Unicode subset bits
  DWORD fsCsb[2];  // code page bits
};

struct CHARSETINFO {
  UINT ciCharset;
  UINT ciACP;
  FONTSIGNATURE fs;
};
typedef CHARSETINFO* LPCHARSETINFO;

static_assert(sizeof(FONTSIGNATURE) == 24 && sizeof(CHARSETINFO) == 32, "Windows layouts");

// Fills `info` for the character set (TCI_SRCCHARSET: `source` is the
// charset value itself, cast to a pointer, as on Windows) or for the code
// page (TCI_SRCCODEPAGE: `source` is the code page, cast the same way). The
// sets known are those with a Windows code page: ANSI (1252), the other
// Windows single-byte pages (1250, 1251, 1253 to 1258, 874), SHIFTJIS (932),
// GB2312 (936), HANGEUL (949), CHINESEBIG5 (950), JOHAB (1361) and SYMBOL
// (CP_SYMBOL, 42). `fs.fsCsb[0]` gets the set's code-page bit; `fs.fsUsb`
// and `fs.fsCsb[1]` are zero. FALSE for DEFAULT, OEM, MAC and every other
// value, and with ERROR_INVALID_PARAMETER for a null `info` or for the
// TCI_SRCFONTSIG and TCI_SRCLOCALE forms, which the system does not use.
BOOL TranslateCharsetInfo(DWORD* source, LPCHARSETINFO info, DWORD flags);
