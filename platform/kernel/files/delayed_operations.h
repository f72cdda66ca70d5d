// File operations recorded for the next start of the machine (MoveFileEx
// with MOVEFILE_DELAY_UNTIL_REBOOT).
//
// The machine keeps them in its registry, which is built on the kernel; so
// the kernel holds only the writer that records one, and the registry
// installs it (platform/registry/internal/reboot.cpp) while the platform library
// loads, before any caller can reach MoveFileEx. Any thread may record.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace platform {

// Records one operation. Both paths are full Windows paths; an empty
// `toOrEmpty` deletes `from`. Returns non-zero on success, else 0 with the
// last error set.
using RebootOperationWriter = BOOL (*)(const std::u16string& from, const std::u16string& toOrEmpty,
                                       bool replaceExisting);

// Installs the writer (null removes it) and returns the one it replaces.
RebootOperationWriter SetRebootOperationWriter(RebootOperationWriter writer);

// Records through the installed writer; without one, fails with
// ERROR_CALL_NOT_IMPLEMENTED.
[[nodiscard]] BOOL RecordFileOperationAtReboot(const std::u16string& from, const std::u16string& toOrEmpty,
                                               bool replaceExisting);

}  // namespace platform
