/*
 * Both setters compare with a remembered value first, so a repeated request never reaches the
 * system.
 */
#include "support/system/CCursorState.h"

#include "platform/user/cursor.h"

void CCursorState::SetCursor(HCURSOR cursor) {
  if (cursor == cursor_) return;
  ::SetCursor(cursor);
  cursor_ = cursor;
}

void CCursorState::ShowCursor(BOOL show) {
  const int state = show ? 1 : 0;
  if (state == shown_) return;
  ::ShowCursor(show);
  shown_ = state;
}
