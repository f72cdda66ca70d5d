// Conversions between 8-bit and UTF-16 characters, font character sets and
// LOGFONTs, and from text to integers.
//
// Re-entrant; nothing allocates except ParseIntList.
#pragma once

#include <memory>

#include "platform/base/types.h"
#include "platform/gdi/logfont.h"

// The 8-bit code of one UTF-16 character in `codePage`: the byte for a
// single-byte result, lead * 256 + trail for a double-byte one; 0 when the
// conversion fails or the code page has no such character (the default
// character would stand for it).
UINT WideCharToMbcsCode(WCHAR ch, UINT codePage);

// The code page of a font character set: 0 (CP_ACP) for ANSI_CHARSET,
// DEFAULT_CHARSET and SYMBOL_CHARSET and for a set TranslateCharsetInfo
// does not know.
UINT CharsetToCodePage(UINT charset);

// Copies the numeric fields and converts the face name in the code page of
// the font's lfCharSet. The face name of `in` is read only up to its
// LF_FACESIZE characters, terminated or not; the face name of `out` is
// always terminated, cut to fit (never in half a double-byte character), and
// the rest of it is zero. A name that cannot be converted becomes empty.
void LogFontAToW(const LOGFONTA& in, LOGFONTW& out);
void LogFontWToA(const LOGFONTW& in, LOGFONTA& out);

// Copies the UTF-16 text into `out` of `size` bytes as ISO 8859-1 (each unit
// below 256 as one byte) and returns the length. 0 with `out` empty when a
// unit of 256 or more is met or the text does not fit.
[[nodiscard]] int WideToLatin1(LPCWSTR text, LPSTR out, int size);

// The decimal number that is the whole text (leading blanks and a sign are
// allowed, as strtol takes them). FALSE, `out` unchanged, for an empty text
// or one with anything after the number. A number beyond the 32-bit range
// gives the nearest limit, as on Windows, where long is 32-bit.
[[nodiscard]] BOOL ParseInt(LPCTSTR text, int* out);

// Splits a comma-separated list into a new array of `*count` integers (the
// number of commas + 1), each piece read as atoi reads it (0 for an empty
// or non-numeric piece, the nearest limit beyond the 32-bit range). Returns
// the count; on an allocation failure (or a null text) 0 with `*values`
// null and `*count` 0.
[[nodiscard]] int ParseIntList(LPCTSTR text, std::unique_ptr<int[]>* values, int* count);
