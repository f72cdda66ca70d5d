// DIB geometry from the header.
#include "support/BitmapGeometry.h"

namespace {

void Put(DWORD* out, DWORD value) {
  if (out) *out = value;
}

}  // namespace

// Outputs are optional pointers, zeroed first, so a caller that gets false reads 0 from those it
// passed.
bool GetDibGeometry(const BITMAPINFOHEADER* header, DWORD* colours, DWORD* paletteBytes, DWORD* stride,
                    DWORD* imageSize) {
  Put(colours, 0);
  Put(paletteBytes, 0);
  Put(stride, 0);
  Put(imageSize, 0);
  const WORD bits = header->biBitCount;
  if (header->biWidth <= 0 || bits == 0 || bits > 32) return false;
  // Rows are padded to four bytes: 33 pixels of 1 bit give (33 + 31) / 32 * 4 = 8.
  const ULONGLONG rowBytes = (static_cast<ULONGLONG>(bits) * static_cast<ULONGLONG>(header->biWidth) + 31) / 32 * 4;
  if (rowBytes > 0xFFFFFFFF) return false;
  const LONGLONG height = header->biHeight;
  // Top-down bitmaps have a negative height; it was widened first because the lowest 32-bit value
  // has no 32-bit negative.
  const ULONGLONG rows = static_cast<ULONGLONG>(height < 0 ? -height : height);
  // Both factors fit 32 bits here, so the product cannot wrap.
  const ULONGLONG size = header->biCompression == BI_RGB ? rowBytes * rows : header->biSizeImage;
  if (size > 0xFFFFFFFF) return false;
  // 8 bits give 256 colours and 1024 palette bytes; 16 and more give none.
  const DWORD count = bits <= 15 ? DWORD{1} << bits : 0;
  Put(colours, count);
  Put(paletteBytes, count * 4);
  Put(stride, static_cast<DWORD>(rowBytes));
  Put(imageSize, static_cast<DWORD>(size));
  return true;
}
