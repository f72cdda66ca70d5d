// DIB decoding (every depth, RLE, bit fields) and row encoding.
#include "platform/gdi/bitmaps/dib_codec.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/base/error.h"
#include "platform/gdi/bitmaps.h"

namespace platform {
namespace {

// Turns a caller's DIB into top-down 0x00RRGGBB pixels, and such pixels back into DIB rows.
// Decoding takes two calls: ReadDibFormat checks the header and fills a DibFormat, then DecodeDib
// relies on its stride, masks and colours, passing uncompressed rows to DecodeRow and RLE streams
// to DecodeRle. Encoding goes a row at a time: EncodeDibRow finds table indices through
// NearestColourIndex, with a table such as StandardColourTable builds. No mutable state is kept
// between calls.
constexpr DWORD kCoreHeaderSize = 12;

DWORD Load32(const BYTE* p) {
  return p[0] | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

// Gives 32 for a zero mask, a shift too wide for a DWORD, so both callers deal with zero first.
int LowestBit(DWORD mask) {
  int shift = 0;
  while (shift < 32 && !(mask & (DWORD{1} << shift))) ++shift;
  return shift;
}

// A field of a bit-field pixel scaled to 0-255.
DWORD Field(DWORD value, DWORD mask) {
  if (mask == 0) return 0;
  const int shift = LowestBit(mask);
  const DWORD largest = mask >> shift;
  // Dividing by the field's own maximum makes a full field exactly 255 at any width. With mask
  // 0x03E0 and value 0x0200 the field is 16 of 31, giving 16 * 255 / 31 = 131.
  return ((value & mask) >> shift) * 255 / largest;
}

bool Fail() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

bool ContiguousMask(DWORD mask) {
  if (mask == 0) return true;
  const DWORD shifted = mask >> LowestBit(mask);
  // A solid run of ones plus one shares no bit with itself: 0x7C00 shifts to 0x1F, and 0x1F & 0x20
  // is 0. A mask with a gap such as 5 leaves 5 & 6 = 4 and is refused.
  return (shifted & (shifted + 1)) == 0;
}

DWORD PixelOfMasked(DWORD value, const DWORD masks[3]) {
  return (Field(value, masks[0]) << 16) | (Field(value, masks[1]) << 8) | Field(value, masks[2]);
}

// One uncompressed row as pixel values; the depth is chosen once a row.
void DecodeRow(const DibFormat& f, const BYTE* line, DWORD* target) {
  const LONG width = f.width;
  switch (f.bitsPerPixel) {
    case 1: {
      const DWORD zero = f.colours.size() > 0 ? f.colours[0] : 0, one = f.colours.size() > 1 ? f.colours[1] : 0;
      for (LONG x = 0; x < width; ++x) target[x] = (line[x >> 3] & (0x80 >> (x & 7))) ? one : zero;
      return;
    }
    case 4:
    case 8: {
      const int shift = f.bitsPerPixel;
      const DWORD* colours = f.colours.data();
      const size_t known = f.colours.size();
      for (LONG x = 0; x < width; ++x) {
        const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(shift);
        // The leftmost pixel sits in the high bits. At 4 bits, pixel 3 starts at bit 12, so byte 1
        // is shifted by 8 - 4 - 4 = 0 and gives its low nibble.
        const size_t index = (line[bit / 8] >> (8 - shift - static_cast<int>(bit % 8))) & ((1u << shift) - 1);
        // A table may be shorter than the depth allows; an index past its end becomes black
        // instead of reading outside it.
        target[x] = index < known ? colours[index] : 0;
      }
      return;
    }
    case 16:
      for (LONG x = 0; x < width; ++x) target[x] = PixelOfMasked(line[2 * x] | (DWORD{line[2 * x + 1]} << 8), f.masks);
      return;
    case 24:
      for (LONG x = 0; x < width; ++x)
        target[x] = line[3 * x] | (DWORD{line[3 * x + 1]} << 8) | (DWORD{line[3 * x + 2]} << 16);
      return;
    default:
      if (f.compression == BI_BITFIELDS) {
        for (LONG x = 0; x < width; ++x) target[x] = PixelOfMasked(Load32(line + 4 * x), f.masks);
      } else {
        for (LONG x = 0; x < width; ++x) target[x] = Load32(line + 4 * x) & 0xFFFFFF;
      }
      return;
  }
}

// RLE: runs and escapes into the rows, bottom-up row 0 first in the stream.
void DecodeRle(const DibFormat& f, const BYTE* data, DibPixels* out) {
  const bool four = f.compression == BI_RLE4;
  const DWORD size = f.imageSize;
  DWORD at = 0;
  LONG x = 0, row = 0;  // row counted from the bottom
  // Pixels outside the image are dropped here, while the loops below still advance x and the
  // stream position, so later codes stay in step.
  auto put = [&](LONG px, int index) {
    if (px < 0 || px >= f.width || row < 0 || row >= f.height) return;
    const LONG y = f.topDown ? row : f.height - 1 - row;
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(px);
    const size_t entry = static_cast<size_t>(index);
    out->pixels[i] = entry < f.colours.size() ? f.colours[entry] : 0;
    out->defined[i] = 1;
  };
  // `at` never passes `size`, which keeps this unsigned subtraction from wrapping; each branch
  // below checks what is left before moving on.
  while (size - at >= 2 && row < f.height) {
    const BYTE count = data[at], code = data[at + 1];
    at += 2;
    if (count > 0) {
      // An RLE4 run alternates the two nibbles, high one first: count 5 with code 0x12 writes 1,
      // 2, 1, 2, 1.
      for (int i = 0; i < count; ++i, ++x) put(x, four ? ((i & 1) ? code & 0x0F : code >> 4) : code);
      continue;
    }
    if (code == 0) {  // end of line
      x = 0;
      ++row;
    } else if (code == 1) {  // end of bitmap
      break;
    } else if (code == 2) {  // delta
      if (size - at < 2) break;
      // A delta moves the position without writing, so the skipped pixels keep `defined` at 0.
      x += data[at];
      row += data[at + 1];
      at += 2;
    } else {  // absolute run of `code` pixels, padded to a word
      // Two RLE4 pixels share a byte: 5 pixels take 3 bytes, padded to 4.
      const DWORD bytes = four ? (code + 1u) / 2 : code;
      const DWORD padded = (bytes + 1) & ~1u;
      if (size - at < bytes) break;
      for (DWORD i = 0; i < code; ++i, ++x) {
        const BYTE b = data[at + (four ? i / 2 : i)];
        put(x, four ? ((i & 1) ? b & 0x0F : b >> 4) : b);
      }
      // The last run may lack its padding byte; stopping at the end of the stream keeps `at`
      // within `size`.
      at += padded <= size - at ? padded : size - at;
    }
  }
}

}  // namespace

// Fields are written as the checks go, so after a false return `f` may be partly filled and must
// not be used.
bool ReadDibFormat(const BITMAPINFO* info, UINT usage, DibFormat* f) {
  if (info == nullptr || usage != DIB_RGB_COLORS) return Fail();
  // A packed DIB inside a record or a file need not sit on a 4-byte
  // boundary, which the header's fields would need: it is read as bytes.
  BITMAPINFOHEADER h;
  std::memcpy(&h, info, sizeof h);
  if (h.biSize == kCoreHeaderSize || h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 4096) return Fail();
  // The most negative height has no positive counterpart, so it is refused before the negation
  // below.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == LONG(0x80000000) || h.biPlanes != 1) return Fail();
  f->width = h.biWidth;
  f->topDown = h.biHeight < 0;
  f->height = f->topDown ? -h.biHeight : h.biHeight;
  if (f->width > kMaxSurfaceSide || f->height > kMaxSurfaceSide) return Fail();
  f->bitsPerPixel = h.biBitCount;
  f->compression = h.biCompression;
  const int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return Fail();
  const bool rle = f->compression == BI_RLE8 || f->compression == BI_RLE4;
  if (rle && (f->topDown || (f->compression == BI_RLE8 ? bpp != 8 : bpp != 4))) return Fail();
  if (f->compression == BI_BITFIELDS && bpp != 16 && bpp != 32) return Fail();
  if (f->compression != BI_RGB && !rle && f->compression != BI_BITFIELDS) return Fail();
  // Rows are rounded up to whole 32-bit units: 5 pixels at 24 bits are 120 bits, so (120 + 31) /
  // 32 * 4 = 16 bytes.
  f->stride = static_cast<DWORD>((static_cast<ULONGLONG>(bpp) * static_cast<ULONGLONG>(f->width) + 31) / 32 * 4);
  // An RLE size can't be computed from the sides, so the header's own figure becomes the limit
  // DecodeRle reads up to.
  f->imageSize = rle ? h.biSizeImage : f->stride * static_cast<DWORD>(f->height);
  if (!rle && static_cast<ULONGLONG>(f->stride) * static_cast<ULONGLONG>(f->height) > kMaxSurfaceBytes) return Fail();
  const BYTE* after = reinterpret_cast<const BYTE*>(info) + h.biSize;
  f->colours.clear();
  if (bpp <= 8) {
    const DWORD full = DWORD{1} << bpp;
    // Zero or an oversized count means a full table. The caller's memory must hold this many
    // 4-byte entries after the header.
    const DWORD count = h.biClrUsed != 0 && h.biClrUsed < full ? h.biClrUsed : full;
    for (DWORD i = 0; i < count; ++i)
      f->colours.push_back((DWORD{after[4 * i + 2]} << 16) | (DWORD{after[4 * i + 1]} << 8) | after[4 * i]);
  } else if (f->compression == BI_BITFIELDS) {
    // The masks follow a plain header, or sit inside a larger one.
    const BYTE* masks = h.biSize >= 52 ? reinterpret_cast<const BYTE*>(info) + 40 : after;
    for (int i = 0; i < 3; ++i) {
      f->masks[i] = Load32(masks + 4 * i);
      if (!ContiguousMask(f->masks[i])) return Fail();
    }
  } else if (bpp == 16) {
    f->masks[0] = 0x7C00, f->masks[1] = 0x03E0, f->masks[2] = 0x001F;
  } else {
    f->masks[0] = 0xFF0000, f->masks[1] = 0xFF00, f->masks[2] = 0xFF;
  }
  return true;
}

bool DecodeDib(const DibFormat& f, const void* bits, LONG rows, DibPixels* out) {
  const bool rle = f.compression == BI_RLE8 || f.compression == BI_RLE4;
  // A partial row count applies only to uncompressed bits; an RLE stream moves between rows by its
  // own codes.
  if (rows <= 0 || rows > f.height || rle) rows = f.height;
  const ULONGLONG count = static_cast<ULONGLONG>(f.width) * static_cast<ULONGLONG>(f.height);
  // An RLE image meets its size limit only here, since the stride test in ReadDibFormat leaves it
  // out.
  if (count * 4 > kMaxSurfaceBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  out->width = f.width;
  out->height = f.height;
  out->mono = f.bitsPerPixel == 1;
  // Zero filling matters: rows that were not supplied, and pixels an RLE stream skips, stay 0.
  out->pixels.assign(count, 0);
  out->defined.clear();
  const BYTE* data = static_cast<const BYTE*>(bits);
  if (rle) {
    out->defined.assign(count, 0);
    DecodeRle(f, data, out);
    return true;
  }
  // Only `rows` rows are in memory: the bottom ones of a bottom-up DIB.
  for (LONG r = 0; r < rows; ++r) {
    const BYTE* line = data + static_cast<size_t>(r) * f.stride;
    // With height 10 and 3 rows, a bottom-up DIB fills y = 9, 8 and 7, a top-down one 0, 1 and 2.
    const LONG y = f.topDown ? r : f.height - 1 - r;
    DWORD* target = out->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(f.width);
    DecodeRow(f, line, target);
  }
  return true;
}

std::vector<DWORD> StandardColourTable(int bpp, const COLORREF mono[2]) {
  std::vector<DWORD> table;
  if (bpp == 1) {
    table = {PixelOfColor(mono[0]), PixelOfColor(mono[1])};
  } else if (bpp == 4) {
    // These are COLORREFs, with red in the low byte (0x0000FF is red), hence the conversion to
    // pixel values.
    static const COLORREF vga[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
                                     0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (COLORREF c : vga) table.push_back(PixelOfColor(c));
  } else if (bpp == 8) {
    // A 6 x 6 x 6 colour cube in steps of 51: entry 100 has levels 2, 4, 4, so red 102, green 204,
    // blue 204.
    for (DWORD i = 0; i < 216; ++i) table.push_back(PixelOfColor(RGB((i / 36) * 51, ((i / 6) % 6) * 51, (i % 6) * 51)));
    for (int i = 1; i <= 40; ++i) {
      // Forty greys from 6 to 248 bring the table to 256 entries; black and white are already in
      // the cube.
      const DWORD v = static_cast<DWORD>(i * 255 / 41);
      table.push_back((v << 16) | (v << 8) | v);
    }
  }
  return table;
}

// Compares squared RGB distances and ignores the top byte. The first of equally near entries wins,
// and an empty table gives 0.
int NearestColourIndex(const std::vector<DWORD>& table, DWORD pixel) {
  int best = 0;
  long bestDistance = -1;
  for (size_t i = 0; i < table.size(); ++i) {
    const long dr = static_cast<long>((table[i] >> 16) & 0xFF) - static_cast<long>((pixel >> 16) & 0xFF);
    const long dg = static_cast<long>((table[i] >> 8) & 0xFF) - static_cast<long>((pixel >> 8) & 0xFF);
    const long db = static_cast<long>(table[i] & 0xFF) - static_cast<long>(pixel & 0xFF);
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
      if (d == 0) break;
    }
  }
  return best;
}

void EncodeDibRow(const DWORD* pixels, LONG width, int bpp, const std::vector<DWORD>& table, BYTE* out) {
  // No masked pixel can equal this value, so the first pixel is always looked up; after that, runs
  // of one colour reuse the index.
  DWORD previous = 0xFFFFFFFF;
  int index = 0;
  for (LONG x = 0; x < width; ++x) {
    const DWORD p = pixels[x] & 0xFFFFFF;
    switch (bpp) {
      case 1:
      case 4:
      case 8: {
        if (p != previous) {
          previous = p;
          index = NearestColourIndex(table, p);
        }
        const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bpp);
        BYTE& b = out[bit / 8];
        const int shift = 8 - bpp - static_cast<int>(bit % 8);
        // Only this pixel's bits are replaced, so its neighbours in the byte survive. Row padding
        // is never written and is left to the caller.
        b = static_cast<BYTE>((b & ~(((1 << bpp) - 1) << shift)) | (index << shift));
        break;
      }
      case 16: {
        // Keeps the top five bits of each channel: 0xFF8040 becomes 31, 16, 8, packed as 0x7E08.
        const WORD v = static_cast<WORD>((((p >> 19) & 0x1F) << 10) | (((p >> 11) & 0x1F) << 5) | ((p >> 3) & 0x1F));
        out[2 * x] = static_cast<BYTE>(v);
        out[2 * x + 1] = static_cast<BYTE>(v >> 8);
        break;
      }
      case 24:
        out[3 * x] = static_cast<BYTE>(p);
        out[3 * x + 1] = static_cast<BYTE>(p >> 8);
        out[3 * x + 2] = static_cast<BYTE>(p >> 16);
        break;
      default:
        out[4 * x] = static_cast<BYTE>(p);
        out[4 * x + 1] = static_cast<BYTE>(p >> 8);
        out[4 * x + 2] = static_cast<BYTE>(p >> 16);
        out[4 * x + 3] = 0;
        break;
    }
  }
}

}  // namespace platform
