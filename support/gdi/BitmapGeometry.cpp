// DIB geometry from the header.
#include "support/gdi/BitmapGeometry.h"

#include "support/base/ByteOrder.h"

namespace {

void Put(DWORD* out, DWORD value) {
  if (out) *out = value;
}

}  // namespace

// The outs are cleared first and filled only after the last check, so each false return leaves
// them 0. The header itself is read without a null test.
bool GetDibGeometry(const BITMAPINFOHEADER* header, DWORD* colours, DWORD* paletteBytes, DWORD* stride,
                    DWORD* imageSize) {
  Put(colours, 0);
  Put(paletteBytes, 0);
  Put(stride, 0);
  Put(imageSize, 0);
  const WORD bits = header->biBitCount;
  if (header->biWidth <= 0 || bits == 0 || bits > 32) return false;
  // Rounds the row up to whole 32-bit units: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
  // 8 units, 32 bytes. The casts come before the product because 32 bits times a large width
  // overflows 32-bit arithmetic.
  const ULONGLONG rowBytes = (static_cast<ULONGLONG>(bits) * static_cast<ULONGLONG>(header->biWidth) + 31) / 32 * 4;
  if (rowBytes > 0xFFFFFFFF) return false;
  // Widened before the sign is changed, because the lowest LONG, -2147483648, has no positive
  // counterpart in 32 bits.
  const LONGLONG height = header->biHeight;
  const ULONGLONG rows = static_cast<ULONGLONG>(height < 0 ? -height : height);
  // Both factors fit 32 bits here, so the product cannot wrap.
  const ULONGLONG size = header->biCompression == BI_RGB ? rowBytes * rows : header->biSizeImage;
  if (size > 0xFFFFFFFF) return false;
  // 1 bit gives 2 colours and 8 palette bytes, 8 bits give 256 and 1024. With at most 15 bits
  // neither the shift nor count * 4 can overflow.
  const DWORD count = bits <= 15 ? DWORD{1} << bits : 0;
  Put(colours, count);
  Put(paletteBytes, count * 4);
  Put(stride, static_cast<DWORD>(rowBytes));
  Put(imageSize, static_cast<DWORD>(size));
  return true;
}

// Reading by offset makes the result independent of the buffer's alignment and of the structure's
// layout in memory. The casts to LONG bring back the sign, so a stored height of 0xFFFFFFFF
// becomes -1, a top-down bitmap of one row.
BITMAPINFOHEADER DecodeBitmapInfoHeader(const BYTE* in) {
  BITMAPINFOHEADER header;
  header.biSize = LoadLittleEndian32(in);
  header.biWidth = static_cast<LONG>(LoadLittleEndian32(in + 4));
  header.biHeight = static_cast<LONG>(LoadLittleEndian32(in + 8));
  header.biPlanes = LoadLittleEndian16(in + 12);
  header.biBitCount = LoadLittleEndian16(in + 14);
  header.biCompression = LoadLittleEndian32(in + 16);
  header.biSizeImage = LoadLittleEndian32(in + 20);
  header.biXPelsPerMeter = static_cast<LONG>(LoadLittleEndian32(in + 24));
  header.biYPelsPerMeter = static_cast<LONG>(LoadLittleEndian32(in + 28));
  header.biClrUsed = LoadLittleEndian32(in + 32);
  header.biClrImportant = LoadLittleEndian32(in + 36);
  return header;
}

// The offsets must stay the same as in DecodeBitmapInfoHeader, or a header would not survive the
// round trip.
void EncodeBitmapInfoHeader(const BITMAPINFOHEADER& header, BYTE* out) {
  StoreLittleEndian32(out, header.biSize);
  StoreLittleEndian32(out + 4, static_cast<DWORD>(header.biWidth));
  StoreLittleEndian32(out + 8, static_cast<DWORD>(header.biHeight));
  StoreLittleEndian16(out + 12, header.biPlanes);
  StoreLittleEndian16(out + 14, header.biBitCount);
  StoreLittleEndian32(out + 16, header.biCompression);
  StoreLittleEndian32(out + 20, header.biSizeImage);
  StoreLittleEndian32(out + 24, static_cast<DWORD>(header.biXPelsPerMeter));
  StoreLittleEndian32(out + 28, static_cast<DWORD>(header.biYPelsPerMeter));
  StoreLittleEndian32(out + 32, header.biClrUsed);
  StoreLittleEndian32(out + 36, header.biClrImportant);
}
