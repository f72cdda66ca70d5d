// The wake-up side of a thread's message queue, for MsgWaitForMultipleObjects.
//
// Each thread has one ThreadInput. Whoever puts input into a thread's queue
// (a posted or sent message, a timer, input) calls Post with the QS_ kinds of
// that input; a MsgWaitForMultipleObjects of the owner thread whose wake mask
// has one of those kinds then returns WAIT_OBJECT_0 + count. As on Windows,
// only new input wakes the wait: input that was already there when the
// owner last looked at its queue does not (the queue calls MarkSeen whenever
// the owner looks: GetMessage, PeekMessage, GetQueueStatus).
//
// Internal to the platform: the window system's message queues hold the
// ThreadInput of their thread and post to it from any thread.
#pragma once

#include <atomic>
#include <memory>

#include "platform/base/types.h"
#include "platform/kernel/wake_word.h"

#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)

namespace platform {

class ThreadInput {
 public:
  // The calling thread's, made on first use; it lives while someone holds it.
  static std::shared_ptr<ThreadInput> OfCurrentThread();

  // New input of the kinds `queueStatus` has arrived; wakes the owner's
  // MsgWaitForMultipleObjects. Any thread.
  void Post(DWORD queueStatus);
  // The owner has looked at its queue: nothing is new any more.
  void MarkSeen() { newInput_.store(0, std::memory_order_relaxed); }
  // The kinds of input that arrived since the owner last looked.
  DWORD NewInput() const { return newInput_.load(std::memory_order_seq_cst); }

  WakeWord& Word() { return word_; }

  // The tick count (GetTickCount64) at which the owner's earliest timer is
  // due, 0 for none: MsgWaitForMultipleObjects waiting for QS_TIMER wakes
  // then. Set by the owner's message queue.
  void SetTimerDue(ULONGLONG tick) { timerDue_.store(tick, std::memory_order_relaxed); }
  ULONGLONG TimerDue() const { return timerDue_.load(std::memory_order_relaxed); }

 private:
  WakeWord word_;
  std::atomic<DWORD> newInput_{0};
  std::atomic<ULONGLONG> timerDue_{0};
};

}  // namespace platform
