// The standard scroll bars: ranges, positions kept inside them, and the
// client area they take while shown.
#include "platform/user/scroll_bars.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/user/metrics.h"
#include "tests/platform/user/window_fixture.h"

namespace {

using vqxtest::WindowTest;

// Walks one window through showing, moving and hiding its bars. The client size is read again
// after the changes, because a visible bar takes its thickness from it.
TEST_F(WindowTest, ScrollBarsKeepTheirPositionInRangeAndTakeClientArea) {
  ASSERT_NE(RecordingClass("scrolled"), 0);
  HWND window = CreateWindowExA(0, "scrolled", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, Module(), nullptr);
  ASSERT_NE(window, nullptr);
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 100);

  ASSERT_TRUE(SetScrollRange(window, SB_VERT, 0, 9, TRUE));
  EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL) << "a range shows the bar";
  GetClientRect(window, &client);
  // The vertical bar narrows the client area and leaves its height alone.
  EXPECT_EQ(client.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(client.bottom, 100);

  // SetScrollPos returns the old position, so each row's previous is the now of the row before.
  // With the range 0 to 9, 12 is stored as 9 and -3 as 0.
  const struct { int set, previous, now; } positions[] = {{4, 0, 4}, {12, 4, 9}, {-3, 9, 0}, {9, 0, 9}};
  for (const auto& c : positions) {
    EXPECT_EQ(SetScrollPos(window, SB_VERT, c.set, TRUE), c.previous) << c.set;
    EXPECT_EQ(GetScrollPos(window, SB_VERT), c.now) << c.set;
  }
  // The position was 9, beyond the new end of 5.
  ASSERT_TRUE(SetScrollRange(window, SB_VERT, 0, 5, FALSE));
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 5) << "a narrower range pulls the position in";
  int low = -1, high = -1;
  ASSERT_TRUE(GetScrollRange(window, SB_VERT, &low, &high));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 5);

  ASSERT_TRUE(ShowScrollBar(window, SB_HORZ, TRUE));
  GetClientRect(window, &client);
  EXPECT_EQ(client.bottom, 100 - GetSystemMetrics(SM_CYHSCROLL));
  // Equal ends leave nothing to scroll, so the bar goes and the position falls from 5 to 0.
  ASSERT_TRUE(SetScrollRange(window, SB_VERT, 0, 0, TRUE));
  EXPECT_FALSE(GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL) << "an empty range hides the bar";
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 0);
  // The horizontal bar was still showing. Hiding both gives back the full 200 by 100.
  ASSERT_TRUE(ShowScrollBar(window, SB_BOTH, FALSE));
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 100);

  SetLastError(0);
  EXPECT_FALSE(SetScrollRange(window, SB_CTL, 0, 3, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(ShowScrollBar(nullptr, SB_VERT, TRUE));
  DestroyWindow(window);
}

}  // namespace
