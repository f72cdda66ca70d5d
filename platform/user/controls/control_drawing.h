// Drawing helpers shared by the default frame and the standard controls.
//
// Internal to platform/user. They draw through the GDI stand-in on the DC
// given and leave its state as they found it.
#pragma once

#include <functional>
#include <string_view>

#include "platform/base/types.h"

namespace platform {

enum class TextAlign { Left, Centre };

// Draws `text` in `rect` with `font` (null: the DC's) and `colour`: split
// at line breaks and, where a line is wider than the rectangle, between
// words; lines are placed from the top, each aligned as asked. Nothing is
// drawn outside the rectangle.
void DrawLabel(HDC hdc, const RECT& rect, std::u16string_view text, HFONT font, COLORREF colour, TextAlign align);
// A raised (pushed: sunken) 3-D edge inside `rect`, as buttons have.
void DrawEdge3d(HDC hdc, const RECT& rect, bool sunken);
void FillSolid(HDC hdc, const RECT& rect, COLORREF colour);

// WM_PAINT of a control: `draw` on the BeginPaint DC with the client
// rectangle, then EndPaint.
void PaintClient(HWND window, const std::function<void(HDC, const RECT&)>& draw);
// The messages every control with a text and a font handles alike:
// WM_SETTEXT (then redrawn), WM_SETFONT and WM_GETFONT (kept in state slot
// `fontSlot`). True, with *result, when `message` was one of them.
bool TextAndFontMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int fontSlot, LRESULT* result);

}  // namespace platform
