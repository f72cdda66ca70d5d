// Text and edges of the frame and the standard controls.
#include "platform/user/controls/control_drawing.h"

#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text_extent.h"
#include "platform/gdi/text_metrics.h"
#include "platform/gdi/text_out.h"
#include "platform/user/painting.h"
#include "platform/user/system_parameters.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// Draws the labels, fills and edges of the controls and takes care of the painting frame and the
// text and font messages they share. DrawLabel selects the font before it calls Lines, because
// line breaks are found by measuring with whatever font the DC holds. A text that can't be
// measured counts as zero wide and so is not broken. DrawEdge3d builds its edges from one-pixel
// FillSolid strips.
LONG WidthOf(HDC hdc, std::u16string_view text) {
  SIZE size{};
  if (!GetTextExtentPoint32W(hdc, text.data(), static_cast<int>(text.size()), &size)) return 0;
  return size.cx;
}

// Lines of `text` that fit `width`, broken between words where they can be.
std::vector<std::u16string> Lines(HDC hdc, std::u16string_view text, LONG width) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  // The comparison includes the end of the text, so a text ending in a line break yields a last
  // empty line: "a\n" gives "a" and "".
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view paragraph = text.substr(start, end - start);
    if (!paragraph.empty() && paragraph.back() == u'\r') paragraph.remove_suffix(1);
    while (WidthOf(hdc, paragraph) > width) {
      size_t cut = paragraph.rfind(u' ');
      // Tries spaces from the right until the part before one fits. If seven characters fit, "one
      // two three" is cut at 7 into "one two" and "three". The test for `cut > 0` keeps `cut - 1`
      // from wrapping round and restarting the search at the end.
      while (cut != std::u16string_view::npos && cut > 0 && WidthOf(hdc, paragraph.substr(0, cut)) > width) {
        cut = paragraph.rfind(u' ', cut - 1);
      }
      // With no usable space, the rest of the paragraph becomes one line, and the clip in
      // DrawLabel cuts off what sticks out.
      if (cut == std::u16string_view::npos || cut == 0) break;
      lines.emplace_back(paragraph.substr(0, cut));
      paragraph.remove_prefix(cut + 1);
    }
    lines.emplace_back(paragraph);
    start = end + 1;
  }
  return lines;
}

}  // namespace

void DrawLabel(HDC hdc, const RECT& rect, std::u16string_view text, HFONT font, COLORREF colour, TextAlign align) {
  if (text.empty()) return;
  // Every change to the DC below is undone by RestoreDC, so both ways out after this point must
  // call it.
  const int saved = SaveDC(hdc);
  if (font) SelectObject(hdc, font);
  IntersectClipRect(hdc, rect.left, rect.top, rect.right, rect.bottom);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, colour);
  SetTextAlign(hdc, TA_LEFT | TA_TOP);
  TEXTMETRICW metrics{};
  if (!GetTextMetricsW(hdc, &metrics)) {
    RestoreDC(hdc, saved);
    return;
  }
  LONG y = rect.top;
  for (const std::u16string& line : Lines(hdc, text, rect.right - rect.left)) {
    if (y >= rect.bottom) break;
    LONG x = rect.left;
    if (align == TextAlign::Centre) x += (rect.right - rect.left - WidthOf(hdc, line)) / 2;
    TextOutW(hdc, x, y, line.c_str(), static_cast<int>(line.size()));
    y += metrics.tmHeight + metrics.tmExternalLeading;
  }
  RestoreDC(hdc, saved);
}

void FillSolid(HDC hdc, const RECT& rect, COLORREF colour) {
  const HBRUSH brush = CreateSolidBrush(colour);
  FillRect(hdc, &rect, brush);
  DeleteObject(brush);
}

void DrawEdge3d(HDC hdc, const RECT& rect, bool sunken) {
  // The two names fit the raised edge; for a sunken one the colours trade places.
  const COLORREF light = GetSysColor(sunken ? COLOR_3DDKSHADOW : COLOR_BTNHIGHLIGHT);
  const COLORREF dark = GetSysColor(sunken ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW);
  FillSolid(hdc, RECT{rect.left, rect.top, rect.right, rect.top + 1}, light);
  FillSolid(hdc, RECT{rect.left, rect.top, rect.left + 1, rect.bottom}, light);
  // Drawn after the top and left strips, so the top right and bottom left corners take this
  // colour. Right and bottom are exclusive, hence the -1.
  FillSolid(hdc, RECT{rect.left, rect.bottom - 1, rect.right, rect.bottom}, dark);
  FillSolid(hdc, RECT{rect.right - 1, rect.top, rect.right, rect.bottom}, dark);
}

void PaintClient(HWND window, const std::function<void(HDC, const RECT&)>& draw) {
  PAINTSTRUCT paint;
  const HDC hdc = BeginPaint(window, &paint);
  // Without a DC there is nothing to draw on and no painting to end.
  if (!hdc) return;
  RECT client;
  GetClientRect(window, &client);
  draw(hdc, client);
  EndPaint(window, &paint);
}

bool TextAndFontMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int fontSlot, LRESULT* result) {
  switch (message) {
    case WM_SETTEXT:
      *result = DefWindowProcW(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, TRUE);
      return true;
    case WM_SETFONT:
      // Stores only the handle, so whoever set the font must keep it alive while the control uses
      // it.
      SetControlState(window, fontSlot, static_cast<LONG_PTR>(wParam));
      if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
      *result = 0;
      return true;
    case WM_GETFONT:
      *result = ControlState(window, fontSlot);
      return true;
    default:
      return false;
  }
}

}  // namespace platform
