// CWorkerThread: start, pause and resume (without lost wake-ups), stop and
// destruction of paused workers, self-deletion, priority and the shared
// block.
#include "support/system/CWorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/kernel/handles.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/waits.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/cwinthread.h"
#include "tests/support/support_fixture.h"
#include "tests/support/wait_fixture.h"

namespace vqxtest {
namespace {

class WorkerThreadTest : public SupportTest {};

// What a worker saw, kept outside it so that it can be read after the
// worker deleted itself.
struct Trace {
  std::atomic<int> steps{0};
  std::atomic<int> exits{0};
  std::atomic<bool> destroyed{false};
  std::atomic<DWORD> threadId{0};
  std::atomic<int> priority{THREAD_PRIORITY_ERROR_RETURN};
  TestEvent gone;
};

class CountingWorker : public CWorkerThread {
 public:
  // Run returns 0 after `stepLimit` steps (0: never).
  CountingWorker(Trace* trace, int stepLimit = 0) : trace_(trace), stepLimit_(stepLimit) {}
  ~CountingWorker() override {
    // Run and OnExit use this object's members: stopped before they go.
    Stop(FALSE);
    trace_->destroyed = true;
    trace_->gone.Set();
  }
  int Run() override {
    trace_->threadId = GetCurrentThreadId();
    trace_->priority = GetThreadPriority(GetCurrentThread());
    const int step = ++trace_->steps;
    return stepLimit_ == 0 || step < stepLimit_;
  }
  UINT OnExit() override {
    ++trace_->exits;
    return CWorkerThread::OnExit();
  }
  HANDLE ThreadHandle() const { return thread_ ? thread_->m_hThread : nullptr; }

 private:
  Trace* trace_;
  int stepLimit_;
};

// A worker that pauses itself from its work step, every step, and whose
// owner resumes it as soon as it sees it paused.
class SelfPausingWorker : public CWorkerThread {
 public:
  int Run() override {
    ++steps;
    Pause(FALSE);
    return 1;
  }
  std::atomic<int> steps{0};
};

void WaitForSteps(const Trace& trace, int atLeast) {
  while (trace.steps.load() < atLeast) std::this_thread::yield();
}

TEST_F(WorkerThreadTest, PauseReturnsOncePausedAndResumeLetsItGoOn) {
  Trace trace;
  CountingWorker worker(&trace);
  EXPECT_FALSE(worker.IsRunning());
  ASSERT_EQ(worker.Start(FALSE, THREAD_PRIORITY_NORMAL), 1);
  WaitForSteps(trace, 1);
  worker.Pause(TRUE);
  EXPECT_TRUE(worker.IsPaused());
  EXPECT_TRUE(worker.IsPauseRequested());
  const int pausedAt = trace.steps.load();
  worker.Pause(FALSE);  // already paused: returns at once
  EXPECT_EQ(trace.steps.load(), pausedAt) << "no step while paused";
  worker.Resume();
  EXPECT_FALSE(worker.IsPaused());
  EXPECT_FALSE(worker.IsPauseRequested());
  WaitForSteps(trace, pausedAt + 1);
  worker.Stop(FALSE);
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_EQ(trace.exits.load(), 1);
  EXPECT_FALSE(trace.destroyed) << "kept by its owner";
}

TEST_F(WorkerThreadTest, StartingARunningWorkerMakesNoSecondThread) {
  Trace trace;
  CountingWorker worker(&trace);
  ASSERT_EQ(worker.Start(FALSE, THREAD_PRIORITY_NORMAL), 1);
  WaitForSteps(trace, 1);
  const HANDLE thread = worker.ThreadHandle();
  const DWORD id = trace.threadId.load();
  EXPECT_EQ(worker.Start(FALSE, THREAD_PRIORITY_NORMAL), 1);
  EXPECT_EQ(worker.ThreadHandle(), thread);
  WaitForSteps(trace, trace.steps.load() + 1);
  EXPECT_EQ(trace.threadId.load(), id);
  // Stopped while paused; a new run starts afresh, not paused.
  worker.Pause(FALSE);
  worker.Stop(TRUE);
  ASSERT_EQ(worker.Start(FALSE, THREAD_PRIORITY_NORMAL), 1);
  const int before = trace.steps.load();
  WaitForSteps(trace, before + 1);
  EXPECT_FALSE(worker.IsStopRequested());
  worker.Stop(FALSE);
  EXPECT_EQ(trace.exits.load(), 2);
}

TEST_F(WorkerThreadTest, AWorkStepOfZeroEndsTheThreadAndAnAutoDeleteWorkerGoes) {
  for (const int autoDelete : {0, 1}) {
    SCOPED_TRACE(autoDelete);
    Trace trace;
    auto* worker = new CountingWorker(&trace, 1);
    ASSERT_EQ(worker->Start(autoDelete, THREAD_PRIORITY_NORMAL), 1);
    if (autoDelete) {
      ASSERT_EQ(WaitForSingleObject(trace.gone.Get(), INFINITE), WAIT_OBJECT_0);
      EXPECT_TRUE(trace.destroyed);
    } else {
      worker->WaitForEnd(FALSE);
      EXPECT_FALSE(worker->IsRunning());
      EXPECT_FALSE(trace.destroyed);
      delete worker;
    }
    EXPECT_EQ(trace.steps.load(), 1);
    EXPECT_EQ(trace.exits.load(), 1);
  }
}

TEST_F(WorkerThreadTest, StoppingOrDestroyingAPausedWorkerEndsIt) {
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "stopped");
    Trace trace;
    auto* worker = new CountingWorker(&trace);
    ASSERT_EQ(worker->Start(FALSE, THREAD_PRIORITY_NORMAL), 1);
    worker->Pause(FALSE);
    ASSERT_TRUE(worker->IsPaused());
    if (!destroy) {
      worker->Stop(FALSE);
      EXPECT_FALSE(worker->IsRunning());
      EXPECT_FALSE(worker->IsPaused());
    }
    delete worker;
    EXPECT_EQ(trace.exits.load(), 1);
  }
  // The base's own destructor stops a paused worker too.
  auto* plain = new CWorkerThread;
  ASSERT_EQ(plain->Start(FALSE, THREAD_PRIORITY_NORMAL), 1);
  plain->Pause(FALSE);
  ASSERT_TRUE(plain->IsPaused());
  delete plain;
}

// The owner resumes the worker the moment it sees it paused, again and
// again: a resume that comes before the worker has gone to sleep must not be
// lost. The loop runs on a thread of its own so that a lost wake-up fails
// the test at the watchdog instead of hanging it.
TEST_F(WorkerThreadTest, AResumeRightAfterASelfPauseIsNotLost) {
  constexpr int kRounds = 2000;
  // Left alive, asleep, when the test fails: destroying it would hang.
  auto* worker = new SelfPausingWorker;
  ASSERT_EQ(worker->Start(FALSE, THREAD_PRIORITY_NORMAL), 1);
  struct Owner {
    SelfPausingWorker* worker;
    std::atomic<int> rounds{0};
  };
  auto* state = new Owner{worker};
  HANDLE owner = CreateThread(
      nullptr, 0,
      [](LPVOID parameter) -> DWORD {
        auto* owned = static_cast<Owner*>(parameter);
        while (owned->rounds.load() < kRounds) {
          if (!owned->worker->IsPaused()) continue;
          owned->worker->Resume();
          ++owned->rounds;
        }
        return 0;
      },
      state, 0, nullptr);
  ASSERT_NE(owner, nullptr);
  const DWORD watchdog = WaitForSingleObject(owner, 20000);
  ASSERT_EQ(watchdog, WAIT_OBJECT_0) << "stuck after " << state->rounds.load() << " rounds";
  EXPECT_GE(worker->steps.load(), kRounds);
  delete worker;
  delete state;
  CloseHandle(owner);
}

TEST_F(WorkerThreadTest, TheThreadRunsAtTheAskedPriority) {
  Trace trace;
  CountingWorker worker(&trace);
  EXPECT_FALSE(worker.SetPriority(THREAD_PRIORITY_LOWEST)) << "no thread yet";
  ASSERT_EQ(worker.Start(FALSE, THREAD_PRIORITY_IDLE), 1);
  WaitForSteps(trace, 1);
  EXPECT_EQ(trace.priority.load(), THREAD_PRIORITY_IDLE);
  EXPECT_TRUE(worker.SetPriority(THREAD_PRIORITY_BELOW_NORMAL));
  while (trace.priority.load() != THREAD_PRIORITY_BELOW_NORMAL) std::this_thread::yield();
  worker.Stop(FALSE);
}

TEST_F(WorkerThreadTest, AWorkerPublishesThroughItsSharedBlock) {
  Trace trace;
  CountingWorker worker(&trace);
  EXPECT_EQ(worker.GetSharedView(), nullptr);
  ASSERT_EQ(worker.CreateSharedMemory(TEXT("SharedMem_Za2Doz_Status"), 1024), 1);
  LPVOID view = nullptr;
  EXPECT_EQ(worker.GetSharedViewInto(&view), view);
  ASSERT_NE(view, nullptr);
  worker.LockShared();
  static_cast<DWORD*>(view)[0] = 7;
  worker.UnlockShared();
  EXPECT_EQ(CString(worker.GetSharedName()), CString(TEXT("SharedMem_Za2Doz_Status")));
  CSharedMemory reader;
  ASSERT_EQ(reader.Open(TEXT("SharedMem_Za2Doz_Status")), 1);
  EXPECT_EQ(static_cast<DWORD*>(reader.GetView())[0], 7u);
}

}  // namespace
}  // namespace vqxtest
