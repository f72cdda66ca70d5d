/*
 * Allocates and frees driver memory with a small header in front of the caller's bytes. The header
 * holds the block's origin, so freeing needs only the pointer and does not ask KernelRoad again.
 */
#include "driver/graphics/PoolMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "driver/graphics/DriverPdev.h"
#include "platform/ddi/winddi.h"

namespace {

// Ahead of each block: where it came from, padded to keep the caller's
// bytes aligned.
constexpr size_t kHead = alignof(std::max_align_t);
constexpr uint32_t kFromPool = 0x4C4F4F50;  // "POOL"
constexpr uint32_t kFromHeap = 0x50414548;  // "HEAP"

}  // namespace

void* AllocDriverMemory(size_t bytes, bool zeroed) {
  // Without this check the sum below would wrap to a tiny allocation.
  if (bytes > SIZE_MAX - kHead) return nullptr;
  const size_t total = bytes + kHead;
  BYTE* block = nullptr;
  uint32_t origin = kFromHeap;
  if (KernelRoad()) {
    // The pool call takes a 32-bit size; a larger total would be cut by the cast.
    if (total > 0xFFFFFFFFu) return nullptr;
    block = static_cast<BYTE*>(EngAllocMem(zeroed ? FL_ZERO_MEMORY : 0, static_cast<ULONG>(total), kDriverPoolTag));
    origin = kFromPool;
  } else {
    block = static_cast<BYTE*>(zeroed ? std::calloc(1, total) : std::malloc(total));
  }
  if (block == nullptr) return nullptr;
  std::memcpy(block, &origin, sizeof origin);
  // The caller's pointer lies kHead bytes into the block, so only FreeDriverMemory can release it.
  return block + kHead;
}

void FreeDriverMemory(void* block) {
  if (block == nullptr) return;
  BYTE* head = static_cast<BYTE*>(block) - kHead;
  uint32_t origin = 0;
  std::memcpy(&origin, head, sizeof origin);
  if (origin == kFromPool) {
    EngFreeMem(head);
  } else {
    std::free(head);
  }
}
