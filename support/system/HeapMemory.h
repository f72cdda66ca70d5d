// Heap blocks for the library's short-lived buffers: allocation that
// reports its own failure, and the matching release.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

// A heap block of `size` bytes (malloc), zero-filled when `zero` is set;
// null after reporting "malloc failed" through the error reporter.
[[nodiscard]] void* AllocMem(size_t size, BOOL zero);
// Frees a block of AllocMem; null is ignored. A block that is freed where
// it was taken is held by a MallocPtr (support/base/MallocPtr.h) instead.
void FreeMem(void* block);
