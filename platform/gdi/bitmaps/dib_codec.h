// Reading DIBs into pixels and writing pixels as DIB rows.
//
// A DIB header comes from a caller or a job: ReadDibFormat checks it as a
// whole (header size, sides, planes, depth and compression, bit-field
// masks) before anything is read; the decoder then reads only the bytes
// the header accounts for (biSizeImage bounds an RLE stream), and stops
// at the first RLE code that would leave the image. Re-entrant.
#pragma once

#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/bitmaps/surface.h"

namespace platform {

struct DibFormat {
  LONG width = 0;
  LONG height = 0;  // rows, positive
  bool topDown = false;
  int bitsPerPixel = 0;
  DWORD compression = 0;       // BI_RGB, BI_RLE8, BI_RLE4 or BI_BITFIELDS
  DWORD stride = 0;            // bytes per row (uncompressed)
  DWORD imageSize = 0;         // bytes of bits the image takes
  DWORD masks[3] = {0, 0, 0};  // red, green, blue for 16 and 32 bits
  std::vector<DWORD> colours;  // the colour table as pixel values (0x00RRGGBB)
};

// Checks and reads a BITMAPINFO; false with ERROR_INVALID_PARAMETER.
// `usage` DIB_PAL_COLORS is refused (no palette-indexed devices here).
[[nodiscard]] bool ReadDibFormat(const BITMAPINFO* info, UINT usage, DibFormat* format);

// A DIB's pixels, top-down, as values 0x00RRGGBB. `defined` marks the
// pixels an RLE stream set (empty: all of them).
struct DibPixels {
  LONG width = 0;
  LONG height = 0;
  std::vector<DWORD> pixels;
  std::vector<BYTE> defined;
  // A 1-bit DIB: its two colours (for brushes that keep the bits).
  bool mono = false;
};

// Decodes `rows` rows (from the bottom for a bottom-up DIB; all when
// `rows` is 0 or more than the height). False with ERROR_NOT_ENOUGH_MEMORY
// beyond the surface limits.
[[nodiscard]] bool DecodeDib(const DibFormat& format, const void* bits, LONG rows, DibPixels* out);

// The colour table GetDIBits gives for a depth (2, 16 or 256 entries as
// pixel values); for 1 bit, `monoColours` are its two colours.
std::vector<DWORD> StandardColourTable(int bitsPerPixel, const COLORREF monoColours[2]);
// The nearest entry of such a table.
int NearestColourIndex(const std::vector<DWORD>& table, DWORD pixel);

// Writes one row of pixel values as a DIB row of `bitsPerPixel` (1, 4 and
// 8 through `table`, 16 as 5-5-5, 24, 32).
void EncodeDibRow(const DWORD* pixels, LONG width, int bitsPerPixel, const std::vector<DWORD>& table, BYTE* out);

}  // namespace platform
