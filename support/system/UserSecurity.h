// Who the process runs as: the current user's SID, the name of the user's
// hive under HKEY_USERS, the LocalSystem test, membership of the built-in
// Administrators group and the state of a privilege.
//
// Nothing here reports to the user except a failed allocation (the
// internal-error box). FindUserHiveName keeps a process-wide cache and
// writes the user's registry: call it from one thread (the dispatcher runs
// it on its user-interface thread). The others may run on any thread.
#pragma once

#include "platform/base/types.h"
#include "platform/services/accounts.h"
#include "support/base/MallocPtr.h"

// The size of the hive-name buffer, terminator included.
constexpr int kHiveNameSize = 256;

// A heap copy of the SID of the user account `account`, or null when it is no user account or the lookup fails. A name
// that the system takes for a domain (a user named like the computer) is
// looked up once more as "computer\account".
[[nodiscard]] MallocPtr<void> GetCurrentSid(LPCTSTR account);
// GetCurrentSid of the logged-on user; null when the name cannot be read.
[[nodiscard]] MallocPtr<void> GetCurrentUserSid();

// The name of the current user's key under HKEY_USERS (".DEFAULT" for the
// local system), found by a marker value written under HKEY_CURRENT_USER
// and cached for the life of the process; empty when no key held the marker
// (the marker then stays). Only a key that is the hive of the user of the
// calling thread's token (named by that user's SID) is taken, whatever
// marker other hives hold; on Windows 9x, which has no tokens, any key. The
// text lives in the cache.
LPCTSTR FindUserHiveName();
// True when the hive name is ".DEFAULT" (compared without case).
[[nodiscard]] bool IsLocalSystemHive();

// Whether process `processId` runs as the user of the calling thread's
// token (else the process's), as the system tells it (the other process's
// token). False when it cannot be told (the process is gone, or its token
// cannot be read, as another user's cannot); true on Windows 9x, which has
// no users to tell apart.
[[nodiscard]] bool RunsAsCurrentUser(DWORD processId);

// 1 when the thread's token (else the process's) holds the built-in
// Administrators group, 0 when not, -1 when the token or its groups cannot
// be read; 1 on Windows 9x.
int IsAdministrator();
// 1 when the privilege is enabled (or enabled by default) in the thread's
// token (else the process's), 0 when it is not or not held, -1 when the
// name is unknown or the token cannot be read.
int IsPrivilegeEnabled(LPCTSTR name);

// For tests: forgets the cached hive name.
void ForgetUserHiveName();
