// Mutexes.
#include "platform/kernel/sync/mutex_object.h"

#include <unistd.h>

#include <mutex>
#include <set>

#include "platform/kernel/processes/process_watcher.h"
#include "platform/kernel/processes/thread_record.h"
#include "platform/kernel/sync_objects.h"

namespace platform {
namespace {

// An owner of 0x000003E8000003EA is thread 1002 of process 1000, and the shift yields 1000.
DWORD ProcessOf(uint64_t owner) { return static_cast<DWORD>(owner >> 32); }

// An owner in another process that no longer runs. The threads of this
// process abandon their mutexes as they end, so an owner here is alive.
bool OwnerHasDied(uint64_t owner) {
  const DWORD process = ProcessOf(owner);
  return process != CurrentProcessId() && ProcessHasEnded(static_cast<pid_t>(process));
}

// The list holds bare pointers and keeps no mutex alive; each object enlists itself when
// constructed and leaves in its destructor.
struct AllMutexes {
  std::mutex mutex;
  std::set<MutexObject*> objects;
};

AllMutexes& All() {
  // Allocated and never deleted, so threads that end while static objects are being destroyed can
  // still use it.
  static auto* all = new AllMutexes;
  return *all;
}

void Enlist(MutexObject* object) {
  std::lock_guard<std::mutex> lock(All().mutex);
  All().objects.insert(object);
}

}  // namespace

MutexObject::MutexObject() { Enlist(this); }

MutexObject::MutexObject(std::shared_ptr<NamedSection> section, std::string path)
    : SyncObject(std::move(section), std::move(path)) {
  Enlist(this);
}

MutexObject::~MutexObject() {
  {
    // AbandonAllOf holds this lock for its whole walk, so once the entry is erased no ending
    // thread can reach this object.
    std::lock_guard<std::mutex> lock(All().mutex);
    All().objects.erase(this);
  }
  // The watch callback captures `this`, so the watch is cancelled before the members go. The list
  // lock is already released by then.
  StopWatching();
}

void MutexObject::AbandonAllOf(uint64_t owner) {
  std::lock_guard<std::mutex> lock(All().mutex);
  for (MutexObject* object : All().objects) object->Abandon(owner);
}

Take MutexObject::TryTake() {
  MutexState& s = state();
  const uint64_t me = CurrentOwnerId();
  uint64_t owner = s.owner.load(std::memory_order_acquire);
  // Only the calling thread can have stored this id, so it may touch the plain recursion count.
  if (owner == me) {
    ++s.recursion;
    return Take::Taken;
  }
  Take taken = Take::Taken;
  if (owner != 0) {
    if (!OwnerHasDied(owner)) return Take::None;
    taken = Take::Abandoned;
  }
  // The exchange expects the owner seen above, whether 0 or a dead one. If two waiters find the
  // same dead owner, one wins and the other gets None and has to try again.
  if (!s.owner.compare_exchange_strong(owner, me, std::memory_order_acq_rel)) return Take::None;
  // Also overwrites whatever count a dead owner left behind.
  s.recursion = 1;
  // The plain load spares the usual case a second atomic exchange. The exchange clears the flag,
  // so an abandonment is reported to one taker only.
  if (s.abandoned.load(std::memory_order_relaxed) != 0 && s.abandoned.exchange(0, std::memory_order_acq_rel) != 0)
    taken = Take::Abandoned;
  return taken;
}

bool MutexObject::IsReady() {
  const uint64_t owner = state().owner.load(std::memory_order_acquire);
  return owner == 0 || owner == CurrentOwnerId() || OwnerHasDied(owner);
}

void MutexObject::GiveBack(Take taken) {
  MutexState& s = state();
  // The take being undone was a nested one, so the thread keeps the mutex.
  if (s.recursion > 1) {
    --s.recursion;
    return;
  }
  // The flag is restored before the mutex is freed, so the next taker still learns of the
  // abandonment.
  if (taken == Take::Abandoned) s.abandoned.store(1, std::memory_order_relaxed);
  Release();
}

BOOL MutexObject::Release() {
  MutexState& s = state();
  if (s.owner.load(std::memory_order_relaxed) != CurrentOwnerId()) return Fail(ERROR_NOT_OWNER);
  // A mutex taken three times stays owned through two releases, and the third one frees it.
  if (--s.recursion > 0) return TRUE;
  s.owner.store(0, std::memory_order_seq_cst);
  Signal(Word(), SharedWord());
  return TRUE;
}

void MutexObject::Abandon(uint64_t owner) {
  MutexState& s = state();
  if (s.owner.load(std::memory_order_relaxed) != owner) return;
  // The count and the flag are written while the owner is still in place; storing 0 then publishes
  // them to the next taker.
  s.recursion = 0;
  s.abandoned.store(1, std::memory_order_relaxed);
  s.owner.store(0, std::memory_order_seq_cst);
  Signal(Word(), SharedWord());
}

void MutexObject::BeforeSleep() {
  const uint64_t owner = state().owner.load(std::memory_order_acquire);
  // An owner in this process needs no watch, since the end of its thread runs AbandonAllOf, which
  // signals the word.
  if (owner == 0 || ProcessOf(owner) == CurrentProcessId()) return;
  std::lock_guard<std::mutex> lock(watchMutex_);
  // Several sleepers in this process share one watch on the same owner.
  if (watchedOwner_ == owner) return;
  if (watchId_) ProcessWatcher::Cancel(watchId_);
  watchId_ = 0;
  watchedOwner_ = owner;
  const int fd = OpenProcessDescriptor(static_cast<pid_t>(ProcessOf(owner)));
  if (fd < 0) {
    // Gone already: the next look takes it.
    Signal(Word(), SharedWord());
    return;
  }
  // The callback only wakes the sleepers. TryTake then sees that the owner has died and takes the
  // mutex as abandoned.
  watchId_ = ProcessWatcher::Watch(fd, [this] { Signal(Word(), SharedWord()); });
  close(fd);
}

// The watch outlasts the wait, so the next sleeper can reuse it; a change of foreign owner or the
// destructor ends it.
void MutexObject::AfterWait() {}

void MutexObject::StopWatching() {
  std::lock_guard<std::mutex> lock(watchMutex_);
  if (watchId_) ProcessWatcher::Cancel(watchId_);
  watchId_ = 0;
  watchedOwner_ = 0;
}

namespace {

MutexObject* LookupMutex(HANDLE handle) {
  KernelObject* object = LookupHandleFast(handle);
  if (object && object->Kind() == ObjectKind::Mutex) return static_cast<MutexObject*>(object);
  Fail(ERROR_INVALID_HANDLE);
  return nullptr;
}

HANDLE MakeMutex(std::u16string_view name, NamedOpen mode, BOOL initialOwner) {
  return MakeSyncObject<MutexObject>(
      name, ObjectKind::Mutex, NamedKind::Mutex, mode, [](MutexState*) {},
      [&](const std::shared_ptr<MutexObject>& mutex) {
        // Goes through the normal take, so initial ownership counts as one level and needs its own
        // ReleaseMutex.
        if (initialOwner) mutex->TryTake();
      });
}

}  // namespace
}  // namespace platform

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  return platform::MakeMutex(platform::NameFromWide(name), platform::NamedOpen::CreateOrOpen, initialOwner);
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  return platform::MakeMutex(platform::NameFromAnsi(name), platform::NamedOpen::CreateOrOpen, initialOwner);
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  return platform::MakeMutex(platform::NameFromWide(name), platform::NamedOpen::OpenExisting, FALSE);
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
  return platform::MakeMutex(platform::NameFromAnsi(name), platform::NamedOpen::OpenExisting, FALSE);
}

BOOL ReleaseMutex(HANDLE mutex) {
  platform::MutexObject* object = platform::LookupMutex(mutex);
  // Both failures return FALSE but differ in the error: a bad handle gives ERROR_INVALID_HANDLE,
  // and a caller that is not the owner gives ERROR_NOT_OWNER.
  return object ? object->Release() : FALSE;
}
