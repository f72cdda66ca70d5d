/*
 * Supports tests of waits with an empty message queue between tests, a probe for who owns a mutex,
 * and a progress window whose pump can cancel a wait at a chosen moment.
 */
#include "tests/support/wait_fixture.h"

#include <atomic>
#include <thread>

#include "platform/base/error.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/waits.h"
#include "platform/user/message_queue.h"
#include "platform/user/messagebox.h"
#include "support/system/MessagePump.h"

namespace vqxtest {

void WaitTest::SetUp() {
  SupportTest::SetUp();
  UseTestStrings();
  platform::ClearMessageBoxLog();
}

void WaitTest::TearDown() {
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  SupportTest::TearDown();
}

void WaitUntilAsleepOnInput(platform::ThreadInput& input) {
  // A waiter counts itself among the sleepers of its input for the whole
  // wait, after it has looked at what it waits for once.
  while (input.Word().sleepers.load() == 0) std::this_thread::yield();
}

bool OwnedByAnotherThread(LPCTSTR name) {
  std::atomic<DWORD> result{0};
  // A mutex can be taken again by the thread that owns it, so asking from the caller's thread
  // would succeed even while it is owned. An abandoned mutex is also acquired and must be
  // released.
  std::thread([&] {
    HANDLE mutex = OpenMutex(SYNCHRONIZE, FALSE, name);
    result = WaitForSingleObject(mutex, 0);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0) ReleaseMutex(mutex);
    CloseHandle(mutex);
  }).join();
  // A name that cannot be opened makes the wait fail rather than time out, so the answer is false.
  return result == WAIT_TIMEOUT;
}

TestEvent::TestEvent(const char* name) : handle_(CreateEventA(nullptr, TRUE, FALSE, name)) {}

TestEvent::~TestEvent() {
  if (handle_) CloseHandle(handle_);
}

void TestEvent::Set() const { SetEvent(handle_); }

int RecordingProgressWindow::PumpMessages() {
  const int going = DispatchPendingMessages(nullptr, 0, 0);
  if (onPump) onPump();
  // With cancelAtPump at 2, the first pump returns 1 and the second 0. A pump that finds the
  // thread's messages at an end returns 0 without being counted.
  return going && ++pumps < cancelAtPump ? 1 : 0;
}

}  // namespace vqxtest
