// Regions and the clip region of a DC. Regions are sets of device pixels
// (pixman regions); a polygon region holds the pixels whose centres are
// inside the polygon by its fill mode. The clip region of a DC is kept in
// device coordinates; a DC without one draws on its whole surface.
// Region handles are checked: an unknown or deleted one fails with
// ERROR_INVALID_HANDLE. Thread-safe for distinct regions.
#pragma once

#include "platform/base/types.h"

// Region kinds returned by the region calls.
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR

// CombineRgn modes.
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// Polygon fill modes.
#define ALTERNATE 1
#define WINDING 2

[[nodiscard]] HRGN CreateRectRgn(int left, int top, int right, int bottom);
[[nodiscard]] HRGN CreateRectRgnIndirect(const RECT* rect);
[[nodiscard]] HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
// Null with ERROR_INVALID_PARAMETER for fewer than 2 points or a bad mode.
[[nodiscard]] HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
[[nodiscard]] HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode);
int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
// Fills, paints (current brush), frames or inverts a region on a DC; the
// region is in logical coordinates of an MM_TEXT DC's origin.
BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush);
BOOL PaintRgn(HDC hdc, HRGN region);
BOOL InvertRgn(HDC hdc, HRGN region);
BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height);

// The DC's clip. SelectClipRgn(null) removes it; an empty region clips
// everything. ExtSelectClipRgn combines with the current clip (with none,
// RGN_AND and RGN_OR take the region itself, RGN_DIFF the surface minus
// it). Both return the new clip's kind.
int SelectClipRgn(HDC hdc, HRGN region);
int ExtSelectClipRgn(HDC hdc, HRGN region, int mode);
// 0 without a clip (the region is left as it was), 1 with one (the region
// becomes a copy of it), -1 on failure.
int GetClipRgn(HDC hdc, HRGN region);
// The clip's bounds in logical coordinates (the surface's when none).
int GetClipBox(HDC hdc, RECT* rect);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int dx, int dy);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* rect);
