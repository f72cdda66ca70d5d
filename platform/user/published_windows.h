// Windows that other processes can find: on Windows every top-level window
// is found by FindWindow from any process of the desktop; here a program
// publishes the windows that others must find (a server's hidden window),
// and they then receive other processes' SendMessage and PostMessage (see
// platform/user/windows/remote_windows.h for what crosses).
#pragma once

#include "platform/base/types.h"

namespace platform {

// Makes a top-level window of the calling process findable by its class in
// every process of the machine until it is destroyed. FALSE with the last
// error set: ERROR_INVALID_WINDOW_HANDLE for a child or unknown window.
BOOL PublishWindow(HWND window);

}  // namespace platform
