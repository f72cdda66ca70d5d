// The service control manager: OpenSCManager, OpenService,
// CloseServiceHandle, QueryServiceStatus, StartService, ControlService and
// EnumDependentServices.
//
// Each machine has its services: "Spooler" (the print spooler of
// platform/spooler, running; while it is not running the printer functions
// fail with RPC_S_SERVER_UNAVAILABLE) and, from Windows XP on when the
// profile has Terminal Services, "TermService" (running). Tests install
// further ones with platform::InstallService. A service moves between its
// states on the platform's clock: StartService makes it START_PENDING and
// it runs once its start time has passed (on the test clock, once the test
// or a Sleep advanced it); a stop works the same way. The states live in the
// process and start again from the definitions when the machine root or
// profile changes.
//
// Rules kept as Windows keeps them: a service does not start while one it
// depends on is not running (ERROR_SERVICE_DEPENDENCY_FAIL) and does not
// stop while a service that depends on it is active
// (ERROR_DEPENDENT_SERVICES_RUNNING); starting a started service gives
// ERROR_SERVICE_ALREADY_RUNNING, stopping a stopped one
// ERROR_SERVICE_NOT_ACTIVE. Starting, stopping and full access to the manager
// need an administrator (the token's groups hold Administrators, or the
// user is the local system): ERROR_ACCESS_DENIED otherwise. On Windows 9x
// every function fails with ERROR_CALL_NOT_IMPLEMENTED.
//
// Failure returns FALSE (a null handle) with the last error set.
// Thread-safe.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

typedef struct ServiceHandleTag* SC_HANDLE;

struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
};
typedef SERVICE_STATUS* LPSERVICE_STATUS;

struct ENUM_SERVICE_STATUSA {
  LPSTR lpServiceName;
  LPSTR lpDisplayName;
  SERVICE_STATUS ServiceStatus;
};
struct ENUM_SERVICE_STATUSW {
  LPWSTR lpServiceName;
  LPWSTR lpDisplayName;
  SERVICE_STATUS ServiceStatus;
};
typedef ENUM_SERVICE_STATUSA* LPENUM_SERVICE_STATUSA;
typedef ENUM_SERVICE_STATUSW* LPENUM_SERVICE_STATUSW;

#define SERVICE_STOPPED 0x00000001
#define SERVICE_START_PENDING 0x00000002
#define SERVICE_STOP_PENDING 0x00000003
#define SERVICE_RUNNING 0x00000004
#define SERVICE_CONTINUE_PENDING 0x00000005
#define SERVICE_PAUSE_PENDING 0x00000006
#define SERVICE_PAUSED 0x00000007

#define SERVICE_ACTIVE 0x00000001
#define SERVICE_INACTIVE 0x00000002
#define SERVICE_STATE_ALL 0x00000003

#define SERVICE_CONTROL_STOP 0x00000001
#define SERVICE_CONTROL_INTERROGATE 0x00000004
#define SERVICE_ACCEPT_STOP 0x00000001
#define SERVICE_WIN32_OWN_PROCESS 0x00000010
#define SERVICE_WIN32_SHARE_PROCESS 0x00000020

#define SC_MANAGER_CONNECT 0x0001
#define SC_MANAGER_CREATE_SERVICE 0x0002
#define SC_MANAGER_ENUMERATE_SERVICE 0x0004
#define SC_MANAGER_LOCK 0x0008
#define SC_MANAGER_QUERY_LOCK_STATUS 0x0010
#define SC_MANAGER_MODIFY_BOOT_CONFIG 0x0020
#define SC_MANAGER_ALL_ACCESS 0x000F003F

#define SERVICE_QUERY_CONFIG 0x0001
#define SERVICE_CHANGE_CONFIG 0x0002
#define SERVICE_QUERY_STATUS 0x0004
#define SERVICE_ENUMERATE_DEPENDENTS 0x0008
#define SERVICE_START 0x0010
#define SERVICE_STOP 0x0020
#define SERVICE_PAUSE_CONTINUE 0x0040
#define SERVICE_INTERROGATE 0x0080
#define SERVICE_USER_DEFINED_CONTROL 0x0100
#define SERVICE_ALL_ACCESS 0x000F01FF

#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000
#endif

// `machine` must be null, empty or this computer (RPC_S_SERVER_UNAVAILABLE);
// `database` null or "ServicesActive" (ERROR_INVALID_NAME). Access beyond
// reading (SC_MANAGER_CONNECT, SC_MANAGER_ENUMERATE_SERVICE,
// SC_MANAGER_QUERY_LOCK_STATUS, GENERIC_READ) needs an administrator.
[[nodiscard]] SC_HANDLE OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access);
[[nodiscard]] SC_HANDLE OpenSCManagerW(LPCWSTR machine, LPCWSTR database, DWORD access);
// The service of that name (without regard to case) or
// ERROR_SERVICE_DOES_NOT_EXIST. SERVICE_START, SERVICE_STOP and the other
// changing rights need an administrator; GENERIC_READ grants querying and
// listing the dependents. ERROR_INVALID_HANDLE for a handle that is not a
// manager's.
[[nodiscard]] SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access);
[[nodiscard]] SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR name, DWORD access);
BOOL CloseServiceHandle(SC_HANDLE handle);

// Needs SERVICE_QUERY_STATUS (ERROR_ACCESS_DENIED).
[[nodiscard]] BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
// Needs SERVICE_START; the arguments are accepted and not used.
[[nodiscard]] BOOL StartServiceA(SC_HANDLE service, DWORD argumentCount, LPCSTR* arguments);
[[nodiscard]] BOOL StartServiceW(SC_HANDLE service, DWORD argumentCount, LPCWSTR* arguments);
// SERVICE_CONTROL_STOP (needs SERVICE_STOP) and SERVICE_CONTROL_INTERROGATE
// (needs SERVICE_INTERROGATE); other controls give
// ERROR_INVALID_SERVICE_CONTROL. `status` receives the state after the
// control; a service that refuses to stop gives
// ERROR_SERVICE_CANNOT_ACCEPT_CTRL.
[[nodiscard]] BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
// The services that depend on `service`, directly or through others, in the
// order in which they must be stopped (those that depend on others of the
// list first), filtered by `state` (SERVICE_ACTIVE, SERVICE_INACTIVE or
// both). The entries come first in `buffer`, their texts after them; when
// `size` bytes do not hold them all, nothing is written, *needed receives
// the size and the call fails with ERROR_MORE_DATA. Needs
// SERVICE_ENUMERATE_DEPENDENTS.
[[nodiscard]] BOOL EnumDependentServicesA(SC_HANDLE service, DWORD state, LPENUM_SERVICE_STATUSA buffer, DWORD size,
                                          LPDWORD needed, LPDWORD returned);
[[nodiscard]] BOOL EnumDependentServicesW(SC_HANDLE service, DWORD state, LPENUM_SERVICE_STATUSW buffer, DWORD size,
                                          LPDWORD needed, LPDWORD returned);

#ifdef UNICODE
[[nodiscard]] inline SC_HANDLE OpenSCManager(LPCWSTR m, LPCWSTR d, DWORD a) { return OpenSCManagerW(m, d, a); }
[[nodiscard]] inline SC_HANDLE OpenService(SC_HANDLE m, LPCWSTR n, DWORD a) { return OpenServiceW(m, n, a); }
[[nodiscard]] inline BOOL StartService(SC_HANDLE s, DWORD c, LPCWSTR* a) { return StartServiceW(s, c, a); }
#else
[[nodiscard]] inline SC_HANDLE OpenSCManager(LPCSTR m, LPCSTR d, DWORD a) { return OpenSCManagerA(m, d, a); }
[[nodiscard]] inline SC_HANDLE OpenService(SC_HANDLE m, LPCSTR n, DWORD a) { return OpenServiceA(m, n, a); }
[[nodiscard]] inline BOOL StartService(SC_HANDLE s, DWORD c, LPCSTR* a) { return StartServiceA(s, c, a); }
#endif

namespace platform {

// A service of the machine and how it behaves.
struct ServiceDefinition {
  std::u16string name;
  std::u16string displayName;
  // The services it depends on, by name.
  std::vector<std::u16string> dependencies;
  bool running = false;  // its state when the machine starts
  // Milliseconds of the platform's clock a start and a stop take.
  DWORD startMilliseconds = 0;
  DWORD stopMilliseconds = 0;
  bool neverStarts = false;   // stays START_PENDING
  bool refusesStart = false;  // StartService fails (ERROR_SERVICE_DEPENDENCY_FAIL)
  bool refusesStop = false;   // ControlService fails (ERROR_SERVICE_CANNOT_ACCEPT_CTRL)
};

// Adds a service to the machine, or replaces the one of that name (its state
// starts again from the definition). It lasts until the machine root or
// profile changes.
void InstallService(const ServiceDefinition& definition);
// Whether the named service runs now; false for an unknown name.
bool IsServiceRunning(std::u16string_view name);
// How many times StartService and ControlService(STOP) succeeded for the
// named service since it was installed, for tests that check what was done.
DWORD ServiceStartCount(std::u16string_view name);
DWORD ServiceStopCount(std::u16string_view name);

}  // namespace platform
