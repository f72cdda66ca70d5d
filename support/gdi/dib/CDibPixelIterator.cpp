// Pixel-by-pixel reading of a packed DIB.
#include "support/gdi/dib/CDibPixelIterator.h"

#include "support/gdi/BitmapGeometry.h"
#include "support/gdi/dib/DibPixel.h"
#include "support/gdi/dib/DibReduction.h"

// Reads a packed DIB one pixel per call, after the constructor has checked once that it can be
// read. bits_ is set only after the last check has passed, so Next needs just that pointer to
// refuse an unusable DIB, and First, which rewinds and calls Next, then gives -1 as well.
CDibPixelIterator::CDibPixelIterator(const BITMAPINFOHEADER* header, DWORD size) : header_(header) {
  DWORD paletteBytes = 0, imageSize = 0;
  const WORD depth = header->biBitCount;
  if (size < sizeof(BITMAPINFOHEADER) || header->biSize < sizeof(BITMAPINFOHEADER) || header->biSize > size) return;
  if (header->biCompression != BI_RGB || (depth != 1 && depth != 4 && depth != 8 && depth != 24)) return;
  if (!GetDibGeometry(header, nullptr, &paletteBytes, &rowLength_, &imageSize)) return;
  const DWORD room = size - header->biSize;
  // Subtracting step by step keeps the test from wrapping, as the sum paletteBytes + imageSize
  // could in 32 bits.
  if (room < paletteBytes || room - paletteBytes < imageSize) return;
  table_ = GetDibColorTable(header);
  bits_ = reinterpret_cast<const BYTE*>(table_) + paletteBytes;
  // Unsigned negation also works for the most negative height, which has no positive LONG.
  rows_ = header->biHeight < 0 ? 0u - static_cast<DWORD>(header->biHeight) : static_cast<DWORD>(header->biHeight);
}

int CDibPixelIterator::First(COLORREF* colour) {
  row_ = 0;
  pixel_ = 0;
  return Next(colour);
}

int CDibPixelIterator::Next(COLORREF* colour) {
  if (bits_ == nullptr || row_ >= rows_) return -1;
  if (pixel_ == 0) current_ = bits_ + static_cast<size_t>(row_) * rowLength_;
  const int depth = header_->biBitCount;
  int value = 0;
  if (depth == 24) {
    *colour = DibPixelColor(current_, pixel_, 24, nullptr);
  } else {
    value = DibPixelIndex(current_, pixel_, depth);
    *colour = ColorOfQuad(table_[value]);
  }
  if (++pixel_ == static_cast<DWORD>(header_->biWidth)) {
    pixel_ = 0;
    ++row_;
  }
  return value;
}

int CDibPixelIterator::GetPaletteSize() const { return header_->biBitCount <= 15 ? 1 << header_->biBitCount : 0; }
