// GDI knows no windows: the window layer above it answers GetDC for a
// window through this hook, which it sets when the platform loads.
#pragma once

#include "platform/base/types.h"

namespace platform {

// The DC of a window's client area; null when `window` is no window.
using WindowDcSource = HDC (*)(HWND window);

// The source GetDC asks for windows; without one, GetDC of a window fails.
// Any thread.
void SetWindowDcSource(WindowDcSource source);

// Told when a window's DC from GetDC is released (what was drawn on it is
// done); null for none. Any thread.
using WindowDcRelease = void (*)(HWND window);
void SetWindowDcRelease(WindowDcRelease release);

// Makes the memory DC `dc` draw on `surface`, the bitmap every DC of one
// top-level window shares. SelectObject keeps a bitmap in one memory DC at
// a time; window DCs, on any threads, hold their surface together, and
// none of them marks it as its own. FALSE for a DC or bitmap that is none.
BOOL ShareSurface(HDC dc, HBITMAP surface);

// The screen the windows are shown on: its size, its resolution, and the
// part of it windows are placed in (the work area).
struct ScreenFacts {
  int width = 0;
  int height = 0;
  int dpiX = 0;
  int dpiY = 0;
  RECT workArea{};
  bool desktop = false;  // the desktop's, not the machine profile's
};
// Fills in what the desktop says of its screen; false while the windows are
// shown on none. Any thread.
using ScreenSource = bool (*)(ScreenFacts* screen);
void SetScreenSource(ScreenSource source);
// The desktop's screen when the source has one, else the machine profile's
// (whose work area is left empty: the window layer knows its task bar).
ScreenFacts Screen();

}  // namespace platform
