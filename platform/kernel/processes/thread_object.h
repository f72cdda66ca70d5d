// The thread object behind a thread handle: its state, exit code, suspend
// count and priority (see threads.h).
//
// Internal to platform/kernel.
#pragma once

#include <atomic>

#include "platform/kernel/sync/waitable.h"
#include "platform/kernel/threads.h"

namespace platform {

class ThreadObject : public Waitable {
 public:
  ThreadObject() : Waitable(ObjectKind::Thread) {}

  WakeWord& Word() override { return ended_; }
  Take TryTake() override { return IsReady() ? Take::Taken : Take::None; }
  bool IsReady() override { return hasEnded_.load(std::memory_order_acquire) != 0; }

  // The thread is running with this id (set by the thread itself).
  void Started(DWORD id);
  // Waits until Started.
  void WaitStarted();
  DWORD Id() const { return id_.load(std::memory_order_acquire); }

  void End(DWORD exitCode);
  bool HasEnded() { return IsReady(); }
  DWORD ExitCode() const { return exitCode_; }

  // The suspend count: Suspend of the calling thread's own object waits
  // until it is resumed; of another thread's only before it has started.
  DWORD Suspend(bool self);
  DWORD Resume();
  // Waits while the count is above 0 (a thread created suspended, before its
  // procedure).
  void WaitWhileSuspended();
  void MarkCreatedSuspended() { suspendCount_.store(1, std::memory_order_relaxed); }
  bool MayStillBeSuspended() const { return !running_.load(std::memory_order_acquire); }
  void MarkRunning() { running_.store(true, std::memory_order_release); }

  int Priority() const { return priority_.load(std::memory_order_relaxed); }
  void SetPriority(int priority) { priority_.store(priority, std::memory_order_relaxed); }

 private:
  WakeWord ended_;
  std::atomic<uint32_t> hasEnded_{0};
  DWORD exitCode_ = STILL_ACTIVE;
  WakeWord startWord_;
  std::atomic<DWORD> id_{0};
  WakeWord suspendWord_;
  std::atomic<int32_t> suspendCount_{0};
  std::atomic<bool> running_{false};
  std::atomic<int> priority_{THREAD_PRIORITY_NORMAL};
};

}  // namespace platform
