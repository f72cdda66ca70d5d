// The hourglass while the user waits: shown from construction (or Begin)
// until Restore or destruction, which put back the cursor it replaced.
// Lives on the stack of the thread that shows it.
#pragma once

#include "platform/base/types.h"

class CBusyCursor {
 public:
  CBusyCursor();
  // Shows the hourglass only when `busy` is set.
  explicit CBusyCursor(BOOL busy);
  ~CBusyCursor();
  CBusyCursor(const CBusyCursor&) = delete;
  CBusyCursor& operator=(const CBusyCursor&) = delete;

  // Shows the hourglass and keeps the cursor it replaced.
  void Begin();
  // Puts back the kept cursor, if any, and forgets it.
  void Restore();

 private:
  HCURSOR previous_ = nullptr;
  bool holding_ = false;
};
