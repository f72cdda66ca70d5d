// Helpers for tests of waits: a fixture, the support helper process, and
// knowing that another thread has gone to sleep in a wait for its message
// queue (MsgWaitForMultipleObjects) without sleeping for a set time.
#pragma once

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/kernel/thread_input.h"
#include "support/system/IProgressWindow.h"
#include "tests/common/test_programs.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {

// A support test whose boxes are logged with texts (the test strings) and
// whose thread leaves its message queue empty for the next test.
class WaitTest : public SupportTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// Starts "support_helper <arguments>"; its process handle, null on failure.
inline HANDLE StartSupportHelper(const std::string& arguments) {
  return StartTestProgram("support_helper " + arguments);
}

// Returns once the thread whose input this is sleeps in a wait for its
// queue; the thread hands it over from ThreadInput::OfCurrentThread().
void WaitUntilAsleepOnInput(platform::ThreadInput& input);

// Whether the named mutex is owned by a thread other than a new one (which
// tries to take it without waiting, and gives it back when it could).
bool OwnedByAnotherThread(LPCTSTR mutexName);

// A manual-reset event of this process, closed with the object.
class TestEvent {
 public:
  explicit TestEvent(const char* name = nullptr);
  ~TestEvent();
  TestEvent(const TestEvent&) = delete;
  TestEvent& operator=(const TestEvent&) = delete;
  HANDLE Get() const { return handle_; }
  void Set() const;

 private:
  HANDLE handle_;
};

// A progress window that records what a wait does with it. Its pump
// dispatches the thread's pending messages as the real window's does its
// own, runs `onPump` (if set) after that, and says stop from pump number
// `cancelAtPump` on, as after a click on Cancel.
class RecordingProgressWindow : public IProgressWindow {
 public:
  void Show(BOOL show) override { shows += show ? "1" : "0"; }
  void SetRange(int low, int high) override {
    rangeLow = low;
    rangeHigh = high;
  }
  void SetPos(int position) override { positions.push_back(position); }
  void SetRangeStep(int low, int high, int step) override {
    SetRange(low, high);
    stepSize = step;
    positions.push_back(low);
  }
  void StepIt() override { positions.push_back((positions.empty() ? rangeLow : positions.back()) + stepSize); }
  int PumpMessages() override;

  std::string shows;
  int rangeLow = -1, rangeHigh = -1;
  int stepSize = 0;
  std::vector<int> positions;
  int pumps = 0;
  int cancelAtPump = INT_MAX;
  std::function<void()> onPump;
};

}  // namespace vqxtest
