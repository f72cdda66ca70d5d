/*
 * Places, sizes, shows and reads windows, and turns a page's dialog template into a popup. The
 * absolute placing calls and the resizes go through Position, the relative moves through
 * MoveChildBy. Both take an optional deferral batch: the caller passes the handle returned by one
 * call to the next, and ends the chain with EndDeferWindowPos. A null handle means that the call
 * acts at once. Nothing is kept between calls.
 */
#include "support/ui/WindowUtilities.h"

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/painting.h"
#include "platform/user/resources.h"
#include "platform/user/show_commands.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/TextUtilities.h"
#include "support/ui/WindowPlacement.h"

namespace {

// The style bits a page's template gives up and takes on as a popup.
constexpr DWORD kPopupKeptStyle = 0xB7FFFFFF;   // all but WS_CHILD and WS_DISABLED
constexpr DWORD kPopupAddedStyle = 0x90C80080;  // WS_POPUP WS_VISIBLE WS_CAPTION WS_SYSMENU DS_MODALFRAME

// Without SWP_NOACTIVATE: MoveWindowTo and SetWindowSize may activate the window, while the
// callers that pass kQuiet may not.
constexpr UINT kNoZOrder = SWP_NOZORDER;
constexpr UINT kQuiet = SWP_NOZORDER | SWP_NOACTIVATE;

// A null window hands the batch back unchanged, so a chain over optional controls goes on past a
// missing one. DeferWindowPos may return a different handle, so its result replaces the batch; the
// window itself moves only at EndDeferWindowPos.
HDWP Position(HWND window, int x, int y, int width, int height, UINT flags, HDWP batch) {
  if (!window) return batch;
  HDWP result = nullptr;
  if (batch) {
    result = DeferWindowPos(batch, window, nullptr, x, y, width, height, flags);
  } else {
    SetWindowPos(window, nullptr, x, y, width, height, flags);
  }
  // SetWindowPos may keep and copy the old client pixels, so the whole client area is marked for
  // erasing and repainting.
  InvalidateRect(window, nullptr, TRUE);
  return result;
}

}  // namespace

HDWP MoveWindowBy(HWND window, int dx, int dy, HDWP batch) {
  // Returning null here would lose the batch and the moves already collected in it.
  if (!window) return batch;
  return static_cast<HDWP>(MoveChildBy(window, dx, dy, batch));
}

HDWP MoveDlgItemBy(HWND dialog, int id, int dx, int dy, HDWP batch) {
  return MoveWindowBy(GetDlgItem(dialog, id), dx, dy, batch);
}

HDWP MoveWindowTo(HWND window, int x, int y, HDWP batch) {
  return Position(window, x, y, 0, 0, SWP_NOSIZE | kNoZOrder, batch);
}

HDWP MoveWindowToRect(HWND window, const RECT& rect, HDWP batch) {
  return Position(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, kQuiet, batch);
}

HDWP PlaceWindow(HWND window, int x, int y, int width, int height, HDWP batch) {
  return Position(window, x, y, width, height, kQuiet, batch);
}

HDWP ResizeWindowBy(HWND window, int dx, int dy, HDWP batch) {
  if (!window) return batch;
  RECT rect{};
  // This is the size on screen now. A resize still waiting in a batch does not show in it, so two
  // resizes of one window in the same batch do not add up. With 100 x 50 and (10, -5) the new size
  // is 110 x 45.
  GetWindowRect(window, &rect);
  return Position(window, 0, 0, rect.right - rect.left + dx, rect.bottom - rect.top + dy, SWP_NOMOVE | kQuiet, batch);
}

HDWP ResizeDlgItemBy(HWND dialog, int id, int dx, int dy, HDWP batch) {
  return ResizeWindowBy(GetDlgItem(dialog, id), dx, dy, batch);
}

HDWP SetWindowSize(HWND window, int width, int height, HDWP batch) {
  return Position(window, 0, 0, width, height, SWP_NOMOVE | kNoZOrder, batch);
}

void ResizeSheetPagesBy(HWND sheet, int dx, int dy) {
  const HWND tabs = sheet ? reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETTABCONTROL, 0, 0)) : nullptr;
  if (!tabs) return;
  const LRESULT pages = SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0);
  for (LRESULT i = 0; i < pages; ++i) {
    const HWND page = reinterpret_cast<HWND>(SendMessage(sheet, PSM_INDEXTOHWND, static_cast<WPARAM>(i), 0));
    // A sheet creates a page's window when the page is first needed, so pages not yet opened give
    // null and keep their template size.
    if (page) ResizeWindowBy(page, dx, dy, nullptr);
  }
}

void MoveWindowOffScreen(HWND window) {
  if (!window) return;
  RECT rect{};
  GetWindowRect(window, &rect);
  // ~n equals -n - 1: a window 200 wide goes to x = -201, which puts its right edge at -1, just
  // left of the origin.
  SetWindowPos(window, nullptr, ~(rect.right - rect.left), ~(rect.bottom - rect.top), 0, 0, SWP_NOSIZE | kQuiet);
}

// The offset carries over from call to call, so the windows must be passed in layout order. With
// height -20, a disabled window turns an offset of 0 into -20, and each enabled window after it
// moves up by 20.
void ShiftWindowOrSkip(HWND window, int height, int* offset) {
  if (!window) return;
  if (IsWindowEnabled(window)) {
    MoveWindowBy(window, 0, *offset, nullptr);
  } else {
    *offset += height;
  }
}

void ShowAndEnableWindow(HWND window, BOOL show, int enable) {
  if (!window) return;
  // SW_SHOWNORMAL would restore a maximised window to its normal size, hence the IsZoomed test.
  ShowWindow(window, show ? (IsZoomed(window) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL) : SW_HIDE);
  EnableWindow(window, enable < 0 ? show : enable);
}

bool GetChildWindowRect(HWND window, RECT* rect) {
  *rect = RECT{0, 0, 0, 0};
  if (!window || !GetWindowRect(window, rect)) return false;
  // For a window that is not a child, GetParent can return its owner, whose client area is no
  // frame of reference for it; the style is therefore tested first.
  const HWND parent = (GetWindowLong(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : nullptr;
  if (!parent) return false;
  ScreenRectToClient(parent, rect);
  return true;
}

CString GetWindowTextString(HWND window) {
  if (!window) return CString();
  const int length = GetWindowTextLength(window);
  CString text;
  // One more than the length leaves room for the terminator. GetWindowTextLength may report more
  // than the text needs, and ReleaseBuffer then cuts the string at its real end.
  GetWindowText(window, text.GetBuffer(length + 1), length + 1);
  text.ReleaseBuffer();
  return text;
}

CString GetDlgItemTextString(HWND dialog, int id) { return GetWindowTextString(GetDlgItem(dialog, id)); }

bool IsDlgItemEnabled(HWND dialog, int id) {
  const HWND control = dialog ? GetDlgItem(dialog, id) : nullptr;
  return control && IsWindowEnabled(control);
}

void CheckRadioAndFocus(HWND dialog, int first, int last, int checked, BOOL focus) {
  CheckRadioButton(dialog, first, last, checked);
  if (focus) {
    const HWND button = GetDlgItem(dialog, checked);
    if (button) SetFocus(button);
  }
}

void RedrawWindowFully(HWND window) {
  if (window) RedrawWindowFrame(window);
}

CString RemoveMnemonics(LPCTSTR text) {
  CString copy(text);
  const int size = copy.GetLength() + 1;
  (void)ReplaceChar(copy.GetBuffer(size), size, '&', 0, ProductInfo.DbcsSystem);  // one byte for another
  copy.ReleaseBuffer();
  return copy;
}

void StripWindowTextMnemonics(HWND window) {
  if (window) SetWindowText(window, RemoveMnemonics(GetWindowTextString(window)));
}

bool PatchTemplateAsPopup(LPCTSTR name, std::vector<BYTE>* popup) {
  // Cleared first, so every false return leaves the caller an empty buffer.
  popup->clear();
  const HINSTANCE library = ProductInfo.ResourceInstance;
  const HRSRC found = FindResource(library, name, RT_DIALOG);
  if (!found) return false;
  const HGLOBAL loaded = LoadResource(library, found);
  const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  const DWORD size = SizeofResource(library, found);
  if (!bytes || size < sizeof(DLGTEMPLATE)) return false;
  // The library's template is shared by every page made from it and may be
  // read-only: the change goes into a copy.
  popup->assign(bytes, bytes + size);
  BYTE* stored = popup->data();  // the style: the template's first DWORD, little-endian
  DWORD style = static_cast<DWORD>(stored[0]) | (static_cast<DWORD>(stored[1]) << 8) |
                (static_cast<DWORD>(stored[2]) << 16) | (static_cast<DWORD>(stored[3]) << 24);
  // Bits go off before others come on: 0x50000044 becomes 0x10000044 and then 0x90C800C4. The
  // remaining style bits, such as the font flag, stay as the template has them.
  style = (style & kPopupKeptStyle) | kPopupAddedStyle;
  for (int i = 0; i < 4; ++i) stored[i] = static_cast<BYTE>(style >> (8 * i));
  return true;
}
