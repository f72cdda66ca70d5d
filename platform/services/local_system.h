// What the security functions share: whether a system name given to them
// names this computer.
#pragma once

#include <string_view>

namespace platform::services {

// Null or empty, or the profile's computer name with or without a leading
// "\\", compared without case.
bool IsLocalSystemName(std::u16string_view name);

}  // namespace platform::services
