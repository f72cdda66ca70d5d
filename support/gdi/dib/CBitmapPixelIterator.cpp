// Pixel-by-pixel reading of a bitmap object's bits.
#include "support/gdi/dib/CBitmapPixelIterator.h"

#include "support/gdi/dib/DibPixel.h"

// Walks a bitmap's memory one pixel per call: First rewinds row_ and pixel_, and Next reads at
// that position and then moves it on, so the two share one cursor. The constructor works out the
// row stride, rounded up to whole 16-bit words: 17 one-bit pixels give (17 + 15) / 16 * 2 = 4
// bytes.
CBitmapPixelIterator::CBitmapPixelIterator(const BITMAP* bitmap, const RGBQUAD* palette)
    : bitmap_(bitmap),
      palette_(palette),
      rowLength_(static_cast<DWORD>(
          (static_cast<ULONGLONG>(bitmap->bmBitsPixel) * static_cast<ULONGLONG>(bitmap->bmWidth) + 15) / 16 * 2)) {}

int CBitmapPixelIterator::First(COLORREF* colour) {
  row_ = 0;
  pixel_ = 0;
  return Next(colour);
}

int CBitmapPixelIterator::Next(COLORREF* colour) {
  const BITMAP& bitmap = *bitmap_;
  if (bitmap.bmBits == nullptr || bitmap.bmWidth <= 0 || row_ >= bitmap.bmHeight) return -1;
  if (bitmap.bmBitsPixel != 1 && bitmap.bmBitsPixel != 24) return -1;
  // The row address is worked out once per row, at its first pixel; later calls rely on current_.
  if (pixel_ == 0) current_ = static_cast<const BYTE*>(bitmap.bmBits) + static_cast<size_t>(row_) * rowLength_;
  const DWORD x = static_cast<DWORD>(pixel_);
  int value = 0;
  if (bitmap.bmBitsPixel == 1) {
    value = DibPixelIndex(current_, x, 1);
    *colour = ColorOfQuad(palette_[value]);
  } else {
    const BYTE* p = current_ + 3 * x;
    *colour = p[0] | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16);
  }
  if (++pixel_ == bitmap.bmWidth) {
    pixel_ = 0;
    ++row_;
  }
  return value;
}

int CBitmapPixelIterator::GetPaletteSize() const { return bitmap_->bmBitsPixel <= 15 ? 1 << bitmap_->bmBitsPixel : 0; }
