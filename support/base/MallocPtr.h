// MallocPtr<T>: the owner of a block from malloc, calloc, realloc or
// strdup (_tcsdup), freed with free: for blocks whose size is known only at
// run time (records with a variable tail, C strings copied for a system
// call) and for blocks handed to or taken from C code that frees them
// itself. Objects made with new are owned by std::unique_ptr instead.
//
//   MallocPtr<TCHAR> copy(_tcsdup(text));
//   if (!copy) return false;
//
// Reallocate() resizes the block with realloc and takes the new address
// only when realloc succeeded (a failed realloc leaves the old block where
// it was, still owned).
#pragma once

#include <cstdlib>
#include <memory>

struct FreeDeleter {
  void operator()(void* block) const noexcept { std::free(block); }
};

template <class T>
using MallocPtr = std::unique_ptr<T, FreeDeleter>;

// Resizes `block` to `bytes` (realloc); false, the block as it was, when
// that fails. For trivially copyable T only, as realloc moves bytes.
template <class T>
[[nodiscard]] bool Reallocate(MallocPtr<T>& block, size_t bytes) {
  void* resized = std::realloc(block.get(), bytes);
  if (resized == nullptr) return false;
  (void)block.release();  // realloc has freed or kept it: `resized` is the block now
  block.reset(static_cast<T*>(resized));
  return true;
}
