// The waits for print jobs over a scripted queue: what ends them, the limit
// that ends a job stuck in the queue, and the messages between polls.
#include "support/system/spooler/PrintJobWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/base/clock.h"
#include "platform/kernel/threads.h"
#include "platform/user/message_queue.h"
#include "tests/support/wait_fixture.h"

namespace vqxtest {
namespace {

// The tests compare GetTickCount differences for equality, which works with a test clock but not
// with real time.
class PrintJobWaitTest : public WaitTest {
 protected:
  void SetUp() override {
    WaitTest::SetUp();
    platform::UseTestClock(SYSTEMTIME{2024, 5, 0, 2, 12, 0, 0, 0});
  }
};

// A queue whose answers are given poll by poll; the last answer stays. An
// answer of kGone fails the query.
class ScriptedQueue : public IPrintQueue {
 public:
  static constexpr DWORD kGone = 0xFFFFFFFF;
  explicit ScriptedQueue(std::vector<DWORD> answers) : answers_(std::move(answers)) {}
  bool GetJobCount(DWORD* count) override { return Answer(count); }
  bool GetJobStatus(DWORD jobId, DWORD* status) override {
    jobIds.push_back(jobId);
    return Answer(status);
  }
  int polls = 0;
  std::vector<DWORD> jobIds;

 private:
  bool Answer(DWORD* value) {
    // The index stops at the last answer: with three answers the fourth poll gets the third again.
    // The list must not be empty, because size() - 1 would wrap around. A failed query counts as a
    // poll too.
    const DWORD answer = answers_[std::min<size_t>(polls++, answers_.size() - 1)];
    if (answer == kGone) return false;
    *value = answer;
    return true;
  }
  std::vector<DWORD> answers_;
};

constexpr DWORD kGone = ScriptedQueue::kGone;

TEST_F(PrintJobWaitTest, AJobIsWaitedForUntilItWillNotPrintAnyMore) {
  // A job is done with when it is printed, deleted or in error, or when its status can no longer
  // be read. The flags are tested one by one, so PRINTED counts even together with DELETING.
  const struct {
    const char* what;
    std::vector<DWORD> statuses;
    int polls;
  } cases[] = {
      {"spooling, printing, printed", {JOB_STATUS_SPOOLING, JOB_STATUS_PRINTING, JOB_STATUS_PRINTED}, 3},
      {"printed while being deleted", {JOB_STATUS_PRINTING, JOB_STATUS_PRINTED | JOB_STATUS_DELETING}, 2},
      {"gone", {JOB_STATUS_SPOOLING, JOB_STATUS_PRINTING, kGone}, 3},
      {"in error", {JOB_STATUS_PRINTING, JOB_STATUS_ERROR | JOB_STATUS_PRINTING}, 2},
      {"deleted", {JOB_STATUS_DELETED}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedQueue queue(c.statuses);
    const DWORD before = GetTickCount();
    WaitForJobPrinted(queue, 42);
    EXPECT_EQ(queue.polls, c.polls);
    // The first poll comes at once and the interval lies between polls, so 3 polls take 2
    // intervals.
    EXPECT_EQ(GetTickCount() - before, static_cast<DWORD>(c.polls - 1) * kPrintJobPollInterval);
    EXPECT_EQ(queue.jobIds.front(), 42u);
  }
}

TEST_F(PrintJobWaitTest, AJobStuckInTheQueueIsWaitedForUpToTheLimit) {
  ScriptedQueue paused({JOB_STATUS_PAUSED | JOB_STATUS_SPOOLING});
  const DWORD before = GetTickCount();
  WaitForJobPrinted(paused, 7, 10000);
  EXPECT_EQ(GetTickCount() - before, 10000u);
  // 40 polls in 10000 ms are one every 250 ms, the last at 9750. At the limit the wait returns
  // without asking again.
  EXPECT_EQ(paused.polls, 40);

  ScriptedQueue others({2, 1, 1});  // another job stays in the queue
  WaitForEmptyQueue(others, 5000);
  EXPECT_EQ(others.polls, 20);
}

TEST_F(PrintJobWaitTest, TheQueueIsWaitedForUntilItIsEmptyOrUnknown) {
  ScriptedQueue emptying({3, 2, 0});
  WaitForEmptyQueue(emptying);
  EXPECT_EQ(emptying.polls, 3);
  ScriptedQueue unknown({1, kGone});
  WaitForEmptyQueue(unknown);
  EXPECT_EQ(unknown.polls, 2);
}

TEST_F(PrintJobWaitTest, MessagesAreDispatchedBetweenPollsAndAQuitDoesNotEndTheWait) {
  const DWORD self = GetCurrentThreadId();
  MSG message{};
  // A thread gets its message queue with its first call of this kind, and PostThreadMessage fails
  // without one.
  PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
  ASSERT_TRUE(PostThreadMessage(self, WM_APP, 0, 0));
  PostQuitMessage(5);
  ScriptedQueue queue({JOB_STATUS_PRINTING, JOB_STATUS_PRINTING, JOB_STATUS_PRINTED});
  WaitForJobPrinted(queue, 1);
  EXPECT_EQ(queue.polls, 3);
  // Three polls were made although the quit was already posted. It must still be in the queue with
  // its exit code, or the program's main loop would not learn that it should end.
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT)) << "the other message was dispatched";
  EXPECT_EQ(message.wParam, 5u);
}

}  // namespace
}  // namespace vqxtest
