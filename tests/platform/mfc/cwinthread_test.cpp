// CWinThread and AfxBeginThread: suspended start, priority, the object of
// the running thread, and who deletes the object when the thread ends.
#include "platform/mfc/cwinthread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/base/error.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/waits.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {
namespace {

class CWinThreadTest : public MachineTest {};

// Written by the new thread and read by the test. The initial values differ from what Record
// stores, so a field left unset shows up.
struct Seen {
  std::atomic<bool> ran{false};
  std::atomic<DWORD> id{0};
  std::atomic<CWinThread*> object{nullptr};
  std::atomic<int> priority{THREAD_PRIORITY_ERROR_RETURN};
};

// Runs on the new thread. ran is set last, so once it reads true the other fields are filled; the
// return value becomes the thread's exit code.
UINT Record(LPVOID parameter) {
  auto* seen = static_cast<Seen*>(parameter);
  seen->id = GetCurrentThreadId();
  seen->object = AfxGetThread();
  seen->priority = GetThreadPriority(GetCurrentThread());
  seen->ran = true;
  return 31;
}

TEST_F(CWinThreadTest, ASuspendedThreadRunsOnResumeWithItsPriorityAndObject) {
  Seen seen;
  CWinThread* thread = AfxBeginThread(Record, &seen, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  // Cleared while the thread is still suspended. Once resumed it could end and delete the object
  // that the test goes on reading.
  thread->m_bAutoDelete = FALSE;
  EXPECT_NE(thread->m_nThreadID, 0u);
  EXPECT_EQ(GetThreadId(thread->m_hThread), thread->m_nThreadID);
  // A zero timeout only polls: an unfinished thread gives WAIT_TIMEOUT at once.
  EXPECT_EQ(WaitForSingleObject(*thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_FALSE(seen.ran) << "held until resumed";
  // ResumeThread returns the previous suspend count, so 1 means this call set the thread going.
  EXPECT_EQ(thread->ResumeThread(), 1u);
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(seen.ran);
  EXPECT_EQ(seen.id.load(), thread->m_nThreadID);
  EXPECT_EQ(seen.object.load(), thread);
  EXPECT_EQ(seen.priority.load(), THREAD_PRIORITY_BELOW_NORMAL);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
  EXPECT_EQ(code, 31u);
  // With automatic deletion off the test owns the object, and it deletes it after the last use of
  // m_hThread.
  delete thread;
  EXPECT_EQ(AfxGetThread(), nullptr) << "this thread was not started by a CWinThread";
}

// A thread object that tells when it is deleted; its procedure returns or
// ends the thread through AfxEndThread.
struct Ending {
  // Chooses the way out; deleteThread matters just when this is true.
  bool callEnd;
  BOOL deleteThread;
};

class WatchedThread : public CWinThread {
 public:
  // The thread parameter isn't const, so the cast removes const and Procedure restores it. Both
  // pointees must outlive the thread.
  WatchedThread(const Ending* ending, std::atomic<bool>* gone)
      : CWinThread(&WatchedThread::Procedure, const_cast<Ending*>(ending)), gone_(gone) {}
  ~WatchedThread() override { *gone_ = true; }

 private:
  static UINT Procedure(LPVOID parameter) {
    const auto* ending = static_cast<const Ending*>(parameter);
    // AfxEndThread doesn't return, so exit code 8 comes from the plain return and 9 from this
    // call.
    if (ending->callEnd) AfxEndThread(9, ending->deleteThread);
    return 8;
  }
  std::atomic<bool>* gone_;
};

TEST_F(CWinThreadTest, AnAutoDeletingObjectGoesWithItsThread) {
  const struct {
    Ending ending;
    DWORD exitCode;
    bool deleted;
  } cases[] = {
      {{false, TRUE}, 8, true},   // the procedure returns
      {{true, TRUE}, 9, true},    // AfxEndThread
      {{true, FALSE}, 9, false},  // AfxEndThread keeping the object
  };
  for (const auto& c : cases) {
    std::atomic<bool> gone{false};
    auto* thread = new WatchedThread(&c.ending, &gone);
    ASSERT_TRUE(thread->CreateThread(CREATE_SUSPENDED));
    HANDLE watch = nullptr;
    // Taken before the thread runs, because the object and its m_hThread may vanish with the
    // thread. The duplicate still allows the wait and the exit code query.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &watch, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    thread->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(watch, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(watch, &code));
    EXPECT_EQ(code, c.exitCode);
    EXPECT_EQ(gone.load(), c.deleted) << c.exitCode;
    if (!c.deleted) delete thread;
    CloseHandle(watch);
  }
}

TEST_F(CWinThreadTest, AnObjectMakesOneThreadOnly) {
  Seen seen;
  CWinThread thread(Record, &seen);
  // The object is on the stack, so it must never be deleted by its thread.
  thread.m_bAutoDelete = FALSE;
  ASSERT_TRUE(thread.CreateThread());
  EXPECT_FALSE(thread.CreateThread());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The wait also keeps seen and thread alive until the new thread has finished with them.
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(seen.ran);
}

}  // namespace
}  // namespace vqxtest
