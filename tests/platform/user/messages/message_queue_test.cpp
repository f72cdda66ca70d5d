// Thread message queues: order and filters, the quit request, posting across
// threads and the waits it wakes.
#include "platform/user/message_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/waits.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {
namespace {

class MessageQueueTest : public MachineTest {
 protected:
  void TearDown() override {
    // Leaves this thread's queue empty for the next test.
    MSG message;
    // PeekMessageA returns true for a quit request as well, so a leftover one is removed too,
    // where a GetMessageA loop would stop at it. On an empty queue it returns at once instead of
    // blocking.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    MachineTest::TearDown();
  }
};

// Makes a handle from a bare number, with no window behind it. -1 becomes a handle with all bits
// set, the filter value for messages that belong to no window.
HWND Window(uintptr_t value) { return reinterpret_cast<HWND>(value); }

TEST_F(MessageQueueTest, MessagesComeOutInPostedOrderThroughTheFilters) {
  const DWORD self = GetCurrentThreadId();
  MSG message{};
  ASSERT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) << "makes the queue, empty";
  ASSERT_TRUE(PostThreadMessageA(self, WM_USER + 1, 10, 0));
  ASSERT_TRUE(PostThreadMessageW(self, WM_APP, 20, 0));
  ASSERT_TRUE(PostThreadMessageA(self, WM_USER + 2, 30, 0));

  // The rows share one queue holding 10, 20 and 30, so their order matters. The third row takes 30
  // and the fourth takes 10; the fifth then finds 20, which the first row only looked at, and the
  // last finds nothing.
  const struct {
    HWND window;
    UINT first, last, flags;
    UINT expected;  // 0: none passes
    WPARAM wParam;
  } steps[] = {
      {nullptr, WM_APP, WM_APP, PM_NOREMOVE, WM_APP, 20},  // a later message by its range, left in place
      {Window(0x1234), 0, 0, PM_REMOVE, 0, 0},             // no message is for that window
      {nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE, WM_USER + 2, 30},
      {Window(-1), 0, 0, PM_REMOVE, WM_USER + 1, 10},  // thread messages only
      {nullptr, 0, 0, PM_REMOVE, WM_APP, 20},
      {nullptr, 0, 0, PM_REMOVE, 0, 0},
  };
  for (const auto& step : steps) {
    // Cleared for each row, so that values from the row before cannot satisfy the checks.
    message = MSG{};
    const BOOL found = PeekMessageW(&message, step.window, step.first, step.last, step.flags);
    EXPECT_EQ(found != FALSE, step.expected != 0) << step.expected;
    if (!found) continue;
    EXPECT_EQ(message.message, step.expected);
    EXPECT_EQ(message.wParam, step.wParam);
    EXPECT_EQ(message.hwnd, nullptr);
  }
}

TEST_F(MessageQueueTest, AQuitRequestComesAfterThePostedMessagesAndOnce) {
  MSG message{};
  // The quit is kept as a request beside the posted messages, not in line with them: made first,
  // it still comes out after WM_USER.
  PostQuitMessage(3);
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0));
  PostQuitMessage(5);  // replaces the code of the one not taken yet

  // WM_USER lies just below this range and WM_QUIT is outside it too, so neither is handed out.
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_USER + 1, WM_APP, PM_NOREMOVE)) << "outside the range";
  EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), 1);
  EXPECT_EQ(message.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessageA(&message, Window(0x1234), 0, 0, PM_NOREMOVE)) << "any window filter takes the quit";
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  // GetMessage returns 0 for WM_QUIT alone, which is what ends a usual message loop. The exit code
  // travels in wParam: 5, not the earlier 3.
  EXPECT_EQ(GetMessageW(&message, nullptr, WM_QUIT, WM_QUIT), 0);
  EXPECT_EQ(message.wParam, 5u);
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "taken once";
}

TEST_F(MessageQueueTest, OnlyAThreadWithAQueueTakesPostedMessages) {
  // The events force one order: the worker publishes its id and stops at go, so the first post
  // meets a running thread without a queue. It then makes its queue and sets made, and looks for
  // the message only after posted.
  std::atomic<DWORD> id{0};
  HANDLE made = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE posted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<WPARAM> received{0};
  std::thread worker([&] {
    id = GetCurrentThreadId();
    WaitForSingleObject(go, INFINITE);
    MSG message{};
    // Nothing is waiting here; the call matters because it gives the thread its queue. Setting
    // made any earlier would let the second post fail.
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(made);
    WaitForSingleObject(posted, INFINITE);
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) received = message.wParam;
  });
  while (id == 0) std::this_thread::yield();
  // The error code is read straight after the failed call, before another call on this thread can
  // change it.
  EXPECT_FALSE(PostThreadMessageA(id, WM_USER, 1, 0)) << "no queue yet";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  SetEvent(go);
  WaitForSingleObject(made, INFINITE);
  EXPECT_TRUE(PostThreadMessageA(id, WM_USER, 2, 0));
  SetEvent(posted);
  worker.join();
  // Only the second post arrived; the refused one was not kept for the queue made later.
  EXPECT_EQ(received.load(), 2u);
  // The join above guarantees that the thread has ended, so its old id no longer leads to a queue.
  EXPECT_FALSE(PostThreadMessageA(id, WM_USER, 3, 0)) << "the queue went with its thread";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  for (HANDLE event : {made, go, posted}) CloseHandle(event);
}

TEST_F(MessageQueueTest, APostFromAnotherThreadWakesTheOwnersWaits) {
  // The first pass wakes the owner from MsgWaitForMultipleObjects and then fetches the message;
  // the second lets GetMessageA do the blocking itself.
  for (const bool withGetMessage : {false, true}) {
    std::atomic<DWORD> id{0};
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> waitResult{0};
    std::atomic<WPARAM> received{0};
    std::thread owner([&] {
      MSG message{};
      // The queue must exist and id must be set before ready is signalled, or the post below could
      // be refused or go to thread 0.
      PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
      id = GetCurrentThreadId();
      SetEvent(ready);
      if (!withGetMessage) waitResult = MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
      if (GetMessageA(&message, nullptr, 0, 0) == 1) received = message.wParam;
    });
    WaitForSingleObject(ready, INFINITE);
    // The owner may or may not be blocked yet when this arrives. Both orders must end the same
    // way, since a message already waiting and not yet seen also satisfies the wait.
    ASSERT_TRUE(PostThreadMessageW(id, WM_APP + 1, 77, 0));
    owner.join();
    if (!withGetMessage) {
      // With no handles to wait for, the result for input is WAIT_OBJECT_0 + 0.
      EXPECT_EQ(waitResult.load(), static_cast<DWORD>(WAIT_OBJECT_0));
    }
    EXPECT_EQ(received.load(), 77u) << withGetMessage;
    CloseHandle(ready);
  }
}

TEST_F(MessageQueueTest, InputAlreadySeenDoesNotWakeAWait) {
  platform::UseTestClock(SYSTEMTIME{2024, 3, 0, 1, 12, 0, 0, 0});
  MSG message{};
  // This look comes before the post, so the message posted next counts as new.
  PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0));
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0))
      << "new since the thread last looked";
  // PM_NOREMOVE leaves the message in the queue but marks it as seen. The same wait, which
  // succeeded a moment ago, now runs into its timeout, so a thread must empty its queue before it
  // waits again.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT))
      << "still there, but seen";
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_TIMER), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(MessageQueueTest, AFullQueueRefusesMore) {
  const DWORD self = GetCurrentThreadId();
  MSG message{};
  PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
  // Each message carries its number in wParam, so the 0 read back below shows that the oldest one
  // comes out first and that the refused post pushed nothing out. Taking that one frees a single
  // place; TearDown clears the rest.
  for (size_t i = 0; i < platform::kMaxPostedMessages; ++i) ASSERT_TRUE(PostThreadMessageA(self, WM_USER, i, 0)) << i;
  EXPECT_FALSE(PostThreadMessageA(self, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.wParam, 0u);
  EXPECT_TRUE(PostThreadMessageA(self, WM_USER, 0, 0)) << "room again";
}

TEST_F(MessageQueueTest, OnlyThreadMessagesCanBeDispatchedWithoutWindows) {
  // Without a window there is no procedure to call, so dispatching does nothing and returns 0.
  // WM_USER is not a key message, so there is nothing to translate either.
  MSG message{nullptr, WM_USER, 0, 0, 0, POINT{0, 0}};
  EXPECT_EQ(DispatchMessageA(&message), 0);
  EXPECT_FALSE(TranslateMessage(&message));
  message.hwnd = Window(0x1234);
  // Dispatching returns 0 in both cases, and only the error code tells the bad handle apart.
  // Clearing it first proves that the code comes from this call.
  SetLastError(0);
  EXPECT_EQ(DispatchMessageW(&message), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
}  // namespace vqxtest
