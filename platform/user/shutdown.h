// ExitWindowsEx: this machine is never shut down or restarted. A request is
// checked as Windows checks it and then recorded, as a line in the machine
// root's run/shutdown.log, where ShutdownRequests reads it back.
//
// On the NT family shutting down, restarting and powering off need
// SeShutdownPrivilege enabled in the process's token (ERROR_PRIVILEGE_NOT_HELD
// otherwise); logging off needs nothing. Windows 9x checks nothing. Any
// thread may call it.
#pragma once

#include <vector>

#include "platform/base/types.h"

// The messages by which the end of a session asks a window whether it may
// end (DefWindowProc: TRUE) and tells it that it ends.
#define WM_QUERYENDSESSION 0x0011
#define WM_ENDSESSION 0x0016

#define EWX_LOGOFF 0x00000000
#define EWX_SHUTDOWN 0x00000001
#define EWX_REBOOT 0x00000002
#define EWX_FORCE 0x00000004
#define EWX_POWEROFF 0x00000008
#define EWX_FORCEIFHUNG 0x00000010

// Returns non-zero when the request was recorded (on Windows: started).
BOOL ExitWindowsEx(UINT flags, DWORD reason);

namespace platform {

struct ShutdownRequest {
  UINT flags;
  DWORD reason;
};

// Every request recorded on this machine root, oldest first, by any process.
std::vector<ShutdownRequest> ShutdownRequests();

}  // namespace platform
