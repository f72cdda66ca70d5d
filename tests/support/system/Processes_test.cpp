// Starting programs and waiting for them and for objects: retries and
// reports, message dispatch during the waits, WM_QUIT, cancel, time-outs
// (also across the wrap of the tick count) and waits for all.
#include "support/system/Processes.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/waits.h"
#include "platform/user/message_queue.h"
#include "platform/user/messagebox.h"
#include "platform/user/show_commands.h"
#include "platform/user/window.h"
#include "support/ui/ProgressWaits.h"
#include "tests/support/support_fixture.h"
#include "tests/support/wait_fixture.h"

namespace vqxtest {
namespace {

class ProcessesTest : public WaitTest {
 protected:
  // Time-outs are then measured on a simulated tick count, which lets tests compare elapsed time
  // exactly instead of within a tolerance.
  static void UseTestClock(ULONGLONG tickCount = 1000) {
    platform::UseTestClock(SYSTEMTIME{2024, 5, 0, 2, 12, 0, 0, 0}, tickCount);
  }
};

// Takes the WM_QUIT out of the queue, so a quit left by one wait cannot end the next. The code is
// written only when a quit was found.
bool QueueHasQuit(WPARAM* code) {
  MSG message{};
  if (!PeekMessage(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
  *code = message.wParam;
  return true;
}

// The delay lies between attempts: three attempts pause twice, a single one not at all. Quiet
// suppresses the box but changes neither the retries nor the result.
TEST_F(ProcessesTest, AProgramThatCannotStartIsTriedAgainThenReportedOnce) {
  const struct {
    int attempts;
    bool quiet;
    DWORD waited;
    size_t boxes;
  } cases[] = {{3, false, 2 * kRunProcessRetryDelay, 1}, {3, true, 2 * kRunProcessRetryDelay, 0}, {1, false, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attempts);
    UseTestClock();
    platform::ClearMessageBoxLog();
    const DWORD before = GetTickCount();
    EXPECT_FALSE(RunProcess(TEXT("no_such_program.exe /x"), SW_SHOWNORMAL, c.attempts, false, c.quiet));
    EXPECT_EQ(GetTickCount() - before, c.waited) << "a pause between attempts, none after the last";
    const auto log = platform::MessageBoxLog();
    ASSERT_EQ(log.size(), c.boxes);
    if (c.boxes) {
      // rfind from position 0 tests only for the beginning, as the system's reason for the failure
      // follows it.
      EXPECT_EQ(log[0].text.rfind("Call CreateProcess failed", 0), 0u) << log[0].text;
    }
  }
  platform::ClearMessageBoxLog();
  EXPECT_FALSE(RunProcessWithProgress(TEXT("no_such_program.exe"), SW_SHOWNORMAL, 1, INFINITE, TEXT("Class"),
                                      TEXT("Caption"), TEXT("Text"), nullptr));
  EXPECT_EQ(platform::MessageBoxLog().size(), 1u) << "this form always reports";
}

// The order is forced by the second thread: the wait is asleep, a message wakes it, it sleeps
// again, and only then may the program end. A wait that returned on the first message would leave
// the program running; one that ignored messages would leave WM_APP in the queue.
TEST_F(ProcessesTest, AWaitForAProgramDispatchesMessagesUntilItEnds) {
  TestEvent go("Local\\VqxGo");
  std::shared_ptr<platform::ThreadInput> input = platform::ThreadInput::OfCurrentThread();
  const DWORD self = GetCurrentThreadId();
  MSG message{};
  // Peeking makes the system create this thread's message queue; PostThreadMessage from the other
  // thread fails as long as there is none.
  PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
  std::thread other([&] {
    WaitUntilAsleepOnInput(*input);
    PostThreadMessage(self, WM_APP, 1, 0);
    // The message is seen, then the wait goes on: the program ends only now.
    while (input->NewInput() != 0) std::this_thread::yield();
    WaitUntilAsleepOnInput(*input);
    go.Set();
  });
  EXPECT_TRUE(RunProcess(TEXT("support_helper wait Local\\VqxGo 0"), SW_SHOWNORMAL, 1, true, false));
  other.join();
  EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) << "the message was dispatched during the wait";
  EXPECT_TRUE(platform::MessageBoxLog().empty());
}

// The quit is already queued when the wait begins, so it returns while the program still waits for
// its event. The result stays TRUE because the program did start, and the quit with its code 6 is
// left for the caller's message loop.
TEST_F(ProcessesTest, AQuitEndsTheWaitForAProgramAndStaysPosted) {
  TestEvent go("Local\\VqxGo");
  PostQuitMessage(6);
  EXPECT_TRUE(RunProcess(TEXT("support_helper wait Local\\VqxGo 0"), SW_SHOWNORMAL, 1, true, false));
  WPARAM code = 0;
  EXPECT_TRUE(QueueHasQuit(&code));
  EXPECT_EQ(code, 6u);
  go.Set();  // lets the program end
}

// In the first half the event is set beforehand, so the program ends by itself and an infinite
// time-out does no harm. In the second half the event stays unset and only the time-out of 5000
// can end the wait, which makes the result FALSE.
TEST_F(ProcessesTest, AWaitWithProgressForAProgramEndsWithItOrItsTimeOut) {
  TestEvent go("Local\\VqxGo");
  go.Set();
  EXPECT_TRUE(RunProcessWithProgress(TEXT("support_helper wait Local\\VqxGo 3"), SW_SHOWNORMAL, 1, INFINITE,
                                     TEXT("Class"), TEXT("Caption"), TEXT("Text"), nullptr));
  TestEvent never("Local\\VqxNever");
  UseTestClock();
  const DWORD before = GetTickCount();
  EXPECT_FALSE(RunProcessWithProgress(TEXT("support_helper wait Local\\VqxNever 3"), SW_SHOWNORMAL, 1, 5000,
                                      TEXT("Class"), TEXT("Caption"), TEXT("Text"), TEXT("Stop")));
  EXPECT_EQ(GetTickCount() - before, 5000u);
  never.Set();
}

// The handles are tested before any window appears, so a wait that need not wait does not flicker.
// The result only says that the wait was satisfied, not by which handle: the second of two gives 1
// as well. Waiting for all of no handles is satisfied at once.
TEST_F(ProcessesTest, AWaitAlreadySatisfiedShowsNoWindow) {
  TestEvent set, unset;
  set.Set();
  RecordingProgressWindow window;
  const HANDLE one[1] = {set.Get()};
  EXPECT_EQ(WaitWithProgress(one, 1, FALSE, 1000, &window), 1);
  const HANDLE two[2] = {unset.Get(), set.Get()};
  EXPECT_EQ(WaitWithProgress(two, 2, FALSE, INFINITE, &window), 1);
  EXPECT_EQ(WaitWithProgress(nullptr, 0, TRUE, 1000, &window), 1);
  EXPECT_EQ(window.shows, "");
  EXPECT_EQ(window.pumps, 0);
}

TEST_F(ProcessesTest, AWaitForAllNeedsEveryHandle) {
  TestEvent first, second;
  first.Set();
  const HANDLE both[2] = {first.Get(), second.Get()};
  UseTestClock();
  EXPECT_EQ(WaitWithProgress(both, 2, TRUE, 3000, nullptr), 0) << "one of two";
  // The next wait has no time-out and is ended by a real thread, so simulated time has no part in
  // it.
  platform::UseRealClock();
  std::shared_ptr<platform::ThreadInput> input = platform::ThreadInput::OfCurrentThread();
  std::thread setter([&] {
    // Setting the event only once the wait sleeps makes sure that the handle wakes it, and not the
    // first look at the handles.
    WaitUntilAsleepOnInput(*input);
    second.Set();
  });
  EXPECT_EQ(WaitWithProgress(both, 2, TRUE, INFINITE, nullptr), 1);
  setter.join();
}

// A wait for all may already own some mutexes when it gives up. It has to release those, or a
// failed wait would lock out other threads; a satisfied one keeps them all for its caller to
// release.
TEST_F(ProcessesTest, AFailedWaitForAllGivesBackTheMutexesItTook) {
  HANDLE free = CreateMutex(nullptr, FALSE, TEXT("Local\\VqxFree"));
  TestEvent taken, release;
  // A mutex is owned by a thread and its owner can take it again at will, so it needs a second
  // thread to hold it against this one.
  std::thread holder([&] {
    HANDLE held = CreateMutex(nullptr, TRUE, TEXT("Local\\VqxHeld"));
    taken.Set();
    WaitForSingleObject(release.Get(), INFINITE);
    ReleaseMutex(held);
    CloseHandle(held);
  });
  // The mutex must exist and be owned before it is opened by name below.
  WaitForSingleObject(taken.Get(), INFINITE);
  HANDLE held = OpenMutex(SYNCHRONIZE, FALSE, TEXT("Local\\VqxHeld"));
  const HANDLE both[2] = {free, held};
  UseTestClock();
  EXPECT_EQ(WaitWithProgress(both, 2, TRUE, 30000, nullptr), 0);
  EXPECT_FALSE(OwnedByAnotherThread(TEXT("Local\\VqxFree"))) << "the mutex taken on the way is released";
  release.Set();
  // After the join the mutex has been released, so the second wait can take both.
  holder.join();
  platform::UseRealClock();
  EXPECT_EQ(WaitWithProgress(both, 2, TRUE, INFINITE, nullptr), 1);
  EXPECT_TRUE(OwnedByAnotherThread(TEXT("Local\\VqxFree")));
  EXPECT_TRUE(OwnedByAnotherThread(TEXT("Local\\VqxHeld"))) << "a satisfied wait owns both";
  ReleaseMutex(free);
  ReleaseMutex(held);
  CloseHandle(free);
  CloseHandle(held);
}

// The thread ends without ReleaseMutex, which abandons the mutex. Waiting then reports
// WAIT_ABANDONED instead of WAIT_OBJECT_0 but hands over ownership all the same, so it must count
// as satisfied.
TEST_F(ProcessesTest, AnAbandonedMutexSatisfiesTheWait) {
  HANDLE mutex = CreateMutex(nullptr, FALSE, TEXT("Local\\VqxHouse"));
  std::thread([] {
    HANDLE own = OpenMutex(SYNCHRONIZE, FALSE, TEXT("Local\\VqxHouse"));
    WaitForSingleObject(own, INFINITE);
    CloseHandle(own);  // ends owning it
  }).join();
  EXPECT_EQ(WaitWithProgress(&mutex, 1, FALSE, INFINITE, nullptr), 1);
  EXPECT_TRUE(ReleaseMutex(mutex)) << "owned by this thread";
  EXPECT_FALSE(OwnedByAnotherThread(TEXT("Local\\VqxHouse"))) << "owned once, so free after one release";
  CloseHandle(mutex);
}

TEST_F(ProcessesTest, CancelAndQuitEndTheWait) {
  TestEvent never;
  const HANDLE one[1] = {never.Get()};
  RecordingProgressWindow window;
  // The cancel comes from the first pump; with an event that is never set and no time-out, nothing
  // else could end this wait.
  window.cancelAtPump = 1;
  EXPECT_EQ(WaitWithProgress(one, 1, FALSE, INFINITE, &window), 0);
  EXPECT_EQ(window.shows, "10") << "shown for the wait, hidden after";

  PostQuitMessage(2);
  EXPECT_EQ(WaitWithProgress(one, 1, FALSE, INFINITE, TEXT("Class"), TEXT("Caption"), TEXT("Text"), nullptr), 0);
  WPARAM code = 0;
  EXPECT_TRUE(QueueHasQuit(&code));
  EXPECT_EQ(code, 2u);
}

TEST_F(ProcessesTest, ClosingTheWaitsWindowCancelsIt) {
  TestEvent never;
  const HANDLE one[1] = {never.Get()};
  // Another thread closes the window as a user would, once it is there.
  std::thread user([] {
    // The window is first looked for by class and then watched until visible, since it exists a
    // moment before it is shown. The close is posted, so the waiting thread handles it in its own
    // message loop.
    HWND window = nullptr;
    while (!(window = FindWindow(TEXT("WaitWindowClass"), static_cast<LPCTSTR>(nullptr)))) std::this_thread::yield();
    while (!IsWindowVisible(window)) std::this_thread::yield();
    PostMessage(window, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(
      WaitWithProgress(one, 1, FALSE, INFINITE, TEXT("WaitWindowClass"), TEXT("Waiting"), TEXT("for 100%s"), nullptr),
      0);
  user.join();
  EXPECT_EQ(FindWindow(TEXT("WaitWindowClass"), static_cast<LPCTSTR>(nullptr)), nullptr) << "gone with the wait";
}

// The range is the time-out itself and the bar moves every 1000 ticks. The remaining 500 of 3500
// are too short for another step, so 3000 is the last position.
TEST_F(ProcessesTest, TheBarMovesEachStepOfATimedWait) {
  UseTestClock();
  TestEvent never;
  const HANDLE one[1] = {never.Get()};
  RecordingProgressWindow window;
  EXPECT_EQ(WaitWithProgress(one, 1, FALSE, 3500, &window), 0);
  EXPECT_EQ(window.rangeLow, 0);
  EXPECT_EQ(window.rangeHigh, 3500);
  EXPECT_EQ(window.positions, (std::vector<int>{0, 1000, 2000, 3000}));
  EXPECT_EQ(window.shows, "10");
}

// Input keeps waking the wait while the tick count wraps past 0: the wait
// still lasts its time-out, as the end time is never compared as such.
TEST_F(ProcessesTest, ATimedWaitAcrossTheTickCountWrapLastsItsTimeOut) {
  // The count wraps 501 ticks from here. An end time computed as start + 3000 would be 2499 after
  // the wrap, far below the current count, and a plain comparison would end the wait at once.
  UseTestClock(0xFFFFFFFFull - 500);
  TestEvent never;
  const HANDLE one[1] = {never.Get()};
  RecordingProgressWindow window;
  const DWORD self = GetCurrentThreadId();
  // Each pump moves the clock on and posts the message that causes the next wake-up, so the
  // time-out has to be worked out again many times.
  window.onPump = [self] {
    platform::AdvanceTestClock(400);
    PostThreadMessage(self, WM_APP, 0, 0);
  };
  // The 64-bit count does not wrap here, so the test measures the wait independently of what it is
  // testing.
  const ULONGLONG before = GetTickCount64();
  EXPECT_EQ(WaitWithProgress(one, 1, FALSE, 3000, &window), 0);
  const ULONGLONG waited = GetTickCount64() - before;
  EXPECT_GE(waited, 3000u);
  // The clock jumps by 400 per pump, so the wait may overrun by less than one jump: eight of them
  // make 3200.
  EXPECT_LT(waited, 3000u + 400u);
  ASSERT_FALSE(window.positions.empty());
  EXPECT_GE(window.positions.back(), 3000);
}

}  // namespace
}  // namespace vqxtest
