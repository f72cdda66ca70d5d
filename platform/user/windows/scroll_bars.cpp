// The standard scroll bars of windows.
#include "platform/user/scroll_bars.h"

#include <algorithm>

#include "platform/base/error.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// The bar of a window, null (with the error set) for a missing window or
// a bar that is not SB_HORZ or SB_VERT. Caller holds the lock.
Window::ScrollBar* BarOf(HWND window, int bar) {
  // FindWindowObject has already set the last error for a missing window, so only the unknown bar
  // needs SetLastError here.
  Window* w = FindWindowObject(window);
  if (!w) return nullptr;
  if (bar == SB_HORZ) return &w->horizontal;
  if (bar == SB_VERT) return &w->vertical;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// SB_BOTH is accepted here but not by BarOf, so one call can show or hide both bars while ranges
// and positions are set one bar at a time. 0 stands for an unknown bar.
DWORD StyleOf(int bar) {
  if (bar == SB_HORZ) return WS_HSCROLL;
  if (bar == SB_VERT) return WS_VSCROLL;
  return bar == SB_BOTH ? WS_HSCROLL | WS_VSCROLL : 0;
}

}  // namespace
}  // namespace platform

using platform::BarOf;
using platform::WindowState;

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw) {
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    platform::Window::ScrollBar* state = BarOf(window, bar);
    if (!state) return FALSE;
    state->minimum = minimum;
    state->maximum = maximum;
    // The range may be given in reverse, so its ends are sorted first, as std::clamp needs low <=
    // high. A position of 80 becomes 50 when the range changes from 0..100 to 0..50.
    state->position = std::clamp(state->position, std::min(minimum, maximum), std::max(minimum, maximum));
  }
  (void)redraw;  // the bars are not drawn
  // An empty range, with both ends equal, hides the bar, and any other range shows it.
  return ShowScrollBar(window, bar, minimum != maximum);
}

BOOL GetScrollRange(HWND window, int bar, LPINT minimum, LPINT maximum) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  const platform::Window::ScrollBar* state = BarOf(window, bar);
  // A failed lookup still writes zeros, so the caller's variables are set either way.
  if (minimum) *minimum = state ? state->minimum : 0;
  if (maximum) *maximum = state ? state->maximum : 0;
  return state ? TRUE : FALSE;
}

int SetScrollPos(HWND window, int bar, int position, BOOL) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  platform::Window::ScrollBar* state = BarOf(window, bar);
  if (!state) return 0;
  // 0 is returned for a missing bar as well as for a bar that stood at 0.
  const int previous = state->position;
  state->position =
      std::clamp(position, std::min(state->minimum, state->maximum), std::max(state->minimum, state->maximum));
  return previous;
}

int GetScrollPos(HWND window, int bar) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  const platform::Window::ScrollBar* state = BarOf(window, bar);
  return state ? state->position : 0;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  platform::Window* w = platform::FindWindowObject(window);
  if (!w) return FALSE;
  const DWORD bits = platform::StyleOf(bar);
  if (!bits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The style bit is the whole of a bar's visibility. FrameInsets reads the same bit, so the
  // client rectangle shrinks or grows with it.
  w->style = show ? (w->style | bits) : (w->style & ~bits);
  return TRUE;
}
