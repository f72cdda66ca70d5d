// Formatted text in a rectangle (DrawText) and the focus rectangle, drawn
// through the GDI stand-in with the DC's font, colours and background mode.
#pragma once

#include "platform/base/types.h"

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800

// Draws `text` (`count` characters, -1: up to its NUL) in `rect`. Lines
// end at CR LF, a lone CR or a lone LF and are stacked from the top, each
// tmHeight of the font apart, aligned left, centred or right. With
// DT_SINGLELINE the text is one line (line breaks are left out) placed at
// the top, centred (DT_VCENTER) or at the bottom. Unless DT_NOPREFIX, "&&"
// draws "&" and any other '&' is left out (mnemonics are not underlined
// here). Nothing outside the rectangle unless DT_NOCLIP. With DT_CALCRECT
// nothing is drawn: the rectangle's right and bottom become those of the
// text. Returns the height of the text, 0 on failure. No word wrapping.
int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format);
int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format);
inline int DrawText(HDC h, LPCSTR t, int n, LPRECT r, UINT f) { return DrawTextA(h, t, n, r, f); }
inline int DrawText(HDC h, LPCWSTR t, int n, LPRECT r, UINT f) { return DrawTextW(h, t, n, r, f); }

// Inverts every second pixel of the rectangle's edge (drawn twice, it is
// gone again).
BOOL DrawFocusRect(HDC hdc, const RECT* rect);
