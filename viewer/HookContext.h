// HookContext: numbers for pointers that must pass through the reader's
// 32-bit callback context. A drawing registers what its hooks need for its
// own time and hands the number to VqSetCallback; the hook looks it up.
//
// Numbers are never 0 (the reader's "no context") and are not reused while
// registered. Threads: any; registration and look-up are locked.
#pragma once

#include "platform/base/types.h"

class HookContext {
 public:
  explicit HookContext(void* target);
  ~HookContext();
  HookContext(const HookContext&) = delete;
  HookContext& operator=(const HookContext&) = delete;

  DWORD number() const { return number_; }
  // What `number` was registered for; null when it is not registered.
  static void* Find(DWORD number);

 private:
  DWORD number_ = 0;
};
