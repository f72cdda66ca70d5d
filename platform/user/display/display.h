// The hooks through which the window layer shows top-level windows on the
// display (platform/user/display.h tells how it is chosen).
//
// Headless, the hooks return at once. With the "sdl" display every visible
// top-level window is a window of the desktop showing its surface (frame
// included); input on it comes back as input of the window's thread
// (ThreadQueue::PostInput), turned into messages when that thread looks at
// its queue.
//
// Internal to platform/user. The hooks are called without the window lock
// held, from the window's own thread.
#pragma once

#include "platform/base/types.h"
#include "platform/user/display.h"

namespace platform {

// A top-level window was shown, hidden, moved, resized or retitled.
void DisplaySync(HWND top);
// A top-level window is being destroyed.
void DisplayForget(HWND top);
// `area` of the window (client coordinates when `client`, else window
// coordinates) was painted: its pixels go to the desktop.
void DisplayPresent(HWND window, const RECT& area, bool client);

}  // namespace platform
