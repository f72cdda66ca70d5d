// The stack of windows that own the library's message boxes and progress
// windows: the window pushed last owns them until it is popped.
//
// One instance per module (OwnerWindows below), constant-initialised, so it
// exists before any start-up code of the module runs. Used from the
// user-interface thread only; not locked.
#pragma once

#include "platform/base/types.h"

class COwnerWindowStack {
 public:
  // The number of earlier owners the stack keeps.
  static constexpr int kCapacity = 5;

  constexpr COwnerWindowStack() = default;

  // Makes `window` the owner and keeps the one it replaces. A null window
  // changes nothing. When all five slots are in use the oldest kept owner
  // is dropped to make room, so the window pushed last is always the owner.
  void Push(HWND window);

  // Without a window: the owner kept last becomes the owner again (nothing
  // on an empty stack). With a window: that window leaves the stack wherever
  // it stands: when it is the owner, the owner kept last (or none) takes its place;
  // when it is a kept owner, only that entry goes; when it is not on the
  // stack, nothing changes. A window that is destroyed while windows pushed
  // after it still live pops itself this way, so it never becomes the owner
  // again.
  void Pop(HWND window = nullptr);

  // The window that owns boxes now: the last active popup of the current
  // owner (GetLastActivePopup: the owner itself when it has none), or null.
  HWND GetOwner() const;

  // The number of kept owners (0 to kCapacity).
  int GetCount() const { return count_; }

 private:
  HWND current_ = nullptr;
  HWND saved_[kCapacity] = {};
  int count_ = 0;
};

// The module's owner-window stack.
extern constinit COwnerWindowStack OwnerWindows;
