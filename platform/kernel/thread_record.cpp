// The per-thread record.
#include "platform/kernel/thread_record.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>

#include "platform/kernel/mutex_object.h"
#include "platform/kernel/thread_input.h"
#include "platform/kernel/thread_object.h"

namespace platform {
namespace {

thread_local DWORD threadId = 0;
thread_local uint64_t ownerId = 0;
std::atomic<DWORD> processId{0};

// A process made by fork() has a new id, and so has the thread that forked.
void ForgetIdsAfterFork() {
  processId.store(0, std::memory_order_relaxed);
  threadId = 0;
  ownerId = 0;
}

// The record of the calling thread; ends the thread's kernel life when the
// thread ends without having done so (a thread the platform did not start).
struct RecordHolder {
  ThreadRecord* record = nullptr;
  ~RecordHolder() {
    if (!record) return;
    record->End(0);
    delete record;
  }
};
thread_local RecordHolder holder;

}  // namespace

DWORD CurrentThreadId() {
  if (threadId == 0) threadId = static_cast<DWORD>(gettid());
  return threadId;
}

DWORD CurrentProcessId() {
  DWORD id = processId.load(std::memory_order_relaxed);
  if (id == 0) {
    static const bool registered = [] { return pthread_atfork(nullptr, nullptr, ForgetIdsAfterFork) == 0; }();
    (void)registered;
    id = static_cast<DWORD>(getpid());
    processId.store(id, std::memory_order_relaxed);
  }
  return id;
}

uint64_t CurrentOwnerId() {
  if (ownerId == 0) ownerId = (static_cast<uint64_t>(CurrentProcessId()) << 32) | CurrentThreadId();
  return ownerId;
}

ThreadRecord& ThreadRecord::Current() {
  if (!holder.record) holder.record = new ThreadRecord;
  return *holder.record;
}

ThreadRecord::~ThreadRecord() = default;

std::shared_ptr<ThreadObject> ThreadRecord::Object() {
  if (!object_) {
    object_ = std::make_shared<ThreadObject>();
    object_->Started(CurrentThreadId());
    object_->MarkRunning();
  }
  return object_;
}

void ThreadRecord::Adopt(std::shared_ptr<ThreadObject> object) { object_ = std::move(object); }

void ThreadRecord::Own(std::shared_ptr<MutexObject> mutex) { owned_.push_back(std::move(mutex)); }

void ThreadRecord::Disown(const MutexObject* mutex) {
  // Mutexes are mostly released in the reverse order of taking.
  for (size_t i = owned_.size(); i-- > 0;) {
    if (owned_[i].get() != mutex) continue;
    std::shared_ptr<MutexObject> released = std::move(owned_[i]);
    owned_.erase(owned_.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

std::shared_ptr<ThreadInput> ThreadRecord::Input() {
  if (!input_) input_ = std::make_shared<ThreadInput>();
  return input_;
}

void ThreadRecord::End(DWORD code) {
  if (ended_) return;
  ended_ = true;
  std::vector<std::shared_ptr<MutexObject>> owned = std::move(owned_);
  owned_.clear();
  for (const auto& mutex : owned) mutex->Abandon();
  if (object_) object_->End(code);
}

}  // namespace platform
