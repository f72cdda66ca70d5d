// Where the viewer's window sends a key or wheel message before the
// dialog's own keyboard handling sees it: to the preview page's view (its
// paging, zoom and context-menu keys work wherever the focus is in the
// page), to the bookmark tree's label editor (Enter and Escape end an
// edit there), or, for an Escape nobody took, to closing the window.
//
// IPreviewKeys is what the sheet needs of the preview page for this; the
// page gives it to the sheet (CPdfPropSheet::SetPreviewKeys).
#pragma once

#include "platform/base/types.h"
#include "platform/user/message_queue.h"

// The preview page's view's zoom level that is the normal one: Escape
// there is the window's, not the view's.
constexpr DWORD kNormalZoom = 0x80000000;

class IPreviewKeys {
 public:
  virtual ~IPreviewKeys() = default;
  // The page view's window; null while it has none.
  virtual HWND GetViewWindow() = 0;
  // The bookmark tree, and its label editor while a label is edited; null
  // when there is none.
  virtual HWND GetBookmarkTree() = 0;
  virtual HWND GetLabelEditor() = 0;
  virtual DWORD GetZoom() = 0;
  // A key-down (or system key-down) for the view.
  virtual void OnViewKeyDown(UINT key, UINT repeat, UINT flags) = 0;
  virtual void OnViewContextMenu() = 0;
  virtual void OnViewMouseWheel(WPARAM wParam, LPARAM lParam) = 0;
};

enum class SheetKeyRoute {
  PassOn,     // the property sheet's own handling
  ToView,     // the view's key, context-menu or wheel handling; consumed
  ToEditor,   // sent to the label editor; consumed
  CloseSheet  // SC_CLOSE posted to the sheet; consumed
};

// What decides the route besides the message.
struct SheetKeyContext {
  bool previewActive = false;  // the preview page is the active page
  bool viewExists = false;     // the view has a window and the sheet is visible
  bool focusInTree = false;
  bool focusInEditor = false;
  bool controlHeld = false;
  DWORD zoom = kNormalZoom;
};

SheetKeyRoute RouteSheetKey(const MSG& message, const SheetKeyContext& context);
