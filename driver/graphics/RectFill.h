// Solid rectangle fills and what they draw with: the colour reference of a
// brush, the brush colour of the drawing state, and the clip in force.
//
// Colour references (the DWORD every fill colour is written as):
// 0x40000000 | RGB for a solid colour (COLORREF order), 0x80000000 | n for
// stock colour n (0 white, 1 light grey, 2 grey, 3 dark grey, 4 black, 5 no
// brush). A solid colour equal to a stock colour is written as the stock
// value.
//
// Clips: the engine's clip becomes OpClipReset (none, trivial, or a single
// rectangle that holds the drawing), OpClipRects (one rectangle, or a
// complex clip as its rectangles); a clip equal to the last one written on
// the page is not written again.
#pragma once

#include "driver/graphics/DriverPdev.h"

constexpr DWORD kColorSolid = 0x40000000;
constexpr DWORD kColorStock = 0x80000000;
constexpr DWORD kColorWhite = kColorStock | 0;
constexpr DWORD kColorNoBrush = kColorStock | 5;
// Rectangles of a complex clip the driver records at most.
constexpr DWORD kMaxClipRects = (kClipEnumBufferSize - 2) / sizeof(SRect);

// The colour reference of an engine brush (null: no brush).
[[nodiscard]] DWORD BrushToColor(DriverPdev& pdev, BRUSHOBJ* brush);
// Brings the recorded clip up to date before a drawing that covers
// `bounds` (null: unknown). FALSE on a write failure, or for a complex clip
// of no rectangles or more than kMaxClipRects.
[[nodiscard]] BOOL SelectClip(DriverPdev& pdev, CLIPOBJ* clip, const SRect* bounds);
// OpFillRect of `rect` (drawing coordinates) with the colour and the ROP4's
// low byte, after the clip and the brush colour it needs.
[[nodiscard]] BOOL WriteRectFill(DriverPdev& pdev, CLIPOBJ* clip, const RECTL& rect, DWORD color, ROP4 rop);
