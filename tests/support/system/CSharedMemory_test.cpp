// CSharedMemory: the shared block and its name, errors reported once, the
// mutex wait (abandoned mutexes, abort, cancel, the bound), and the
// machine-wide counter across threads, sessions and a second process.
#include "support/system/CSharedMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/mapping.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/waits.h"
#include "platform/mfc/cstring.h"
#include "platform/user/message_queue.h"
#include "platform/user/messagebox.h"
#include "support/system/IProgressWindow.h"
#include "tests/support/support_fixture.h"
#include "tests/support/wait_fixture.h"

namespace vqxtest {
namespace {

class SharedMemoryTest : public WaitTest {};

// The fields run year, month, day of week, day, hour. The day of week is left at 0.
const SYSTEMTIME kNoon{2024, 5, 0, 2, 12, 0, 0, 0};

// A thread that owns a mutex until told to let it go.
class MutexHolder {
 public:
  // The constructor returns only once the thread owns the mutex, so a test can count on it being
  // taken. CreateMutex grants initial ownership only when the call makes the mutex, so the name
  // must not exist yet. The name is last read before taken_ is set, so the caller's string need
  // not outlive the constructor.
  explicit MutexHolder(LPCTSTR name) {
    thread_ = std::thread([this, name] {
      HANDLE mutex = CreateMutex(nullptr, TRUE, name);
      taken_.Set();
      WaitForSingleObject(release_.Get(), INFINITE);
      // A mutex belongs to the thread that took it, so it has to be released here and not by the
      // thread calling Release().
      ReleaseMutex(mutex);
      CloseHandle(mutex);
    });
    WaitForSingleObject(taken_.Get(), INFINITE);
  }
  ~MutexHolder() { Release(); }
  // Can be called early and again from the destructor: setting the event twice does no harm, and a
  // joined thread is no longer joinable.
  void Release() {
    release_.Set();
    if (thread_.joinable()) thread_.join();
  }

 private:
  TestEvent taken_, release_;
  std::thread thread_;
};

// Create answers 1 for a new block and 2 for one that was there already; Open answers 1 on success
// and 0 on failure.
TEST_F(SharedMemoryTest, ABlockIsSharedByNameAndKeepsItsName) {
  CSharedMemory first, second, third;
  EXPECT_EQ(first.GetName(), nullptr);
  ASSERT_EQ(first.Create(TEXT("Local\\VqxBlock"), 1024), 1);
  ASSERT_EQ(second.Create(TEXT("Local\\VqxBlock"), 64), 2) << "it existed";
  ASSERT_EQ(third.Open(TEXT("Local\\VqxBlock")), 1);
  EXPECT_EQ(CString(first.GetName()), CString(TEXT("Local\\VqxBlock")));
  EXPECT_EQ(CString(third.GetName()), CString(TEXT("Local\\VqxBlock")));
  std::strcpy(static_cast<char*>(first.GetView()), "status");
  // GetViewInto hands out the same pointer twice, through its argument and as its result.
  LPVOID view = nullptr;
  EXPECT_EQ(third.GetViewInto(&view), third.GetView());
  EXPECT_STREQ(static_cast<const char*>(view), "status");
  // The second object asked for 64 bytes, yet byte 1023 is readable because the block keeps the
  // 1024 bytes it was made with. New mapping memory starts as zeros and "status" fills only the
  // first 7 bytes.
  EXPECT_EQ(static_cast<const char*>(second.GetView())[1023], 0) << "the first creator's size";

  // Closing the first object clears its own name and view. The block itself lives until the second
  // and third have closed too.
  first.Close();
  EXPECT_EQ(first.GetName(), nullptr);
  EXPECT_EQ(first.GetView(), nullptr);
  second.Close();
  third.Close();
  CSharedMemory later;
  EXPECT_EQ(later.Open(TEXT("Local\\VqxBlock")), 0) << "gone with the last handle";
}

TEST_F(SharedMemoryTest, OnlyTheFirstFailureOfTheProcessIsReported) {
  CSharedMemory memory;
  EXPECT_EQ(memory.Open(TEXT("NoSuchBlock")), 0);
  EXPECT_EQ(memory.GetName(), nullptr);
  auto log = platform::MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  // rfind with position 0 can match only at the start, so a result of 0 means that the text begins
  // with this prefix.
  EXPECT_EQ(log[0].text.rfind("Call OpenFileMapping failed", 0), 0u) << log[0].text;
  // Windows accepts a backslash in an object name only after a namespace prefix such as Local or
  // Global, so this Create fails for a reason of its own.
  EXPECT_EQ(memory.Create(TEXT("Bad\\Name"), 16), 0);
  EXPECT_EQ(platform::MessageBoxLog().size(), 1u) << "the class is quiet after its first failure";
}

TEST_F(SharedMemoryTest, ACountNobodyKeepsIsMinusOneWithoutAWord) {
  CSharedMemory memory;
  EXPECT_EQ(memory.GetCounter(TEXT("VqxCount"), TEXT("Global\\VqxCountMutex")), -1);
  // Only the mutex, as while its creator makes the block: still no count.
  HANDLE mutex = CreateMutex(nullptr, FALSE, TEXT("Global\\VqxCountMutex"));
  // Here the mutex can be opened but the block cannot, so GetCounter has to give up after it has
  // taken the mutex.
  CSharedMemory other;
  EXPECT_EQ(other.GetCounter(TEXT("VqxCount"), TEXT("Global\\VqxCountMutex")), -1);
  // The probe asks from another thread, because this one could take a mutex it already owns again
  // and would not notice a missed release.
  EXPECT_FALSE(OwnedByAnotherThread(TEXT("Global\\VqxCountMutex"))) << "released after the look";
  EXPECT_TRUE(platform::MessageBoxLog().empty());
  // Those quiet failures were not counted: the next one is reported.
  EXPECT_EQ(memory.Open(TEXT("NoSuchBlock")), 0);
  EXPECT_EQ(platform::MessageBoxLog().size(), 1u);
  CloseHandle(mutex);
}

// The count runs 1 (this process), 2 (the helper), 1 (this process out), 0 (the helper out). The
// events have names so that the helper process can open them from its command line.
TEST_F(SharedMemoryTest, TheCounterCountsProcessesInAndOut) {
  TestEvent counted("Local\\VqxCounted"), leave("Local\\VqxLeave");
  CSharedMemory first;
  ASSERT_EQ(first.IncrementCounter(TEXT("VqxCount"), TEXT("Global\\VqxCountMutex")), 1);
  HANDLE helper = StartSupportHelper("count VqxCount Global\\VqxCountMutex Local\\VqxCounted Local\\VqxLeave");
  ASSERT_NE(helper, nullptr);
  ASSERT_EQ(WaitForSingleObject(counted.Get(), INFINITE), WAIT_OBJECT_0);
  CSharedMemory looker;
  EXPECT_EQ(looker.GetCounter(TEXT("VqxCount"), TEXT("Global\\VqxCountMutex")), 2);
  EXPECT_EQ(first.DecrementCounter(), 1);
  EXPECT_EQ(looker.GetCounter(TEXT("VqxCount"), TEXT("Global\\VqxCountMutex")), 1);
  leave.Set();
  // The helper packs both its counts into the exit code: the count on entry times 16 plus the
  // count on exit, here 2 * 16 + 0 = 32.
  EXPECT_EQ(ExitCodeOf(helper), 2u * 16 + 0) << "the helper counted in as 2 and out as the last";
  CloseHandle(helper);
  // The block still exists, so an empty count reads 0 and not the -1 that stands for no count at
  // all.
  EXPECT_EQ(looker.GetCounter(TEXT("VqxCount"), TEXT("Global\\VqxCountMutex")), 0);
  // This is a second decrement for one increment. The count is an unsigned DWORD, so going below 0
  // would wrap to a huge number.
  EXPECT_EQ(first.DecrementCounter(), 0) << "never below 0";
  EXPECT_TRUE(platform::MessageBoxLog().empty());
}

// The block's name is passed without a prefix and takes Global from the mutex's name. With a bare
// name each session would get a block of its own, and the second session would count 1 instead of
// 2.
TEST_F(SharedMemoryTest, TheCounterBlockTakesItsMutexsNamespace) {
  platform::MachineProfile profile = ProfileNamed("winxp");
  profile.sessionId = 1;
  UseProfile(profile);
  CSharedMemory one;
  ASSERT_EQ(one.IncrementCounter(TEXT("VqxCount"), TEXT("Global\\VqxCountMutex")), 1);
  EXPECT_EQ(CString(one.GetName()), CString(TEXT("Global\\VqxCount")));
  profile.sessionId = 2;
  UseProfile(profile);
  CSharedMemory two;
  EXPECT_EQ(two.IncrementCounter(TEXT("VqxCount"), TEXT("Global\\VqxCountMutex")), 2)
      << "the dispatcher of another session counts on the same block";
  EXPECT_EQ(two.DecrementCounter(), 1);
  EXPECT_EQ(one.DecrementCounter(), 0);
}

TEST_F(SharedMemoryTest, ALateComerOpensTheBlockOnlyOnceItHoldsTheMutex) {
  // This thread plays the first dispatcher between making the mutex and
  // making the block; the late comer must not look for the block before it
  // holds the mutex.
  CSharedMemory creator;
  ASSERT_EQ(creator.CreateNamedMutex(TEXT("Global\\VqxCountMutex"), TRUE), 1);
  std::shared_ptr<platform::ThreadInput> input;
  TestEvent started;
  std::atomic<int> count{0};
  std::thread lateComer([&] {
    // Stored before started is set, so the main thread reads the pointer only after it has been
    // written.
    input = platform::ThreadInput::OfCurrentThread();
    started.Set();
    CSharedMemory memory;
    count = memory.IncrementCounter(TEXT("VqxCount"), TEXT("Global\\VqxCountMutex"));
  });
  WaitForSingleObject(started.Get(), INFINITE);
  // Once the late comer sleeps it is waiting for the mutex, and only then is the block made.
  // Without this step the block could exist before the late comer had started to look.
  WaitUntilAsleepOnInput(*input);
  ASSERT_EQ(creator.Create(TEXT("Global\\VqxCount"), sizeof(DWORD)), 1);
  *static_cast<DWORD*>(creator.GetView()) = 1;
  EXPECT_TRUE(creator.ReleaseNamedMutex());
  lateComer.join();
  // The creator wrote 1 into the block by hand and the late comer added its own 1.
  EXPECT_EQ(count.load(), 2);
  EXPECT_TRUE(platform::MessageBoxLog().empty());
}

TEST_F(SharedMemoryTest, AnAbandonedMutexIsOwnedAndReleasedByTheWait) {
  // A second process takes the mutex and ends without releasing it, before
  // the wait and while this thread waits.
  for (const bool whileWaiting : {false, true}) {
    SCOPED_TRACE(whileWaiting ? "while waiting" : "before the wait");
    CSharedMemory memory;
    // Made without owning it, so that the helper can take it. This handle also keeps the mutex
    // alive after the helper has ended.
    ASSERT_EQ(memory.CreateNamedMutex(TEXT("Local\\VqxHouse"), FALSE), 1);
    TestEvent taken("Local\\VqxTaken"), leave("Local\\VqxLeave");
    HANDLE helper = StartSupportHelper("abandon Local\\VqxHouse Local\\VqxTaken Local\\VqxLeave");
    ASSERT_NE(helper, nullptr);
    ASSERT_EQ(WaitForSingleObject(taken.Get(), INFINITE), WAIT_OBJECT_0);
    // Fetched on this thread, since the same call inside the ender would give the ender's own
    // input.
    std::shared_ptr<platform::ThreadInput> input = platform::ThreadInput::OfCurrentThread();
    std::thread ender([&] {
      if (whileWaiting) WaitUntilAsleepOnInput(*input);
      leave.Set();
    });
    if (!whileWaiting) {
      ender.join();
      // The mutex is abandoned only when its owner has ended, so the helper must be gone before
      // the wait starts.
      WaitForSingleObject(helper, INFINITE);
    }
    // An abandoned mutex still passes to the waiter, so the result is the same 1 and the mutex
    // must be released as usual.
    EXPECT_EQ(memory.WaitMutex(), 1);
    if (whileWaiting) ender.join();
    EXPECT_TRUE(OwnedByAnotherThread(TEXT("Local\\VqxHouse"))) << "owned by this thread now";
    EXPECT_TRUE(memory.ReleaseNamedMutex());
    EXPECT_FALSE(OwnedByAnotherThread(TEXT("Local\\VqxHouse"))) << "not leaked";
    EXPECT_EQ(ExitCodeOf(helper), 0u);
    CloseHandle(helper);
  }
  EXPECT_TRUE(platform::MessageBoxLog().empty());
}

TEST_F(SharedMemoryTest, AWaitForTheMutexEndsOnAbortCancelQuitOrItsBound) {
  // The test clock lets the bounds below be compared to the exact millisecond.
  platform::UseTestClock(kNoon);
  MutexHolder holder(TEXT("Local\\VqxHouse"));
  CSharedMemory memory;
  ASSERT_NE(memory.OpenNamedMutex(TEXT("Local\\VqxHouse")), nullptr);

  TestEvent abort;
  // Set before the wait begins, so the wait has to notice an abort that is already there. In the
  // recorded string, 1 is a show and 0 a hide.
  abort.Set();
  RecordingProgressWindow window;
  EXPECT_EQ(memory.WaitMutex(&window, abort.Get()), 0);
  EXPECT_EQ(window.shows, "10") << "shown for the wait, hidden after";

  RecordingProgressWindow cancelling;
  cancelling.cancelAtPump = 1;
  EXPECT_EQ(memory.WaitMutex(&cancelling), 0);
  EXPECT_EQ(cancelling.shows, "10");

  // The wait must end on the quit message without using it up; otherwise the thread's own loop
  // would never see it and the exit code 4 would be lost.
  PostQuitMessage(4);
  EXPECT_EQ(memory.WaitMutex(), 0);
  MSG message{};
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) << "the quit stays for the thread's loop";
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 4u);

  const DWORD before = GetTickCount();
  EXPECT_EQ(memory.WaitMutex(nullptr, nullptr, 5000), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(GetTickCount() - before, 5000u);

  // A dispatcher that hangs holding the counter's mutex costs a count, not
  // the caller's thread.
  MutexHolder counterHolder(TEXT("Global\\VqxCountMutex"));
  CSharedMemory counter;
  const DWORD start = GetTickCount();
  EXPECT_EQ(counter.IncrementCounter(TEXT("VqxCount"), TEXT("Global\\VqxCountMutex")), -1);
  // IncrementCounter takes no bound from its caller; it waits kCounterWaitLimit and then answers
  // -1.
  EXPECT_EQ(GetTickCount() - start, kCounterWaitLimit);
  EXPECT_TRUE(platform::MessageBoxLog().empty()) << "a time-out is no failed call";
}

TEST_F(SharedMemoryTest, TheViewIsGuardedAgainstTheProcesssOtherThreads) {
  CSharedMemory memory;
  ASSERT_EQ(memory.Create(TEXT("Local\\VqxStatus"), 1024), 1);
  // volatile makes each step a real read and a real write, so the loop cannot be folded into one
  // addition. Keeping the two threads apart is left to Lock and Unlock.
  auto* words = static_cast<volatile DWORD*>(memory.GetView());
  constexpr int kSteps = 20000;
  auto add = [&] {
    for (int i = 0; i < kSteps; ++i) {
      memory.Lock();
      words[0] = words[0] + 1;
      memory.Unlock();
    }
  };
  std::thread other(add);
  add();
  other.join();
  // Each thread adds 20000, so the sum is 40000. If both read the same value before writing, one
  // step would be lost and the sum would fall short.
  EXPECT_EQ(words[0], 2u * kSteps);
}

}  // namespace
}  // namespace vqxtest
