// Bit fields of 16-bit pixels.
#include "support/gdi/dib/CColorMasks.h"

namespace {

// Packs three components into a 16-bit pixel and takes them out again, guided by a mask and a
// shift per component. PixelToRgb goes through SplitPixel, which calls Component once per field.
BYTE Component(WORD pixel, WORD mask, int shift, BOOL scale) {
  const int value = (pixel & mask) >> shift;
  if (!scale) return static_cast<BYTE>(value);
  const int largest = mask >> shift;
  // Maps a full field to 255: with 5 bits, 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
  return largest == 0 ? BYTE{0} : static_cast<BYTE>(value * 255 / largest);
}

}  // namespace

void CColorMasks::SetRgb555() {
  redMask = 0x7C00;
  greenMask = 0x03E0;
  blueMask = 0x001F;
  redShift = 10;
  greenShift = 5;
  blueShift = 0;
}

// Bits outside a field are cut off: a 5-bit blue of 33 is stored as 1.
WORD CColorMasks::MakePixel(int red, int green, int blue) const {
  return static_cast<WORD>(((red << redShift) & redMask) | ((green << greenShift) & greenMask) |
                           ((blue << blueShift) & blueMask));
}

void CColorMasks::SplitPixel(WORD pixel, BOOL scale, BYTE* red, BYTE* green, BYTE* blue) const {
  *red = Component(pixel, redMask, redShift, scale);
  *green = Component(pixel, greenMask, greenShift, scale);
  *blue = Component(pixel, blueMask, blueShift, scale);
}

COLORREF CColorMasks::PixelToRgb(WORD pixel) const {
  BYTE red, green, blue;
  SplitPixel(pixel, TRUE, &red, &green, &blue);
  return RGB(red, green, blue);
}
