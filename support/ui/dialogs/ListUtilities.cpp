/*
 * Works on list boxes, list views and combo boxes purely through window messages, keeping no state
 * of its own. Moving items first collects their indexes, then copies each to the target, and only
 * then deletes them from the source, so the collected indexes stay valid throughout the copying.
 * Redrawing is off in both lists meanwhile and must be turned on again on the way out.
 */
#include "support/ui/dialogs/ListUtilities.h"

#include <algorithm>

#include "platform/mfc/cstring.h"
#include "platform/user/controls.h"
#include "support/base/text/ResourceStrings.h"

namespace {

// A resource text holds at most 1023 characters.
constexpr int kItemTextSize = 1024;

// The two kinds of box answer different messages: LB_SETSEL and LB_GETSELITEMS work only with
// multiple selection, LB_SETCURSEL and LB_GETCURSEL are for single selection.
bool IsMultipleSelection(HWND list) {
  return (static_cast<DWORD>(GetWindowLong(list, GWL_STYLE)) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

int Count(HWND list) { return static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)); }

// The items to move, ascending.
std::vector<int> ItemsToMove(HWND source, BOOL all) {
  std::vector<int> items;
  if (all) {
    for (int i = 0; i < Count(source); ++i) items.push_back(i);
  } else if (IsMultipleSelection(source)) {
    const LRESULT selected = SendMessage(source, LB_GETSELCOUNT, 0, 0);
    if (selected > 0) {
      items.resize(static_cast<size_t>(selected));
      const LRESULT got = SendMessage(source, LB_GETSELITEMS, items.size(), reinterpret_cast<LPARAM>(items.data()));
      // LB_GETSELITEMS returns how many indexes it stored, or LB_ERR (-1). The clamp turns an
      // error into an empty list and drops entries that were not filled.
      items.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, selected)));
      // MoveListBoxItems relies on ascending order when it deletes from the back and when it takes
      // the front as the first moved item.
      std::sort(items.begin(), items.end());
    }
  } else {
    const LRESULT current = SendMessage(source, LB_GETCURSEL, 0, 0);
    if (current != LB_ERR) items.push_back(static_cast<int>(current));
  }
  return items;
}

// Copies the item but leaves its entry in the source, so that the indexes of the items still to be
// moved do not shift.
void MoveOne(HWND source, HWND target, int index) {
  const LRESULT length = SendMessage(source, LB_GETTEXTLEN, index, 0);
  CString text;
  if (length > 0) {
    SendMessage(source, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.GetBuffer(static_cast<int>(length) + 1)));
    text.ReleaseBuffer(static_cast<int>(length));
  }
  const LRESULT data = SendMessage(source, LB_GETITEMDATA, index, 0);
  SendMessage(source, LB_SETITEMDATA, index, 0);
  // The answer is the place where the item landed, which in a sorted box need not be the end; the
  // value must go to that index.
  const LRESULT added = SendMessage(target, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
  if (added >= 0) SendMessage(target, LB_SETITEMDATA, added, data);
}

}  // namespace

void ClearListSelection(HWND list) {
  if (IsMultipleSelection(list)) {
    for (int i = 0; i < Count(list); ++i) SendMessage(list, LB_SETSEL, FALSE, i);
  } else {
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
}

void SelectAllListItems(HWND list, BOOL quiet) {
  if (!IsMultipleSelection(list)) return;
  // LB_SETSEL can scroll the item it selects into view, so the top item is remembered and put back
  // after the loop.
  const LRESULT top = SendMessage(list, LB_GETTOPINDEX, 0, 0);
  if (quiet) SendMessage(list, WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < Count(list); ++i) SendMessage(list, LB_SETSEL, TRUE, i);
  SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  if (quiet) SendMessage(list, WM_SETREDRAW, TRUE, 0);
}

int MoveListBoxItems(HWND source, HWND target, BOOL all) {
  const bool multiple = IsMultipleSelection(source);
  const std::vector<int> items = ItemsToMove(source, all);
  if (items.empty()) return 0;
  SendMessage(source, WM_SETREDRAW, FALSE, 0);
  SendMessage(target, WM_SETREDRAW, FALSE, 0);
  for (const int index : items) MoveOne(source, target, index);
  if (all) {
    SendMessage(source, LB_RESETCONTENT, 0, 0);
    SetFocus(target);
  } else {
    // Deleting from the back keeps the remaining indexes right: with 2 and 5, removing 2 first
    // would turn 5 into 4.
    for (auto it = items.rbegin(); it != items.rend(); ++it) SendMessage(source, LB_DELETESTRING, *it, 0);
  }
  ClearListSelection(source);
  // With 2 and 5 moved out of six items, four remain and item 2 is selected. When the last item,
  // 5, was moved, five remain and nothing is selected.
  if (!all && items.front() < Count(source)) {
    if (multiple) {
      SendMessage(source, LB_SETSEL, TRUE, items.front());
    } else {
      SendMessage(source, LB_SETCURSEL, items.front(), 0);
    }
  }
  SendMessage(source, WM_SETREDRAW, TRUE, 0);
  ClearListSelection(target);
  SendMessage(target, LB_SETTOPINDEX, 0, 0);
  SendMessage(target, WM_SETREDRAW, TRUE, 0);
  return static_cast<int>(items.size());
}

int GetListCtrlSelection(HWND listView, std::vector<int>* indexes) {
  indexes->clear();
  const LRESULT selected = SendMessage(listView, LVM_GETSELECTEDCOUNT, 0, 0);
  if (selected <= 0) return 0;
  indexes->reserve(static_cast<size_t>(selected));
  // The search starts after the given item, so -1 includes item 0 and each answer is the start of
  // the next search.
  LRESULT item = -1;
  // Never more than the count said: a control that answers the same item
  // again cannot keep the loop going.
  while (indexes->size() < static_cast<size_t>(selected)) {
    item = SendMessage(listView, LVM_GETNEXTITEM, static_cast<WPARAM>(item), LVNI_SELECTED);
    if (item < 0) break;
    indexes->push_back(static_cast<int>(item));
  }
  return static_cast<int>(indexes->size());
}

void FillComboWithStrings(HWND combo, StringId first, StringId last, int select) {
  TCHAR text[kItemTextSize];
  // `last` is included: ids 10 to 12 add three strings, and a `first` above `last` adds none.
  for (UINT id = first.Value(); id <= last.Value(); ++id) {
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadStringArgs(text, kItemTextSize, StringId(id))));
  }
  // This is a position in the combo box, counting items that were there before and following the
  // box's own order if it sorts.
  if (select >= 0) SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
}
