// The "combobox" control: a list of items, each a text and a value, with
// one selected.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/tstring.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_metrics.h"
#include "platform/user/controls.h"
#include "platform/user/controls/control_drawing.h"
#include "platform/user/controls/item_search.h"
#include "platform/user/painting.h"
#include "platform/user/system_parameters.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// Keeps the items of a combo box in a heap vector whose pointer sits in a control slot, beside the
// font and the index of the selected item. ComboProcedure creates the vector on WM_NCCREATE and
// deletes it on WM_NCDESTROY; in between, messages it doesn't answer itself go to ListMessage.
// Inserting and deleting adjust the stored index so that it stays with the same item, and CB_ERR
// (-1) stands for no selection. Draw shows the selected item's text from the vector, not the
// window's text.
enum Slot { kItems, kFont, kSelection };

struct ComboItem {
  std::u16string text;
  LONG_PTR data = 0;
};
using ComboItems = std::vector<ComboItem>;

// The items live as long as the control; only its own thread reaches them.
ComboItems* Items(HWND window) { return reinterpret_cast<ComboItems*>(ControlState(window, kItems)); }

// CB_ADDSTRING (`at` -1, `sorted`) and CB_INSERTSTRING, which puts the
// text where it is asked (-1: at the end) even in a sorted box.
LRESULT Insert(HWND window, ComboItems& items, LONG_PTR at, bool sorted, LPCWSTR text) {
  ComboItem item;
  // A null text adds an item with an empty text.
  if (text) item.text = reinterpret_cast<const char16_t*>(text);
  size_t index = items.size();
  if (sorted && (GetWindowLongW(window, GWL_STYLE) & CBS_SORT)) {
    // Sorted without case; an equal text goes after the ones there.
    index = 0;
    // Stops at the first item that sorts after the new one. With "Apple" and "pear" in the list,
    // "Banana" goes to index 1 and "Pear" to index 2.
    while (index < items.size() && WideCompareNoCase(reinterpret_cast<LPCWSTR>(items[index].text.c_str()),
                                                     reinterpret_cast<LPCWSTR>(item.text.c_str())) <= 0)
      ++index;
  } else if (at >= 0) {
    // An index equal to the count is accepted and appends: with three items, 3 works and 4 gives
    // CB_ERR.
    if (static_cast<size_t>(at) > items.size()) return CB_ERR;
    index = static_cast<size_t>(at);
  }
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  const LONG_PTR selection = ControlState(window, kSelection);
  // Items from `index` on have moved up by one, so a selection of 2 becomes 3 after an insertion
  // at 1 or 2 but stays after one at 3. No selection (-1) is below every index and is left alone.
  if (selection >= static_cast<LONG_PTR>(index)) SetControlState(window, kSelection, selection + 1);
  InvalidateRect(window, nullptr, TRUE);
  return static_cast<LRESULT>(index);
}

// The index is unsigned, so a -1 from a caller arrives as a huge number and fails this test too.
bool Valid(const ComboItems& items, WPARAM index) { return index < items.size(); }

LRESULT Find(const ComboItems& items, WPARAM start, LPARAM text, bool exact) {
  return FindItemByText(items, start, reinterpret_cast<const char16_t*>(text), exact,
                        [](const ComboItem& item) { return std::u16string_view(item.text); });
}

// The height of a line of the control's font: its items and, with four
// pixels of frame, the selection field.
int LineHeight(HWND window) {
  // Measures on a screen DC because the height may be asked for outside painting. The old font
  // goes back in before the DC is released.
  HDC screen = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(screen, reinterpret_cast<HFONT>(ControlState(window, kFont)));
  TEXTMETRICW metrics{};
  const bool measured = GetTextMetricsW(screen, &metrics);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  // 16 pixels serve as the line height when the font can't be measured.
  return measured ? static_cast<int>(metrics.tmHeight) : 16;
}

void Draw(HWND window, HDC hdc, const RECT& client) {
  FillSolid(hdc, client, GetSysColor(COLOR_WINDOW));
  DrawEdge3d(hdc, client, true);
  const ComboItems* items = Items(window);
  const LONG_PTR selection = ControlState(window, kSelection);
  // With nothing selected, the field stays an empty frame.
  if (!items || selection < 0 || !Valid(*items, static_cast<WPARAM>(selection))) return;
  RECT text{client.left + 3, client.top + 2, client.right - 3, client.bottom - 2};
  DrawLabel(hdc, text, (*items)[static_cast<size_t>(selection)].text,
            reinterpret_cast<HFONT>(ControlState(window, kFont)), GetSysColor(COLOR_WINDOWTEXT), TextAlign::Left);
}

LRESULT ListMessage(HWND window, ComboItems& items, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case CB_ADDSTRING:
      return Insert(window, items, -1, true, reinterpret_cast<LPCWSTR>(lParam));
    case CB_INSERTSTRING:
      return Insert(window, items, static_cast<LONG_PTR>(wParam), false, reinterpret_cast<LPCWSTR>(lParam));
    case CB_DELETESTRING: {
      if (!Valid(items, wParam)) return CB_ERR;
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(wParam));
      const LONG_PTR selection = ControlState(window, kSelection);
      // Deleting the selected item leaves no selection; deleting one before it moves the index
      // down, so a selection of 3 becomes 2 when item 1 goes. Both tests use the value read before
      // any change, so at most one applies.
      if (selection == static_cast<LONG_PTR>(wParam)) SetControlState(window, kSelection, CB_ERR);
      if (selection > static_cast<LONG_PTR>(wParam)) SetControlState(window, kSelection, selection - 1);
      InvalidateRect(window, nullptr, TRUE);
      return static_cast<LRESULT>(items.size());
    }
    case CB_RESETCONTENT:
      items.clear();
      SetControlState(window, kSelection, CB_ERR);
      InvalidateRect(window, nullptr, TRUE);
      return CB_OKAY;
    case CB_GETCOUNT:
      return static_cast<LRESULT>(items.size());
    case CB_GETITEMDATA:
      // A stored value of -1 looks the same to the caller as the error result.
      return Valid(items, wParam) ? items[wParam].data : CB_ERR;
    case CB_SETITEMDATA:
      if (!Valid(items, wParam)) return CB_ERR;
      items[wParam].data = lParam;
      return CB_OKAY;
    case CB_GETLBTEXTLEN:
      return Valid(items, wParam) ? static_cast<LRESULT>(items[wParam].text.size()) : CB_ERR;
    case CB_GETLBTEXT: {
      // The caller's buffer holds CB_GETLBTEXTLEN characters and the NUL.
      if (!Valid(items, wParam) || !lParam) return CB_ERR;
      const std::u16string& text = items[wParam].text;
      std::copy(text.begin(), text.end(), reinterpret_cast<char16_t*>(lParam));
      reinterpret_cast<char16_t*>(lParam)[text.size()] = 0;
      return static_cast<LRESULT>(text.size());
    }
    case CB_GETCURSEL:
      return ControlState(window, kSelection);
    case CB_FINDSTRING:
      return Find(items, wParam, lParam, false);
    case CB_FINDSTRINGEXACT:
      return Find(items, wParam, lParam, true);
    case CB_GETITEMHEIGHT:
      // -1 asks for the selection field instead of an item: a font line of 13 gives 17. Narrowing
      // to int makes a 32-bit and a 64-bit -1 count alike.
      return LineHeight(window) + (static_cast<int>(wParam) == -1 ? 4 : 0);
    case CB_SETCURSEL: {
      // An index out of range, -1 included, clears the selection and returns CB_ERR. The parent is
      // not notified in either case.
      const LONG_PTR selection = Valid(items, wParam) ? static_cast<LONG_PTR>(wParam) : CB_ERR;
      SetControlState(window, kSelection, selection);
      // The selection field shows the item's text as the window's text.
      const std::u16string shown = selection == CB_ERR ? u"" : items[static_cast<size_t>(selection)].text;
      // Calls the default procedure directly, which stores the text without going through this
      // control's own WM_SETTEXT handling; the redraw is requested just below.
      DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown.c_str()));
      InvalidateRect(window, nullptr, TRUE);
      return selection;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

LRESULT ComboProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (TextAndFontMessage(window, message, wParam, lParam, kFont, &result)) return result;
  switch (message) {
    case WM_NCCREATE:
      SetControlState(window, kItems, reinterpret_cast<LONG_PTR>(new ComboItems));
      // Must be set explicitly, since a slot of 0 would select the first item as soon as one is
      // added.
      SetControlState(window, kSelection, CB_ERR);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_NCDESTROY:
      delete Items(window);
      // Clears the pointer so that a message arriving after this finds null and not the freed
      // vector.
      SetControlState(window, kItems, 0);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintClient(window, [window](HDC hdc, const RECT& client) { Draw(window, hdc, client); });
      return 0;
    case WM_GETDLGCODE:
      // Asks the dialog manager to leave arrow keys and characters to this control and not use
      // them for navigation.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
      break;
  }
  ComboItems* items = Items(window);
  // Without a vector there is no list to work on, so the message gets default handling.
  if (!items) return DefWindowProcW(window, message, wParam, lParam);
  return ListMessage(window, *items, message, wParam, lParam);
}

}  // namespace platform
