// The geometry of a device-independent bitmap from its header: colour
// table, row stride and image size.
//
// Headers often come from outside input (spool records, clipboard data), so
// every product is computed in 64 bits and a geometry that does not fit 32
// bits is refused rather than wrapped. Re-entrant; no state.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"

// Colours = 2 to the power biBitCount for bit counts up to 15, else 0 (the
// colour table holds masks or nothing); palette bytes = colours x 4; row
// stride = ((biBitCount x biWidth + 31) / 32) x 4 bytes; image size =
// biSizeImage when biCompression is not BI_RGB, else stride x the number of
// rows (|biHeight|: a top-down bitmap has as many rows). biClrUsed is not
// looked at. Each out may be null. False, every out 0, when biWidth is not
// above 0, biBitCount is 0 or above 32, or the stride or the image size do
// not fit 32 bits.
[[nodiscard]] bool GetDibGeometry(const BITMAPINFOHEADER* header, DWORD* colours, DWORD* paletteBytes, DWORD* stride,
                                  DWORD* imageSize);

// The 40 bytes of a BITMAPINFOHEADER as files and records hold it
// (little-endian), decoded field by field; `bytes` holds at least 40.
[[nodiscard]] BITMAPINFOHEADER DecodeBitmapInfoHeader(const BYTE* bytes);
// The reverse: writes the header's 40 bytes, little-endian, to `bytes`.
void EncodeBitmapInfoHeader(const BITMAPINFOHEADER& header, BYTE* bytes);
