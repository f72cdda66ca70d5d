// File operations recorded for the next start of the machine
// (MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT, which calls the writer below
// through platform/kernel/files/delayed_operations.h), as Windows records them:
//
// NT family: appended to the REG_MULTI_SZ value PendingFileRenameOperations
// of HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager, a
// pair of strings per operation, the source "\??\<from>" and the
// destination "\??\<to>" ("!\??\<to>" when an existing destination may be
// replaced; an empty string for a deletion), the list ended by one more NUL.
// UNC paths take the form "\??\UNC\server\share\...". The value is read and
// written in one registry transaction, so operations recorded by several
// processes at once are all kept.
//
// Windows 9x has no such list (MoveFileEx refuses the flag there); programs
// write wininit.ini [rename] themselves.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace platform {

// Both paths are full Windows paths; an empty `toOrEmpty` deletes `from`.
// Returns non-zero on success, else 0 with the last error set.
[[nodiscard]] BOOL ScheduleFileOperationAtReboot(const std::u16string& from, const std::u16string& toOrEmpty,
                                                 bool replaceExisting);

}  // namespace platform
