// The engine's memory (EngAllocMem, EngFreeMem) and its test switch.
#pragma once

#include "platform/ddi/winddi.h"

namespace platform::ddi {

constexpr ULONG kNoAllocationFailure = 0xFFFFFFFF;

// Test switch: EngAllocMem on the calling thread succeeds `successes` more
// times and then fails with ERROR_NOT_ENOUGH_MEMORY until the switch is
// set again; kNoAllocationFailure (the default) never fails.
void FailAllocationsAfterForTest(ULONG successes);

}  // namespace platform::ddi
