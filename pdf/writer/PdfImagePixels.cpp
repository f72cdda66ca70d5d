// Pixel work of the PDF image writer.
#include "pdf/writer/PdfImagePixels.h"

#include <cstring>

#include "support/base/ByteOrder.h"

namespace {

// One component's bits in a pixel, read as 0..255.
struct MaskedComponent {
  explicit MaskedComponent(DWORD bits) : mask(bits) {
    // Without a set bit the search below would never end; top stays 1, which keeps the division
    // defined.
    if (!mask) return;
    while (!((mask >> shift) & 1)) ++shift;
    top = mask >> shift;
  }
  BYTE operator()(DWORD pixel) const {
    // The product can exceed 32 bits for a wide mask. With mask 0x7C00, shift is 10 and top 31: a
    // component of 16 gives 4080 / 31 = 131, and 31 gives 255.
    return static_cast<BYTE>(static_cast<ULONGLONG>((pixel & mask) >> shift) * 255 / top);
  }
  DWORD mask;
  int shift = 0;
  ULONGLONG top = 1;  // the largest value; 1 for a mask without bits, which reads 0
};

}  // namespace

void PackRows(BYTE* bits, DWORD stride, DWORD packed, DWORD rows) {
  if (packed == stride) return;
  // Row 0 is already in place. With packed below stride, going upwards never overwrites a row
  // still to be moved: for stride 8 and packed 6, row 1 moves from 8 to 6 and row 2 from 16 to 12.
  for (DWORD row = 1; row < rows; ++row)
    std::memmove(bits + static_cast<size_t>(row) * packed, bits + static_cast<size_t>(row) * stride, packed);
}

int RgbQuadsToTriples(BYTE* table, DWORD entries, int colourClass) {
  for (DWORD n = 0; n < entries; ++n) {
    // Read all three before writing, because the triple overlaps its own quad in the first
    // entries. Writing ends at 3n + 2, before the next quad at 4n + 4.
    const BYTE blue = table[4 * n], green = table[4 * n + 1], red = table[4 * n + 2];
    table[3 * n] = red;
    table[3 * n + 1] = green;
    table[3 * n + 2] = blue;
    colourClass = RaiseColourClass(colourClass, red, green, blue);
  }
  return colourClass;
}

int BgrRowsToRgb(BYTE* bits, DWORD stride, DWORD width, DWORD rows, int colourClass) {
  const size_t packed = 3 * static_cast<size_t>(width);
  for (DWORD row = 0; row < rows; ++row) {
    const BYTE* in = bits + static_cast<size_t>(row) * stride;
    BYTE* out = bits + row * packed;
    // Rows close up towards the start as in PackRows, so stride must be at least packed; the swap
    // then works in place.
    if (in != out) std::memmove(out, in, packed);
    BYTE* end = out + packed;
    // Classified while not yet colour; after that only swapped.
    for (; colourClass < kColourClassColour && out < end; out += 3) {
      const BYTE blue = out[0];
      out[0] = out[2];
      out[2] = blue;
      colourClass = RaiseColourClass(colourClass, out[0], out[1], out[2]);
    }
    for (; out < end; out += 3) {
      const BYTE blue = out[0];
      out[0] = out[2];
      out[2] = blue;
    }
  }
  return colourClass;
}

int MaskedRowsToRgb(const BYTE* bits, DWORD stride, DWORD width, DWORD rows, int depth, const DWORD masks[3], BYTE* out,
                    int colourClass) {
  const size_t pixelBytes = static_cast<size_t>(depth) / 8;
  const MaskedComponent red(masks[0]), green(masks[1]), blue(masks[2]);
  for (DWORD row = 0; row < rows; ++row) {
    const BYTE* in = bits + static_cast<size_t>(row) * stride;
    for (DWORD x = 0; x < width; ++x, in += pixelBytes, out += 3) {
      // Any depth but 16 loads four bytes, so the masks must fit a 32-bit pixel there.
      const DWORD pixel = depth == 16 ? LoadLittleEndian16(in) : LoadLittleEndian32(in);
      out[0] = red(pixel);
      out[1] = green(pixel);
      out[2] = blue(pixel);
      if (colourClass < kColourClassColour) colourClass = RaiseColourClass(colourClass, out[0], out[1], out[2]);
    }
  }
  return colourClass;
}

int ScanIndexedColours(const BYTE* rows, DWORD rowBytes, DWORD width, DWORD height, int depth, const BYTE* palette,
                       DWORD entries, int colourClass) {
  bool seen[256] = {};
  // Counts the palette entries not met yet, so the scan can stop once each has been classified,
  // however many pixels remain.
  DWORD unseen = entries < 256 ? entries : 256;
  const unsigned mask = (1u << depth) - 1;
  for (DWORD y = 0; y < height; ++y) {
    const BYTE* row = rows + static_cast<size_t>(y) * rowBytes;
    for (DWORD x = 0; x < width; ++x) {
      const size_t bit = static_cast<size_t>(x) * static_cast<unsigned>(depth);
      // The leftmost pixel sits in the highest bits. At depth 4, x = 3 starts at bit 12: byte 1,
      // shift 0, the low half.
      const unsigned index = (row[bit / 8] >> (8 - depth - bit % 8)) & mask;
      // An index beyond the palette has no colour to read and is skipped.
      if (index >= entries || seen[index]) continue;
      seen[index] = true;
      const BYTE* rgb = palette + 3 * index;
      colourClass = RaiseColourClass(colourClass, rgb[0], rgb[1], rgb[2]);
      if (--unseen == 0 || colourClass == kColourClassColour) return colourClass;
    }
  }
  return colourClass;
}

int ScanRgbColours(const BYTE* rows, DWORD rowBytes, DWORD width, DWORD height, int colourClass) {
  for (DWORD y = 0; y < height; ++y) {
    const BYTE* pixel = rows + static_cast<size_t>(y) * rowBytes;
    for (DWORD x = 0; x < width; ++x, pixel += 3) {
      colourClass = RaiseColourClass(colourClass, pixel[0], pixel[1], pixel[2]);
      if (colourClass == kColourClassColour) return colourClass;
    }
  }
  return colourClass;
}

bool FindColourRun(COLORREF colour, const BYTE* palette, DWORD paletteBytes, int* first, int* last) {
  *first = *last = -1;
  const BYTE red = GetRValue(colour), green = GetGValue(colour), blue = GetBValue(colour);
  // Leftover bytes that make no full triple are ignored.
  const DWORD entries = paletteBytes / 3;
  for (DWORD n = 0; n < entries; ++n) {
    const BYTE* rgb = palette + 3 * n;
    const bool equal = rgb[0] == red && rgb[1] == green && rgb[2] == blue;
    if (*first < 0) {
      if (equal) *first = *last = static_cast<int>(n);
    } else if (equal) {
      *last = static_cast<int>(n);
    } else {
      // Only the first unbroken run counts: for entries A, B, B, C, B and colour B the result is 1
      // to 2.
      break;
    }
  }
  return *first >= 0;
}
