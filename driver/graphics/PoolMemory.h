// The driver's own memory blocks. A driver whose output goes into the print
// job (KernelRoad) runs where it has no heap of its own: its blocks come
// from the engine's pool under the driver's tag, the four bytes of the
// stream's magic, so that the engine can account for them. The driver that
// writes job files takes them from the C++ heap. A block remembers where it
// came from and goes back there, whichever road is chosen meanwhile.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include "platform/base/types.h"

// "QUIL" read as a little-endian 32-bit number.
constexpr ULONG kDriverPoolTag = 0x4C495551;

// A block of `bytes` (zero-filled when `zeroed`), aligned for any type;
// null when memory is short.
[[nodiscard]] void* AllocDriverMemory(size_t bytes, bool zeroed);
// Frees a block of AllocDriverMemory; null is ignored.
void FreeDriverMemory(void* block);

struct DriverMemoryDelete {
  void operator()(void* block) const { FreeDriverMemory(block); }
};
// An array of a trivial type in driver memory.
template <class T>
using DriverBuffer = std::unique_ptr<T[], DriverMemoryDelete>;
template <class T>
DriverBuffer<T> MakeDriverBuffer(size_t count, bool zeroed = false) {
  if (count > static_cast<size_t>(-1) / sizeof(T)) return DriverBuffer<T>();
  return DriverBuffer<T>(static_cast<T*>(AllocDriverMemory(count * sizeof(T), zeroed)));
}

// The allocator of the driver's containers (std::bad_alloc when short).
template <class T>
struct DriverAllocator {
  using value_type = T;
  DriverAllocator() = default;
  template <class U>
  DriverAllocator(const DriverAllocator<U>&) {}
  T* allocate(size_t count) {
    if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    void* block = AllocDriverMemory(count * sizeof(T), false);
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t) { FreeDriverMemory(block); }
  template <class U>
  bool operator==(const DriverAllocator<U>&) const {
    return true;
  }
  template <class U>
  bool operator!=(const DriverAllocator<U>&) const {
    return false;
  }
};
