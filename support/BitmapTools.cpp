// Packed-DIB operations.
#include "support/BitmapTools.h"

#include <cstring>

#include "platform/gdi/bitmap.h"
#include "support/BitmapGeometry.h"

namespace {

constexpr DWORD kHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr DWORD kMonoPaletteSize = 2 * sizeof(RGBQUAD);

}  // namespace

// Works in place. A 0 bit becomes 1 while the colour of entry 0 moves to entry 1, so pixels keep
// their colours under opposite bit values.
bool InvertMonoDib(BYTE* dib, DWORD size) {
  // Must come before the header is decoded, and it keeps the subtraction further down from
  // wrapping below zero.
  if (dib == nullptr || size < kHeaderSize + kMonoPaletteSize) return false;
  const BITMAPINFOHEADER header = DecodeBitmapInfoHeader(dib);
  DWORD imageSize = 0;
  // A longer header would put the palette elsewhere.
  if (header.biSize != kHeaderSize || header.biBitCount != 1 || header.biCompression != BI_RGB ||
      !GetDibGeometry(&header, nullptr, nullptr, nullptr, &imageSize))
    return false;
  if (size - kHeaderSize - kMonoPaletteSize < imageSize) return false;
  BYTE* palette = dib + kHeaderSize;
  BYTE swap[sizeof(RGBQUAD)];
  std::memcpy(swap, palette, sizeof swap);
  std::memcpy(palette, palette + sizeof(RGBQUAD), sizeof swap);
  std::memcpy(palette + sizeof(RGBQUAD), swap, sizeof swap);
  BYTE* bits = palette + kMonoPaletteSize;
  // Runs over whole rows, so the padding bits are flipped too.
  for (DWORD i = 0; i < imageSize; ++i) bits[i] = static_cast<BYTE>(~bits[i]);
  return true;
}
