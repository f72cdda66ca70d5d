// The "listbox" control: a list of items, each a text and a value, kept in
// the order added.
#include <string>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/window_object.h"

namespace platform {
namespace {

enum Slot { kItems };

struct ListItem {
  std::u16string text;
  LONG_PTR data = 0;
};
using ListItems = std::vector<ListItem>;

// The items live as long as the control; only its own thread reaches them.
ListItems* Items(HWND window) { return reinterpret_cast<ListItems*>(ControlState(window, kItems)); }

}  // namespace

LRESULT ListBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      SetControlState(window, kItems, reinterpret_cast<LONG_PTR>(new ListItems));
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_NCDESTROY:
      delete Items(window);
      SetControlState(window, kItems, 0);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
      break;
  }
  ListItems* items = Items(window);
  if (!items) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case LB_ADDSTRING:
      items->push_back({lParam ? std::u16string(reinterpret_cast<const char16_t*>(lParam)) : u"", 0});
      return static_cast<LRESULT>(items->size() - 1);
    case LB_GETCOUNT:
      return static_cast<LRESULT>(items->size());
    case LB_GETITEMDATA:
      return wParam < items->size() ? (*items)[wParam].data : LB_ERR;
    case LB_SETITEMDATA:
      if (wParam >= items->size()) return LB_ERR;
      (*items)[wParam].data = lParam;
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace platform
