// Heap blocks that report their own allocation failure.
#include "support/system/HeapMemory.h"

#include <cstdlib>

#include "support/system/ErrorReporter.h"

void* AllocMem(size_t size, BOOL zero) {
  // malloc(0) may give null; a block of one byte keeps "null means failure".
  const size_t bytes = size == 0 ? 1 : size;
  void* block = zero ? std::calloc(1, bytes) : std::malloc(bytes);
  if (block == nullptr) ShowInternalError(TEXT("malloc failed"));
  return block;
}

void FreeMem(void* block) { std::free(block); }
