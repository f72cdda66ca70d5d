// OpDib, OpDeviceBitmap and OpJpeg.
#include "formats/spool/ImageRecords.h"

#include "formats/SpanReader.h"
#include "formats/spool/SpoolGeometry.h"
#include "support/gdi/BitmapGeometry.h"

namespace {

constexpr DWORD kBitfieldMasksSize = 12;
constexpr WORD kMaxBitsPerPixel = 32;

ImagePlacement ReadPlacement(LeSpanReader& in) {
  ImagePlacement placement;
  placement.rop3 = in.U8();
  placement.source = ReadSRect(in);
  placement.destination = ReadSRect(in);
  return placement;
}

// The colour table's bytes and the bits' bytes of a DIB; false for a
// geometry that cannot be drawn.
bool DibSizes(const BITMAPINFOHEADER& header, DWORD* paletteBytes, DWORD* bitsSize) {
  if (header.biSize < kBitmapInfoHeaderSize) return false;
  DWORD colours = 0, palette = 0, stride = 0, image = 0;
  // The table has an entry for every colour of the bit count, whatever
  // biClrUsed says: the bits follow it there.
  if (!GetDibGeometry(&header, &colours, &palette, &stride, &image)) return false;
  if (header.biCompression == BI_BITFIELDS && header.biSize == kBitmapInfoHeaderSize) palette += kBitfieldMasksSize;
  *paletteBytes = palette;
  // Masked bits are rows as uncompressed bits are, whatever biSizeImage
  // says (0 is allowed there).
  if (header.biCompression == BI_BITFIELDS) {
    const ULONGLONG rows = static_cast<ULONGLONG>(header.biHeight < 0 ? -static_cast<LONGLONG>(header.biHeight)
                                                                      : static_cast<LONGLONG>(header.biHeight));
    const ULONGLONG size = stride * rows;
    if (size > 0xFFFFFFFF) return false;
    image = static_cast<DWORD>(size);
  }
  *bitsSize = image;
  return true;
}

}  // namespace

bool DecodeImagePlacement(const BYTE* body, DWORD length, ImagePlacement* out) {
  LeSpanReader in(body, length);
  *out = ReadPlacement(in);
  if (!in.Ok()) *out = ImagePlacement();
  return in.Ok();
}

bool DibBitsAreRle(const BITMAPINFOHEADER& header) {
  return header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4;
}

DWORD DibBitsLeftInFile(const BYTE* head) {
  const BITMAPINFOHEADER header = DecodeBitmapInfoHeader(head + kDibAt);
  return DibBitsAreRle(header) ? header.biSizeImage : 0;
}

ImageStatus DecodeDib(BYTE* body, DWORD length, bool bitsInFile, DibRecord* out) {
  *out = DibRecord();
  if (!DecodeImagePlacement(body, length, &out->placement) || length - kDibAt < kBitmapInfoHeaderSize)
    return ImageStatus::TooShort;
  out->dib = body + kDibAt;
  out->dibLength = length - kDibAt;
  out->header = DecodeBitmapInfoHeader(out->dib);
  if (!DibSizes(out->header, &out->paletteBytes, &out->bitsSize)) return ImageStatus::Unusable;
  const ULONGLONG head = static_cast<ULONGLONG>(out->header.biSize) + out->paletteBytes;
  const ULONGLONG need = head + (bitsInFile ? 0 : out->bitsSize);
  if (need > out->dibLength) return ImageStatus::TooShortForBits;
  if (!bitsInFile) out->bits = out->dib + head;
  return ImageStatus::Ok;
}

ImageStatus DecodeDeviceBitmap(BYTE* body, DWORD length, DeviceBitmapRecord* out) {
  *out = DeviceBitmapRecord();
  LeSpanReader in(body, length);
  out->placement = ReadPlacement(in);
  out->type = static_cast<LONG>(in.U32());
  out->width = static_cast<LONG>(in.U32());
  out->height = static_cast<LONG>(in.U32());
  out->widthBytes = static_cast<LONG>(in.U32());
  out->planes = in.U16();
  out->bitsPixel = in.U16();
  in.Skip(4);  // bmBits
  if (!in.Ok()) return ImageStatus::TooShort;
  // Rows must hold their pixels, so that a back end reading a row by the
  // width reads no further than by the stride.
  if (out->width < 0 || out->height < 0 || out->widthBytes < 0 || out->bitsPixel == 0 ||
      out->bitsPixel > kMaxBitsPerPixel ||
      (static_cast<ULONGLONG>(out->width) * out->bitsPixel + 7) / 8 > static_cast<ULONGLONG>(out->widthBytes))
    return ImageStatus::Unusable;
  if (static_cast<ULONGLONG>(out->widthBytes) * static_cast<ULONGLONG>(out->height) > length - kDeviceBitmapBitsAt)
    return ImageStatus::TooShortForBits;
  out->bits = body + kDeviceBitmapBitsAt;
  return ImageStatus::Ok;
}
