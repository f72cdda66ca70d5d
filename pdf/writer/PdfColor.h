// Colour operands of the PDF writer: a COLORREF as three components
// between 0 and 1.
//
// The texts are built in caller-owned buffers; re-entrant.
#pragma once

#include "platform/base/types.h"

// Room for one component ("0.996") and for three with their blanks.
constexpr int kPdfColorComponentSize = 8;
constexpr int kPdfColorTextSize = 3 * kPdfColorComponentSize;

// 0 gives "0", 255 gives "1"; any other value c the shorter of c / 255 and
// c / 256 with three decimals (trailing zeros cut), c / 255 when both are
// as long. `out` holds kPdfColorComponentSize bytes. Returns `out`.
LPSTR FormatPdfColorComponent(BYTE value, LPSTR out);
// Red, green and blue components separated by single blanks. `out` holds
// kPdfColorTextSize bytes. Returns `out`.
LPSTR FormatPdfColor(COLORREF color, LPSTR out);
