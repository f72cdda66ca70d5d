// Showing, enabling, moving, measuring and filling a dialog's controls by
// id, one at a time or over a range.
//
// A range is the controls from the one with the first id onwards in window
// order (GetWindow GW_HWNDNEXT) up to and including the one with the last
// id, or to the end of the sibling chain when that id does not follow; a
// missing first control makes an empty range. Rectangles are in the
// dialog's client coordinates. Called on the dialog's thread.
#pragma once

#include <initializer_list>
#include <map>

#include "platform/base/types.h"
#include "platform/user/window.h"

void EnableDlgItem(HWND window, int id, BOOL enable);
// ShowDlgItemRange with show -1: only the enabling changes.
void EnableDlgItemRange(HWND window, int first, int last, BOOL enable);
// Nothing when the control is missing. show non-zero: SW_SHOW, 0: SW_HIDE;
// then enabled by `enable`, or by `show` when `enable` is negative.
void ShowDlgItem(HWND window, int id, int show, int enable);
// A negative `enable` takes the value of `show`. Per control: show above 0
// shows, 0 hides, negative leaves; enable 0 or above enables or disables,
// negative leaves.
void ShowDlgItemRange(HWND window, int first, int last, int show, int enable);
// ShowWindow with 1 or 0; true.
[[nodiscard]] bool SetDlgItemVisible(HWND window, int id, BOOL show);

// Moves the control by (dx, dy) (size and z-order kept, no activation),
// through the deferred batch when one is given, else at once, and
// invalidates it. Returns the batch (null when deferring failed or none
// was given), to be handed on to the next move and to EndDeferWindowPos.
HDWP MoveDlgItem(HWND window, int id, int dx, int dy, HDWP batch);
HDWP MoveDlgItemRange(HWND window, int first, int last, int dx, int dy, HDWP batch);
// `rect` zeroed; left = left of the range's first visible control, right =
// right of its last visible one; top and bottom 0. The width.
int GetDlgItemRangeExtent(HWND window, int first, int last, LPRECT rect);
// Hides and disables the first range and moves the second so that its
// first control stands where the first range's first control stood: left
// (x only) or up (y only). Up adds 3 SM_CYEDGE when the first hidden
// control is an auto check box, 5 when it is a group box.
void HideDlgItemRangeShiftLeft(HWND window, int firstHidden, int lastHidden, int firstMoved, int lastMoved);
void HideDlgItemRangeShiftUp(HWND window, int firstHidden, int lastHidden, int firstMoved, int lastMoved);

// Focuses the control, and with `selectAll` selects its whole text. 0.
int FocusDlgItem(HWND window, int id, BOOL selectAll);
// The control's text (up to 79 characters) as a number: leading white
// space skipped, nothing may follow it, an empty text is 0. A text that is
// no number, out of the range of finite doubles, or longer than 79
// characters (which would be read cut) gives 0 and *ok FALSE;
// otherwise *ok TRUE. `ok` is optional.
double GetDlgItemDouble(HWND window, int id, BOOL* ok);
// The number with at most `precision` decimals, trailing zeros and point
// cut; SetDlgItemText's result.
[[nodiscard]] BOOL SetDlgItemDouble(HWND window, int id, double value, int precision);
// The control's text (up to 255 characters) taken as a template whose ^1
// to ^8 are filled from `arguments` (FormatWindowText).
void FormatDlgItemText(HWND window, int id, std::initializer_list<LPCTSTR> arguments);

// The control id -> valid flag of each field. True when all are valid;
// else the first invalid field in window order (tab order; ids the dialog
// does not have after those, by id) gets the focus with its text
// selected, message kStrFieldNotValid is shown and the result is false.
[[nodiscard]] bool ValidateDlgFields(HWND window, const std::map<int, BOOL>& fields);

// Sizes and places.
// SM_CXICON by SM_CYICON, centred in `rect`; SetWindowPos's result.
[[nodiscard]] BOOL CenterIconInRect(HWND window, LPCRECT rect);
// Moves the window so that `own` (its rectangle) is centred in `bounds`
// (integer halves), size kept; SetWindowPos's result.
[[nodiscard]] BOOL CenterWindowInRect(HWND window, LPCRECT own, LPCRECT bounds);
// The low word of GetDialogBaseUnits * 3 / 2.
int GetDialogMargin();
// Sets on static control 81 the icon of the checked radio button: 82 ->
// icon 14, 83 -> icon 15, 84 -> icon 16 of the resource library; none
// checked, or an icon the library does not have: no icon.
void ShowOrientationIcon(HWND window);
