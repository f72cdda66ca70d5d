// What the platform keeps for each thread of the process, whoever started
// it: its id, its thread object, the mutexes it owns, and its message-queue
// input.
//
// When a thread ends (its procedure returns, ExitThread, or the end of a
// thread the platform did not start), the mutexes it still owns are
// abandoned, so that the next waiter gets them with WAIT_ABANDONED, and then
// its thread object is signalled.
//
// Internal to platform/kernel.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/types.h"

namespace platform {

class ThreadObject;
class ThreadInput;

// The thread's id (its Linux thread id, unique on the machine while it runs).
DWORD CurrentThreadId();
// This process's id.
DWORD CurrentProcessId();
// Who owns a mutex: this process's id in the high half, the thread's in the
// low half, so that a mutex shared between processes names its owner.
// Inline, read from the initial-exec TLS model: every mutex call asks.
extern constinit __attribute__((tls_model("initial-exec"))) thread_local uint64_t currentOwnerId;
uint64_t MakeOwnerId();
inline uint64_t CurrentOwnerId() { return currentOwnerId ? currentOwnerId : MakeOwnerId(); }

class ThreadRecord {
 public:
  static ThreadRecord& Current();
  ~ThreadRecord();

  // The thread object of the calling thread (made for a thread the platform
  // did not start).
  std::shared_ptr<ThreadObject> Object();
  // Made by CreateThread's start: the object that its handles name.
  void Adopt(std::shared_ptr<ThreadObject> object);

  // The message-queue input of this thread.
  std::shared_ptr<ThreadInput> Input();

  // Ends the thread's kernel life: abandons the mutexes it owns and signals
  // its thread object with `exitCode`. Runs once.
  void End(DWORD exitCode);

  // What ExitThread asked for.
  DWORD exitCode = 0;

 private:
  ThreadRecord() = default;
  std::shared_ptr<ThreadObject> object_;
  std::shared_ptr<ThreadInput> input_;
  bool ended_ = false;
};

}  // namespace platform
