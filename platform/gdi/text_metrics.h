// The metrics of the font selected into a DC: TEXTMETRIC and character
// widths, in device units at the font's em height.
//
// For TrueType and OpenType fonts the vertical metrics come from the
// font's tables as Windows takes them: ascent and descent from the OS/2
// table's usWinAscent and usWinDescent (hhea's ascender and descender when
// the font has no OS/2 table), internal leading = height - em height,
// external leading = what hhea's line gap adds beyond the difference of
// the two heights (never negative); every value is scaled from font units
// with MulDiv (rounded). Other fonts get ascent = em height and descent =
// the rest of their cell. Advances are those of GetCharacterPlacement.
// tmDigitizedAspectX and Y are the screen's dots per inch (the machine
// profile's); the W form's first and last characters are the OS/2 table's.
// Thread-safe.
#pragma once

#include "platform/base/types.h"

// tmPitchAndFamily bits (TMPF_FIXED_PITCH set means a variable pitch, as on
// Windows).
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

static_assert(sizeof(TEXTMETRICA) == 56 && sizeof(TEXTMETRICW) == 60, "Windows layouts");

#ifdef UNICODE
typedef TEXTMETRICW TEXTMETRIC;
#else
typedef TEXTMETRICA TEXTMETRIC;
#endif

// FALSE with ERROR_INVALID_HANDLE for a bad DC, ERROR_INVALID_PARAMETER
// for a null `metrics`, ERROR_FILE_NOT_FOUND when no font file could be
// read for the selected font.
[[nodiscard]] BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics);
[[nodiscard]] BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics);
[[nodiscard]] inline BOOL GetTextMetrics(HDC h, TEXTMETRICA* m) { return GetTextMetricsA(h, m); }
[[nodiscard]] inline BOOL GetTextMetrics(HDC h, TEXTMETRICW* m) { return GetTextMetricsW(h, m); }

// The advance of every character code from `first` to `last` into
// `widths` (last - first + 1 entries). The A form takes codes of the code
// page of the font's character set, a double-byte character as
// lead * 256 + trail; a symbol font takes its codes as they are. A code
// that is no character, or that the font has no glyph for, gets the
// advance of the font's glyph 0. FALSE (ERROR_INVALID_PARAMETER) when
// last < first or `widths` is null, and as GetTextMetrics for the DC.
[[nodiscard]] BOOL GetCharWidthA(HDC hdc, UINT first, UINT last, int* widths);
[[nodiscard]] BOOL GetCharWidthW(HDC hdc, UINT first, UINT last, int* widths);
