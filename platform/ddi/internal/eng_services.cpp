// The engine's memory, error, arithmetic and printer services.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/error.h"
#include "platform/base/muldiv.h"
#include "platform/ddi/internal/engine_memory.h"
#include "platform/ddi/winddi.h"
#include "platform/spooler/winspool.h"

namespace {

// Each block carries its size and tag ahead of the caller's bytes, so that
// a pool tag can be checked when the block is freed.
struct BlockHead {
  size_t size;
  ULONG tag;
  ULONG magic;
};
constexpr ULONG kBlockMagic = 0x4B4C4245;  // "EBLK"
// The limit leaves room for the head, so kHead + cj can't wrap even where size_t has 32 bits.
constexpr ULONG kMaxAllocation = 0x7FFF0000;

// Successes left before simulated failures begin. It is per thread, so a test affects just the
// thread that sets it.
thread_local ULONG allocationsBeforeFailure = platform::ddi::kNoAllocationFailure;

// The head's size rounded up to the strictest alignment, so the caller's bytes are aligned as
// malloc's are: at an alignment of 16, a 12-byte head takes 16 bytes.
constexpr size_t kHead =
    (sizeof(BlockHead) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

// The pool's live blocks by tag, for the leak checks of tests.
std::mutex& TagsMutex() {
  // Built on first use, so allocations made during static initialization find it ready.
  static std::mutex mutex;
  return mutex;
}
std::map<ULONG, ULONG>& LiveBlocks() {
  static std::map<ULONG, ULONG> blocks;
  return blocks;
}

}  // namespace

void platform::ddi::FailAllocationsAfterForTest(ULONG successes) { allocationsBeforeFailure = successes; }

ULONG platform::ddi::LivePoolBlocks(ULONG tag) {
  std::lock_guard lock(TagsMutex());
  const auto found = LiveBlocks().find(tag);
  return found != LiveBlocks().end() ? found->second : 0;
}

PVOID EngAllocMem(ULONG fl, ULONG cj, ULONG tag) {
  if (cj == 0 || cj > kMaxAllocation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (allocationsBeforeFailure != platform::ddi::kNoAllocationFailure) {
    // The count stays at 0 once reached: after setting 2, two allocations pass this check and
    // later ones fail until it is set again.
    if (allocationsBeforeFailure == 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    --allocationsBeforeFailure;
  }
  BYTE* block = static_cast<BYTE*>((fl & FL_ZERO_MEMORY) ? std::calloc(1, kHead + cj) : std::malloc(kHead + cj));
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  BlockHead head{cj, tag, kBlockMagic};
  std::memcpy(block, &head, sizeof head);
  {
    std::lock_guard lock(TagsMutex());
    // Counted only once the block exists, so failed allocations leave no trace in the leak checks.
    ++LiveBlocks()[tag];
  }
  return block + kHead;
}

void EngFreeMem(PVOID pv) {
  if (pv == nullptr) return;
  // Undoes the offset added by EngAllocMem; a pointer from elsewhere would have no head here.
  BYTE* block = static_cast<BYTE*>(pv) - kHead;
  BlockHead head;
  std::memcpy(&head, block, sizeof head);
  {
    std::lock_guard lock(TagsMutex());
    auto found = LiveBlocks().find(head.tag);
    // Dropping the entry at zero keeps the map to tags that still have live blocks.
    if (found != LiveBlocks().end() && --found->second == 0) LiveBlocks().erase(found);
  }
  std::free(block);
}

void EngSetLastError(ULONG iError) { SetLastError(iError); }

ULONG EngGetLastError() { return GetLastError(); }

INT EngMulDiv(INT a, INT b, INT c) { return MulDiv(a, b, c); }

DWORD EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, DWORD* pType, BYTE* pData, DWORD cbSize, DWORD* pcbNeeded) {
  return GetPrinterDataW(hPrinter, pValueName, pType, pData, cbSize, pcbNeeded);
}

BOOL EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, DWORD* pcWritten) {
  return WritePrinter(hPrinter, pBuf, cbBuf, pcWritten);
}
