/*
 * Finds the dialog control under a client point and fills in tooltip information for it. The
 * children are searched twice in window order, first those that are not static and then the
 * statics, so a label or group box does not hide a control it overlaps.
 */
#include "support/ui/dialogs/DialogToolHit.h"

#include "platform/user/controls.h"

namespace {

constexpr int kUnnamedControl = 0xFFFF;

// The right and bottom edges are outside, so controls that merely touch never both claim a point.
bool Contains(HWND window, POINT screen) {
  RECT rect;
  return GetWindowRect(window, &rect) && screen.x >= rect.left && screen.x < rect.right && screen.y >= rect.top &&
         screen.y < rect.bottom;
}

HWND FirstAt(HWND window, POINT screen, BOOL includeDisabled, bool statics) {
  for (HWND control = GetWindow(window, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(control) == kUnnamedControl || !(GetWindowLong(control, GWL_STYLE) & WS_VISIBLE)) continue;
    if (!includeDisabled && !IsWindowEnabled(control)) continue;
    const bool isStatic = (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) != 0;
    if (isStatic == statics && Contains(control, screen)) return control;
  }
  return nullptr;
}

}  // namespace

HWND FindDlgItemAtPoint(HWND window, int x, int y, BOOL includeDisabled) {
  POINT screen{x, y};
  ClientToScreen(window, &screen);
  if (const HWND control = FirstAt(window, screen, includeDisabled, false)) return control;
  if (const HWND label = FirstAt(window, screen, includeDisabled, true)) return label;
  // Only a window that is itself a child answers for its empty area.
  if ((GetWindowLong(window, GWL_STYLE) & WS_CHILD) && Contains(window, screen)) return window;
  return nullptr;
}

INT_PTR FillToolInfoAtPoint(HWND window, int x, int y, TOOLINFO* info) {
  const HWND control = FindDlgItemAtPoint(window, x, y, FALSE);
  if (!control) return -1;
  const int id = GetDlgCtrlID(control);
  if (id == 0) return -1;
  info->hwnd = window;
  // With TTF_IDISHWND the tool is named by its window handle. The flags are added to those already
  // there, so the caller must have set uFlags.
  info->uId = reinterpret_cast<UINT_PTR>(control);
  info->uFlags |= TTF_IDISHWND;
  if (!(SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) info->uFlags |= kToolNotButton;
  return id;
}
