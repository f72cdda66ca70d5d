// Turning bitmaps by 90 and 180 degrees through GetDIBits.
#include "support/gdi/dib/BitmapRotation.h"

#include <cstring>
#include <optional>
#include <utility>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/objects.h"
#include "support/base/MallocPtr.h"
#include "support/system/HeapMemory.h"

namespace {

// Rounds a row up to a multiple of 4 bytes: 33 pixels of 1 bit need 8 bytes. The product is formed
// in 64 bits so that wide rows do not overflow it.
DWORD RowLength(int bitsPerPixel, LONG width) {
  return static_cast<DWORD>((static_cast<ULONGLONG>(bitsPerPixel) * static_cast<ULONGLONG>(width) + 31) / 32 * 4);
}

// A DIB in two heap blocks (AllocMem), as the rotations hand them out.
struct HeapDib {
  MallocPtr<BYTE> bits;
  MallocPtr<BITMAPINFO> info;
};

// Reads the whole bitmap as a bottom-up DIB of its own depth.
std::optional<HeapDib> ReadBitmap(HDC hdc, HBITMAP bitmap) {
  BITMAP description;
  if (GetObjectW(bitmap, sizeof description, &description) == 0) return std::nullopt;
  MallocPtr<BITMAPINFO> header(static_cast<BITMAPINFO*>(AllocMem(kRotationInfoBytes, TRUE)));
  if (!header) return std::nullopt;
  header->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  BITMAPINFOHEADER& h = header->bmiHeader;
  // With no buffer and a biBitCount of 0, GetDIBits fills in only the header. Heights that are not
  // positive are refused because the rotations count on bottom-up rows.
  if (GetDIBits(hdc, bitmap, 0, 0, nullptr, header.get(), DIB_RGB_COLORS) <= 0 || h.biWidth <= 0 || h.biHeight <= 0)
    return std::nullopt;
  // The query may report another format, such as BI_BITFIELDS; BI_RGB asks for plain uncompressed
  // rows, for which an image size of 0 is allowed.
  h.biCompression = BI_RGB;
  h.biSizeImage = 0;
  const DWORD rowLength = RowLength(h.biBitCount, h.biWidth);
  const ULONGLONG total = static_cast<ULONGLONG>(rowLength) * static_cast<ULONGLONG>(h.biHeight);
  // Each condition guards a later step: a row length of 0 would be a divisor, a row longer than
  // the band size would make `band` 0 and the loop endless, and the total must fit in 32 bits.
  MallocPtr<BYTE> buffer(rowLength == 0 || rowLength > kRotationBandBytes || total > 0xFFFFFFFF
                             ? nullptr
                             : static_cast<BYTE*>(AllocMem(static_cast<size_t>(total), FALSE)));
  if (!buffer) return std::nullopt;
  const LONG band = static_cast<LONG>(kRotationBandBytes / rowLength);
  for (LONG first = 0; first < h.biHeight; first += band) {
    const LONG rows = h.biHeight - first < band ? h.biHeight - first : band;
    if (GetDIBits(hdc, bitmap, static_cast<UINT>(first), static_cast<UINT>(rows),
                  buffer.get() + static_cast<size_t>(first) * rowLength, header.get(), DIB_RGB_COLORS) <= 0)
      return std::nullopt;
  }
  return HeapDib{std::move(buffer), std::move(header)};
}

// A pixel's value of up to 8 bits; larger pixels are copied as bytes.
int SmallPixel(const BYTE* row, LONG x, int bpp) {
  // The leftmost pixel sits in the highest bits. At 1 bit per pixel, x = 10 is bit 10: byte 1,
  // shifted right by 8 - 1 - 2 = 5.
  const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bpp);
  return (row[bit / 8] >> (8 - bpp - static_cast<int>(bit % 8))) & ((1 << bpp) - 1);
}

// Pixels of a row must be written from left to right: the first pixel of a byte clears it, and the
// others are only OR-ed in, so writing a byte's first pixel late would wipe its neighbours.
void PutSmallPixel(BYTE* row, LONG x, int bpp, int value) {
  const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bpp);
  const int shift = 8 - bpp - static_cast<int>(bit % 8);
  if (shift == 8 - bpp) row[bit / 8] = 0;  // a byte is zeroed when started
  row[bit / 8] |= static_cast<BYTE>(value << shift);
}

// Values are copied unchanged, so palette indices still fit the colour table handed out with the
// bits.
void CopyPixel(const BYTE* from, LONG fx, BYTE* to, LONG tx, int bpp) {
  if (bpp < 8) {
    PutSmallPixel(to, tx, bpp, SmallPixel(from, fx, bpp));
    return;
  }
  const size_t bytes = static_cast<size_t>(bpp / 8);
  std::memcpy(to + static_cast<size_t>(tx) * bytes, from + static_cast<size_t>(fx) * bytes, bytes);
}

}  // namespace

// Turns the picture counterclockwise: rows A B C over D E F become C F, B E and A D from top to
// bottom. Both outputs stay null on failure; on success the caller owns the two blocks.
BOOL RotateBitmap90(HDC hdc, HBITMAP bitmap, BYTE** bits, BITMAPINFO** info) {
  *bits = nullptr;
  *info = nullptr;
  std::optional<HeapDib> source = ReadBitmap(hdc, bitmap);
  if (!source) return FALSE;
  BITMAPINFOHEADER& h = source->info->bmiHeader;
  const int bpp = h.biBitCount;
  const LONG width = h.biWidth, height = h.biHeight;
  // A destination row holds one source column, so its length follows from the source's height,
  // with its own padding.
  const DWORD sourceRow = RowLength(bpp, width), destRow = RowLength(bpp, height);
  MallocPtr<BYTE> turned(static_cast<BYTE*>(AllocMem(static_cast<size_t>(destRow) * static_cast<size_t>(width), TRUE)));
  if (!turned) return FALSE;
  // Destination row i (bottom-up) takes source column i, the source's top
  // row (its last row in memory) first: the right edge ends on top.
  for (LONG i = 0; i < width; ++i) {
    // For i = 0 this is the bottom row, filled with source column 0 from top to bottom, A then D
    // in the example above.
    BYTE* out = turned.get() + static_cast<size_t>(i) * destRow;
    for (LONG j = 0; j < height; ++j)
      CopyPixel(source->bits.get() + static_cast<size_t>(height - 1 - j) * sourceRow, i, out, j, bpp);
  }
  // Done last, on the header that is handed out; the loops work with the sizes copied before.
  std::swap(h.biWidth, h.biHeight);
  *bits = turned.release();
  *info = source->info.release();
  return TRUE;
}

// Reverses the order of rows and of the pixels in each: A B C over D E F becomes F E D over C B A.
// The size does not change, so the header goes out as it was read.
BOOL RotateBitmap180(HDC hdc, HBITMAP bitmap, BYTE** bits, BITMAPINFO** info) {
  *bits = nullptr;
  *info = nullptr;
  std::optional<HeapDib> source = ReadBitmap(hdc, bitmap);
  if (!source) return FALSE;
  const BITMAPINFOHEADER& h = source->info->bmiHeader;
  const int bpp = h.biBitCount;
  const LONG width = h.biWidth, height = h.biHeight;
  const DWORD rowLength = RowLength(bpp, width);
  MallocPtr<BYTE> turned(
      static_cast<BYTE*>(AllocMem(static_cast<size_t>(rowLength) * static_cast<size_t>(height), TRUE)));
  if (!turned) return FALSE;
  for (LONG y = 0; y < height; ++y) {
    // Memory row 0 of the result takes the last row of the source, and so on inward.
    const BYTE* in = source->bits.get() + static_cast<size_t>(height - 1 - y) * rowLength;
    BYTE* out = turned.get() + static_cast<size_t>(y) * rowLength;
    // Goes pixel by pixel because reversing whole bytes would move the row padding to the front
    // and mix up packed or multi-byte pixels. The destination index rises, as PutSmallPixel needs.
    for (LONG x = 0; x < width; ++x) CopyPixel(in, width - 1 - x, out, x, bpp);
  }
  *bits = turned.release();
  *info = source->info.release();
  return TRUE;
}
