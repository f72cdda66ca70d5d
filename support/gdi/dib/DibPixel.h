// Reading one pixel of a DIB row: its colour-table index or its colour as
// a COLORREF. Rows are trusted here: the callers checked the geometry.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"
#include "support/gdi/dib/CColorMasks.h"

// The index of pixel `x` of a 1-, 4- or 8-bit row (most significant bits
// first).
inline int DibPixelIndex(const BYTE* row, DWORD x, int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default:
      return row[x];
  }
}

inline COLORREF ColorOfQuad(const RGBQUAD& quad) { return RGB(quad.rgbRed, quad.rgbGreen, quad.rgbBlue); }

// The colour of pixel `x`: through `table` for 1, 4 and 8 bits, 5-5-5
// for 16 bits, blue-green-red bytes for 24 and 32 bits.
inline COLORREF DibPixelColor(const BYTE* row, DWORD x, int bitsPerPixel, const RGBQUAD* table) {
  switch (bitsPerPixel) {
    case 16: {
      static const CColorMasks masks;
      return masks.PixelToRgb(static_cast<WORD>(row[2 * x] | (row[2 * x + 1] << 8)));
    }
    case 24:
      return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 32:
      return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    default:
      return ColorOfQuad(table[DibPixelIndex(row, x, bitsPerPixel)]);
  }
}
