// Turning the image of a bitmap object by 90 degrees counter-clockwise or
// by 180 degrees, into a new bottom-up DIB of the bitmap's own depth.
//
// The bits are read with GetDIBits in bands of at most 32768 bytes, so a
// row longer than that fails. On success *bits and *info are new blocks
// (AllocMem; the caller frees both with FreeMem): the turned bits and a
// 1064-byte BITMAPINFO (header and room for 256 colours) describing them;
// on failure both are null and the result is 0. Re-entrant; the DC is
// used by one thread at a time.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"

// The most bytes read with one GetDIBits call.
constexpr DWORD kRotationBandBytes = 32768;
// A BITMAPINFO with room for 256 colours.
constexpr DWORD kRotationInfoBytes = 1064;

// The right edge of the source becomes the top.
[[nodiscard]] BOOL RotateBitmap90(HDC hdc, HBITMAP bitmap, BYTE** bits, BITMAPINFO** info);
[[nodiscard]] BOOL RotateBitmap180(HDC hdc, HBITMAP bitmap, BYTE** bits, BITMAPINFO** info);
