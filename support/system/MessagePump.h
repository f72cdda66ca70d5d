// Dispatching what waits in the calling thread's message queue, for the
// loops that wait on objects and keep the thread's windows answering.
//
// Only the calling thread's messages; any thread may call it for its own.
#pragma once

#include "platform/base/types.h"

// Removes every waiting message of `window` (null: of the whole thread)
// whose number lies in first..last (both 0: every message) and dispatches
// it (TranslateMessage, DispatchMessage). A WM_QUIT met on the way is posted
// again (PostQuitMessage with its exit code), so that the thread's own loop
// still ends, and the result is 0; otherwise 1 once nothing is left.
// With a window, its messages (and its descendants') go through
// IsDialogMessage of `window`.
int DispatchPendingMessages(HWND window, UINT first, UINT last);
