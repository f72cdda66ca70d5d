// Owned<Traits>: the sole owner of one handle of a system resource (a
// kernel object, a GDI object, a block of global memory, a loaded library),
// which it releases exactly once: in reset() or the destructor, unless
// release() hands it on first. It moves and never copies.
//
// The traits name the handle type, the value that means "nothing" (the one
// the resource's creating function returns on failure) and the function
// that releases the resource; ReleasedBy makes them from the release
// function, and OwnedHandles.h and OwnedGdi.h declare the kinds the system
// uses. Construct the owner directly from the creating
// call, so that a failed creation leaves it holding nothing:
//
//   OwnedHandle event(CreateEvent(nullptr, TRUE, FALSE, nullptr));
//   if (!event) return false;
//
// A release made by the owner leaves the thread's last error as it was, so
// that a function failing halfway returns the reason of its failure, not
// of its clean-up. Code that must know whether a release succeeded (a
// file's close may report a failed write) releases by hand what
// release() gives it. One thread at a time, like the handle itself.
#pragma once

#include "platform/base/error.h"
#include "platform/base/types.h"

template <class H>
H NullHandle() {
  return nullptr;
}

// The traits of a handle `H` released by calling `release` with it, which
// holds nothing when it equals `none()`. What the release returns is not
// looked at: an owner letting go has nothing to do about a failure.
template <class H, auto release, H (*none)() = NullHandle<H>>
struct ReleasedBy {
  using Handle = H;
  static Handle None() { return none(); }
  static void Release(Handle handle) { (void)release(handle); }
};

template <class Traits>
class Owned {
 public:
  using Handle = typename Traits::Handle;

  Owned() noexcept = default;
  explicit Owned(Handle handle) noexcept : handle_(handle) {}
  Owned(Owned&& other) noexcept : handle_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { reset(); }

  // The handle, still owned; Traits::None() when nothing is held.
  [[nodiscard]] Handle get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != Traits::None(); }

  // Gives the handle up to the caller, who releases it from then on.
  [[nodiscard]] Handle release() noexcept {
    const Handle handle = handle_;
    handle_ = Traits::None();
    return handle;
  }

  // Releases what is held (nothing when it is `handle` itself) and takes
  // `handle` instead.
  void reset(Handle handle = Traits::None()) noexcept {
    const Handle old = handle_;
    handle_ = handle;
    if (old == Traits::None() || old == handle) return;
    const DWORD error = GetLastError();
    Traits::Release(old);
    SetLastError(error);
  }

  // For a function that gives a new handle through a pointer: releases what
  // is held and returns where to put the new one.
  [[nodiscard]] Handle* put() noexcept {
    reset();
    return &handle_;
  }

 private:
  Handle handle_ = Traits::None();
};
