// Drawing helpers of the settings pages and the page view: the items of
// check-list boxes, a white canvas bitmap for drawing off screen, and a
// solid fill that leaves the DC's background colour alone. Called on the
// thread that owns the DC.
#pragma once

#include "platform/base/types.h"
#include "platform/user/window.h"

// A colour bitmap of more bytes than this is made monochrome instead.
constexpr unsigned long long kCanvasColourBytesLimit = 10000000ULL;

// Draws item item.itemID of a check-list box `list` (its text, the box
// left to the caller) for WM_DRAWITEM when the action draws the item
// (ODA_DRAWENTIRE or ODA_SELECT) and the index is not negative: the item
// rectangle filled with the background, the text LOGPIXELSX / 16 in from
// the left and centred in the item height. Disabled (the list box or
// `itemEnabled` false) in grey RGB(128, 128, 128) on COLOR_WINDOW; selected
// in COLOR_HIGHLIGHTTEXT on COLOR_HIGHLIGHT; else COLOR_WINDOWTEXT on
// COLOR_WINDOW. With ODA_FOCUS the focus rectangle is drawn around the
// item. *textHeight is the list's text height, measured in the DC's font
// when it is still 0. The DC's colours are restored.
void DrawCheckListItem(HWND list, const DRAWITEMSTRUCT& item, BOOL itemEnabled, int* textHeight);

// Makes *bitmap for drawing `size` off screen in `memoryDc`: compatible
// with `reference` in colour, unless that bitmap would take more than
// kCanvasColourBytesLimit bytes (64-bit arithmetic) or cannot be made, in
// which case it is compatible with the memory DC (monochrome). With
// `previous` given the bitmap is selected into the memory DC, the bitmap
// it replaced stored there, and the whole size painted white. False on
// failure, with no bitmap left behind.
[[nodiscard]] bool CreateCanvasBitmap(HDC reference, SIZE size, HDC memoryDc, HBITMAP* bitmap,
                                      HBITMAP* previous = nullptr);

// Fills the rectangle with the colour and gives the DC its earlier
// background colour back.
void FillSolidRectKeepBk(HDC dc, const RECT& rect, COLORREF colour);
