// CBitmapPixelIterator: reads a bitmap object's bits (a BITMAP from
// GetObject, WORD-aligned rows) pixel by pixel, row by row from the first
// row in memory.
//
// 1-bit pixels give their bit (0 or 1) and that palette entry's colour;
// 24-bit pixels give 0 and a colour whose low, middle and high bytes are
// the pixel's three bytes in memory order. For the blue-green-red order of
// bitmap rows that colour has red and blue exchanged against a COLORREF:
// the users only ask whether it is black, white, grey or coloured, which
// the exchange does not change. Other depths give -1. The BITMAP, its bits
// and the palette must outlive the iterator; one thread at a time.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"

class CBitmapPixelIterator {
 public:
  // `palette` (two entries) is read only for 1-bit bitmaps.
  CBitmapPixelIterator(const BITMAP* bitmap, const RGBQUAD* palette);

  // Restarts at the first pixel and reads it; -1 when there is none.
  int First(COLORREF* colour);
  // The next pixel's value; -1 past the last row or for another depth.
  int Next(COLORREF* colour);
  // 2 to the power of the depth for depths up to 15, else 0.
  [[nodiscard]] int GetPaletteSize() const;

 private:
  const BITMAP* bitmap_;
  const RGBQUAD* palette_;
  DWORD rowLength_;
  LONG row_ = 0;
  LONG pixel_ = 0;
  const BYTE* current_ = nullptr;
};
