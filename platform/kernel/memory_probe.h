// IsBadReadPtr: whether a range of the process's memory can be read, without
// reading it through a pointer that could fault.
//
// The range is probed one byte per page, through a pipe that the kernel
// fills from the caller's memory: a page that is not mapped or not readable
// makes the write fail with EFAULT instead of raising SIGSEGV. A true answer
// is therefore reliable; a false one holds only for the moment of the call,
// as on Windows, since another thread may unmap the memory afterwards.
// Thread-safe (each call has a pipe of its own).
#pragma once

#include "platform/base/types.h"

// Non-zero when any byte of [address, address + size) cannot be read: a
// null address, a range that wraps around the address space, or a page that
// is not mapped readable. A size of 0 is always readable (0). When the probe
// itself cannot be set up (no pipe), the range counts as not readable.
BOOL IsBadReadPtr(const void* address, UINT_PTR size);
