// The bitmap records: BITMAPINFOHEADER, RGBQUAD, BITMAPINFO, in their
// Windows layout, with the compression values, and BITMAP, the in-memory
// description of a bitmap object (it holds a pointer, so it never travels
// in files: the 24-byte file form is decoded field by field). They
// travel in files and records (spool files carry packed DIBs), so their
// sizes are checked; a header read from outside input is decoded field by
// field, never aliased.
#pragma once

#include "platform/base/types.h"

// biCompression.
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L
#define BI_JPEG 4L
#define BI_PNG 5L

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: the rows are stored top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40, "Windows layout");

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4, "Windows layout");

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;
static_assert(sizeof(BITMAPINFO) == 44, "Windows layout");

// What GetObject gives for a bitmap. bmWidthBytes is the row length:
// WORD-aligned for device-dependent bitmaps, DWORD-aligned for DIB
// sections. bmBits is the bits of a DIB section, else null.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
typedef BITMAP* LPBITMAP;
