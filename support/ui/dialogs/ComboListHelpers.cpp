/*
 * Drives combo boxes and list boxes through their window messages and keeps no state of its own.
 * One search loop serves both kinds of control, told apart by the count and data messages passed
 * in. The insert position and the text width both read items through ItemText, and the widest text
 * in turn feeds the drop-down excess.
 */
#include "support/ui/dialogs/ComboListHelpers.h"

#include <algorithm>
#include <string>

#include "platform/base/codepage.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_extent.h"
#include "platform/user/controls.h"
#include "platform/user/metrics.h"

namespace {

using Text = std::basic_string<TCHAR>;

// The item's text, read into a buffer of its own length: CB_GETLBTEXT
// writes the whole text whatever room there is.
Text ItemText(HWND combo, int index) {
  const LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  // CB_ERR and an empty item both end here as an empty string.
  if (length <= 0) return {};
  Text text(static_cast<size_t>(length) + 1, TCHAR(0));
  const LRESULT got =
      SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  // An error (-1) becomes 0, and the extra place for the terminator is cut off.
  text.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, length)));
  return text;
}

int FindItemData(HWND control, UINT countMessage, UINT dataMessage, int start, LPARAM data) {
  const int count = static_cast<int>(SendMessage(control, countMessage, 0, 0));
  // A start past the end searches everything once, not indexes that do
  // not exist (whose answer, -1, would pass for the data -1).
  start = std::clamp(start, -1, count - 1);
  auto holds = [&](int index) {
    return SendMessage(control, dataMessage, static_cast<WPARAM>(index), 0) == static_cast<LRESULT>(data);
  };
  // With 5 items and start 2 the order is 3, 4, then 0, 1, 2; with start -1 the first loop covers
  // everything and the second nothing.
  for (int i = start + 1; i < count; ++i) {
    if (holds(i)) return i;
  }
  for (int i = 0; i <= start; ++i) {
    if (holds(i)) return i;
  }
  return -1;
}

}  // namespace

bool GetComboSel(HWND window, int id, int* index) {
  *index = static_cast<int>(SendMessage(GetDlgItem(window, id), CB_GETCURSEL, 0, 0));
  return *index != CB_ERR;
}

bool SetComboSel(HWND window, int id, int index) {
  // CB_SETCURSEL sends no CBN_SELCHANGE, so a caller must itself refresh what depends on the
  // selection.
  SendMessage(GetDlgItem(window, id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  return true;
}

LRESULT SelectComboString(HWND combo, int start, LPCTSTR text) {
  const LRESULT found =
      SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text));
  if (found < 0) return found;
  return SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
}

int FindComboItemData(HWND combo, int start, LPARAM data) {
  return FindItemData(combo, CB_GETCOUNT, CB_GETITEMDATA, start, data);
}

int FindListItemData(HWND list, int start, LPARAM data) {
  return FindItemData(list, LB_GETCOUNT, LB_GETITEMDATA, start, data);
}

int FindComboInsertPos(HWND combo, LPCTSTR text) {
  const int count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // Among A, C, E the text D gives 2; a text equal to an item goes before it.
    if (lstrcmp(text, ItemText(combo, i).c_str()) <= 0) return i;
  }
  return std::max(count, 0);
}

int GetComboMaxTextWidth(HWND combo) {
  const int count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  // Measured on the screen, whose units the combo's own DC shares.
  HDC hdc = GetDC(nullptr);
  if (!hdc) return 0;
  const HGDIOBJ old = SelectObject(hdc, reinterpret_cast<HFONT>(SendMessage(combo, WM_GETFONT, 0, 0)));
  int widest = 0;
  for (int i = 0; i < count; ++i) {
    const Text text = ItemText(combo, i);
    SIZE extent{};
    if (!text.empty() && GetTextExtentPoint32(hdc, text.c_str(), static_cast<int>(text.size()), &extent))
      widest = std::max(widest, static_cast<int>(extent.cx));
  }
  // The font belongs to the combo, so it is taken out before the DC is given back.
  SelectObject(hdc, old);
  ReleaseDC(nullptr, hdc);
  return widest;
}

int GetComboDropWidthExcess(HWND combo) {
  const int edge = GetSystemMetrics(SM_CXEDGE);
  const int scroll = GetSystemMetrics(SM_CXVSCROLL);
  RECT rect{};
  GetWindowRect(combo, &rect);
  // With edge 2, scroll bar 17, widest text 150 and a window 160 wide this is 150 + 2 + 17 + 2 + 8
  // - 160 = 19, so 19 pixels are lacking.
  return GetComboMaxTextWidth(combo) + edge + scroll + edge + scroll / 2 - (rect.right - rect.left);
}

BOOL SetComboDropHeight(HWND combo, int items) {
  const int count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  const int shown = std::max(0, std::min(items, count));
  const int itemHeight = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
  RECT rect{};
  GetWindowRect(combo, &rect);
  // For a window 21 high, items 16 high, border 1 and 5 items shown: 21 + 80 + 2 + 16 = 119, which
  // leaves one item height to spare.
  const int height = rect.bottom - rect.top + shown * itemHeight + 2 * GetSystemMetrics(SM_CYBORDER) + itemHeight;
  return SetWindowPos(combo, nullptr, 0, 0, rect.right - rect.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
