// CColorMasks24: the layout of a 24-bit pixel, and the conversion of rows
// of such pixels to the blue, green, red order of a DIB.
//
// Mode 0 is that standard order, mode 1 has red and blue exchanged, mode 2
// is another layout that the masks and shifts describe (each component
// (v & mask) >> shift, with v the pixel's three bytes as a little-endian
// number). Plain value type.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"

class CColorMasks24 {
 public:
  CColorMasks24() { SetRgb888(); }

  // Masks 0xFF0000, 0x00FF00, 0x0000FF, shifts 16, 8, 0, mode 0.
  void SetRgb888();
  [[nodiscard]] bool IsSwapped() const { return mode == 1; }
  [[nodiscard]] BYTE Red(DWORD pixel) const { return static_cast<BYTE>((pixel & redMask) >> redShift); }
  [[nodiscard]] BYTE Green(DWORD pixel) const { return static_cast<BYTE>((pixel & greenMask) >> greenShift); }
  [[nodiscard]] BYTE Blue(DWORD pixel) const { return static_cast<BYTE>((pixel & blueMask) >> blueShift); }

  // Converts |biHeight| rows of biWidth pixels (top-down bitmaps too) from
  // `source` to `destination`, both advancing by `rowLength` bytes a row;
  // the two may be the same buffer. The caller provides rows of at least
  // 3 x biWidth bytes; nothing is done for a width not above 0.
  void ConvertToBgr(const BITMAPINFOHEADER* header, const BYTE* source, DWORD rowLength, BYTE* destination) const;

  DWORD redMask = 0;
  DWORD greenMask = 0;
  DWORD blueMask = 0;
  int redShift = 0;
  int greenShift = 0;
  int blueShift = 0;
  int mode = 0;
};
