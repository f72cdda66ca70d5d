// CTerminalServices: the Terminal Services facilities of "wtsapi32.dll"
// (the session the process runs in, the session's initial program, the
// processes of the current user, the session user's token) and the install
// mode of a Terminal Server; with the tests for a Terminal Server and its
// service.
//
// Every entry is looked up at run time, so a version without it gives the
// empty result. On Windows 9x there is no library. One thread at a time per
// object.
#pragma once

#include <memory>

#include "platform/base/types.h"
#include "platform/services/terminal_services.h"
#include "support/system/CDll.h"

class CTerminalServices {
 public:
  // Loads the library quietly and binds its entries. On a Terminal Server
  // the session id is read; when that cannot be done the library is given
  // up. On other systems the library is kept with the session id unknown.
  CTerminalServices();
  ~CTerminalServices();
  CTerminalServices(const CTerminalServices&) = delete;
  CTerminalServices& operator=(const CTerminalServices&) = delete;

  // True when the library object holds a loaded "wtsapi32.dll".
  [[nodiscard]] bool IsLoaded() const;
  // The current session's id, 0xFFFFFFFF (-1) when unknown.
  DWORD GetSessionId() const { return sessionId_; }
  // The current session's initial program into `out` (MAX_PATH units,
  // bounded); its length, 0 when there is none.
  int GetInitialProgram(LPTSTR out);
  // True when a process of the current user runs a program whose file name
  // is that of `path` (compared without case).
  [[nodiscard]] bool IsUserProcessRunning(LPCTSTR path);
  // A primary token of the current session's user (close it), 0 when it
  // cannot be had; enables SeTcbPrivilege for the process.
  HANDLE QueryUserToken();
  // 1 install mode, 0 execute mode, -1 unknown.
  int GetInstallMode();
  // The system call's result; -1 on a version without install mode, 0 when
  // nothing could be called.
  int SetInstallMode(bool on);

 private:
  typedef BOOL (*EnumerateProcessesProc)(HANDLE, DWORD, DWORD, PWTS_PROCESS_INFOA*, DWORD*);
  typedef void (*FreeMemoryProc)(LPVOID);
  typedef BOOL (*QuerySessionInformationProc)(HANDLE, DWORD, WTS_INFO_CLASS, LPSTR*, DWORD*);
  typedef BOOL (*QueryUserTokenProc)(ULONG, HANDLE*);

  std::unique_ptr<CDll> library_;
  DWORD sessionId_ = static_cast<DWORD>(-1);
  EnumerateProcessesProc enumerateProcesses_ = nullptr;
  FreeMemoryProc freeMemory_ = nullptr;
  QuerySessionInformationProc querySessionInformation_ = nullptr;
  QueryUserTokenProc queryUserToken_ = nullptr;
};

// True when the system is a Terminal Server: NT 4.0 by its product suite,
// Windows 2000 by its version's suite mask, later versions when the
// "TermService" service runs; false on Windows 9x.
[[nodiscard]] bool IsTerminalServer();
// True when the "TermService" service runs.
[[nodiscard]] bool IsTermServiceRunning();
