// The per-thread record.
#include "platform/kernel/processes/thread_record.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>

#include "platform/kernel/processes/thread_object.h"
#include "platform/kernel/sync/mutex_object.h"
#include "platform/kernel/thread_input.h"

namespace platform {
namespace {

// initial-exec: the library is loaded with the program, and the general TLS
// model costs a call on every use; these are read by every mutex call.
__attribute__((tls_model("initial-exec"))) thread_local DWORD threadId = 0;

std::atomic<DWORD> processId{0};

// A process made by fork() has a new id, and so has the thread that forked.
void ForgetIdsAfterFork() {
  processId.store(0, std::memory_order_relaxed);
  threadId = 0;
  currentOwnerId = 0;
}

// The record of the calling thread, a plain pointer read without a call;
// the holder, whose destructor needs the general TLS model, ends the
// thread's kernel life when the thread ends without having done so (a
// thread the platform did not start).
__attribute__((tls_model("initial-exec"))) thread_local ThreadRecord* current = nullptr;
struct RecordHolder {
  ~RecordHolder() {
    ThreadRecord* record = current;
    if (!record) return;
    record->End(0);
    current = nullptr;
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

constinit __attribute__((tls_model("initial-exec"))) thread_local uint64_t currentOwnerId = 0;

uint64_t MakeOwnerId() {
  // A thread that may own a mutex needs its record, whose end abandons them.
  ThreadRecord::Current();
  currentOwnerId = (static_cast<uint64_t>(CurrentProcessId()) << 32) | CurrentThreadId();
  return currentOwnerId;
}

ThreadRecord& ThreadRecord::Current() {
  if (!current) {
    static_cast<void>(&holder);  // registers its destructor
    current = new ThreadRecord;
  }
  return *current;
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

std::shared_ptr<ThreadInput> ThreadRecord::Input() {
  if (!input_) input_ = std::make_shared<ThreadInput>();
  return input_;
}

void ThreadRecord::End(DWORD code) {
  if (ended_) return;
  ended_ = true;
  MutexObject::AbandonAllOf(CurrentOwnerId());
  if (object_) object_->End(code);
}

}  // namespace platform
