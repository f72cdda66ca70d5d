// The message queue of one thread: its posted messages, its quit request,
// and the ThreadInput through which posting wakes the thread (see
// message_queue.h for the rules the functions keep).
//
// The window system builds on it: messages for windows go into the same
// queue, and the window filter of Take already selects them.
//
// Internal to platform/user. Thread-safe: any thread posts, the owner takes.
#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "platform/base/types.h"
#include "platform/kernel/thread_input.h"
#include "platform/user/message_queue.h"

namespace platform {

class ThreadQueue {
 public:
  // The calling thread's queue, made on first use; it leaves the list of
  // queues when the thread ends.
  static std::shared_ptr<ThreadQueue> OfCurrentThread();
  // The queue of thread `threadId`, null when it has none.
  static std::shared_ptr<ThreadQueue> OfThread(DWORD threadId);

  explicit ThreadQueue(std::shared_ptr<ThreadInput> input) : input_(std::move(input)) {}

  // Appends `message` and wakes the owner; false with ERROR_NOT_ENOUGH_QUOTA
  // when the queue is full.
  bool Post(const MSG& message);
  void PostQuit(int exitCode);
  // The first message passing the filter into *message, taken out when
  // `remove` is set; false when none passes. Marks the owner's input seen
  // before it looks, so input that arrives afterwards wakes its next wait.
  bool Take(MSG* message, HWND window, UINT first, UINT last, bool remove);

 private:
  std::mutex mutex_;
  std::deque<MSG> posted_;
  bool quitPosted_ = false;
  int quitCode_ = 0;
  std::shared_ptr<ThreadInput> input_;
};

}  // namespace platform
