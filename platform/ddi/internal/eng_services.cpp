// The engine's memory, error, arithmetic and printer services.
#include <cstdlib>
#include <cstring>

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
constexpr ULONG kMaxAllocation = 0x7FFF0000;

thread_local ULONG allocationsBeforeFailure = platform::ddi::kNoAllocationFailure;

}  // namespace

void platform::ddi::FailAllocationsAfterForTest(ULONG successes) { allocationsBeforeFailure = successes; }

PVOID EngAllocMem(ULONG fl, ULONG cj, ULONG tag) {
  if (cj == 0 || cj > kMaxAllocation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (allocationsBeforeFailure != platform::ddi::kNoAllocationFailure) {
    if (allocationsBeforeFailure == 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    --allocationsBeforeFailure;
  }
  constexpr size_t kHead =
      (sizeof(BlockHead) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
  BYTE* block = static_cast<BYTE*>((fl & FL_ZERO_MEMORY) ? std::calloc(1, kHead + cj) : std::malloc(kHead + cj));
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  BlockHead head{cj, tag, kBlockMagic};
  std::memcpy(block, &head, sizeof head);
  return block + kHead;
}

void EngFreeMem(PVOID pv) {
  if (pv == nullptr) return;
  constexpr size_t kHead =
      (sizeof(BlockHead) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
  std::free(static_cast<BYTE*>(pv) - kHead);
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
