// The "SysTabControl32" control: one row of tabs over a framed display
// area, one tab selected. A tab chosen by the user (mouse, arrow keys,
// TCM_SETCURFOCUS) is announced to the parent with TCN_SELCHANGING, which
// the parent may refuse by answering TRUE, and TCN_SELCHANGE once it is
// selected; TCM_SETCURSEL selects without a word.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_extent.h"
#include "platform/user/controls.h"
#include "platform/user/controls/control_drawing.h"
#include "platform/user/message_queue.h"
#include "platform/user/painting.h"
#include "platform/user/system_parameters.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// Lays out, draws and switches one row of tabs. A heap record hung on the window holds the tabs,
// the selected index and the row's height. Measure caches the widths and the height, and ItemRect,
// HitTest, Draw and AdjustRect work from these, so it has to run after a change of text or font.
// The user's choices pass through Choose, which asks the parent, while TCM_SETCURSEL writes the
// index directly. Item messages in 8-bit form are turned into the UTF-16 form before they reach
// the tabs.
enum Slot { kState, kFont };

// The tab row's measures, in pixels: the space around a tab's text, the
// narrowest tab, how far the selected tab stands out of the row, and the
// display area's margin inside the frame.
constexpr int kTextPadX = 6;
constexpr int kTextPadY = 3;
// Gives a tab with a short or empty text enough width to be seen and clicked.
constexpr int kMinTabWidth = 24;
// Also the inset of the row from the left and top, which gives the selected tab room to grow.
constexpr int kLift = 2;
constexpr int kMargin = 4;

struct Tab {
  std::u16string text;
  LPARAM param = 0;
  // Cached by Measure and zero until it has run.
  LONG width = 0;
};

struct TabState {
  std::vector<Tab> tabs;
  // -1 for none. Inserting and deleting tabs adjust it so that it stays on the same tab.
  int selected = -1;
  LONG rowHeight = 0;
};

TabState* State(HWND window) { return reinterpret_cast<TabState*>(ControlState(window, kState)); }

// Measures the tabs in the control's font: their widths and the row's
// height.
void Measure(HWND window, TabState& state) {
  HDC hdc = GetDC(window);
  const auto font = reinterpret_cast<HFONT>(ControlState(window, kFont));
  // Without a font of the control's own, the DC's default one is measured.
  HGDIOBJ old = font ? SelectObject(hdc, font) : nullptr;
  // Measured from a fixed sample rather than the tabs, so the row has its height even with no
  // tabs.
  SIZE line = {};
  (void)GetTextExtentPoint32W(hdc, u"Ag", 2, &line);
  state.rowHeight = line.cy + 2 * kTextPadY + kLift;
  for (Tab& tab : state.tabs) {
    SIZE size = {};
    (void)GetTextExtentPoint32W(hdc, tab.text.c_str(), static_cast<int>(tab.text.size()), &size);
    // A text 40 wide gives a tab of 52; one 5 wide would give 17 and is raised to 24.
    tab.width = std::max<LONG>(kMinTabWidth, size.cx + 2 * kTextPadX);
  }
  // Put back before the release, so the DC does not go back with the control's font selected.
  if (old) SelectObject(hdc, old);
  ReleaseDC(window, hdc);
}

// The tab's rectangle in the row as it sits when not selected.
RECT ItemRect(const TabState& state, int index) {
  // Adds up the widths before the tab, so `index` must be a valid one. With widths 50 and 60, tab
  // 1 runs from 2 + 50 = 52 to 112.
  LONG left = kLift;
  for (int i = 0; i < index; ++i) left += state.tabs[static_cast<size_t>(i)].width;
  return {left, kLift, left + state.tabs[static_cast<size_t>(index)].width, state.rowHeight};
}

// The tab under the point, the selected one standing out; -1 for none.
int HitTest(const TabState& state, POINT point) {
  for (int i = 0; i < static_cast<int>(state.tabs.size()); ++i) {
    RECT rect = ItemRect(state, i);
    // The same enlarged shape that Draw gives the selected tab; the two have to change together.
    if (i == state.selected) rect = {rect.left - kLift, 0, rect.right + kLift, rect.bottom + 1};
    // Right and bottom edges lie outside, so two unselected neighbours never both claim a point.
    if (point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom) return i;
  }
  return -1;
}

LRESULT Notify(HWND window, UINT code) {
  // Can live on the stack, as SendMessageW returns only after the parent has handled it. The
  // parent's answer is passed back, which Choose reads as a refusal when not zero.
  NMHDR header = {window, static_cast<UINT_PTR>(GetDlgCtrlID(window)), code};
  return SendMessageW(GetParent(window), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

// The user's choice of a tab: the parent may refuse the change.
void Choose(HWND window, int index) {
  TabState* state = State(window);
  // Choosing the selected tab again, or one out of range, does nothing and tells the parent
  // nothing. The arrow keys rely on this at both ends of the row: from tab 0, left asks for -1 and
  // is dropped.
  if (!state || index < 0 || index >= static_cast<int>(state->tabs.size()) || index == state->selected) return;
  if (Notify(window, TCN_SELCHANGING)) return;
  // The parent's answer may have changed the tabs.
  state = State(window);
  // The lower bound was checked above and `index` has not changed; only the record and the count
  // may have.
  if (!state || index >= static_cast<int>(state->tabs.size())) return;
  // Stored before TCN_SELCHANGE, so a parent that asks for TCM_GETCURSEL while handling it gets
  // the new tab. After that notice the record is not touched again, since the parent may do
  // anything to the control.
  state->selected = index;
  InvalidateRect(window, nullptr, TRUE);
  (void)Notify(window, TCN_SELCHANGE);
}

LRESULT Insert(HWND window, TabState& state, int index, const TCITEMW& item, std::u16string text) {
  if (index < 0) return -1;
  // An index past the end appends: 9 in a row of 3 tabs becomes 3, and 3 is what the caller gets
  // back.
  const size_t at = std::min(static_cast<size_t>(index), state.tabs.size());
  Tab tab;
  // The mask says which fields of the record count; the others keep the new tab's defaults.
  if (item.mask & TCIF_TEXT) tab.text = std::move(text);
  if (item.mask & TCIF_PARAM) tab.param = item.lParam;
  state.tabs.insert(state.tabs.begin() + static_cast<std::ptrdiff_t>(at), std::move(tab));
  // With tab 1 selected, an insertion at 0 or 1 makes it 2. With none selected, -1 is below any
  // place, so the new tab does not become selected by itself.
  if (state.selected >= static_cast<int>(at)) ++state.selected;
  Measure(window, state);
  InvalidateRect(window, nullptr, TRUE);
  return static_cast<LRESULT>(at);
}

// `text` is the caller's buffer, passed apart from the record so that one body serves both
// character types.
template <typename Char>
LRESULT GetItem(const TabState& state, WPARAM index, TCITEMW& item, Char* text) {
  if (index >= state.tabs.size()) return FALSE;
  const Tab& tab = state.tabs[index];
  if (item.mask & TCIF_PARAM) item.lParam = tab.param;
  // Tested before the size is reduced by one below, which would wrap to a huge count if it were 0.
  if ((item.mask & TCIF_TEXT) && text && item.cchTextMax > 0) {
    std::basic_string<Char> copy;
    // Chosen at compile time, because each assignment compiles for only one of the two string
    // types.
    if constexpr (sizeof(Char) == 1)
      copy = AnsiFromUtf16(tab.text);
    else
      copy = tab.text;
    // cchTextMax includes the terminator: a buffer of 5 gets at most 4 characters and the zero.
    const size_t count = std::min(copy.size(), static_cast<size_t>(item.cchTextMax - 1));
    std::copy(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(count), text);
    text[count] = 0;
  }
  return TRUE;
}

LRESULT SetItem(HWND window, TabState& state, WPARAM index, const TCITEMW& item, std::u16string text) {
  if (index >= state.tabs.size()) return FALSE;
  Tab& tab = state.tabs[index];
  if (item.mask & TCIF_TEXT) tab.text = std::move(text);
  if (item.mask & TCIF_PARAM) tab.param = item.lParam;
  // A new text can change the tab's width and with it the place of the tabs to its right.
  Measure(window, state);
  InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

// The display area for a window rectangle, or (larger) the window
// rectangle for a display area.
void AdjustRect(const TabState& state, BOOL larger, RECT* rect) {
  // One set of sums serves both directions. With a row 21 high, the window rectangle 0, 0, 200,
  // 100 gives the display area 4, 25, 196, 96; with `larger` the sign turns and the same numbers
  // lead back.
  const LONG sign = larger ? -1 : 1;
  rect->left += sign * kMargin;
  rect->right -= sign * kMargin;
  rect->top += sign * (state.rowHeight + kMargin);
  rect->bottom -= sign * kMargin;
}

// The edges of a tab: left, top and right; the bottom stays open to the
// display area for the selected tab.
void DrawTab(HDC hdc, const RECT& rect, const std::u16string& text, HFONT font, bool selected) {
  const COLORREF light = GetSysColor(COLOR_3DHILIGHT);
  const COLORREF dark = GetSysColor(COLOR_3DSHADOW);
  FillSolid(hdc, rect, GetSysColor(COLOR_BTNFACE));
  // The edges are strips one pixel thick. The side strips start below the top and the top strip
  // stops short of both sides, with a single pixel between them on the left, which makes the
  // corners look rounded.
  FillSolid(hdc, {rect.left, rect.top + 2, rect.left + 1, rect.bottom}, light);
  FillSolid(hdc, {rect.left + 2, rect.top, rect.right - 2, rect.top + 1}, light);
  FillSolid(hdc, {rect.left + 1, rect.top + 1, rect.left + 2, rect.top + 2}, light);
  FillSolid(hdc, {rect.right - 1, rect.top + 2, rect.right, rect.bottom}, GetSysColor(COLOR_3DDKSHADOW));
  FillSolid(hdc, {rect.right - 2, rect.top + 1, rect.right - 1, rect.bottom}, dark);
  // The text of an unselected tab sits one pixel lower, so the selected one seems raised.
  const LONG top = rect.top + kTextPadY + (selected ? 0 : 1);
  DrawLabel(hdc, {rect.left + kTextPadX, top, rect.right - kTextPadX, rect.bottom}, text, font,
            GetSysColor(COLOR_BTNTEXT), TextAlign::Centre);
}

void Draw(const TabState& state, HWND window, HDC hdc, const RECT& client) {
  FillSolid(hdc, client, GetSysColor(COLOR_BTNFACE));
  // The frame starts right under the row, at the line where unselected tabs end.
  const RECT body = {client.left, state.rowHeight, client.right, client.bottom};
  DrawEdge3d(hdc, body, false);
  const auto font = reinterpret_cast<HFONT>(ControlState(window, kFont));
  for (int i = 0; i < static_cast<int>(state.tabs.size()); ++i) {
    // Left for last, because its enlarged shape has to cover its neighbours' sides and the frame's
    // top line.
    if (i == state.selected) continue;
    const RECT rect = ItemRect(state, i);
    DrawTab(hdc, {rect.left, rect.top, rect.right, rect.bottom}, state.tabs[static_cast<size_t>(i)].text, font, false);
  }
  if (state.selected >= 0) {
    const RECT rect = ItemRect(state, state.selected);
    // The selected tab stands out and joins the display area below it.
    DrawTab(hdc, {rect.left - kLift, 0, rect.right + kLift, rect.bottom + 1},
            state.tabs[static_cast<size_t>(state.selected)].text, font, true);
  }
}

std::u16string TextOf(LPCSTR text) { return text ? Utf16FromAnsi(text) : std::u16string(); }
std::u16string TextOf(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// The 8-bit and UTF-16 item records differ only in their text's type.
TCITEMW Wide(const TCITEMA& item) {
  // The text pointer stays null here; the text travels as a separate argument to Insert, SetItem
  // and GetItem.
  TCITEMW wide = {};
  wide.mask = item.mask;
  wide.dwState = item.dwState;
  wide.dwStateMask = item.dwStateMask;
  wide.cchTextMax = item.cchTextMax;
  wide.iImage = item.iImage;
  wide.lParam = item.lParam;
  return wide;
}

LRESULT ItemMessage(HWND window, TabState& state, UINT message, WPARAM wParam, LPARAM lParam) {
  // Insertion answers with an index, so its failure is -1; the other messages answer TRUE or
  // FALSE.
  if (!lParam) return message == TCM_INSERTITEMA || message == TCM_INSERTITEMW ? -1 : FALSE;
  if (message == TCM_INSERTITEMA || message == TCM_SETITEMA || message == TCM_GETITEMA) {
    auto& item = *reinterpret_cast<TCITEMA*>(lParam);
    TCITEMW wide = Wide(item);
    if (message == TCM_INSERTITEMA) return Insert(window, state, static_cast<int>(wParam), wide, TextOf(item.pszText));
    if (message == TCM_SETITEMA) return SetItem(window, state, wParam, wide, TextOf(item.pszText));
    const LRESULT found = GetItem(state, wParam, wide, item.pszText);
    // GetItem wrote the value into the converted copy, so it has to be carried back. The text
    // needs no such step, having gone straight into the caller's buffer.
    item.lParam = wide.lParam;
    return found;
  }
  auto& item = *reinterpret_cast<TCITEMW*>(lParam);
  if (message == TCM_INSERTITEMW) return Insert(window, state, static_cast<int>(wParam), item, TextOf(item.pszText));
  if (message == TCM_SETITEMW) return SetItem(window, state, wParam, item, TextOf(item.pszText));
  return GetItem(state, wParam, item, item.pszText);
}

}  // namespace

LRESULT TabControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      SetControlState(window, kState, reinterpret_cast<LONG_PTR>(new TabState));
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_NCDESTROY:
      delete State(window);
      // A message that comes later then finds no record and goes to DefWindowProcW.
      SetControlState(window, kState, 0);
      return DefWindowProcW(window, message, wParam, lParam);
    default:
      break;
  }
  TabState* state = State(window);
  if (!state) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  switch (message) {
    case WM_CREATE:
      // Sets the row's height before there are tabs, so TCM_ADJUSTRECT gives a usable answer on an
      // empty control.
      Measure(window, *state);
      return 0;
    // The font has to be stored first, because Measure takes it from the slot.
    case WM_SETFONT:
      (void)TextAndFontMessage(window, message, wParam, lParam, kFont, &result);
      Measure(window, *state);
      return result;
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(state->tabs.size());
    case TCM_INSERTITEMA:
    case TCM_INSERTITEMW:
    case TCM_GETITEMA:
    case TCM_GETITEMW:
    case TCM_SETITEMA:
    case TCM_SETITEMW:
      return ItemMessage(window, *state, message, wParam, lParam);
    case TCM_DELETEITEM: {
      if (wParam >= state->tabs.size()) return FALSE;
      const int index = static_cast<int>(wParam);
      // No measuring is needed: each tab keeps its own width, and places are added up from the
      // widths when asked for.
      state->tabs.erase(state->tabs.begin() + index);
      // Deleting the selected tab leaves none selected, and the parent is not told. Deleting one
      // before it moves the index down: 3 becomes 2.
      if (state->selected == index)
        state->selected = -1;
      else if (state->selected > index)
        --state->selected;
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      state->tabs.clear();
      state->selected = -1;
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case TCM_GETCURSEL:
    // Focus and selection are one and the same here, so both questions get the same answer.
    case TCM_GETCURFOCUS:
      return state->selected;
    case TCM_SETCURSEL: {
      if (static_cast<int>(wParam) < 0 || wParam >= state->tabs.size()) return -1;
      // The result is the tab selected before, or -1 if there was none.
      const int previous = state->selected;
      state->selected = static_cast<int>(wParam);
      InvalidateRect(window, nullptr, TRUE);
      return previous;
    }
    case TCM_SETCURFOCUS:
      Choose(window, static_cast<int>(wParam));
      return 0;
    case TCM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      // A failed call leaves the caller's rectangle as it was.
      if (!rect || wParam >= state->tabs.size()) return FALSE;
      *rect = ItemRect(*state, static_cast<int>(wParam));
      return TRUE;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (!info) return -1;
      const int index = HitTest(*state, info->pt);
      info->flags = index < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
      return index;
    }
    case TCM_ADJUSTRECT:
      if (lParam) AdjustRect(*state, static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam));
      return 0;
    case WM_LBUTTONDOWN: {
      // The coordinates are signed 16-bit values: 0xFFFF must be read as -1, not as 65535.
      const int index = HitTest(*state, {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      // A click beside the tabs neither takes the focus nor selects anything.
      if (index < 0) return 0;
      if (GetFocus() != window) SetFocus(window);
      Choose(window, index);
      return 0;
    }
    // Claims the arrow keys from the dialog manager; without this they would move between controls
    // and never reach WM_KEYDOWN below.
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      // The bounds are left to Choose. With none selected, right asks for tab 0 and left for -2,
      // which is dropped.
      if (wParam == VK_LEFT || wParam == VK_UP)
        Choose(window, state->selected - 1);
      else if (wParam == VK_RIGHT || wParam == VK_DOWN)
        Choose(window, state->selected + 1);
      return 0;
    case WM_ERASEBKGND:
      // Draw starts by filling the client area, so erasing before it would only flicker.
      return 1;
    case WM_PAINT:
      PaintClient(window, [state, window](HDC hdc, const RECT& client) { Draw(*state, window, hdc, client); });
      return 0;
    default:
      if (TextAndFontMessage(window, message, wParam, lParam, kFont, &result)) return result;
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace platform
