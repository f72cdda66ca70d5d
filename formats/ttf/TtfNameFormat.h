// The names a subset's name table is given: family, style and full name
// from a family and the bold and italic state, and the unique name.
//
// Every output is a buffer of kTtfNameChars characters; longer texts are
// cut (an 8-bit text never in half a double-byte character).
#pragma once

#include "platform/base/types.h"

constexpr int kTtfNameChars = 128;

// outFamily = family; outStyle "Regular", "Bold", "Italic" or
// "Bold Italic"; outFull = family, a blank and the style, or the family
// alone for "Regular".
void FormatStyleNames(LPCSTR family, BOOL bold, BOOL italic, LPSTR outFamily, LPSTR outStyle, LPSTR outFull);
void FormatStyleNamesW(LPCWSTR family, BOOL bold, BOOL italic, LPWSTR outFamily, LPWSTR outStyle, LPWSTR outFull);

// The product's AppTitleFull, then ": " and the full name, in `out` of
// `size` characters.
void FormatUniqueName(LPSTR out, int size, LPCSTR full);
void FormatUniqueNameW(LPWSTR out, int size, LPCWSTR full);
