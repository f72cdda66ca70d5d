#include <gtest/gtest.h>

#include "platform/user/cursor.h"
#include "support/system/CBusyCursor.h"
#include "support/system/CCursorState.h"
#include "tests/support/support_fixture.h"

namespace {

using vqxtest::SupportTest;

TEST_F(SupportTest, BusyCursorRestoresWhatItReplaced) {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  SetCursor(arrow);
  {
    CBusyCursor busy;
    EXPECT_EQ(GetCursor(), wait);
    busy.Begin();  // a second Begin must not make the hourglass the cursor to restore
    busy.Restore();
    EXPECT_EQ(GetCursor(), arrow);
    SetCursor(nullptr);
  }
  EXPECT_EQ(GetCursor(), nullptr);  // restored once only
  SetCursor(arrow);
  {
    CBusyCursor notBusy(FALSE);
    EXPECT_EQ(GetCursor(), arrow);
  }
  EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(SupportTest, CursorStateCallsOnlyOnChange) {
  CCursorState state;
  const int count = ShowCursor(TRUE);
  ShowCursor(FALSE);
  state.ShowCursor(TRUE);
  state.ShowCursor(TRUE);
  EXPECT_EQ(ShowCursor(TRUE), count + 1);  // one call from the state, one from here
  ShowCursor(FALSE);
  state.ShowCursor(FALSE);  // back where the test started

  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  state.SetCursor(wait);
  SetCursor(nullptr);
  state.SetCursor(wait);  // remembered: no call
  EXPECT_EQ(GetCursor(), nullptr);
}

}  // namespace
