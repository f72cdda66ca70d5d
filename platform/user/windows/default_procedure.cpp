// DefWindowProc: the default handling of window messages, the frame's
// painting among it.
#include <algorithm>

#include "platform/base/codepage.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/user/controls/control_drawing.h"
#include "platform/user/display/display.h"
#include "platform/user/menu.h"
#include "platform/user/painting.h"
#include "platform/user/shutdown.h"
#include "platform/user/system_parameters.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// The text is converted before the lock is taken, so the lock covers only the lookup and the move
// into the window object. A null lParam leaves the text empty, which clears the title; an unknown
// window is passed over silently.
void SetText(HWND window, LPARAM lParam, bool unicode) {
  std::u16string text;
  if (lParam)
    text =
        unicode ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : Utf16FromAnsi(reinterpret_cast<LPCSTR>(lParam));
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  if (Window* w = FindWindowObject(window)) w->text = std::move(text);
}

// Returns a copy, so the caller can go on using the text after the lock is released. An unknown
// window gives an empty text, just like an untitled one.
std::u16string TextOf(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  return w ? w->text : std::u16string();
}

// The size counts the ending null, in UTF-16 units or in ANSI bytes according to `unicode`; the
// result leaves the null out. With "Hello" and a size of 4, "Hel" and a null are written and 3 is
// returned.
LRESULT GetText(HWND window, WPARAM size, LPARAM buffer, bool unicode) {
  const std::u16string text = TextOf(window);
  // A size of 0 has to leave here: it is unsigned, so size - 1 below would wrap to a huge limit.
  if (!buffer || size == 0) return 0;
  if (unicode) {
    const size_t count = std::min(text.size(), size - 1);
    std::copy_n(text.data(), count, reinterpret_cast<LPWSTR>(buffer));
    reinterpret_cast<LPWSTR>(buffer)[count] = 0;
    return static_cast<LRESULT>(count);
  }
  const std::string ansi = AnsiFromUtf16(text);
  const size_t count = std::min(ansi.size(), size - 1);
  std::copy_n(ansi.data(), count, reinterpret_cast<LPSTR>(buffer));
  reinterpret_cast<LPSTR>(buffer)[count] = 0;
  return static_cast<LRESULT>(count);
}

// Returns 1 once the background is filled. A result of 0, for an unknown window or a class without
// a brush, tells the sender that the background is still unpainted.
LRESULT EraseBackground(HWND window, HDC hdc) {
  HBRUSH brush = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(window);
    if (!w) return 0;
    brush = w->cls->background;
  }
  if (!brush) return 0;
  // A background of a system colour is given as its index + 1.
  const auto value = reinterpret_cast<uintptr_t>(brush);
  // COLOR_WINDOW is 5, so a class gives 6 for it and 6 - 1 finds the system brush again. Larger
  // values are taken as real brush handles.
  if (value <= 31) brush = GetSysColorBrush(static_cast<int>(value) - 1);
  RECT client;
  GetClientRect(window, &client);
  FillRect(hdc, &client, brush);
  return 1;
}

// Copies what it needs of the window under the lock and then draws without holding it. The frame
// is filled first, the caption bar goes over it and the title over the bar, so the order of the
// drawing calls matters.
void PaintFrame(HWND window) {
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(window);
    if (!w) return;
    style = w->style;
    exStyle = w->exStyle;
    // A window's DC has its origin at the window's own corner: a window from (100, 50) to (400,
    // 250) is painted as (0, 0) to (300, 200).
    rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  }
  const RECT insets = FrameInsets(style, exStyle);
  if (insets.left == 0 && insets.top == 0) return;
  const HDC hdc = GetWindowDC(window);
  if (!hdc) return;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. A plain test for non-zero would
  // give a caption to a window that has only a border.
  const bool caption = (style & WS_CAPTION) == WS_CAPTION;
  if (insets.left > 1 || caption) {
    FillSolid(hdc, rect, GetSysColor(COLOR_BTNFACE));
    DrawEdge3d(hdc, rect, false);
  } else {
    FillSolid(hdc, rect, GetSysColor(COLOR_WINDOWFRAME));
  }
  if (caption) {
    // The left inset also serves as the frame's thickness above the bar. With insets of 4 at the
    // left and 23 at the top, the bar runs from y = 4 to y = 23; HitTest uses the same bounds for
    // HTCAPTION.
    const RECT bar{insets.left, insets.left, rect.right - insets.right, insets.top};
    FillSolid(hdc, bar, GetSysColor(GetActiveWindow() == window ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    HFONT font = nullptr;
    // The font stays null if the metrics can't be read, and the title is then drawn with no font
    // of its own choosing.
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      font = CreateFontIndirectW(&metrics.lfCaptionFont);
    }
    const RECT textRect{bar.left + 4, bar.top + 2, bar.right - 4, bar.bottom};
    DrawLabel(hdc, textRect, TextOf(window), font, GetSysColor(COLOR_CAPTIONTEXT), TextAlign::Left);
    if (font) DeleteObject(font);
  }
  ReleaseWindowDC(window, hdc);
}

LRESULT SystemCommand(HWND window, WPARAM command) {
  // The low four bits of the command are the system's own and must be masked off: 0xF032, sent by
  // a double click on the caption, becomes 0xF030, SC_MAXIMIZE.
  switch (command & 0xFFF0) {
    case SC_CLOSE:
      // Goes out as a message so that the window's own procedure can refuse it or ask first. The
      // window is destroyed only when WM_CLOSE comes back to DefaultProcedure.
      return SendMessageW(window, WM_CLOSE, 0, 0);
    case SC_MINIMIZE:
      ShowWindow(window, SW_MINIMIZE);
      return 0;
    case SC_MAXIMIZE:
      ShowWindow(window, SW_SHOWMAXIMIZED);
      return 0;
    case SC_RESTORE:
      ShowWindow(window, SW_RESTORE);
      return 0;
    default:
      return 0;
  }
}

// Hands back the icon that was in the slot, so the caller can dispose of it; no icon is destroyed
// here. Every value of `which` but ICON_BIG means the small slot, in GetIcon too.
LRESULT SetIcon(HWND window, WPARAM which, LPARAM icon) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w) return 0;
  HICON& slot = which == ICON_BIG ? w->bigIcon : w->smallIcon;
  const HICON old = slot;
  slot = reinterpret_cast<HICON>(icon);
  return reinterpret_cast<LRESULT>(old);
}

LRESULT GetIcon(HWND window, WPARAM which) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w) return 0;
  return reinterpret_cast<LRESULT>(which == ICON_BIG ? w->bigIcon : w->smallIcon);
}

// Where a point (screen coordinates) lies on the window: its client area,
// its caption, the rest of its frame, or outside it.
LRESULT HitTest(HWND window, LPARAM point) {
  // The words are signed, as a screen left of or above the primary one has negative coordinates:
  // 0xFFF6 is -10, not 65526.
  const POINT at{static_cast<SHORT>(LOWORD(point)), static_cast<SHORT>(HIWORD(point))};
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w) return HTNOWHERE;
  const RECT rect = ScreenRectOf(*w);
  const POINT in{at.x - rect.left, at.y - rect.top};
  if (in.x < 0 || in.y < 0 || in.x >= rect.right - rect.left || in.y >= rect.bottom - rect.top) return HTNOWHERE;
  const RECT client = ClientInWindow(*w);
  // The client area is tested before the frame. What fails both this test and the caption's, such
  // as the strip above the bar, counts as border.
  if (in.x >= client.left && in.x < client.right && in.y >= client.top && in.y < client.bottom) return HTCLIENT;
  const RECT insets = FrameInsets(w->style, w->exStyle);
  if ((w->style & WS_CAPTION) == WS_CAPTION && in.y >= insets.left && in.y < insets.top && in.x >= insets.left &&
      in.x < rect.right - rect.left - insets.right) {
    return HTCAPTION;
  }
  return HTBORDER;
}

}  // namespace

// `unicode` says whether the caller's texts are UTF-16 or ANSI, which matters to the three text
// messages only. A message without a case of its own gets 0.
LRESULT DefaultProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool unicode) {
  switch (message) {
    case WM_NCCREATE:
      // A zero result here would make the creation of the window fail.
      return TRUE;
    case WM_SETTEXT:
      // Comes before the frame is redrawn, because PaintFrame reads the title from the window
      // object.
      SetText(window, lParam, unicode);
      RedrawWindow(window, nullptr, nullptr, RDW_FRAME);
      DisplaySync(window);
      return TRUE;
    case WM_GETTEXT:
      return GetText(window, wParam, lParam, unicode);
    case WM_GETTEXTLENGTH:
      // The ANSI length is taken after conversion, as one character may need more than one byte.
      return unicode ? static_cast<LRESULT>(TextOf(window).size())
                     : static_cast<LRESULT>(AnsiFromUtf16(TextOf(window)).size());
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // The pair draws nothing but validates the update region. Without it the window would be
      // sent WM_PAINT over and over.
      if (BeginPaint(window, &paint)) EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return EraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_NCPAINT:
      PaintFrame(window);
      return 0;
    case WM_NCHITTEST:
      return HitTest(window, lParam);
    case WM_ACTIVATE:
      // The low word is the kind of activation; the high word tells whether the window is
      // minimized and must not disturb the comparison.
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(window)) SetFocus(window);
      return 0;
    case WM_SETREDRAW: {
      std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
      if (Window* w = FindWindowObject(window)) w->redraw = wParam != 0;
      return 0;
    }
    case WM_SYSCOMMAND:
      return SystemCommand(window, wParam);
    case WM_SETICON:
      return SetIcon(window, wParam, lParam);
    case WM_GETICON:
      return GetIcon(window, wParam);
    default:
      return 0;
  }
}

}  // namespace platform
