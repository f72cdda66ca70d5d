#include "support/system/CBusyCursor.h"

#include "platform/user/cursor.h"

CBusyCursor::CBusyCursor() { Begin(); }

CBusyCursor::CBusyCursor(BOOL busy) {
  if (busy) Begin();
}

CBusyCursor::~CBusyCursor() { Restore(); }

void CBusyCursor::Begin() {
  HCURSOR replaced = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // A second Begin keeps the cursor of the first, so Restore gets back to
  // what was there before the hourglass.
  if (!holding_) {
    previous_ = replaced;
    holding_ = true;
  }
}

void CBusyCursor::Restore() {
  if (!holding_) return;
  SetCursor(previous_);
  previous_ = nullptr;
  holding_ = false;
}
