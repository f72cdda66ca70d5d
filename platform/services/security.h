// Access tokens and their privileges: OpenProcessToken, OpenThreadToken,
// ImpersonateSelf, RevertToSelf, LookupPrivilegeValue, AdjustTokenPrivileges
// and GetTokenInformation.
//
// The process has one primary token, shared by every handle to it, whose
// privileges are those the machine profile gives the user
// (MachineProfile::privileges); SeChangeNotifyPrivilege starts enabled, the
// others disabled. Its groups are the profile's (MachineProfile::groups),
// each mandatory and enabled. The token is set up again, with the profile's
// lists, whenever the machine root or profile changes. A thread has a token
// of its own only between ImpersonateSelf and RevertToSelf: a copy of the
// process token whose privileges are adjusted apart from it.
//
// On Windows 9x (machine profile) there are no tokens: every function fails
// with ERROR_CALL_NOT_IMPLEMENTED.
//
// Failure returns FALSE with the last error set. Thread-safe.
#pragma once

#include "platform/base/types.h"
#include "platform/services/accounts.h"

typedef HANDLE* PHANDLE;

struct LUID {
  DWORD LowPart;
  LONG HighPart;
};
typedef LUID* PLUID;

struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
};

// Declared with one entry, as on Windows; callers that pass more allocate
// room for PrivilegeCount entries.
struct TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];
};
typedef TOKEN_PRIVILEGES* PTOKEN_PRIVILEGES;

struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};
// The token's user; its Sid points into the same buffer, after the record.
struct TOKEN_USER {
  SID_AND_ATTRIBUTES User;
};
typedef TOKEN_USER* PTOKEN_USER;

// Declared with one entry; the SIDs follow the entries in the same buffer.
struct TOKEN_GROUPS {
  DWORD GroupCount;
  SID_AND_ATTRIBUTES Groups[1];
};
typedef TOKEN_GROUPS* PTOKEN_GROUPS;

#define SE_GROUP_MANDATORY 0x00000001
#define SE_GROUP_ENABLED_BY_DEFAULT 0x00000002
#define SE_GROUP_ENABLED 0x00000004
#define SE_GROUP_OWNER 0x00000008
#define SE_GROUP_USE_FOR_DENY_ONLY 0x00000010

enum SECURITY_IMPERSONATION_LEVEL {
  SecurityAnonymous,
  SecurityIdentification,
  SecurityImpersonation,
  SecurityDelegation,
};

static_assert(sizeof(LUID) == 8 && sizeof(LUID_AND_ATTRIBUTES) == 12 && sizeof(TOKEN_PRIVILEGES) == 16,
              "Windows layouts");

#define SE_PRIVILEGE_ENABLED_BY_DEFAULT 0x00000001
#define SE_PRIVILEGE_ENABLED 0x00000002
#define SE_PRIVILEGE_REMOVED 0x00000004
#define SE_PRIVILEGE_USED_FOR_ACCESS 0x80000000

#define TOKEN_ASSIGN_PRIMARY 0x0001
#define TOKEN_DUPLICATE 0x0002
#define TOKEN_IMPERSONATE 0x0004
#define TOKEN_QUERY 0x0008
#define TOKEN_QUERY_SOURCE 0x0010
#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define TOKEN_ADJUST_GROUPS 0x0040
#define TOKEN_ADJUST_DEFAULT 0x0080
#define TOKEN_ADJUST_SESSIONID 0x0100

#define SE_BACKUP_NAME TEXT("SeBackupPrivilege")
#define SE_CHANGE_NOTIFY_NAME TEXT("SeChangeNotifyPrivilege")
#define SE_DEBUG_NAME TEXT("SeDebugPrivilege")
#define SE_LOAD_DRIVER_NAME TEXT("SeLoadDriverPrivilege")
#define SE_RESTORE_NAME TEXT("SeRestorePrivilege")
#define SE_SECURITY_NAME TEXT("SeSecurityPrivilege")
#define SE_SHUTDOWN_NAME TEXT("SeShutdownPrivilege")
#define SE_SYSTEMTIME_NAME TEXT("SeSystemtimePrivilege")
#define SE_TAKE_OWNERSHIP_NAME TEXT("SeTakeOwnershipPrivilege")
#define SE_TCB_NAME TEXT("SeTcbPrivilege")

enum TOKEN_INFORMATION_CLASS {
  TokenUser = 1,
  TokenGroups,
  TokenPrivileges,
  TokenOwner,
  TokenPrimaryGroup,
  TokenDefaultDacl,
  TokenSource,
  TokenType,
  TokenImpersonationLevel,
  TokenStatistics,
  TokenRestrictedSids,
  TokenSessionId,
};

// The token of GetCurrentProcess() or of a handle to a process. Another
// process's token opens only when that process runs as this user (a host
// process of the same user: the profile's user), and only for TOKEN_QUERY
// and TOKEN_QUERY_SOURCE; it reads as this process's token (user, groups,
// privileges). Any other process gives ERROR_ACCESS_DENIED, as another
// user's token does on Windows; a handle that is no process
// ERROR_INVALID_HANDLE. The handle carries `access`: adjusting needs
// TOKEN_ADJUST_PRIVILEGES, querying TOKEN_QUERY (else ERROR_ACCESS_DENIED).
// Close it with CloseHandle.
[[nodiscard]] BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
// The calling thread's own token (GetCurrentThread() or a handle to the
// calling thread); ERROR_NO_TOKEN when it has none, and for other threads,
// whose tokens are not kept here.
[[nodiscard]] BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL openAsSelf, PHANDLE token);
// Gives the calling thread a copy of the process token (any level but
// SecurityAnonymous; ERROR_BAD_IMPERSONATION_LEVEL for that), replacing one
// it had.
[[nodiscard]] BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level);
// Drops the calling thread's own token; TRUE also when it had none.
BOOL RevertToSelf();

// The LUID of a privilege name (compared without case), as Windows numbers
// them; ERROR_NO_SUCH_PRIVILEGE for an unknown name. `systemName` must be
// null, empty or this computer's name (RPC_S_SERVER_UNAVAILABLE otherwise).
[[nodiscard]] BOOL LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, PLUID luid);
[[nodiscard]] BOOL LookupPrivilegeValueW(LPCWSTR systemName, LPCWSTR name, PLUID luid);

// Enables (SE_PRIVILEGE_ENABLED) or disables (0) each privilege of
// `newState`, or disables them all with `disableAll`. `previousState`
// (optional, `bufferLength` bytes) receives the earlier attributes of the
// privileges that changed; when it is too small nothing changes and the call
// fails with ERROR_INSUFFICIENT_BUFFER, the size needed in *returnLength.
// As on Windows, the call succeeds when the token does not hold some of the
// privileges named, and then leaves ERROR_NOT_ALL_ASSIGNED as the last error
// (ERROR_SUCCESS otherwise): callers must check it. A LUID that names no
// privilege gives ERROR_NO_SUCH_PRIVILEGE.
[[nodiscard]] BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState, DWORD bufferLength,
                                         PTOKEN_PRIVILEGES previousState, LPDWORD returnLength);

// TokenPrivileges: the privileges the token holds, with their attributes;
// TokenUser: the machine profile's user (its SID after the record);
// TokenGroups: the profile's groups (their SIDs after the entries). A buffer
// that is too small gives ERROR_INSUFFICIENT_BUFFER and the size needed in
// *returnLength. Other classes give ERROR_INVALID_PARAMETER.
[[nodiscard]] BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, LPVOID information,
                                       DWORD length, LPDWORD returnLength);

[[nodiscard]] inline BOOL LookupPrivilegeValue(LPCSTR s, LPCSTR n, PLUID l) { return LookupPrivilegeValueA(s, n, l); }
[[nodiscard]] inline BOOL LookupPrivilegeValue(LPCWSTR s, LPCWSTR n, PLUID l) { return LookupPrivilegeValueW(s, n, l); }
// A null system name with a literal name of the build's TCHAR.
[[nodiscard]] static inline BOOL LookupPrivilegeValue(std::nullptr_t, LPCTSTR n, PLUID l) {
  return LookupPrivilegeValue(static_cast<LPCTSTR>(nullptr), n, l);
}

namespace platform {

// For tests, since they run as an account whose token can always be read:
// while `error` is not 0, OpenProcessToken and OpenThreadToken fail with it.
// Changing the machine root or profile clears it.
void SetTokenOpenFault(DWORD error);

}  // namespace platform
