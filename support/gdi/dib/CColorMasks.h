// CColorMasks: the bit fields of a 16-bit pixel (a mask and a shift per
// component), 5-5-5 unless a caller sets others.
//
// Components are kept at their field width: MakePixel takes them so and
// SplitPixel gives them so, or scaled to 0-255 when asked. A zero mask
// gives a component of 0, never a division by zero. Plain value type.
#pragma once

#include "platform/base/types.h"

class CColorMasks {
 public:
  CColorMasks() { SetRgb555(); }

  // 0x7C00, 0x03E0, 0x001F with shifts 10, 5, 0.
  void SetRgb555();
  // ((r << red shift) & red mask) | the same for green and blue.
  [[nodiscard]] WORD MakePixel(int red, int green, int blue) const;
  // Each component (pixel & mask) >> shift; with `scale`, times 255 and
  // divided by the field's largest value (mask >> shift), as a byte.
  void SplitPixel(WORD pixel, BOOL scale, BYTE* red, BYTE* green, BYTE* blue) const;
  // SplitPixel with scale, as a COLORREF.
  [[nodiscard]] COLORREF PixelToRgb(WORD pixel) const;
  [[nodiscard]] int Red(WORD pixel) const { return (pixel & redMask) >> redShift; }
  [[nodiscard]] int Green(WORD pixel) const { return (pixel & greenMask) >> greenShift; }
  [[nodiscard]] int Blue(WORD pixel) const { return (pixel & blueMask) >> blueShift; }

  WORD redMask = 0;
  WORD greenMask = 0;
  WORD blueMask = 0;
  int redShift = 0;
  int greenShift = 0;
  int blueShift = 0;
};
