// Global and local memory handles.
//
// A fixed block's handle is the address of its memory; a movable block's
// handle is an object of its own, and GlobalLock gives the memory's address
// (which may change when the block is reallocated while unlocked). Local*
// functions are the same blocks under their other name. Thread-safe.
#pragma once

#include "platform/base/types.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DDESHARE 0x2000
#define GMEM_SHARE 0x2000
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GMEM_LOCKCOUNT 0x00FF
#define GMEM_INVALID_HANDLE 0x8000

#define LMEM_FIXED GMEM_FIXED
#define LMEM_MOVEABLE GMEM_MOVEABLE
#define LMEM_ZEROINIT GMEM_ZEROINIT
#define LPTR GPTR
#define LHND GHND

// Failure: null with ERROR_NOT_ENOUGH_MEMORY (or ERROR_INVALID_HANDLE).
[[nodiscard]] HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
[[nodiscard]] HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
// Null for a movable block of size 0, as for a discarded block.
[[nodiscard]] LPVOID GlobalLock(HGLOBAL block);
// TRUE while the block stays locked; FALSE with NO_ERROR when it is unlocked,
// and FALSE with ERROR_NOT_LOCKED for a movable block that was not locked.
BOOL GlobalUnlock(HGLOBAL block);
[[nodiscard]] SIZE_T GlobalSize(HGLOBAL block);
[[nodiscard]] UINT GlobalFlags(HGLOBAL block);
// The handle of a block from the address GlobalLock gave.
[[nodiscard]] HGLOBAL GlobalHandle(LPCVOID memory);
// Null on success; the handle again on failure.
HGLOBAL GlobalFree(HGLOBAL block);

[[nodiscard]] inline HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return GlobalAlloc(flags, bytes); }
[[nodiscard]] inline HLOCAL LocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags) {
  return GlobalReAlloc(block, bytes, flags);
}
[[nodiscard]] inline LPVOID LocalLock(HLOCAL block) { return GlobalLock(block); }
inline BOOL LocalUnlock(HLOCAL block) { return GlobalUnlock(block); }
[[nodiscard]] inline SIZE_T LocalSize(HLOCAL block) { return GlobalSize(block); }
inline HLOCAL LocalFree(HLOCAL block) { return GlobalFree(block); }

// Fills `bytes` bytes with zeros in a way the compiler never leaves out
// (for secrets in memory about to be freed or to go out of scope).
inline LPVOID SecureZeroMemory(LPVOID memory, SIZE_T bytes) {
  volatile char* p = static_cast<volatile char*>(memory);
  while (bytes--) *p++ = 0;
  return memory;
}

namespace platform {
// Number of live blocks, for tests that check nothing leaks.
size_t LiveGlobalBlockCount();

// Test hooks, cleared whenever the machine root or profile changes.
//
// InjectMemoryFault makes the `nth` matching call from now on (1: the next
// one) fail as an exhausted heap would, or every call when nth is 0:
// GlobalAlloc and GlobalReAlloc return null with ERROR_NOT_ENOUGH_MEMORY and
// leave any block as it was; GlobalLock returns null. Several faults may be
// armed at once.
enum class MemoryFaultOp { Alloc, ReAlloc, Lock };
void InjectMemoryFault(MemoryFaultOp op, unsigned nth = 1);
void ClearMemoryFaults();
// With `on`, every GlobalReAlloc of a movable block with data moves that data
// to a new address and frees the old one, so code that keeps an address
// across a reallocation reads freed memory instead of passing by luck.
void SetGlobalReAllocAlwaysMoves(bool on);
}  // namespace platform
