// Threads: start, suspension, exit codes, priorities, and what a thread's end
// does to the mutexes it owns.
#include "platform/kernel/threads.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <thread>

#include "platform/base/error.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/waits.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {
namespace {

// Starts threads through CreateThread and checks what their handles tell while they are held,
// running and ended. A small thread procedure gets a Shared on the test's stack, or nothing, and
// either records its steps there or waits on the handle in it. A test therefore waits for the
// thread's end before its Shared goes out of scope. The exit code carries the result back: it is
// the procedure's return value or the argument of ExitThread, read once the handle is signalled.
class ThreadsTest : public MachineTest {};

struct Shared {
  std::atomic<DWORD> id{0};
  std::atomic<int> steps{0};
  // Plain rather than atomic: it is set before CreateThread and only read by the thread. It holds
  // whatever handle the procedure waits on, which is a mutex for TakeAndEnd.
  HANDLE event = nullptr;
};

DWORD WINAPI Report(LPVOID parameter) {
  auto* shared = static_cast<Shared*>(parameter);
  shared->id = GetCurrentThreadId();
  ++shared->steps;
  return 42;
}

TEST_F(ThreadsTest, AThreadRunsItsProcedureAndItsHandleTellsTheEnd) {
  Shared shared;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, Report, &shared, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  // The id must agree in three places: the out parameter, the lookup by handle, and what the
  // thread itself saw.
  EXPECT_EQ(GetThreadId(thread), id);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(shared.id.load(), id);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "an ended thread stays signalled";
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_NE(GetCurrentThreadId(), id);
}

TEST_F(ThreadsTest, ASuspendedThreadStartsWhenItsCountReachesZero) {
  Shared shared;
  HANDLE thread = CreateThread(nullptr, 64 * 1024, Report, &shared, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(thread, nullptr);
  // Suspend and resume return the count from before the call. CREATE_SUSPENDED gives 1, so this
  // returns 1 and leaves 2; the two resumes below return 2 and 1, and only the second lets the
  // procedure run.
  EXPECT_EQ(SuspendThread(thread), 1u) << "held before its start";
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(ResumeThread(thread), 2u);
  // The count is still 1 here, so the thread must neither have ended nor taken its first step.
  EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(shared.steps.load(), 0);
  EXPECT_EQ(ResumeThread(thread), 1u);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(shared.steps.load(), 1);
  EXPECT_EQ(ResumeThread(thread), 0u) << "nothing to resume";
  CloseHandle(thread);
}

DWORD WINAPI SuspendSelf(LPVOID parameter) {
  auto* shared = static_cast<Shared*>(parameter);
  ++shared->steps;
  SetEvent(shared->event);
  // The call returns only after another thread has resumed this one, and gives the earlier count,
  // 0. The second step therefore proves the resume took place.
  if (SuspendThread(GetCurrentThread()) != 0) return 1;
  ++shared->steps;
  return 0;
}

TEST_F(ThreadsTest, AThreadThatSuspendsItselfWaitsUntilResumed) {
  Shared shared;
  shared.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, SuspendSelf, &shared, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(shared.event, INFINITE), WAIT_OBJECT_0);
  // Its suspension follows the event; a resume must find it suspended.
  while (ResumeThread(thread) == 0) std::this_thread::yield();
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(shared.steps.load(), 2);
  // Starts at a value other than the expected one, so a call that writes nothing cannot pass for
  // exit code 0.
  DWORD code = 1;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(thread);
  CloseHandle(shared.event);
}

DWORD WINAPI WaitForEvent(LPVOID parameter) {
  return WaitForSingleObject(static_cast<Shared*>(parameter)->event, INFINITE);
}

TEST_F(ThreadsTest, AnotherRunningThreadCannotBeSuspended) {
  Shared shared;
  // The unset event keeps the thread from ending while its suspension is tried, so the refusal
  // cannot come from a thread that is already over.
  shared.event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, WaitForEvent, &shared, 0, nullptr);
  SetLastError(0);
  // Failure is -1, not 0, because 0 is a valid earlier count.
  EXPECT_EQ(SuspendThread(thread), static_cast<DWORD>(-1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  SetEvent(shared.event);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(shared.event);
}

struct Unwound {
  std::atomic<bool>* flag;
  ~Unwound() { *flag = true; }
};

std::atomic<bool> unwound{false};

DWORD WINAPI Leave(LPVOID) {
  // Its destructor runs only if ExitThread unwinds the stack; the flag is global because this
  // procedure gets no parameter.
  Unwound guard{&unwound};
  ExitThread(7);
}

TEST_F(ThreadsTest, ExitThreadUnwindsAndGivesItsCode) {
  HANDLE thread = CreateThread(nullptr, 0, Leave, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  // Read after the wait, so the unwinding must be complete by the time the handle is signalled.
  EXPECT_TRUE(unwound.load());
  CloseHandle(thread);
}

// Returns the wait's own result as the exit code and ends without releasing, which leaves the
// mutex owned by a finished thread.
DWORD WINAPI TakeAndEnd(LPVOID parameter) { return WaitForSingleObject(static_cast<Shared*>(parameter)->event, 0); }

TEST_F(ThreadsTest, AThreadThatEndsOwningAMutexAbandonsItBeforeItsHandleIsSignalled) {
  Shared shared;
  shared.event = CreateMutexW(nullptr, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, TakeAndEnd, &shared, 0, nullptr);
  // The mutex has index 1, so its abandonment is reported as WAIT_ABANDONED_0 + 1. The satisfied
  // wait also makes this thread the owner, which is why ReleaseMutex succeeds below.
  const HANDLE both[] = {thread, shared.event};
  // Waiting for both at once: the mutex must be free once the thread has ended.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_ABANDONED_0 + 1);
  DWORD code = 1;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, WAIT_OBJECT_0) << "the thread took it";
  EXPECT_TRUE(ReleaseMutex(shared.event));
  CloseHandle(thread);
  CloseHandle(shared.event);
}

TEST_F(ThreadsTest, PrioritiesAreKeptAndLoweringOnesApplied) {
  Shared shared;
  shared.event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, WaitForEvent, &shared, CREATE_SUSPENDED, nullptr);
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
  // Checked first: a user who is not root cannot raise a thread's host
  // priority again once a lower one was applied.
  ASSERT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL));
  errno = 0;
  // On Linux a nice value belongs to a single thread, so GetThreadId must give an id the host
  // knows. Below normal is applied as nice 5.
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(GetThreadId(thread))), 5);
  const int valid[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,       THREAD_PRIORITY_BELOW_NORMAL,
                       THREAD_PRIORITY_NORMAL,       THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                       THREAD_PRIORITY_TIME_CRITICAL};
  // After idle each step is a raise, which the host may refuse; the call must still succeed and
  // the requested value be read back.
  for (int priority : valid) {
    EXPECT_TRUE(SetThreadPriority(thread, priority)) << priority;
    EXPECT_EQ(GetThreadPriority(thread), priority);
  }
  // Values just outside the accepted ones: -3 and 3 lie beyond lowest (-2) and highest (2), 14 and
  // 16 on either side of time critical (15).
  for (int priority : {-3, 3, 14, 16}) {
    SetLastError(0);
    EXPECT_FALSE(SetThreadPriority(thread, priority)) << priority;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
  // The thread was created suspended, so it needs both the resume and the event before it can end.
  ResumeThread(thread);
  SetEvent(shared.event);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(shared.event);
}

TEST_F(ThreadsTest, CreateThreadRefusesWhatItCannotDo) {
  SetLastError(0);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A procedure is given this time, so the refusal is due to the creation flag alone.
  EXPECT_EQ(CreateThread(nullptr, 0, Report, nullptr, 0x8, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeThread(nullptr, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // The pseudo handle of the current thread is accepted where a null handle is not, and a running
  // thread is unsignalled: the wait times out instead of failing.
  EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(GetCurrentThread(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

}  // namespace
}  // namespace vqxtest
