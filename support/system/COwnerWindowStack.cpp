// The owner-window stack of the module's message boxes.
#include "support/system/COwnerWindowStack.h"

#include "platform/user/window.h"

constinit COwnerWindowStack OwnerWindows;

void COwnerWindowStack::Push(HWND window) {
  if (!window) return;
  if (count_ == kCapacity) {
    // Dropping the oldest keeps the newest window the owner; refusing the
    // push would leave a box owned by a window behind the one the user sees.
    for (int i = 1; i < kCapacity; ++i) saved_[i - 1] = saved_[i];
    --count_;
  }
  saved_[count_++] = current_;
  current_ = window;
}

void COwnerWindowStack::Pop(HWND window) {
  if (!window || window == current_) {
    if (count_ > 0) {
      current_ = saved_[--count_];
      saved_[count_] = nullptr;
    } else if (window) {
      current_ = nullptr;  // what it replaced was dropped by a full stack
    }
    return;
  }
  for (int i = count_ - 1; i >= 0; --i) {
    if (saved_[i] != window) continue;
    for (int j = i + 1; j < count_; ++j) saved_[j - 1] = saved_[j];
    saved_[--count_] = nullptr;
    return;
  }
}

// A box or progress window belongs above whatever popup of the current
// window (a dialog it opened) was active last. A handle the window system
// does not know (gone meanwhile) is given back as it is.
HWND COwnerWindowStack::GetOwner() const {
  const HWND popup = current_ ? GetLastActivePopup(current_) : nullptr;
  return popup ? popup : current_;
}
