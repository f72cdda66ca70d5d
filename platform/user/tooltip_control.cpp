// The "tooltips_class32" control: its maximum tip width.
#include "platform/user/controls.h"
#include "platform/user/tooltips.h"
#include "platform/user/window_object.h"

namespace platform {
namespace {

// Index of the control's state value, shared by the three cases below.
enum Slot { kMaxTipWidth };

}  // namespace

LRESULT ToolTipProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      // Stored during creation, so a width asked for before one is set is -1, no maximum.
      SetControlState(window, kMaxTipWidth, -1);
      // The default's answer must be passed on: 0 here would make the window's creation fail.
      return DefWindowProcW(window, message, wParam, lParam);
    case TTM_SETMAXTIPWIDTH:
      return SetControlState(window, kMaxTipWidth, static_cast<int>(lParam));
    case TTM_GETMAXTIPWIDTH:
      return ControlState(window, kMaxTipWidth);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace platform
