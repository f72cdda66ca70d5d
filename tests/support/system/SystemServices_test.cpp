// Text on the clipboard, and environment strings expanded in place.
#include "support/system/SystemServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "platform/base/memory.h"
#include "platform/kernel/environment.h"
#include "platform/user/clipboard.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

// The text must arrive as CF_TEXT in both builds. In the Unicode build U+00E9 has to become the
// single byte E9; in the other build that byte is passed in directly.
TEST_F(SupportTest, TextGoesOnTheClipboard) {
#ifdef UNICODE
  ASSERT_TRUE(CopyTextToClipboard(u"caf\u00e9 50%"));
#else
  ASSERT_TRUE(CopyTextToClipboard("caf\xe9 50%"));
#endif
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The block belongs to the clipboard, so it is locked and unlocked here but not freed.
  const HANDLE block = GetClipboardData(CF_TEXT);
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(block)), "caf\xe9 50%");
  GlobalUnlock(block);
  ASSERT_TRUE(CloseClipboard());

  // Held open by another thread: nothing is taken and the failure is told.
  std::atomic<int> step{0};
  // The two threads take turns through step: 1 means the holder has the clipboard open, 2 that the
  // attempt is over. The copy below therefore falls wholly within the time it is held.
  std::thread holder([&] {
    EXPECT_TRUE(OpenClipboard(nullptr));
    step = 1;
    while (step != 2) std::this_thread::yield();
    EXPECT_TRUE(CloseClipboard());
  });
  while (step != 1) std::this_thread::yield();
  EXPECT_FALSE(CopyTextToClipboard(TEXT("x")));
  step = 2;
  holder.join();
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "caf\xe9 50%") << "kept";
  GlobalUnlock(GetClipboardData(CF_TEXT));
  ASSERT_TRUE(CloseClipboard());
}

TEST_F(SupportTest, ABlockThatDoesNotLockLeavesTheClipboardAndNoBlockBehind) {
  ASSERT_TRUE(CopyTextToClipboard(TEXT("before")));
  // Counted after the first copy, so the block now on the clipboard is included. An equal count
  // after the failure means the new block was freed.
  const size_t live = platform::LiveGlobalBlockCount();
  platform::InjectMemoryFault(platform::MemoryFaultOp::Lock);
  EXPECT_FALSE(CopyTextToClipboard(TEXT("after")));
  EXPECT_EQ(platform::LiveGlobalBlockCount(), live);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "before");
  GlobalUnlock(GetClipboardData(CF_TEXT));
  ASSERT_TRUE(CloseClipboard());
}

TEST_F(SupportTest, EnvironmentStringsAreExpandedInPlace) {
  ASSERT_TRUE(SetEnvironmentVariable(TEXT("VQX_PART"), TEXT("middle")));
  TCHAR text[64] = TEXT("a-%VQX_PART%-b");
  // "a-middle-b" has 10 characters, and the terminator makes 11.
  EXPECT_EQ(ExpandEnvironmentInPlace(text, 64), 11u) << "with the terminator";
  EXPECT_EQ(std::basic_string<TCHAR>(text), TEXT("a-middle-b"));
}

}  // namespace
}  // namespace vqxtest
