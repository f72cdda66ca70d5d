// Bitmaps and blits: device-dependent bitmaps (1 or 32 bits per pixel),
// DIB sections, DIBs of 1, 4, 8, 16, 24 and 32 bits (bottom-up or
// top-down, RLE8, RLE4, bit fields) and the block transfers between them,
// with every ternary raster operation.
//
// Colour rules of the transfers: a 1-bit bitmap drawn on a colour surface
// gives the DC's text colour for 0 and its background colour for 1; a
// colour bitmap drawn on a 1-bit surface gives 1 where the pixel equals
// the source DC's background colour and 0 elsewhere; a DIB brings its own colour table
// and goes to a 1-bit surface by the nearer of its two colours.
//
// Bitmap sizes and DIB headers come from callers and jobs: they are checked
// before anything is allocated (ERROR_INVALID_PARAMETER, or
// ERROR_NOT_ENOUGH_MEMORY beyond the surface limits), and a transfer never
// writes outside its surface. The bits of a DIB passed to these functions
// are read as far as its header says. A DC is used by one thread at a time.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"

// Ternary raster operations (the index in the third byte).
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
#define MAKEROP4(fore, back) static_cast<DWORD>((((back) << 8) & 0xFF000000u) | (fore))

// Stretch modes.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// DIB colour usage.
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04

// Bitmaps. CreateBitmap takes 1 plane of 1 bit (kept as is) or of 4, 8,
// 16, 24 or 32 bits (kept at 32 bits); `bits` (WORD-aligned rows, may be
// null) fills it. Null with ERROR_INVALID_PARAMETER for a bad size or
// depth. A size of 0 gives the stock 1 x 1 monochrome bitmap.
[[nodiscard]] HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
[[nodiscard]] HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
// A bitmap of the format of the DC's surface: the selected bitmap's for a
// memory DC (a new memory DC holds a 1 x 1 monochrome one), 32 bits for
// the screen.
[[nodiscard]] HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// A DIB section of 1 or 32 bits per pixel (other depths: null with
// ERROR_INVALID_PARAMETER); *bits receives the address of its pixels,
// which live as long as the bitmap. `section` must be null.
[[nodiscard]] HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                       DWORD offset);
// A bitmap compatible with the DC, filled from the DIB when `init` is CBM_INIT.
[[nodiscard]] HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                     const BITMAPINFO* info, UINT usage);
// The bitmap's bits as WORD-aligned rows (at most `size` bytes); bytes copied.
LONG GetBitmapBits(HBITMAP bitmap, LONG size, void* bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);

// Reads `lines` rows of a bitmap from row `start` (counted from the
// bottom of the image) as a DIB of info's depth (1, 4, 8, 16 as 5-5-5,
// 24, 32), into a bottom-up or top-down layout as biHeight says. The
// colour table: the bitmap's two colours for 1 bit, 16 standard colours
// for 4, a colour cube and greys for 8. With null `bits`: a biBitCount of
// 0 fills the header as the bitmap is, otherwise the colour table and
// biSizeImage. Returns the rows copied (with null bits: non-zero); 0 on
// failure (a bitmap selected into a DC other than `hdc` may still be read).
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
// Writes DIB rows into a bitmap; the rows written.
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);

// Block transfers. Coordinates are logical; the source and destination
// rectangles are mapped by their DCs. A ROP that uses a source fails
// in PatBlt (ERROR_INVALID_PARAMETER); the source DC may be null when the
// ROP does not use it. The current brush is the pattern, tiled from the
// brush origin.
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource, DWORD rop);
// The image is mirrored along an axis where the signs of the destination's
// and the source's extents differ (both negative: not mirrored); a
// rectangle with a negative extent covers the pixels between its corners
// (x + width up to x). Shrinking follows the stretch mode.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource, int widthSource,
                int heightSource, DWORD rop);
// The mask (a 1-bit bitmap, null for none) chooses per pixel between the
// foreground ROP (mask bit 1, low three bytes) and the background ROP
// (the high byte) of MAKEROP4.
BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource, HBITMAP mask,
             int xMask, int yMask, DWORD rop);
// Draws a DIB: the source rectangle in DIB pixels, y counted from the
// bottom row of a bottom-up image. Returns the rows drawn, 0 on failure
// (GDI_ERROR for a bad DIB header).
int StretchDIBits(HDC hdc, int x, int y, int width, int height, int xSource, int ySource, int widthSource,
                  int heightSource, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// Draws `lines` rows of a DIB starting at row `startScan` at 1:1 with SRCCOPY.
int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int xSource, int ySource, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);

int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);

// The colour of a pixel, CLR_INVALID outside the surface or the clip.
#define CLR_INVALID 0xFFFFFFFFu
COLORREF GetPixel(HDC hdc, int x, int y);
// Sets a pixel to the colour the surface can show, which it returns.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour);
