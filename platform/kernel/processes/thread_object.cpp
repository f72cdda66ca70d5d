// Thread objects.
#include "platform/kernel/processes/thread_object.h"

#include "platform/base/error.h"

namespace platform {

void ThreadObject::Started(DWORD id) {
  // The id is stored before the signal because WaitStarted sleeps until it is nonzero.
  id_.store(id, std::memory_order_seq_cst);
  Signal(startWord_, false);
}

void ThreadObject::WaitStarted() {
  SleepUntil(startWord_, false, [this] { return id_.load(std::memory_order_seq_cst) != 0; });
}

void ThreadObject::End(DWORD exitCode) {
  // The exit code is a plain field, so it is written before hasEnded_: a reader that sees the flag
  // through IsReady also sees the code.
  exitCode_ = exitCode;
  hasEnded_.store(1, std::memory_order_seq_cst);
  Signal(ended_, false);
}

DWORD ThreadObject::Suspend(bool self) {
  int32_t count = suspendCount_.load(std::memory_order_acquire);
  do {
    if (count >= MAXIMUM_SUSPEND_COUNT) return Fail(ERROR_SIGNAL_REFUSED), static_cast<DWORD>(-1);
    // Another thread can be held only while it still waits to start.
    if (!self && count == 0) return Fail(ERROR_NOT_SUPPORTED), static_cast<DWORD>(-1);
  } while (!suspendCount_.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel));
  // The count is already raised here, so the caller sleeps until enough Resume calls bring it back
  // to 0.
  if (self) WaitWhileSuspended();
  return static_cast<DWORD>(count);
}

DWORD ThreadObject::Resume() {
  int32_t count = suspendCount_.load(std::memory_order_acquire);
  do {
    if (count == 0) return 0;
  } while (!suspendCount_.compare_exchange_weak(count, count - 1, std::memory_order_seq_cst));
  // Only the step from 1 to 0 wakes the thread. With a count of 3, Resume returns 3, leaves 2 and
  // signals nothing.
  if (count == 1) Signal(suspendWord_, false);
  return static_cast<DWORD>(count);
}

void ThreadObject::WaitWhileSuspended() {
  SleepUntil(suspendWord_, false, [this] { return suspendCount_.load(std::memory_order_seq_cst) == 0; });
}

}  // namespace platform
