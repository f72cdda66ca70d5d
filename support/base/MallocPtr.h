// MallocPtr<T>: the owner of a block from malloc, calloc, realloc or
// strdup (_tcsdup), freed with free: for blocks whose size is known only at
// run time (records with a variable tail, C strings copied for a system
// call) and for blocks handed to or taken from C code that frees them
// itself. Objects made with new are owned by std::unique_ptr instead.
//
//   MallocPtr<TCHAR> copy(_tcsdup(text));
//   if (!copy) return false;
//
// reset() on a realloc'ed block: take the new address only after realloc
// succeeded (a failed realloc leaves the old block where it was).
#pragma once

#include <cstdlib>
#include <memory>

struct FreeDeleter {
  void operator()(void* block) const noexcept { std::free(block); }
};

template <class T>
using MallocPtr = std::unique_ptr<T, FreeDeleter>;
