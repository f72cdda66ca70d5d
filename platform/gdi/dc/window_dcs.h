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

}  // namespace platform
