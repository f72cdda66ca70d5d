// The "tooltips_class32" control: its maximum tip width and whether it is
// active.
#include "platform/user/controls.h"
#include "platform/user/tooltips.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// Indexes of the values kept for each window through SetControlState.
enum Slot { kMaxTipWidth, kInactive };

}  // namespace

LRESULT ToolTipProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      SetControlState(window, kMaxTipWidth, -1);
      return DefWindowProcW(window, message, wParam, lParam);
    case TTM_SETMAXTIPWIDTH:
      return SetControlState(window, kMaxTipWidth, static_cast<int>(lParam));
    case TTM_GETMAXTIPWIDTH:
      return ControlState(window, kMaxTipWidth);
    case TTM_ACTIVATE:
      // Stored inverted, so that a slot holding zero reads as active in ToolTipIsActive.
      SetControlState(window, kInactive, wParam ? 0 : 1);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// IsWindow comes first, so the state of a handle that is no window is not read and the tip counts
// as inactive.
bool ToolTipIsActive(HWND toolTip) { return IsWindow(toolTip) && ControlState(toolTip, kInactive) == 0; }

}  // namespace platform
