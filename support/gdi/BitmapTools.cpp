// Packed-DIB operations.
#include "support/gdi/BitmapTools.h"

#include <cstring>

#include "platform/gdi/bitmap.h"
#include "support/gdi/BitmapGeometry.h"

namespace {

constexpr DWORD kHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr DWORD kMonoPaletteSize = 2 * sizeof(RGBQUAD);

}  // namespace

bool InvertMonoDib(BYTE* dib, DWORD size) {
  // This test precedes the decoding, which reads 40 bytes, and also keeps the subtraction from
  // size further down from wrapping.
  if (dib == nullptr || size < kHeaderSize + kMonoPaletteSize) return false;
  const BITMAPINFOHEADER header = DecodeBitmapInfoHeader(dib);
  DWORD imageSize = 0;
  // A longer header would put the palette elsewhere.
  if (header.biSize != kHeaderSize || header.biBitCount != 1 || header.biCompression != BI_RGB ||
      !GetDibGeometry(&header, nullptr, nullptr, nullptr, &imageSize))
    return false;
  // Subtracting from size avoids a sum that could wrap for an imageSize near 4 GB. A picture 10
  // wide and 3 high has 3 rows of 4 bytes, so size must be at least 40 + 8 + 12 = 60.
  if (size - kHeaderSize - kMonoPaletteSize < imageSize) return false;
  BYTE* palette = dib + kHeaderSize;
  BYTE swap[sizeof(RGBQUAD)];
  std::memcpy(swap, palette, sizeof swap);
  std::memcpy(palette, palette + sizeof(RGBQUAD), sizeof swap);
  std::memcpy(palette + sizeof(RGBQUAD), swap, sizeof swap);
  BYTE* bits = palette + kMonoPaletteSize;
  // The padding at the end of each row is inverted along with the pixels.
  for (DWORD i = 0; i < imageSize; ++i) bits[i] = static_cast<BYTE>(~bits[i]);
  return true;
}

void SwapBitFields(BYTE* a, int offsetA, BYTE* b, int offsetB, int width) {
  if (width <= 0 || offsetA < 0 || offsetB < 0 || offsetA + width > 8 || offsetB + width > 8) return;
  // Turns an offset from the top bit into a shift from the bottom: offset 2 and width 4 give shift
  // 2 and mask 15. Each write keeps the bits outside its field, so two separate fields of one byte
  // can be exchanged.
  const int shiftA = 8 - offsetA - width;
  const int shiftB = 8 - offsetB - width;
  const unsigned mask = (1u << width) - 1;
  const unsigned fieldA = (*a >> shiftA) & mask;
  const unsigned fieldB = (*b >> shiftB) & mask;
  // Read both before writing either: a and b may be the same byte.
  *a = static_cast<BYTE>((*a & ~(mask << shiftA)) | (fieldB << shiftA));
  *b = static_cast<BYTE>((*b & ~(mask << shiftB)) | (fieldA << shiftB));
}
