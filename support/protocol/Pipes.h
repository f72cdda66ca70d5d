// Named-pipe probes of the dispatcher client: whether a pipe is offered,
// and opening it.
//
// Any thread. Nothing is reported.
#pragma once

#include "platform/base/types.h"

// Whether a server offers the pipe `name` ("\\.\pipe\..."): false only when
// the system says there is no such pipe (ERROR_FILE_NOT_FOUND, or
// ERROR_BAD_NETPATH for an unknown computer); a pipe whose instances are all
// busy counts as offered.
[[nodiscard]] bool IsPipeAvailable(LPCTSTR name);
// Waits up to `timeout` milliseconds for a free instance, then opens the
// pipe for reading and writing (no sharing, existing only) and makes it read
// messages (a client's pipe reads bytes until told); the handle, to be
// closed by the caller, or null on failure (the last error set).
[[nodiscard]] HANDLE OpenPipe(LPCTSTR name, DWORD timeout);
