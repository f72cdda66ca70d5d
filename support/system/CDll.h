// CDll: the owner of one loaded library; every run-time binding of a
// library in the system goes through it.
//
// Ownership: the object holds one load of the module until Free, Detach or the
// destructor, and owns heap copies of the name it loaded and of the module's
// full path (both kept after Free). Load on an object that already holds a
// module frees that one first. A failed Load shows message
// kStrLibraryLoadFailed (the name and the system's error text) unless quiet,
// and leaves the object empty. One thread at a time.
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/module.h"
#include "support/base/CUseCount.h"
#include "support/base/MallocPtr.h"
#include "support/system/OwnedHandles.h"

class CDll {
 public:
  // With a name, loads it at once (check GetHandle).
  explicit CDll(LPCTSTR name = nullptr, bool quiet = false);
  virtual ~CDll();
  CDll(const CDll&) = delete;
  CDll& operator=(const CDll&) = delete;

  [[nodiscard]] bool Load(LPCTSTR name, bool quiet);
  // The entry point of that name or ordinal, or null (also when nothing is
  // loaded).
  [[nodiscard]] FARPROC GetProcAddress(LPCSTR name) const;
  [[nodiscard]] FARPROC GetProcAddress(WORD ordinal) const;
  virtual HMODULE GetHandle() const { return module_.get(); }
  // Frees the library when loaded; the handle becomes null, the name and the
  // path stay.
  void Free();
  // Gives the module up without freeing it; the caller owns that load.
  [[nodiscard]] HMODULE Detach();

  // The name given to the last successful Load and the module's full path;
  // null before one.
  LPCTSTR GetName() const { return name_.get(); }
  LPCTSTR GetPath() const { return path_.get(); }
  // Incremented by every successful Load and by the users that share the
  // library.
  CUseCount& UseCount() { return useCount_; }

 private:
  void ForgetNames();

  MallocPtr<TCHAR> name_;
  MallocPtr<TCHAR> path_;
  OwnedLibrary module_;
  CUseCount useCount_;
};
