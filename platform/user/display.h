// The desktop that windows are shown on, as programs and tests see it.
//
// A process shows its windows nowhere (headless, the default) or on the
// desktop through SDL: machine.ini's "display" chooses ("headless" or
// "sdl"), and the environment variable VQX_DISPLAY, when set, overrides it.
// The choice is made once, at the first window shown (or the first question
// about the screen or the clipboard); a process that cannot open the
// desktop says so in one line on stderr and stays headless.
#pragma once

#include <vector>

#include "platform/base/types.h"

namespace platform {

// Whether windows are shown on a desktop (choosing, at the first call).
bool DisplayActive();

// The desktop window showing top-level window `top` (an id of the display's
// own), 0 when it is not shown. Answers only after the display has handled
// all that was asked of it before, so it also waits until what was painted
// is on the desktop.
unsigned DisplayWindowId(HWND top);
// The pixels of `top` as the desktop shows them (0x00RRGGBB, rows from the
// top); false when it is not shown.
bool DisplayReadBack(HWND top, std::vector<DWORD>* pixels, int* width, int* height);

}  // namespace platform
