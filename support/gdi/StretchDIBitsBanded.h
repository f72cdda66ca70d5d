// Drawing a DIB in bands, for devices (printer drivers) that refuse one
// StretchDIBits of a large picture.
//
// With a band limit of 0 the whole picture is tried in one call first; when
// that fails, or with a limit, the picture is drawn in bands of at most
// `bandLimit` bytes of source rows (at least one row), from the top of the
// destination, each band column by column. When a column fails the band is
// retried with one-row bands, then with columns halved down to one pixel;
// the narrower columns and one-row bands stay for the rest of the picture.
// Source rectangles follow the destination's by the ratio of the sizes, in
// 64-bit integer arithmetic truncating toward zero; the DIB is bottom-up,
// so the top band reads the highest source rows.
//
// The sizes usually come from image records of spool files: an empty
// source or destination (a width or height of 0), a header with no row
// stride, or a null header draws nothing and returns 0 without dividing
// by zero. Re-entrant; the DC is the caller's, used from one thread.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"

// The drawing call the bands go through (StretchDIBits, or a test's).
using StretchDIBitsFunction = int (*)(HDC, int, int, int, int, int, int, int, int, const void*, const BITMAPINFO*, UINT,
                                      DWORD);

// 1 when every band was drawn (or the result of the single call when the
// limit was 0 and that call succeeded); 0 when a one-pixel column failed.
int StretchDIBitsBanded(HDC hdc, int x, int y, int width, int height, int xSource, int ySource, int widthSource,
                        int heightSource, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop,
                        DWORD bandLimit);
int StretchDIBitsBandedWith(StretchDIBitsFunction draw, HDC hdc, int x, int y, int width, int height, int xSource,
                            int ySource, int widthSource, int heightSource, const void* bits, const BITMAPINFO* info,
                            UINT usage, DWORD rop, DWORD bandLimit);
