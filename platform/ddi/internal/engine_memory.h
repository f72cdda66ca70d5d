// The engine's memory (EngAllocMem, EngFreeMem): its test switch and its
// count of live blocks by pool tag.
#pragma once

#include "platform/ddi/winddi.h"

namespace platform::ddi {

constexpr ULONG kNoAllocationFailure = 0xFFFFFFFF;

// Test switch: EngAllocMem on the calling thread succeeds `successes` more
// times and then fails with ERROR_NOT_ENOUGH_MEMORY until the switch is
// set again; kNoAllocationFailure (the default) never fails.
void FailAllocationsAfterForTest(ULONG successes);

// The blocks of the pool under `tag` that are not freed yet (all threads).
ULONG LivePoolBlocks(ULONG tag);

}  // namespace platform::ddi
