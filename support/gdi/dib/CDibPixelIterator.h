// CDibPixelIterator: reads a packed DIB (header, colour table, bits)
// pixel by pixel, row by row from the first row in memory.
//
// 1-, 4- and 8-bit pixels give their index and its colour-table colour,
// 24-bit pixels give 0 and their colour from the blue, green, red bytes;
// other depths, compressed bitmaps and a DIB whose colour table and bits
// do not fit in `size` give -1 at once. The DIB must outlive the iterator;
// one thread at a time.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"

class CDibPixelIterator {
 public:
  // `size` is the bytes available from `header`.
  CDibPixelIterator(const BITMAPINFOHEADER* header, DWORD size);

  int First(COLORREF* colour);
  int Next(COLORREF* colour);
  [[nodiscard]] int GetPaletteSize() const;

 private:
  const BITMAPINFOHEADER* header_;
  const RGBQUAD* table_ = nullptr;
  const BYTE* bits_ = nullptr;  // null when the DIB cannot be read
  DWORD rowLength_ = 0;
  DWORD rows_ = 0;
  DWORD row_ = 0;
  DWORD pixel_ = 0;
  const BYTE* current_ = nullptr;
};
