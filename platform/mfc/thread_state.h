// The class library's state per thread: the tool-tip control it keeps for
// the calling thread's windows. Each thread sees only its own.
#pragma once

#include "platform/base/types.h"

// Null when the thread has none.
HWND AfxGetThreadToolTip();
// Sets (null: clears) the calling thread's tool-tip control; the caller
// keeps the window.
void AfxSetThreadToolTip(HWND toolTip);
