// The standard scroll bars of a window (WS_HSCROLL, WS_VSCROLL): their
// ranges and positions, and showing and hiding them.
//
// A shown bar takes SM_CYHSCROLL (horizontal, at the bottom) or
// SM_CXVSCROLL (vertical, at the right) from the client area. Setting an
// empty range (min == max) hides the bar and a non-empty one shows it; a
// position is kept inside the range. The bars are not drawn in the
// window's frame. Bar controls (SB_CTL) are not supported: those calls
// fail with ERROR_INVALID_PARAMETER.
#pragma once

#include "platform/base/types.h"

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

// The codes of WM_HSCROLL and WM_VSCROLL (low word of wParam; the high
// word is the position for SB_THUMBPOSITION and SB_THUMBTRACK).
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, LPINT minimum, LPINT maximum);
// The previous position; 0 on failure.
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int GetScrollPos(HWND window, int bar);
BOOL ShowScrollBar(HWND window, int bar, BOOL show);
