// The layout of 24-bit pixels and its conversion to blue, green, red.
#include "support/gdi/dib/CColorMasks24.h"

#include <cstring>

// Rewrites rows of 24-bit pixels as blue, green, red. Mode 1 takes a shortcut that exchanges the
// outer bytes; the other modes build a number from the three bytes and pick the components out
// with the masks and shifts, which SetRgb888 sets to the standard order.
void CColorMasks24::SetRgb888() {
  redMask = 0xFF0000;
  greenMask = 0x00FF00;
  blueMask = 0x0000FF;
  redShift = 16;
  greenShift = 8;
  blueShift = 0;
  mode = 0;
}

void CColorMasks24::ConvertToBgr(const BITMAPINFOHEADER* header, const BYTE* source, DWORD rowLength,
                                 BYTE* destination) const {
  if (header->biWidth <= 0) return;
  const LONG height = header->biHeight;
  // A top-down bitmap has as many rows as a bottom-up one.
  const DWORD rows = height < 0 ? 0u - static_cast<DWORD>(height) : static_cast<DWORD>(height);
  const DWORD width = static_cast<DWORD>(header->biWidth);
  for (DWORD row = 0; row < rows; ++row) {
    const BYTE* in = source + static_cast<size_t>(row) * rowLength;
    BYTE* out = destination + static_cast<size_t>(row) * rowLength;
    for (DWORD x = 0; x < width; ++x, in += 3, out += 3) {
      if (mode == 1) {
        // Converting in place gives equal pointers, for which memcpy is not defined.
        if (in != out) std::memcpy(out, in, 3);
        const BYTE first = out[0];
        out[0] = out[2];
        out[2] = first;
        continue;
      }
      // All three bytes are read before the first is written, so converting in place loses no
      // component.
      const DWORD v = in[0] | (static_cast<DWORD>(in[1]) << 8) | (static_cast<DWORD>(in[2]) << 16);
      out[0] = Blue(v);
      out[1] = Green(v);
      out[2] = Red(v);
    }
  }
}
