// Cursors: the stock cursors, the current cursor and the display counter.
// The state is process-wide (on Windows it belongs to the thread's input
// queue, which is one queue for the programs of this system).
#pragma once

#include "platform/base/types.h"
#include "platform/user/resources.h"

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)

// Only the stock cursors exist (module null); anything else gives null with
// ERROR_RESOURCE_NAME_NOT_FOUND.
HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name);
HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name);
inline HCURSOR LoadCursor(HINSTANCE m, LPCSTR n) { return LoadCursorA(m, n); }
inline HCURSOR LoadCursor(HINSTANCE m, LPCWSTR n) { return LoadCursorW(m, n); }
// Returns the cursor it replaced.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The pointer's position on the screen: where the desktop's pointer last
// was, or where SetCursorPos put it (headless, only SetCursorPos moves it;
// no mouse message follows). FALSE for a null point.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Adds one to (show) or takes one from (hide) the display counter and
// returns the new count; the cursor shows while the count is 0 or more.
int ShowCursor(BOOL show);
