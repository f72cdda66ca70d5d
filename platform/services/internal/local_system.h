// What the security functions share: whether a system name given to them
// names this computer.
#pragma once

#include <string_view>

#include "platform/base/types.h"

namespace platform::services {

// Null or empty, or the profile's computer name with or without a leading
// "\\", compared without case.
bool IsLocalSystemName(std::u16string_view name);

// A new handle to the process's primary token with `access` (for the
// session's user token of WTSQueryUserToken); null when no handle is left.
HANDLE NewProcessTokenHandle(DWORD access);

}  // namespace platform::services
