// Pens, brushes, stock objects, lines, shapes and paths.
//
// Pixel rules (device pixels; pixel (x, y) is the square whose centre is
// (x + 0.5, y + 0.5)):
// - A filled figure covers the pixels whose centres are inside it by the
//   DC's fill mode, the figure's vertices being pixel centres; a centre on
//   a left or top edge is inside, on a right or bottom edge outside.
// - Rectangle, RoundRect, Ellipse, Chord and Pie take a bounding box whose
//   right and bottom edges are excluded: the outline runs through the
//   pixels (left, top) and (right - 1, bottom - 1). With the null pen the
//   filled area is thus one pixel narrower and lower than the box.
// - Cosmetic pens (width 0 or 1 in device units, or PS_COSMETIC) draw
//   one-pixel Bresenham lines that leave out the last pixel of every line
//   and polyline; styles count in device pixels (dash 18 on, 6 off; dot 3,
//   3; dash-dot 9, 6, 3, 6; dash-dot-dot 9, 3, 3, 3, 3, 3; alternate 1,
//   1) and continue across the segments of one call; the gaps are painted
//   in the background colour when the background mode is OPAQUE.
// - Geometric pens are stroked by their outline (caps, joins, miter
//   limit, styles scaled by the width) with the same pixel-centre rule.
// - Each pixel of a shape is painted once: by the pen where the outline
//   covers it, else by the brush. Pen and brush both go through the DC's
//   ROP2, bitwise on the pixel values.
// - Arcs run counter-clockwise (as seen on the screen) from the start
//   radial to the end radial, or clockwise with AD_CLOCKWISE.
// Hatch patterns are 8 x 8, anchored at the brush origin: horizontal at
// row 0, vertical at column 0, forward diagonal from the top-left corner
// down to the right, backward diagonal from the bottom-left up.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"

// Pen styles.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// Brush styles and hatches.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

// ROP2 codes.
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

#define AD_COUNTERCLOCKWISE 1
#define AD_CLOCKWISE 2

// Path point types.
#define PT_CLOSEFIGURE 0x01
#define PT_LINETO 0x02
#define PT_BEZIERTO 0x04
#define PT_MOVETO 0x06

struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;  // x is the width; y is not used
  COLORREF lopnColor;
};
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;  // the hatch, or a bitmap or packed-DIB address
};
struct EXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  DWORD elpStyleEntry[1];
};

// A stock object, null with ERROR_INVALID_PARAMETER for an unknown index.
HGDIOBJ GetStockObject(int index);

// Pens. A width of 0 is one pixel; styles other than PS_SOLID, PS_NULL and
// PS_INSIDEFRAME on a pen wider than 1 draw solid, as GDI does.
[[nodiscard]] HPEN CreatePen(int style, int width, COLORREF colour);
[[nodiscard]] HPEN CreatePenIndirect(const LOGPEN* pen);
// Cosmetic pens are 1 wide with a solid brush; geometric pens take the
// brush (solid, hatched, pattern) and, with PS_USERSTYLE, up to 16 style
// entries. Null with ERROR_INVALID_PARAMETER for a bad combination.
[[nodiscard]] HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);

// Brushes. A pattern brush copies the bitmap (at most 1024 x 1024); a DIB
// pattern brush copies the packed DIB.
[[nodiscard]] HBRUSH CreateSolidBrush(COLORREF colour);
[[nodiscard]] HBRUSH CreateHatchBrush(int hatch, COLORREF colour);
[[nodiscard]] HBRUSH CreatePatternBrush(HBITMAP bitmap);
[[nodiscard]] HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage);
[[nodiscard]] HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// Palettes: kept as objects; true-colour and 1-bit surfaces do not look at them.
// The stock DEFAULT_PALETTE, which every new DC has selected, holds the 20
// static colours of the system palette.
struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};
[[nodiscard]] HPALETTE CreatePalette(const LOGPALETTE* palette);
[[nodiscard]] HPALETTE CreateHalftonePalette(HDC hdc);
// Copies at most `count` entries from `start` into `entries`: the number
// copied (0 from past the end); with null `entries`, the palette's number
// of entries. 0 for a handle that is not a palette.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC hdc);

int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
BOOL SetMiterLimit(HDC hdc, FLOAT limit, FLOAT* old);
BOOL GetMiterLimit(HDC hdc, FLOAT* limit);
int SetArcDirection(HDC hdc, int direction);
int GetArcDirection(HDC hdc);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL GetBrushOrgEx(HDC hdc, POINT* origin);

// Lines and curves (the current pen); in a path bracket they add to the path.
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
BOOL GetCurrentPositionEx(HDC hdc, POINT* position);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count);
BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines);
// Cubic Béziers: 1 + 3n points, or 3n continuing from the current position.
BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count);
BOOL PolyBezierTo(HDC hdc, const POINT* points, DWORD count);
BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL ArcTo(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);

// Shapes (outlined with the pen, filled with the brush).
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons);
// Fills with a brush (no pen, R2_COPYPEN), right and bottom excluded;
// FillRect takes a brush handle or a system colour index + 1.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* rect);

// Paths: BeginPath opens a bracket (dropping any old path); the drawing
// calls add figures to it; EndPath closes it. The fill and stroke calls
// draw the path and discard it. Points are kept in device coordinates.
BOOL BeginPath(HDC hdc);
BOOL EndPath(HDC hdc);
BOOL AbortPath(HDC hdc);
BOOL CloseFigure(HDC hdc);
BOOL FillPath(HDC hdc);
BOOL StrokePath(HDC hdc);
BOOL StrokeAndFillPath(HDC hdc);
BOOL FlattenPath(HDC hdc);
// The path becomes the area the pen would paint, as closed figures.
BOOL WidenPath(HDC hdc);
// With count 0 the number of points; else the points (logical) and types,
// -1 with ERROR_BUFFER_OVERFLOW when count is too small.
int GetPath(HDC hdc, POINT* points, BYTE* types, int count);
// The closed path as a region (device coordinates); the path is discarded.
[[nodiscard]] HRGN PathToRegion(HDC hdc);
BOOL SelectClipPath(HDC hdc, int mode);
