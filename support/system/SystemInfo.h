// What the library asks of the operating system about itself: its Windows
// level and version, the computer's and the user's names, the privileges of
// the running process, and a restart of Windows.
//
// Nothing here reports to the user. Any thread may call these functions.
#pragma once

#include "platform/base/types.h"

// The Windows levels of the running system (see ProductInfo.h) and its
// major and minor version; every out but the levels may be null. The
// product version of the system folder's "user32.dll", when it is not 0.0,
// stands for the version the system reports. On
// Windows 9x: level 1 up to version 4.0, 2 for 4.1 to 4.89, 3 from 4.90 on.
// On the NT family: 1 below version 5, 2 for 5.0, 3 for 5.1, 4 from 5.2 on.
// A platform of neither family gives levels 0 and 0 and a version of 0.0;
// so does a failed query.
void GetOsVersion(int* win9xLevel, int* ntLevel, WORD* major, WORD* minor);

// The size of GetOsName's text, terminator included.
constexpr int kOsNameSize = 128;
// The name of the running system ("Windows 95", "Windows 98", "Windows Me",
// "Windows NT 4.0", "Windows 2000", "Windows XP", "Windows 2003 Server"),
// then a blank and the English name of the system default locale's language
// unless that is "English"; empty on a system of neither family. `out`
// holds kOsNameSize units.
void GetOsName(LPTSTR out);

// The size of GetComputerNameText's buffer, terminator included.
constexpr int kComputerNameSize = 16;
// The computer's name (GetComputerName: at most 15 characters) into `out`
// of kComputerNameSize units; its length, or 0 with `out` empty when the
// name cannot be had.
int GetComputerNameText(LPTSTR out);

// The size of GetUserNameText's buffer, terminator included.
constexpr int kUserNameSize = 256;
// The logged-on user's name (GetUserName) into `out` of kUserNameSize
// units; its length, or 0 with `out` empty when it cannot be had.
int GetUserNameText(LPTSTR out);

// Enables or disables one privilege ("SeRestorePrivilege", ...) of the
// calling thread's token, or of the process's when the thread has none.
// True on Windows 9x (ProductInfo.NtLevel 0), which has no privileges.
// False when the privilege is unknown, the token cannot be opened or
// adjusted, or the account does not hold the privilege.
[[nodiscard]] bool EnablePrivilege(LPCTSTR name, bool enable);

// Restarts Windows (ExitWindowsEx with EWX_REBOOT) once SeShutdownPrivilege
// is enabled; false when the privilege cannot be enabled or the restart is
// refused. This machine only records the request (platform/user/shutdown.h).
[[nodiscard]] bool RestartWindows();
