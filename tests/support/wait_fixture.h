// Helpers for tests of waits: starting the support helper process, and
// knowing that another thread has gone to sleep in a wait for its message
// queue (MsgWaitForMultipleObjects) without sleeping for a set time.
#pragma once

#include <memory>
#include <string>

#include "platform/base/types.h"
#include "platform/kernel/thread_input.h"

namespace vqxtest {

// Starts "support_helper <arguments>"; its process handle, null on failure.
HANDLE StartSupportHelper(const std::string& arguments);
// Waits for the process and returns its exit code; 0xFFFFFFFF when the wait
// fails.
DWORD ExitCodeOfProcess(HANDLE process);

// Returns once the thread whose input this is sleeps in a wait for its
// queue; the thread hands it over from ThreadInput::OfCurrentThread().
void WaitUntilAsleepOnInput(platform::ThreadInput& input);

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

}  // namespace vqxtest
