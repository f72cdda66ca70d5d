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

#include <string>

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

// Whether the desktop has virtual key `key` (a key or a mouse button) held
// now; false headless.
bool DisplayKeyHeld(int key);
// A thread took (or let go of) the mouse capture: the desktop reports the
// pointer's moves outside the windows too while one is held.
void DisplayCaptureMouse(bool captured);

// The desktop's clipboard (text only: SDL 2 exchanges no other format).
// Whether its text changed since it was last exchanged with this process
// (read here or set from here), with the new text in *text (empty when it
// holds no text now); false headless.
bool DisplayClipboardChanged(std::u16string* text);
// Puts `text` on the desktop's clipboard; nothing headless.
void DisplaySetClipboardText(const std::u16string& text);

}  // namespace platform
