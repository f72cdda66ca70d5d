/*
 * Chooses a route from the message and the context alone and sends nothing itself. The label
 * editor is considered first, then the view; whatever neither takes reaches the closing test for
 * Escape and is otherwise passed on.
 */
#include "viewer/SheetKeys.h"

#include "platform/user/window.h"

namespace {

// The view's navigation and editing keys (Ctrl+B apart).
bool IsViewKey(WPARAM key) {
  switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_F10:
      return true;
    default:
      return false;
  }
}

}  // namespace

SheetKeyRoute RouteSheetKey(const MSG& message, const SheetKeyContext& context) {
  // System key messages count too, because Windows reports F10 as WM_SYSKEYDOWN.
  const bool keyDown = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
  const bool keyUp = message.message == WM_KEYUP || message.message == WM_SYSKEYUP;
  const WPARAM key = message.wParam;
  const bool ctrlB = keyDown && key == 'B' && context.controlHeld;
  // While a label is edited the view's branch is not tried, so arrows, Home and Delete are passed
  // on for the text.
  if (context.previewActive && context.focusInEditor) {
    // The label editor ends its edit; the window stays open.
    if (keyDown && (key == VK_RETURN || key == VK_ESCAPE)) return SheetKeyRoute::ToEditor;
  } else if (context.previewActive && context.viewExists && (!context.focusInTree || ctrlB)) {
    // With the focus in the tree only Ctrl+B gets this far; the arrows remain the tree's.
    if (ctrlB || (keyDown && IsViewKey(key))) return SheetKeyRoute::ToView;
    if (keyDown && key == VK_ESCAPE && context.zoom != kNormalZoom) return SheetKeyRoute::ToView;
    if (keyUp && key == VK_APPS) return SheetKeyRoute::ToView;
    if (message.message == WM_MOUSEWHEEL) return SheetKeyRoute::ToView;
  }
  if (message.message == WM_KEYDOWN && key == VK_ESCAPE) return SheetKeyRoute::CloseSheet;
  return SheetKeyRoute::PassOn;
}
