// Selecting in list boxes, moving items between two of them (the fonts
// page's lists), reading a list view's selection, and filling a combo box
// from resource strings. Called on the controls' thread.
#pragma once

#include <vector>

#include "platform/base/types.h"
#include "platform/user/window.h"
#include "resources/StringId.h"

// Multiple-selection boxes (LBS_MULTIPLESEL, LBS_EXTENDEDSEL) lose every
// selection; others their one.
void ClearListSelection(HWND list);
// Selects every item of a multiple-selection box (others are left), the
// first item shown kept; with `quiet` without redrawing meanwhile.
void SelectAllListItems(HWND list, BOOL quiet);
// Moves items from `source` to `target` with their texts and values: all
// of them, or the selected ones (in order). A value travels with its item:
// the source's entry is cleared first, so a value is owned by one list at a
// time. The target adds them as LB_ADDSTRING does (in order when sorted),
// loses its selection and scrolls to the top. With `all` the source is
// emptied and the target gets the focus; otherwise the source selects the
// item that now stands where the first moved one stood. The number moved;
// 0 when nothing was selected (nothing changes).
int MoveListBoxItems(HWND source, HWND target, BOOL all);
// The indexes of the list view's selected items in order (the vector is
// emptied first); their number.
int GetListCtrlSelection(HWND listView, std::vector<int>* indexes);
// Adds resource strings first to last (CB_ADDSTRING) and selects `select`
// when it is 0 or more.
void FillComboWithStrings(HWND combo, StringId first, StringId last, int select);
