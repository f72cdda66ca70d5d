// Window placement and the small window services.
#include "support/ui/WindowPlacement.h"

#include <cstring>

#include "platform/base/tstring.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/icons.h"
#include "platform/user/metrics.h"
#include "platform/user/painting.h"
#include "platform/user/resources.h"
#include "platform/user/system_parameters.h"
#include "platform/user/window.h"
#include "support/base/text/ResourceStrings.h"

namespace {
constexpr int kWindowTextSize = 256;
constexpr int kTitleSize = 128;
}  // namespace

void GetWorkArea(LPRECT rect) {
  // If the work area cannot be read, the primary screen's full size stands in, so callers always
  // get a filled rectangle.
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, rect, 0)) {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
}

// Moves the rectangle to the middle of the bounds, or of the work area when they are null, and
// keeps its size. A width of 400 in an area from 0 to 1920 gives left = 960 - 200 = 760 and right
// = 1160.
void CenterRect(LPRECT rect, LPCRECT bounds) {
  RECT area;
  if (bounds) {
    area = *bounds;
  } else {
    GetWorkArea(&area);
  }
  const LONG width = rect->right - rect->left;
  const LONG height = rect->bottom - rect->top;
  rect->left = (area.left + area.right) / 2 - width / 2;
  rect->top = (area.top + area.bottom) / 2 - height / 2;
  rect->right = rect->left + width;
  rect->bottom = rect->top + height;
}

void CenterWindow(HWND window, BOOL useWorkArea) {
  RECT rect;
  if (!GetWindowRect(window, &rect)) return;
  const HWND parent = GetParent(window);
  RECT bounds;
  // The work area also serves when there is no parent or its rectangle cannot be read.
  if (useWorkArea || !parent || !GetWindowRect(parent, &bounds)) GetWorkArea(&bounds);
  CenterRect(&rect, &bounds);
  POINT corner{rect.left, rect.top};
  // A child's position is taken in its parent's client coordinates.
  if (parent && (GetWindowLong(window, GWL_STYLE) & WS_CHILD)) ScreenToClient(parent, &corner);
  SetWindowPos(window, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GetWindowRectInParent(HWND parent, HWND child, LPRECT rect) {
  GetWindowRect(child, rect);
  ScreenRectToClient(parent, rect);
}

void ScreenRectToClient(HWND window, LPRECT rect) {
  POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  ScreenToClient(window, &corners[0]);
  ScreenToClient(window, &corners[1]);
  *rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Moves a child by an offset, at once or as part of a DeferWindowPos batch. The caller must carry
// on with the returned handle: DeferWindowPos may hand back a different one, or null when it
// fails.
HANDLE MoveChildBy(HWND child, int dx, int dy, HANDLE deferred) {
  RECT rect;
  // The position is needed in the parent's client coordinates, because that is how a child
  // window's move is read.
  GetWindowRectInParent(GetParent(child), child, &rect);
  const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  HANDLE result = deferred;
  if (deferred) {
    result = DeferWindowPos(deferred, child, nullptr, rect.left + dx, rect.top + dy, 0, 0, flags);
  } else {
    SetWindowPos(child, nullptr, rect.left + dx, rect.top + dy, 0, 0, flags);
  }
  InvalidateRect(child, nullptr, TRUE);
  return result;
}

// A window counts as within itself, and a null window is within nothing. GetParent also steps from
// a popup to its owner, so owned popups count too.
bool IsWindowWithin(HWND ancestor, HWND window) {
  for (HWND w = window; w; w = GetParent(w)) {
    if (w == ancestor) return true;
  }
  return false;
}

bool SetWindowIcons(HWND window, HINSTANCE module, UINT iconId) {
  // LoadIcon returns a shared icon, which must not be destroyed; the same handle serves for both
  // sizes.
  const HICON icon = LoadIcon(module, MAKEINTRESOURCE(iconId));
  if (!icon) return false;
  SendMessage(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessage(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  return true;
}

void SetWindowVisibleEnabled(HWND window, BOOL visible) {
  if (!window) return;
  ShowWindow(window, visible ? SW_SHOWNORMAL : SW_HIDE);
  EnableWindow(window, visible);
}

void RedrawWindowFrame(HWND window) {
  if (!window) return;
  InvalidateRect(window, nullptr, TRUE);
  // A wParam of 1 asks for the whole frame to be repainted, not just a region of it.
  SendMessage(window, WM_NCPAINT, 1, 0);
  UpdateWindow(window);
}

// Uses the window's current text as the pattern and replaces it with the filled result, so a
// second call finds the placeholders already gone. Text beyond 255 characters is cut when it is
// read.
void FormatWindowText(HWND window, std::initializer_list<LPCTSTR> arguments) {
  TCHAR text[kWindowTextSize];
  TCHAR filled[kWindowTextSize];
  GetWindowText(window, text, kWindowTextSize);
  FillStringArgs(filled, kWindowTextSize, text, arguments);
  SetWindowText(window, filled);
}

HWND FindDialogByTitlePrefix(LPCTSTR prefix) {
  // Leaves early when no top-level window of the standard dialog class exists, which spares the
  // walk over all the titles.
  if (!FindWindow(TEXT("#32770"), static_cast<LPCTSTR>(nullptr))) return nullptr;
  const size_t length = _tcslen(prefix);
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    TCHAR title[kTitleSize];
    // The comparison ignores case, and a title shorter than the prefix cannot match. The walk goes
    // from the top of the Z order down, so the uppermost match wins.
    if (GetWindowText(w, title, kTitleSize) >= static_cast<int>(length) && _tcsnicmp(title, prefix, length) == 0) {
      return w;
    }
  }
  return nullptr;
}

int GetComboIndexOfData(HWND combo, LPARAM value) {
  const int count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // With duplicate values the lowest index is returned.
    if (SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) return i;
  }
  return -1;
}

HRSRC FindDialogResource(HINSTANCE module, UINT id) { return FindResource(module, MAKEINTRESOURCE(id), RT_DIALOG); }

// Gives a dialog template's size in pixels without creating the dialog. Both results are set to 0
// first and stay so on every failure.
bool GetDialogTemplateSize(HINSTANCE module, UINT id, HWND window, int* width, int* height) {
  *width = *height = 0;
  if (!window) return false;
  const HRSRC resource = FindDialogResource(module, id);
  // The size test keeps the copy below from reading past the end of a short resource.
  if (!resource || SizeofResource(module, resource) < sizeof(DLGTEMPLATE)) return false;
  const void* bytes = LockResource(LoadResource(module, resource));
  if (!bytes) return false;
  DLGTEMPLATE dialog;
  std::memcpy(&dialog, bytes, sizeof dialog);
  RECT rect{0, 0, dialog.cx, dialog.cy};
  // Template sizes are in dialog units, which depend on the font, so `window` must be a dialog box
  // whose font is the one to measure by.
  if (!MapDialogRect(window, &rect)) return false;
  *width = rect.right;
  *height = rect.bottom;
  return true;
}
