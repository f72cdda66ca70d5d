// Selecting, searching and sizing combo boxes and list boxes of a dialog.
//
// Indexes are 0-based; CB_ERR / LB_ERR (-1) stands for none. Called on
// the control's thread.
#pragma once

#include "platform/base/types.h"
#include "platform/user/window.h"

// False when nothing is selected; *index is the selection (CB_ERR then).
[[nodiscard]] bool GetComboSel(HWND window, int id, int* index);
// Selects item `index` (CB_ERR: none). True.
[[nodiscard]] bool SetComboSel(HWND window, int id, int index);
// Selects the first item after `start` (-1: from the first, going round)
// whose whole text equals `text` without case: CB_SETCURSEL's result, or
// CB_ERR when no item has it (the selection then stays).
LRESULT SelectComboString(HWND combo, int start, LPCTSTR text);
// The first item whose value is `data`, searched from start + 1 to the end
// and then from the first to `start`; -1 when none has it.
int FindComboItemData(HWND combo, int start, LPARAM data);
int FindListItemData(HWND list, int start, LPARAM data);
// Where `text` goes in a combo box kept in order: the first item that
// `text` is not greater than (lstrcmp), else the count. The selection is
// left as it was.
int FindComboInsertPos(HWND combo, LPCTSTR text);
// The widest item text in pixels in the combo's font (on the screen DC);
// empty items skipped.
int GetComboMaxTextWidth(HWND combo);
// How much wider the drop-down list must be for its widest text with the
// edges and a scroll bar: positive when it is too narrow.
int GetComboDropWidthExcess(HWND combo);
// Makes the combo (its window, list included) tall enough to show
// min(items, count) items; width and place kept. SetWindowPos's result.
[[nodiscard]] BOOL SetComboDropHeight(HWND combo, int items);
