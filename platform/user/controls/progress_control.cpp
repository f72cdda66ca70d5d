// The "msctls_progress32" control: a range, a position and a step.
#include <algorithm>

#include "platform/user/controls.h"
#include "platform/user/controls/control_drawing.h"
#include "platform/user/painting.h"
#include "platform/user/system_parameters.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// Keeps a progress bar's state as integers in the window's own slots, so there is nothing to
// allocate or free. A change reads the slots into a Bar, edits that copy and writes it back, which
// also asks for a repaint. SetRange, SetPos and StepIt hold the position within the range and
// return the value from before.
enum Slot { kLow, kHigh, kPos, kStep, kMade };

struct Bar {
  int low, high, pos, step;
};

Bar Read(HWND window) {
  // Before the first Write the slots hold no values of their own; the flag tells that apart from a
  // range really set to 0 to 0.
  if (!ControlState(window, kMade)) return Bar{0, 100, 0, 10};
  return Bar{static_cast<int>(ControlState(window, kLow)), static_cast<int>(ControlState(window, kHigh)),
             static_cast<int>(ControlState(window, kPos)), static_cast<int>(ControlState(window, kStep))};
}

void Write(HWND window, const Bar& bar) {
  SetControlState(window, kLow, bar.low);
  SetControlState(window, kHigh, bar.high);
  SetControlState(window, kPos, bar.pos);
  SetControlState(window, kStep, bar.step);
  SetControlState(window, kMade, 1);
  InvalidateRect(window, nullptr, TRUE);
}

// Takes 64 bits so that callers can pass a sum of two ints unharmed. The limits are sorted because
// std::clamp needs them in order and a caller may set low above high.
int Clamp(const Bar& bar, long long pos) {
  return static_cast<int>(std::clamp<long long>(pos, std::min(bar.low, bar.high), std::max(bar.low, bar.high)));
}

LRESULT Range16(const Bar& bar) { return MAKELONG(bar.low, bar.high); }

LRESULT SetRange(HWND window, int low, int high) {
  Bar bar = Read(window);
  const LRESULT old = Range16(bar);
  bar.low = low;
  bar.high = high;
  // A narrower range pulls the position in: 80 becomes 50 when the range turns into 0 to 50.
  bar.pos = Clamp(bar, bar.pos);
  Write(window, bar);
  return old;
}

LRESULT SetPos(HWND window, long long pos) {
  Bar bar = Read(window);
  const int old = bar.pos;
  bar.pos = Clamp(bar, pos);
  Write(window, bar);
  return old;
}

LRESULT StepIt(HWND window) {
  Bar bar = Read(window);
  const int old = bar.pos;
  long long next = static_cast<long long>(bar.pos) + bar.step;
  // Past the end the bar starts over from the beginning.
  if (next > bar.high) next = bar.low + (next - bar.high);
  // In a range of 0 to 100, a step of 10 from 95 gives 105 and wraps to 5; a step of -10 from 5
  // gives -5 and wraps to 95. A step longer than the range can still land outside, which the Clamp
  // below catches.
  if (next < bar.low) next = bar.high - (bar.low - next);
  bar.pos = Clamp(bar, next);
  Write(window, bar);
  return old;
}

void Draw(HWND window, HDC hdc, const RECT& client) {
  FillSolid(hdc, client, GetSysColor(COLOR_BTNFACE));
  DrawEdge3d(hdc, client, true);
  const Bar bar = Read(window);
  const long long span = static_cast<long long>(bar.high) - bar.low;
  // An empty range would divide by zero. The 2 pixels are the frame's left and right edges.
  if (span > 0 && client.right > 2) {
    const long long done = static_cast<long long>(bar.pos) - bar.low;
    // Multiplied before dividing to keep the fraction: 25 of 100 in a client 202 wide fills 25 *
    // 200 / 100 = 50 pixels.
    const LONG width = static_cast<LONG>(done * (client.right - 2) / span);
    FillSolid(hdc, RECT{1, 1, 1 + width, client.bottom - 1}, GetSysColor(COLOR_HIGHLIGHT));
  }
}

}  // namespace

LRESULT ProgressProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case PBM_SETRANGE:
      return SetRange(window, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32:
      return SetRange(window, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE: {
      const Bar bar = Read(window);
      if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{bar.low, bar.high};
      return wParam ? bar.low : bar.high;
    }
    case PBM_SETPOS:
      return SetPos(window, static_cast<int>(wParam));
    case PBM_DELTAPOS:
      return SetPos(window, static_cast<long long>(Read(window).pos) + static_cast<int>(wParam));
    case PBM_GETPOS:
      return Read(window).pos;
    case PBM_SETSTEP: {
      Bar bar = Read(window);
      const int old = bar.step;
      bar.step = static_cast<int>(wParam);
      Write(window, bar);
      return old;
    }
    case PBM_STEPIT:
      return StepIt(window);
    case WM_ERASEBKGND:
      // Draw fills the whole client area itself, so erasing first would only flicker.
      return 1;
    case WM_PAINT:
      PaintClient(window, [window](HDC hdc, const RECT& client) { Draw(window, hdc, client); });
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace platform
