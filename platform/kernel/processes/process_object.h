// The process object behind a process handle (see processes.h): this
// process, a child it started, or another process it opened.
//
// A child is watched from its start until it ends, so that its exit status
// is collected (no zombie is left) even when its handles are closed first.
// Another process is watched only while a thread sleeps on it.
//
// Internal to platform/kernel.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/kernel/processes/thread_object.h"
#include "platform/kernel/sync/waitable.h"

namespace platform {

class ProcessObject : public Waitable, public std::enable_shared_from_this<ProcessObject> {
 public:
  enum class Relation { Self, Child, Other };

  // Takes ownership of `pidfd` (-1 for this process).
  ProcessObject(Relation relation, pid_t pid, int pidfd);
  ~ProcessObject() override;

  // This process: never signalled.
  static std::shared_ptr<ProcessObject> Current();
  // A child just started: watched from now on. Null with the last error set
  // when it cannot be watched.
  static std::shared_ptr<ProcessObject> StartChild(pid_t pid, int pidfd);
  // The child of this process with that id that still has an object, or null.
  static std::shared_ptr<ProcessObject> FindChild(pid_t pid);

  WakeWord& Word() override { return word_; }
  Take TryTake() override { return IsReady() ? Take::Taken : Take::None; }
  bool IsReady() override;
  void BeforeSleep() override;

  DWORD Id() const { return static_cast<DWORD>(pid_); }
  Relation Relationship() const { return relation_; }
  // A child's first thread, signalled with the process.
  std::shared_ptr<ThreadObject> FirstThread() const { return firstThread_; }
  // False with the last error set when the code cannot be known.
  bool ExitCode(DWORD* code);
  bool Terminate(UINT exitCode);

 private:
  void Ended(DWORD exitCode);
  void CollectChild();

  Relation relation_;
  pid_t pid_;
  int pidfd_;
  WakeWord word_;
  std::atomic<uint32_t> ended_{0};
  DWORD exitCode_ = 0;
  std::atomic<int64_t> terminateCode_{-1};
  std::shared_ptr<ThreadObject> firstThread_;
  std::mutex watchMutex_;
  uint64_t watchId_ = 0;
};

}  // namespace platform
