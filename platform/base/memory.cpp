/*
 * Implements the Global* calls on top of malloc, keeping a header for each block. GlobalAlloc
 * hands out a handle, and the calls that later receive it turn it back into its header through
 * Find before they use its size, data or lock count. One non-recursive mutex guards the set of
 * movable headers, the live count and the test hooks, so helpers that run under it must not lock
 * it again. Armed faults are checked before the heap is touched, so a call made to fail leaves its
 * block unchanged.
 */
#include "platform/base/memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/machine.h"

namespace {

constexpr uint32_t kFixedMagic = 0x46584D47;    // "GMXF"
constexpr uint32_t kMovableMagic = 0x4D564D47;  // "GMVM"

// A fixed block is this header followed by its memory; a movable block is
// this header alone, pointing at memory of its own.
struct alignas(16) Block {
  uint32_t magic;
  UINT flags;
  SIZE_T size;
  // Counted for movable blocks only; it stays 0 in a fixed block.
  LONG locks;
  // In a fixed block this points just behind the header, and Find compares it with the handle.
  void* data;
};

std::mutex mutex;
// Never destroyed, so handles can still be freed while static objects are torn down at exit.
std::unordered_set<Block*>& Movables() {
  static auto* movables = new std::unordered_set<Block*>;
  return *movables;
}
size_t liveBlocks = 0;

// Test hooks (memory.h); guarded by `mutex`.
struct MemoryFault {
  platform::MemoryFaultOp op;
  unsigned nth;
  unsigned seen;
};
std::vector<MemoryFault>& Faults() {
  static auto* faults = new std::vector<MemoryFault>;
  return *faults;
}
bool reAllocAlwaysMoves = false;

// Needs the lock held.
bool FaultFires(platform::MemoryFaultOp op) {
  bool fires = false;
  // The loop goes on after a hit so that each armed fault counts the call: with faults 1 and 2
  // armed together for Alloc, the next two allocations both fail.
  for (MemoryFault& fault : Faults()) {
    if (fault.op != op) continue;
    ++fault.seen;
    if (fault.nth == 0 || fault.seen == fault.nth) fires = true;
  }
  return fires;
}

// Test hooks last as long as the machine they were set for.
void ResetHooksWithMachine() {
  // The static's initializer registers the callback once per process. The callback takes the mutex
  // itself when the machine changes.
  static const bool registered = [] {
    platform::OnMachineChanged([] {
      std::lock_guard<std::mutex> lock(mutex);
      Faults().clear();
      reAllocAlwaysMoves = false;
    });
    return true;
  }();
  (void)registered;
}

// Needs the lock held.
Block* Find(HGLOBAL handle) {
  if (!handle) return nullptr;
  Block* block = static_cast<Block*>(handle);
  // Movable handles are looked up first because nothing of ours lies in front of their header.
  // Other handles need a readable header just before the address.
  if (Movables().count(block)) return block;
  Block* fixed = static_cast<Block*>(handle) - 1;
  return fixed->magic == kFixedMagic && fixed->data == handle ? fixed : nullptr;
}

HGLOBAL InvalidHandle() {
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  std::lock_guard<std::mutex> lock(mutex);
  if (FaultFires(platform::MemoryFaultOp::Alloc)) return platform::Fail(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  if (flags & GMEM_MOVEABLE) {
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block)));
    // A movable block of 0 bytes is a valid handle without memory.
    void* data = bytes ? std::malloc(bytes) : nullptr;
    // Either allocation may have failed alone; free accepts null, so both are released.
    if (!block || (bytes && !data)) {
      std::free(block);
      std::free(data);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    if (data && (flags & GMEM_ZEROINIT)) std::memset(data, 0, bytes);
    *block = Block{kMovableMagic, flags, bytes, 0, data};
    Movables().insert(block);
    ++liveBlocks;
    return block;
  }
  // Keeps the sum below from wrapping: with a 32-byte header, a request of SIZE_MAX - 31 would
  // become an allocation of 0 bytes.
  if (bytes > SIZE_MAX - sizeof(Block)) return platform::Fail(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + bytes));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  *block = Block{kFixedMagic, flags, bytes, 0, block + 1};
  if (flags & GMEM_ZEROINIT) std::memset(block + 1, 0, bytes);
  ++liveBlocks;
  return block + 1;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags) {
  std::lock_guard<std::mutex> lock(mutex);
  Block* block = Find(handle);
  if (!block) return InvalidHandle();
  // Returns before the fault check, so this call does not count towards an armed ReAlloc fault.
  if (flags & GMEM_MODIFY) return handle;
  if (FaultFires(platform::MemoryFaultOp::ReAlloc)) return platform::Fail(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  const SIZE_T oldSize = block->size;
  if (block->magic == kMovableMagic) {
    void* data = nullptr;
    if (bytes && reAllocAlwaysMoves && block->data) {
      // The new memory is taken while the old is still allocated, which guarantees a different
      // address.
      data = std::malloc(bytes);
      if (data) {
        std::memcpy(data, block->data, oldSize < bytes ? oldSize : bytes);
        std::free(block->data);
      }
    } else if (bytes) {
      // Also serves a block that had no memory, since realloc of null allocates.
      data = std::realloc(block->data, bytes);
    }
    if (bytes && !data) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // Shrinking to 0 drops the memory but keeps the handle, which can grow again later.
    if (!bytes) std::free(block->data);
    block->data = data;
  } else {
    if (bytes > SIZE_MAX - sizeof(Block)) return platform::Fail(ERROR_NOT_ENOUGH_MEMORY), nullptr;
    // Header and memory move together, so a fixed block's handle may change and the caller must go
    // on with the returned one. On failure the old block stays valid.
    auto* moved = static_cast<Block*>(std::realloc(block, sizeof(Block) + bytes));
    if (!moved) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    block = moved;
    // Must follow the move, or Find would reject the new handle.
    block->data = block + 1;
    handle = block + 1;
  }
  block->size = bytes;
  // Clears only the added tail: growing from 8 to 12 bytes zeroes bytes 8 to 11.
  if ((flags & GMEM_ZEROINIT) && bytes > oldSize)
    std::memset(static_cast<BYTE*>(block->data) + oldSize, 0, bytes - oldSize);
  return handle;
}

LPVOID GlobalLock(HGLOBAL handle) {
  std::lock_guard<std::mutex> lock(mutex);
  Block* block = Find(handle);
  if (!block) return InvalidHandle();
  if (FaultFires(platform::MemoryFaultOp::Lock)) return platform::Fail(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  if (block->magic == kMovableMagic) {
    // Returns without counting a lock, so no GlobalUnlock is due.
    if (!block->data) return nullptr;
    ++block->locks;
  }
  return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
  std::lock_guard<std::mutex> lock(mutex);
  Block* block = Find(handle);
  if (!block) return platform::Fail(ERROR_INVALID_HANDLE);
  if (block->magic == kMovableMagic && block->locks == 0) return platform::Fail(ERROR_NOT_LOCKED);
  SetLastError(NO_ERROR);
  if (block->magic != kMovableMagic) return FALSE;
  // With two locks held, the first call returns TRUE and the second FALSE.
  return --block->locks > 0;
}

SIZE_T GlobalSize(HGLOBAL handle) {
  std::lock_guard<std::mutex> lock(mutex);
  Block* block = Find(handle);
  if (!block) return platform::Fail(ERROR_INVALID_HANDLE);
  return block->size;
}

UINT GlobalFlags(HGLOBAL handle) {
  std::lock_guard<std::mutex> lock(mutex);
  Block* block = Find(handle);
  if (!block) return SetLastError(ERROR_INVALID_HANDLE), GMEM_INVALID_HANDLE;
  return static_cast<UINT>(block->locks) & GMEM_LOCKCOUNT;
}

HGLOBAL GlobalHandle(LPCVOID memory) {
  std::lock_guard<std::mutex> lock(mutex);
  if (!memory) return InvalidHandle();
  // A linear search that matches only the start of a block's memory, not an address inside it.
  for (Block* block : Movables())
    if (block->data == memory) return block;
  HGLOBAL handle = const_cast<LPVOID>(memory);
  return Find(handle) ? handle : InvalidHandle();
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  std::lock_guard<std::mutex> lock(mutex);
  Block* block = Find(handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return handle;
  }
  if (block->magic == kMovableMagic) {
    Movables().erase(block);
    // A fixed block's memory belongs to the same allocation as its header and goes with it.
    std::free(block->data);
  }
  block->magic = 0;
  std::free(block);
  --liveBlocks;
  return nullptr;
}

namespace platform {
size_t LiveGlobalBlockCount() {
  std::lock_guard<std::mutex> lock(mutex);
  return liveBlocks;
}

void InjectMemoryFault(MemoryFaultOp op, unsigned nth) {
  // Runs before the mutex is taken, keeping the callback registration outside the lock.
  ResetHooksWithMachine();
  std::lock_guard<std::mutex> lock(mutex);
  Faults().push_back({op, nth, 0});
}

void ClearMemoryFaults() {
  // Leaves the always-move switch as it is.
  std::lock_guard<std::mutex> lock(mutex);
  Faults().clear();
}

void SetGlobalReAllocAlwaysMoves(bool on) {
  ResetHooksWithMachine();
  std::lock_guard<std::mutex> lock(mutex);
  reAllocAlwaysMoves = on;
}
}  // namespace platform
