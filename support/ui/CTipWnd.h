// CTipWnd: a small popup that shows a text near a point (the page view's
// tips), in the status-bar font on the tip colour, sized to its lines.
//
// Made once per view, created once (Create anchors it at a point and sizes
// it to each text; CreateAt gives it a fixed rectangle) and then shown
// again and again with new texts. A one-line text is centred in a single
// line; a text with line breaks is drawn left-aligned, line by line.
//
// The window class is registered when the first tip is constructed (again
// after the machine's classes were reset); its background brush is made
// then and lives as long as the process, so that no tip's destruction
// leaves the class with a deleted brush. Every operation runs on the
// thread that created the window.
#pragma once

#include "platform/base/types.h"
#include "support/gdi/OwnedGdi.h"

// The tip colour, RGB(255, 255, 192).
constexpr COLORREF kTipColour = 0x00C0FFFF;

class CTipWnd {
 public:
  enum Alignment { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

  // Makes the font (the non-client metrics' lfStatusFont) and registers
  // the class when needed; no window yet.
  CTipWnd();
  // The font, then the window.
  ~CTipWnd();
  CTipWnd(const CTipWnd&) = delete;
  CTipWnd& operator=(const CTipWnd&) = delete;

  // A hidden tool-window popup at (x, y) with no size, sized by each
  // ShowText around the anchor x: its left edge, centre or right edge by
  // `alignment`. True when the window exists (at once when it did already).
  [[nodiscard]] BOOL Create(int x, int y, int alignment);
  // The same with a fixed rectangle (screen coordinates) that ShowText
  // keeps.
  [[nodiscard]] BOOL CreateAt(const RECT& rect);
  // Sets the text and shows the tip without activating it. An anchored tip
  // first takes the width of its widest line plus its borders and 5%, the
  // height of its lines plus the margin, and is moved left where it would
  // pass the work area's right edge (never past its left edge); its top
  // stays. Nothing without a window.
  void ShowText(LPCTSTR text);

  HWND GetSafeHwnd() const { return window_; }
  // The tip's font, for measuring a text before the tip is made.
  HFONT GetFont() const { return font_.get(); }
  int LineHeight() const { return lineHeight_; }
  int Margin() const { return margin_; }

 private:
  static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  [[nodiscard]] BOOL CreateWindowAt(const RECT& rect);
  void Paint();

  HWND window_ = nullptr;
  OwnedFont font_;
  BOOL autoSize_ = FALSE;
  int anchorX_ = 0;
  int alignment_ = kAlignLeft;
  int lineHeight_ = 0;
  int margin_ = 0;
};
