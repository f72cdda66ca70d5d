/*
 * Checks that broadcasts succeed at once when no window exists, and that sending to an invalid
 * window handle fails with an error and a zeroed result.
 */
#include "platform/user/messages.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "tests/common/machine_fixture.h"

namespace {

using vqxtest::MachineTest;

TEST_F(MachineTest, ABroadcastWithNoWindowsIsDoneAtOnce) {
  DWORD_PTR result = 99;
  EXPECT_NE(SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, 0, 0, SMTO_NORMAL, 1000, &result), 0);
  EXPECT_EQ(result, 0u);
  EXPECT_NE(SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, 0, SMTO_ABORTIFHUNG, 1000, nullptr), 0);

  // Set back to 99 to show that a failing call also writes zero.
  result = 99;
  EXPECT_EQ(SendMessageTimeoutW(reinterpret_cast<HWND>(0x4242), WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(result, 0u);
}

}  // namespace
