// The dispatcher's services to handler libraries: the callback it gives to
// CreateHandlerA and OnDispatcherStartup.
//
// Codes (support/HandlerPlugin.h):
// - kHandlerCallbackCleanupFactory: returns the address of
//   CreateJobCleanupThread (a CreateJobCleanupProc).
// - kHandlerCallbackDeleteHandler: posts DeleteHandlerMessage() with the
//   handle (the parameter) as wParam to the window set here, nothing when
//   there is none; returns 0. The window's thread deletes the handler later,
//   never inside the library's own call.
// - any other code: returns 0.
// Any thread may call it.
#pragma once

#include "platform/base/types.h"
#include "support/protocol/HandlerPlugin.h"

ULONG_PTR WINAPI HandlerCallback(DWORD code, ULONG_PTR parameter);

// The window that deletion requests are posted to (null: none).
void SetHandlerCallbackWindow(HWND window);
