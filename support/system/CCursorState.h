// Sets the cursor and its visibility only when they change, so that a
// window that sets them on every mouse move does not flicker or unbalance
// the display counter.
#pragma once

#include "platform/base/types.h"

class CCursorState {
 public:
  // Calls SetCursor and remembers the handle, unless it is the one last set.
  void SetCursor(HCURSOR cursor);
  // Calls ShowCursor and remembers the state, unless it is the one last set.
  void ShowCursor(BOOL show);

 private:
  HCURSOR cursor_ = nullptr;
  int shown_ = -1;  // not yet set
};
