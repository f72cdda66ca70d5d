// Placing, sizing, showing and reading the windows and controls of the
// viewer's sheet, pages and page view, and a page's dialog template run as
// a popup of its own.
//
// Moves and sizes are "deferred" when a batch from BeginDeferWindowPos is
// given (DeferWindowPos; the batch it returns is handed back, null when
// deferring failed) and made at once otherwise (SetWindowPos, null
// returned). Each leaves the z-order alone and invalidates the window with
// erasing. A null window, or a control the dialog does not have, is
// ignored. Called on the windows' thread.
#pragma once

#include <vector>

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"
#include "platform/user/window.h"

// By (dx, dy) inside the parent, no activation.
HDWP MoveWindowBy(HWND window, int dx, int dy, HDWP batch);
HDWP MoveDlgItemBy(HWND dialog, int id, int dx, int dy, HDWP batch);
// To (x, y) in the parent (the screen for a top-level window), size kept;
// the window may be activated.
HDWP MoveWindowTo(HWND window, int x, int y, HDWP batch);
// Moves and sizes without activating.
HDWP MoveWindowToRect(HWND window, const RECT& rect, HDWP batch);
HDWP PlaceWindow(HWND window, int x, int y, int width, int height, HDWP batch);
// Width + dx, height + dy, place kept, no activation.
HDWP ResizeWindowBy(HWND window, int dx, int dy, HDWP batch);
HDWP ResizeDlgItemBy(HWND dialog, int id, int dx, int dy, HDWP batch);
// The size only; the window may be activated.
HDWP SetWindowSize(HWND window, int width, int height, HDWP batch);
inline HDWP SetWindowSizeAlias(HWND window, int width, int height, HDWP batch) {
  return SetWindowSize(window, width, height, batch);
}
// When the property sheet has its tab control (PSM_GETTABCONTROL), every
// page (one a tab, PSM_INDEXTOHWND) that has a window is resized by
// (dx, dy) at once.
void ResizeSheetPagesBy(HWND sheet, int dx, int dy);
// To x = -width - 1, y = -height - 1 (out of sight), size kept, no
// activation.
void MoveWindowOffScreen(HWND window);
// An enabled window moves down by *offset; a disabled one stays and adds
// `height` to *offset, so that the windows after it take its place.
void ShiftWindowOrSkip(HWND window, int height, int* offset);
// Shown (maximised again when it is zoomed, else normal) or hidden; then
// enabled by `enable`, or by `show` when `enable` is negative.
void ShowAndEnableWindow(HWND window, BOOL show, int enable);
// The window rectangle in the parent's client coordinates: true. Without a
// parent it stays in screen coordinates and the result is false; without
// a window it is zero and false.
[[nodiscard]] bool GetChildWindowRect(HWND window, RECT* rect);
// The window's text; empty without a window.
[[nodiscard]] CString GetWindowTextString(HWND window);
[[nodiscard]] CString GetDlgItemTextString(HWND dialog, int id);
// The dialog and the control exist and the control is enabled.
[[nodiscard]] bool IsDlgItemEnabled(HWND dialog, int id);
// Checks `checked` among the radio buttons first to last; with `focus` it
// takes the focus.
void CheckRadioAndFocus(HWND dialog, int first, int last, int checked, BOOL focus);
// Invalidates, repaints the frame and updates (RedrawWindowFrame).
void RedrawWindowFully(HWND window);
// Sets the window's text again without its '&' characters.
void StripWindowTextMnemonics(HWND window);
// A copy of the text without any '&' (double-byte characters kept whole
// on a DBCS system).
[[nodiscard]] CString RemoveMnemonics(LPCTSTR text);

// The dialog template `name` of the resource library (RT_DIALOG) turned
// into a popup of its own: WS_CHILD and WS_DISABLED off; WS_POPUP,
// WS_VISIBLE, WS_CAPTION, WS_SYSMENU and DS_MODALFRAME on, written into
// *popup, a copy the caller runs the page's dialog from (the library's
// template stays as it is: other pages share it). False when the template
// is not found, cannot be loaded or is too short to hold a style.
[[nodiscard]] bool PatchTemplateAsPopup(LPCTSTR name, std::vector<BYTE>* popup);
