// The Terminal Services functions of "wtsapi32.dll": WTSEnumerateProcessesA,
// WTSQuerySessionInformationA, WTSFreeMemory and WTSQueryUserToken.
//
// The module exists on NT 4.0 Terminal Server edition and on every NT from
// Windows 2000 on (system_modules.h); programs look its entries up there.
// Every process of the machine runs in the profile's session
// (MachineProfile::sessionId). A process's user is the profile's user when
// it belongs to the host user running this process, the local system when
// it belongs to the host's root, and unknown (a null SID) otherwise.
//
// Only the local server (WTS_CURRENT_SERVER_HANDLE) is known. Failure
// returns FALSE with the last error set. Thread-safe.
#pragma once

#include "platform/base/types.h"
#include "platform/services/accounts.h"

#define WTS_CURRENT_SERVER_HANDLE (static_cast<HANDLE>(nullptr))
#define WTS_CURRENT_SESSION (static_cast<DWORD>(-1))

enum WTS_INFO_CLASS {
  WTSInitialProgram,
  WTSApplicationName,
  WTSWorkingDirectory,
  WTSOEMId,
  WTSSessionId,
  WTSUserName,
  WTSWinStationName,
  WTSDomainName,
  WTSConnectState,
  WTSClientBuildNumber,
};

struct WTS_PROCESS_INFOA {
  DWORD SessionId;
  DWORD ProcessId;
  LPSTR pProcessName;  // the program's file name
  PSID pUserSid;       // null when the user is unknown
};
typedef WTS_PROCESS_INFOA* PWTS_PROCESS_INFOA;

// The processes of the server, in one block that WTSFreeMemory releases.
// `reserved` must be 0 and `version` 1 (ERROR_INVALID_PARAMETER).
[[nodiscard]] BOOL WTSEnumerateProcessesA(HANDLE server, DWORD reserved, DWORD version, PWTS_PROCESS_INFOA* processes,
                                          DWORD* count);
// WTSSessionId (a DWORD), WTSInitialProgram, WTSUserName and WTSDomainName
// (texts with their terminators) of the session (the current one, or the
// profile's by number; ERROR_FILE_NOT_FOUND for another), in a block that
// WTSFreeMemory releases; *bytes gets its size. Other classes give
// ERROR_NOT_SUPPORTED.
[[nodiscard]] BOOL WTSQuerySessionInformationA(HANDLE server, DWORD session, WTS_INFO_CLASS infoClass, LPSTR* buffer,
                                               DWORD* bytes);
void WTSFreeMemory(LPVOID memory);
// A primary token of the session's user (close it with CloseHandle); needs
// SeTcbPrivilege enabled in the process token (ERROR_PRIVILEGE_NOT_HELD).
[[nodiscard]] BOOL WTSQueryUserToken(ULONG session, HANDLE* token);
