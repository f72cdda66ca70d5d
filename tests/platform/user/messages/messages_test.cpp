/*
 * Checks that a broadcast succeeds at once with a zero result when no window exists, that a bad
 * window handle is refused, and that registered message names map to stable numbers between 0xC000
 * and 0xFFFF.
 */
#include "platform/user/messages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/base/error.h"
#include "tests/common/machine_fixture.h"

namespace {

using vqxtest::MachineTest;

TEST_F(MachineTest, ABroadcastWithNoWindowsIsDoneAtOnce) {
  // The 99 is a marker: the zero expected below can then come only from the call.
  DWORD_PTR result = 99;
  EXPECT_NE(SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, 0, 0, SMTO_NORMAL, 1000, &result), 0);
  EXPECT_EQ(result, 0u);
  EXPECT_NE(SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, 0, SMTO_ABORTIFHUNG, 1000, nullptr), 0);

  result = 99;
  EXPECT_EQ(SendMessageTimeoutW(reinterpret_cast<HWND>(0x4242), WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(result, 0u);
}

TEST(RegisteredMessages, OneNumberPerNameWhateverItsCaseAndDistinctNumbersForOtherNames) {
  const UINT deleteHandler = RegisterWindowMessageA("VQM_WM_DELETEHANDLER");
  EXPECT_GE(deleteHandler, 0xC000u);
  EXPECT_LE(deleteHandler, 0xFFFFu);
  EXPECT_EQ(RegisterWindowMessageA("vqm_wm_deletehandler"), deleteHandler);
  // The wide form must find the name registered through the ANSI form.
  EXPECT_EQ(RegisterWindowMessageW(u"VQM_WM_DeleteHandler"), deleteHandler);
  // Many names: each its own number, all in range.
  std::set<UINT> numbers{deleteHandler};
  for (int i = 0; i < 500; ++i) {
    const UINT number = RegisterWindowMessageA(("Test_Message_" + std::to_string(i)).c_str());
    EXPECT_GE(number, 0xC000u);
    // The set already holds the first number, so a clash with that one fails here as well.
    EXPECT_TRUE(numbers.insert(number).second) << i;
  }

  SetLastError(0);
  EXPECT_EQ(RegisterWindowMessageA(""), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);
}

}  // namespace
