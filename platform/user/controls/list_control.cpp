// The "listbox" control: a list of items, each a text and a value, with
// the selection and the first item shown.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/user/controls.h"
#include "platform/user/controls/item_search.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// Answers the LB_ messages from a heap record hung on the window. ListBoxProcedure creates the
// record at WM_NCCREATE and frees it at WM_NCDESTROY; what comes between goes to ItemMessage for
// the content, from there to SelectionMessage for the selection and scroll position, and last to
// DefWindowProcW. Items are known by their index alone, so inserting and deleting must also move
// the stored selection index.
enum Slot { kState };

// The height of an item before LB_SETITEMHEIGHT, in pixels: the line of
// the dialogs' 8-point font at 96 pixels per inch.
constexpr LRESULT kDefaultItemHeight = 13;

struct ListItem {
  std::u16string text;
  LONG_PTR data = 0;
  // In a single-selection list SetCurSel clears the flag on all items before setting one; in a
  // multiple one SetSel sets each on its own.
  bool selected = false;
};

struct ListState {
  std::vector<ListItem> items;
  int current = LB_ERR;  // the single selection, or the focus of a multiple one
  int top = 0;
  LRESULT itemHeight = kDefaultItemHeight;
};

// The state lives as long as the control; only its own thread reaches it.
ListState* State(HWND window) { return reinterpret_cast<ListState*>(ControlState(window, kState)); }

DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }
// The style is read anew at each call, so the answer follows a later change of the window's style.
bool IsMultiple(HWND window) { return (Style(window) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

std::u16string TextOf(LPARAM lParam) {
  return lParam ? std::u16string(reinterpret_cast<const char16_t*>(lParam)) : std::u16string();
}

// The index is unsigned, so a -1 from the caller becomes a huge number and fails the test.
bool InRange(const ListState& state, WPARAM index) { return index < state.items.size(); }

// Expects `at` to be no greater than the item count; both callers see to that.
LRESULT Insert(ListState* state, size_t at, std::u16string text) {
  state->items.insert(state->items.begin() + static_cast<std::ptrdiff_t>(at), ListItem{std::move(text), 0, false});
  const int index = static_cast<int>(at);
  // Keeps `current` on the same item: with 2 current, an insertion at 2 or before makes it 3, one
  // at 3 leaves it. LB_ERR is -1 and so never moves.
  if (state->current >= index) ++state->current;
  return index;
}

LRESULT Add(HWND window, ListState* state, std::u16string text) {
  size_t at = state->items.size();
  if (Style(window) & LBS_SORT) {
    // The place is before the first item that sorts after the text, so equal texts keep their
    // order of arrival: "b" added to "a", "B", "c" lands at 2. The search counts on the items
    // being in order already, which LB_INSERTSTRING does not look after.
    at =
        static_cast<size_t>(std::find_if(state->items.begin(), state->items.end(),
                                         [&text](const ListItem& item) { return CompareNoCase(text, item.text) < 0; }) -
                            state->items.begin());
  }
  return Insert(state, at, std::move(text));
}

LRESULT Delete(ListState* state, WPARAM index) {
  if (!InRange(*state, index)) return LB_ERR;
  state->items.erase(state->items.begin() + static_cast<std::ptrdiff_t>(index));
  const int removed = static_cast<int>(index);
  // With 3 current, deleting 3 leaves no selection and deleting 1 makes it 2. Once set to LB_ERR,
  // the value is below any index, so the next test leaves it alone.
  if (state->current == removed) state->current = LB_ERR;
  if (state->current > removed) --state->current;
  // Deleting from the end can leave `top` past the last item: with 5 items and `top` 4, one
  // deletion brings it to 3. An empty list gives 0.
  state->top = std::clamp(state->top, 0, std::max(0, static_cast<int>(state->items.size()) - 1));
  return static_cast<LRESULT>(state->items.size());
}

LRESULT SetSel(HWND window, ListState* state, WPARAM select, LPARAM index) {
  if (!IsMultiple(window)) return LB_ERR;
  // An index of -1 means all items; the focus in `current` stays where it was.
  if (index == -1) {
    for (ListItem& item : state->items) item.selected = select != 0;
    return 0;
  }
  if (index < 0 || !InRange(*state, static_cast<WPARAM>(index))) return LB_ERR;
  state->items[static_cast<size_t>(index)].selected = select != 0;
  state->current = static_cast<int>(index);
  return 0;
}

LRESULT SetCurSel(HWND window, ListState* state, WPARAM index) {
  if (IsMultiple(window)) return LB_ERR;
  // Cleared before the index is checked, so an index of -1 removes the selection; the LB_ERR
  // returned then is the normal answer.
  for (ListItem& item : state->items) item.selected = false;
  const int wanted = static_cast<int>(index);
  if (wanted < 0 || !InRange(*state, index)) {
    state->current = LB_ERR;
    return LB_ERR;
  }
  state->items[index].selected = true;
  state->current = wanted;
  return wanted;
}

LRESULT GetSelItems(const ListState& state, WPARAM room, LPARAM buffer) {
  int* out = reinterpret_cast<int*>(buffer);
  LRESULT count = 0;
  // `room` counts ints, not bytes. With items 1, 3 and 4 selected and room for 2, the buffer gets
  // 1 and 3 and the result is 2; a null buffer gives 0.
  for (size_t i = 0; i < state.items.size() && static_cast<WPARAM>(count) < room && out; ++i) {
    if (state.items[i].selected) out[count++] = static_cast<int>(i);
  }
  return count;
}

// The buffer's size is not passed, so the caller must provide the length from LB_GETTEXTLEN plus
// one unit for the terminator. The returned length leaves the terminator out.
LRESULT GetText(const ListState& state, WPARAM index, LPARAM buffer) {
  if (!InRange(state, index)) return LB_ERR;
  const std::u16string& text = state.items[index].text;
  if (buffer) {
    char16_t* out = reinterpret_cast<char16_t*>(buffer);
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
  }
  return static_cast<LRESULT>(text.size());
}

LRESULT SelectionMessage(HWND window, ListState* state, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LB_SETSEL:
      return SetSel(window, state, wParam, lParam);
    case LB_SETCURSEL:
      return SetCurSel(window, state, wParam);
    case LB_GETSEL:
      return InRange(*state, wParam) ? (state->items[wParam].selected ? 1 : 0) : LB_ERR;
    case LB_GETCURSEL:
      return state->current;
    case LB_GETSELCOUNT:
      if (!IsMultiple(window)) return LB_ERR;
      return std::count_if(state->items.begin(), state->items.end(), [](const ListItem& i) { return i.selected; });
    case LB_GETSELITEMS:
      return IsMultiple(window) ? GetSelItems(*state, wParam, lParam) : LB_ERR;
    case LB_GETTOPINDEX:
      return state->top;
    case LB_SETTOPINDEX:
      // Index 0 is taken even when the list is empty, as that is where `top` rests then.
      if (!InRange(*state, wParam) && wParam != 0) return LB_ERR;
      state->top = static_cast<int>(wParam);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT ItemMessage(HWND window, ListState* state, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LB_ADDSTRING:
      return Add(window, state, TextOf(lParam));
    case LB_INSERTSTRING: {
      // A negative index appends. The text goes where the caller says even in an LBS_SORT list,
      // unlike LB_ADDSTRING.
      const size_t at = static_cast<int>(wParam) < 0 ? state->items.size() : wParam;
      return at > state->items.size() ? LB_ERR : Insert(state, at, TextOf(lParam));
    }
    case LB_DELETESTRING:
      return Delete(state, wParam);
    // Drops the items, the selection and the scroll position but carries the item height over.
    case LB_RESETCONTENT:
      *state = ListState{{}, LB_ERR, 0, state->itemHeight};
      return 0;
    case LB_GETCOUNT:
      return static_cast<LRESULT>(state->items.size());
    case LB_GETTEXT:
      return GetText(*state, wParam, lParam);
    case LB_GETTEXTLEN:
      return InRange(*state, wParam) ? static_cast<LRESULT>(state->items[wParam].text.size()) : LB_ERR;
    case LB_GETITEMDATA:
      return InRange(*state, wParam) ? state->items[wParam].data : LB_ERR;
    case LB_SETITEMDATA:
      if (!InRange(*state, wParam)) return LB_ERR;
      state->items[wParam].data = lParam;
      return 0;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      // The lambda returns a view into the stored text, so the search compares without copying
      // strings. A wParam of -1 is no item's index and starts at the first item.
      return FindItemByText(state->items, wParam, reinterpret_cast<const char16_t*>(lParam),
                            message == LB_FINDSTRINGEXACT,
                            [](const ListItem& item) { return std::u16string_view(item.text); });
    case LB_GETITEMHEIGHT:
      return state->itemHeight;
    case LB_SETITEMHEIGHT:
      // One height serves the whole list; the index in wParam is not looked at.
      state->itemHeight = LOWORD(lParam);
      return 0;
    default:
      return SelectionMessage(window, state, message, wParam, lParam);
  }
}

}  // namespace

LRESULT ListBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      SetControlState(window, kState, reinterpret_cast<LONG_PTR>(new ListState));
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_NCDESTROY:
      delete State(window);
      // Cleared so that a message arriving after this finds no state instead of a freed one.
      SetControlState(window, kState, 0);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_GETDLGCODE:
      // Asks the dialog manager to leave arrow keys and characters to the list instead of using
      // them for navigation.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
      break;
  }
  ListState* state = State(window);
  // Windows receive some messages before WM_NCCREATE, when there is no record yet.
  if (!state) return DefWindowProcW(window, message, wParam, lParam);
  return ItemMessage(window, state, message, wParam, lParam);
}

}  // namespace platform
