// The image records of a spool file: OpDib (18), OpDeviceBitmap (27) and
// OpJpeg (31), their one layout and their decoders, with every size checked
// against the body.
//
// All three start with the image placement (17 bytes): the ROP3 index of
// the raster operation, the source SRect in the image's pixels and the
// destination SRect in spool units.
//
// OpDib: the placement, then a packed DIB: a BITMAPINFOHEADER of biSize
// bytes (at least 40), the colour table (an entry for each of the 2 to the
// biBitCount colours up to 8 bits, none above; biClrUsed does not shorten
// it), the bits. The bits are
// uncompressed rows (BI_RGB, or BI_BITFIELDS with three DWORD masks after a
// 40-byte header), or a run-length stream (BI_RLE8, BI_RLE4) of biSizeImage
// bytes that ends the body. Only run-length bits are left in the file when
// the record is read for playing (ReadForPlaying); the image code expands
// them from there (CVqFile::ExpandRleDib).
//
// OpDeviceBitmap: the placement, the file's BITMAP (24 bytes: LONG bmType,
// bmWidth, bmHeight, bmWidthBytes; WORD bmPlanes, bmBitsPixel; 4 bytes of
// bmBits, which cannot hold an address and are ignored), then the bits in
// rows of bmWidthBytes bytes.
//
// OpJpeg: the placement, then a JPEG stream up to the end of the body,
// which the image code reads from the file.
//
// What the decoders refuse: a body shorter than its fixed part ("too
// short"); a bitmap whose geometry cannot be drawn ("unusable": a DIB whose
// header is shorter than 40 bytes, whose width is not above 0 or whose bit
// count is 0 or above 32, or whose sizes do not fit 32 bits; a device bitmap
// with a negative size or stride, a bit count of 0 or above 32, or rows
// narrower than their pixels); and a body that does not hold the colour
// table and the bits the header asks for ("too short for its bits").
#pragma once

#include "formats/spool/SpoolFormat.h"
#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"

// The placement ahead of every image.
constexpr DWORD kImagePlacementSize = 17;
struct ImagePlacement {
  BYTE rop3;
  SRect source;
  SRect destination;
};

// OpDib: where the packed DIB starts, and how much of the body tells where
// its bits are (the placement and the 40 bytes of a BITMAPINFOHEADER).
constexpr DWORD kDibAt = kImagePlacementSize;
constexpr DWORD kBitmapInfoHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr DWORD kDibHeadSize = kDibAt + kBitmapInfoHeaderSize;

// OpDeviceBitmap: the file's BITMAP after the placement, and its bits.
constexpr DWORD kFileBitmapSize = 24;
constexpr DWORD kDeviceBitmapBitsAt = kImagePlacementSize + kFileBitmapSize;

// The outcome of an image decoder.
enum class ImageStatus { Ok, TooShort, Unusable, TooShortForBits };

// The placement; false (and a zeroed placement) when the body is shorter.
[[nodiscard]] bool DecodeImagePlacement(const BYTE* body, DWORD length, ImagePlacement* out);

// Whether a DIB's bits are a run-length stream (BI_RLE8, BI_RLE4).
[[nodiscard]] bool DibBitsAreRle(const BITMAPINFOHEADER& header);
// The bytes at the end of an OpDib body that a read for playing leaves in
// the file, from the first kDibHeadSize bytes of the body: biSizeImage for
// run-length bits, else 0.
DWORD DibBitsLeftInFile(const BYTE* head);

// A checked OpDib. `dib` points into the body (the record buffer): back
// ends may change the header, colour table and bits in place, and
// CVqFile::ExpandRleDib writes the expanded bits there.
struct DibRecord {
  ImagePlacement placement;
  BITMAPINFOHEADER header;  // as decoded from `dib`
  BYTE* dib;                // the packed DIB: header, colour table, bits
  DWORD dibLength;          // the bytes of the body after the placement
  DWORD paletteBytes;       // the colour table's bytes (masks included)
  DWORD bitsSize;           // the bits' bytes: rows, or the run-length stream
  // The bits at dib + header.biSize + paletteBytes; null while they are
  // still in the file (run-length bits of a record read for playing).
  BYTE* bits;
};

// Decodes an OpDib whose first `length` bytes are in `body`; `bitsInFile`:
// the run-length bits were left in the file and are not in the body.
[[nodiscard]] ImageStatus DecodeDib(BYTE* body, DWORD length, bool bitsInFile, DibRecord* out);

// A checked OpDeviceBitmap: the BITMAP's fields, with `bits` the address of
// the bits in the body, which hold widthBytes x height bytes.
struct DeviceBitmapRecord {
  ImagePlacement placement;
  LONG type;
  LONG width;
  LONG height;
  LONG widthBytes;
  WORD planes;
  WORD bitsPixel;
  BYTE* bits;
};

[[nodiscard]] ImageStatus DecodeDeviceBitmap(BYTE* body, DWORD length, DeviceBitmapRecord* out);
