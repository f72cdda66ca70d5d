// The "msctls_updown32" control: a pair of arrows that step a position
// within a range, shown in a buddy window's text when asked
// (UDS_SETBUDDYINT).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/user/controls.h"
#include "platform/user/controls/control_drawing.h"
#include "platform/user/painting.h"
#include "platform/user/scroll_bars.h"
#include "platform/user/system_parameters.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

enum Slot { kLow, kHigh, kPos, kBuddy, kMade };

struct Spin {
  int low, high, pos;
};

DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }

Spin Read(HWND window) {
  // A new control counts from 100 down to 0, as on Windows.
  if (!ControlState(window, kMade)) return Spin{100, 0, 0};
  return Spin{static_cast<int>(ControlState(window, kLow)), static_cast<int>(ControlState(window, kHigh)),
              static_cast<int>(ControlState(window, kPos))};
}

void Write(HWND window, const Spin& spin) {
  SetControlState(window, kLow, spin.low);
  SetControlState(window, kHigh, spin.high);
  SetControlState(window, kPos, spin.pos);
  SetControlState(window, kMade, 1);
}

HWND Buddy(HWND window) { return reinterpret_cast<HWND>(ControlState(window, kBuddy)); }

int Clamp(const Spin& spin, long long pos) {
  return static_cast<int>(std::clamp<long long>(pos, std::min(spin.low, spin.high), std::max(spin.low, spin.high)));
}

void ShowInBuddy(HWND window, int pos) {
  HWND buddy = Buddy(window);
  if (!buddy || !(Style(window) & UDS_SETBUDDYINT)) return;
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%d", pos);
  WCHAR wide[16];
  for (int n = 0; n <= length; ++n) wide[n] = static_cast<WCHAR>(text[n]);
  SetWindowTextW(buddy, wide);
}

// The position the buddy's text shows; false when it shows none in range.
bool ReadBuddy(HWND window, const Spin& spin, int* pos) {
  HWND buddy = Buddy(window);
  if (!buddy || !(Style(window) & UDS_SETBUDDYINT)) return true;
  WCHAR wide[32];
  const int length = GetWindowTextW(buddy, wide, 32);
  char text[32];
  for (int n = 0; n <= length; ++n) text[n] = wide[n] < 128 ? static_cast<char>(wide[n]) : '?';
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (length == 0 || *end != 0 || Clamp(spin, value) != value) return false;
  *pos = static_cast<int>(value);
  return true;
}

LRESULT SetBuddy(HWND window, HWND buddy) {
  const HWND old = Buddy(window);
  SetControlState(window, kBuddy, reinterpret_cast<LONG_PTR>(buddy));
  if (buddy && (Style(window) & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) {
    // The arrows take the buddy's height at its right (left) edge, and the
    // buddy gives up their width.
    RECT own = {}, other = {};
    GetWindowRect(window, &own);
    GetWindowRect(buddy, &other);
    HWND parent = GetParent(window);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&other), 2);
    const int width = own.right - own.left;
    const int height = other.bottom - other.top;
    const int buddyWidth = std::max(0, static_cast<int>(other.right - other.left) - width);
    if (Style(window) & UDS_ALIGNRIGHT) {
      SetWindowPos(buddy, nullptr, other.left, other.top, buddyWidth, height, SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowPos(window, nullptr, other.left + buddyWidth, other.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      SetWindowPos(window, nullptr, other.left, other.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowPos(buddy, nullptr, other.left + width, other.top, buddyWidth, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return reinterpret_cast<LRESULT>(old);
}

// One step up (+1) or down (-1): the parent hears of it as a scroll.
void Step(HWND window, int delta) {
  Spin spin = Read(window);
  int pos = spin.pos;
  (void)ReadBuddy(window, spin, &pos);
  // The up arrow goes towards the range's upper end, whichever way it runs.
  const int direction = spin.high >= spin.low ? delta : -delta;
  long long next = static_cast<long long>(pos) + direction;
  const int lowest = std::min(spin.low, spin.high), highest = std::max(spin.low, spin.high);
  if (Style(window) & UDS_WRAP) {
    if (next > highest) next = lowest;
    if (next < lowest) next = highest;
  }
  spin.pos = Clamp(spin, next);
  Write(window, spin);
  ShowInBuddy(window, spin.pos);
  HWND parent = GetParent(window);
  const UINT scroll = (Style(window) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  SendMessageW(parent, scroll, MAKEWPARAM(SB_THUMBPOSITION, spin.pos), reinterpret_cast<LPARAM>(window));
  SendMessageW(parent, scroll, MAKEWPARAM(SB_ENDSCROLL, spin.pos), reinterpret_cast<LPARAM>(window));
}

void DrawArrow(HDC hdc, const RECT& box, bool up) {
  FillSolid(hdc, box, GetSysColor(COLOR_BTNFACE));
  DrawEdge3d(hdc, box, false);
  const int cx = (box.left + box.right) / 2;
  const int cy = (box.top + box.bottom) / 2;
  const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  for (int row = 0; row < 3; ++row) {
    const int y = up ? cy - 1 + row : cy + 1 - row;
    FillSolid(hdc, RECT{cx - row, y, cx + row + 1, y + 1}, ink);
  }
}

void Draw(HDC hdc, const RECT& client) {
  const LONG middle = client.bottom / 2;
  DrawArrow(hdc, RECT{0, 0, client.right, middle}, true);
  DrawArrow(hdc, RECT{0, middle, client.right, client.bottom}, false);
}

}  // namespace

LRESULT UpDownProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (Style(window) & UDS_AUTOBUDDY) SetBuddy(window, GetWindow(window, GW_HWNDPREV));
      return 0;
    case UDM_SETRANGE32: {
      Spin spin = Read(window);
      spin.low = static_cast<int>(wParam);
      spin.high = static_cast<int>(lParam);
      spin.pos = Clamp(spin, spin.pos);
      Write(window, spin);
      return 0;
    }
    case UDM_GETRANGE32: {
      const Spin spin = Read(window);
      if (wParam) *reinterpret_cast<int*>(wParam) = spin.low;
      if (lParam) *reinterpret_cast<int*>(lParam) = spin.high;
      return 0;
    }
    case UDM_SETPOS32: {
      Spin spin = Read(window);
      const int old = spin.pos;
      spin.pos = Clamp(spin, static_cast<int>(lParam));
      Write(window, spin);
      ShowInBuddy(window, spin.pos);
      return old;
    }
    case UDM_GETPOS32: {
      Spin spin = Read(window);
      int pos = spin.pos;
      const bool fromBuddy = ReadBuddy(window, spin, &pos);
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = fromBuddy ? FALSE : TRUE;
      if (fromBuddy && pos != spin.pos) {
        spin.pos = pos;
        Write(window, spin);
      }
      return spin.pos;
    }
    case UDM_SETBUDDY:
      return SetBuddy(window, reinterpret_cast<HWND>(wParam));
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(Buddy(window));
    case WM_LBUTTONDOWN: {
      RECT client = {};
      GetClientRect(window, &client);
      Step(window, static_cast<short>(HIWORD(lParam)) < client.bottom / 2 ? 1 : -1);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintClient(window, [](HDC hdc, const RECT& client) { Draw(hdc, client); });
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace platform
