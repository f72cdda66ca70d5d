// The mutex object: owned by one thread at a time, recursive, abandoned when
// its owner ends (see sync_objects.h).
//
// The owner is named by CurrentOwnerId (process and thread id) in one atomic
// word, so that a named mutex in shared memory tells every process who owns
// it. Every mutex object of the process is listed, so that a thread's end
// finds the mutexes it owns. A waiter that finds the owner in another process watches that process
// while it sleeps, and takes the mutex as abandoned once the process has
// died.
//
// Internal to platform/kernel.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/kernel/sync/sync_object.h"

namespace platform {

struct MutexState {
  WakeWord word;
  std::atomic<uint64_t> owner{0};  // 0: free
  std::atomic<uint32_t> abandoned{0};
  uint32_t recursion = 0;  // the owner's count; only the owner touches it
};

class MutexObject : public SyncObject<MutexState, ObjectKind::Mutex> {
 public:
  MutexObject();
  MutexObject(std::shared_ptr<NamedSection> section, std::string path);
  ~MutexObject() override;

  Take TryTake() override;
  bool IsReady() override;
  void GiveBack(Take taken) override;
  void BeforeSleep() override;
  void AfterWait() override;

  // FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
  BOOL Release();
  // The thread `owner` (CurrentOwnerId) ends: every mutex of this process
  // it owns becomes free and abandoned. Taking and releasing keep no list:
  // the process's mutexes are looked through when a thread ends.
  static void AbandonAllOf(uint64_t owner);

 private:
  void StopWatching();
  void Abandon(uint64_t owner);
  uint64_t watchId_ = 0;  // the owner process being watched, under watchMutex_
  uint64_t watchedOwner_ = 0;
  std::mutex watchMutex_;
};

}  // namespace platform
