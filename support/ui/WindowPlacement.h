// Window placement and the small window services of the library: centring,
// the work area, rectangles between parent and child, icons, showing and
// enabling together, redrawing the frame, filling a window's text, finding
// a dialog by its title, and the dialog templates of a module.
//
// A window is touched from its own thread; none of these keeps state.
#pragma once

#include <initializer_list>

#include "platform/base/types.h"
#include "platform/user/resources.h"

// The desktop's work area (SPI_GETWORKAREA); the whole screen when that
// fails.
void GetWorkArea(LPRECT rect);
// Moves `rect` so that its centre is the centre of `bounds` (the work area
// when null), halving with integer division.
void CenterRect(LPRECT rect, LPCRECT bounds);
// Moves the window (size and z-order kept) to the centre of its parent's
// window rectangle, or of the work area when asked or when it has no parent
// (or owner).
void CenterWindow(HWND window, BOOL useWorkArea);
// The child's window rectangle in the parent's client coordinates.
void GetWindowRectInParent(HWND parent, HWND child, LPRECT rect);
// Both corners of a screen rectangle into the window's client coordinates.
void ScreenRectToClient(HWND window, LPRECT rect);
// Moves the child by (dx, dy) within its parent (through the deferred batch
// when one is given, else at once; no activation, z-order or size change)
// and invalidates it. Returns the batch, or null when deferring failed.
HANDLE MoveChildBy(HWND child, int dx, int dy, HANDLE deferred);
// The window is `ancestor` or lies below it.
[[nodiscard]] bool IsWindowWithin(HWND ancestor, HWND window);
// Sets icon `iconId` of `module` as the window's large and small icon;
// false when the icon cannot be loaded.
[[nodiscard]] bool SetWindowIcons(HWND window, HINSTANCE module, UINT iconId);
// Shows (SW_SHOWNORMAL) and enables, or hides and disables; null is ignored.
void SetWindowVisibleEnabled(HWND window, BOOL visible);
// Invalidates with erasing, repaints the frame (WM_NCPAINT) and updates;
// null is ignored.
void RedrawWindowFrame(HWND window);
// Takes the window's text (up to 256 characters) as a template whose ^1 to
// ^8 are filled from `arguments` and sets the result as its text. The text
// is never a printf format, so whatever it holds (a '%' of a title) shows
// as it stands, and filling it twice changes nothing more.
void FormatWindowText(HWND window, std::initializer_list<LPCTSTR> arguments);
// When a top-level dialog (class "#32770") exists: the first top-level
// window in z-order whose text (up to 128 characters) begins with `prefix`,
// compared without case; else null.
HWND FindDialogByTitlePrefix(LPCTSTR prefix);
// The index of the combo box's first item whose value (CB_GETITEMDATA) is
// `value`; -1 when none has it.
[[nodiscard]] int GetComboIndexOfData(HWND combo, LPARAM value);
// The dialog template `id` of the module (RT_DIALOG), or null.
[[nodiscard]] HRSRC FindDialogResource(HINSTANCE module, UINT id);
// The size of dialog template `id` in pixels, its dialog units converted
// with the dialog units of `window` (MapDialogRect: a dialog). Both outs
// are 0 first; false without a window, without the template, or when the
// window is not a dialog.
[[nodiscard]] bool GetDialogTemplateSize(HINSTANCE module, UINT id, HWND window, int* width, int* height);
