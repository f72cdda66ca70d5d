// The wait functions.
#include "platform/kernel/waits.h"

#include <algorithm>
#include <memory>

#include "platform/base/error.h"
#include "platform/kernel/processes/process_object.h"
#include "platform/kernel/processes/thread_object.h"
#include "platform/kernel/processes/thread_record.h"
#include "platform/kernel/sync/waitable.h"
#include "platform/kernel/sync_objects.h"

namespace platform {

std::shared_ptr<Waitable> LookupWaitable(HANDLE handle) {
  if (handle == GetCurrentThread()) return ThreadRecord::Current().Object();
  if (handle == GetCurrentProcess()) return ProcessObject::Current();
  std::shared_ptr<KernelObject> object = LookupAnyHandle(handle);
  if (object && object->IsWaitable()) return std::static_pointer_cast<Waitable>(std::move(object));
  Fail(ERROR_INVALID_HANDLE);
  return nullptr;
}

namespace {

// What one wait works on.
struct WaitSet {
  Waitable* objects[MAXIMUM_WAIT_OBJECTS];
  DWORD count = 0;
  bool all = false;
  ThreadInput* input = nullptr;  // MsgWaitForMultipleObjects only
  DWORD wakeMask = 0;
};

// What a thread asks of one object: as a waiter with its ticket once it
// sleeps on it (`tickets` not null), else as a passer-by.
Take TakeOne(Waitable* object, const uint32_t* tickets, DWORD i) {
  return tickets ? object->TryTakeAsWaiter(tickets[i]) : object->TryTake();
}

// Takes every object, or nothing. A pulse counts only at the waiter's first
// look after it, as if at its instant: when the others are not all
// signalled then, the waiter's tickets move past it.
DWORD TakeAll(const WaitSet& set, uint32_t* tickets) {
  uint32_t seen[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; tickets && i < set.count; ++i) seen[i] = set.objects[i]->WaiterTicket();
  for (DWORD i = 0; i < set.count; ++i) {
    if (!(tickets ? set.objects[i]->IsReadyForWaiter(tickets[i]) : set.objects[i]->IsReady())) {
      if (tickets) std::copy_n(seen, set.count, tickets);
      return WAIT_TIMEOUT;
    }
  }
  Take taken[MAXIMUM_WAIT_OBJECTS];
  DWORD abandoned = WAIT_TIMEOUT;
  for (DWORD i = 0; i < set.count; ++i) {
    taken[i] = TakeOne(set.objects[i], tickets, i);
    if (taken[i] == Take::None) {
      while (i-- > 0) set.objects[i]->GiveBack(taken[i]);
      return WAIT_TIMEOUT;
    }
    if (taken[i] == Take::Abandoned && abandoned == WAIT_TIMEOUT) abandoned = WAIT_ABANDONED_0 + i;
  }
  return abandoned == WAIT_TIMEOUT ? WAIT_OBJECT_0 : abandoned;
}

bool HasNewInput(const WaitSet& set) { return set.input && (set.input->NewInput() & set.wakeMask) != 0; }

// The result of the wait when it is satisfied now, else WAIT_TIMEOUT.
// `tickets`: the waiter's, once it sleeps on the objects.
DWORD TrySatisfy(const WaitSet& set, uint32_t* tickets) {
  if (set.all) {
    if (set.input && !HasNewInput(set)) return WAIT_TIMEOUT;
    return TakeAll(set, tickets);
  }
  for (DWORD i = 0; i < set.count; ++i) {
    switch (TakeOne(set.objects[i], tickets, i)) {
      case Take::Taken:
      case Take::Pulse:
        return WAIT_OBJECT_0 + i;
      case Take::Abandoned:
        return WAIT_ABANDONED_0 + i;
      case Take::None:
        break;
    }
  }
  return HasNewInput(set) ? WAIT_OBJECT_0 + set.count : WAIT_TIMEOUT;
}

// Counts this thread among the sleepers of every word for the whole wait, so
// that whoever signals one makes the futex call.
class Sleepers {
 public:
  explicit Sleepers(const WaitSet& set) : set_(set) {
    // The tickets come first: a thread seen among the sleepers is sure to
    // be released by a pulse from then on.
    for (DWORD i = 0; i < set.count; ++i) tickets_[i] = set.objects[i]->WaiterTicket();
    for (DWORD i = 0; i < set.count; ++i) add(set.objects[i]->Word(), set.objects[i]->SharedWord());
    if (set.input) add(set.input->Word(), false);
  }
  ~Sleepers() {
    for (size_t i = 0; i < count_; ++i) on_[i].word->sleepers.fetch_sub(1, std::memory_order_seq_cst);
    for (DWORD i = 0; i < set_.count; ++i) set_.objects[i]->AfterWait();
  }
  // Reads every sequence; the state is looked at after this.
  void Snapshot() {
    for (size_t i = 0; i < count_; ++i) on_[i].sequence = on_[i].word->sequence.load(std::memory_order_seq_cst);
  }
  void Sleep(int64_t deadlineNs) {
    for (DWORD i = 0; i < set_.count; ++i) set_.objects[i]->BeforeSleep();
    SleepUntilSignalled(on_, count_, deadlineNs);
  }
  uint32_t* Tickets() { return tickets_; }

 private:
  void add(WakeWord& word, bool shared) {
    word.sleepers.fetch_add(1, std::memory_order_seq_cst);
    on_[count_++] = SleepOn{&word, 0, shared};
  }
  const WaitSet& set_;
  SleepOn on_[MAXIMUM_WAIT_OBJECTS + 1];
  size_t count_ = 0;
  uint32_t tickets_[MAXIMUM_WAIT_OBJECTS];
};

// The wait of a thread that counts among the sleepers of its objects.
DWORD WaitAsSleeper(const WaitSet& set, Sleepers& sleepers, DWORD milliseconds) {
  const int64_t deadline =
      milliseconds == INFINITE || milliseconds == 0 ? 0 : MonotonicNs() + int64_t{milliseconds} * 1000000;
  for (;;) {
    sleepers.Snapshot();
    const DWORD result = TrySatisfy(set, sleepers.Tickets());
    if (result != WAIT_TIMEOUT || milliseconds == 0) return result;
    if (milliseconds != INFINITE && IsTestClock()) {
      AdvanceTestClock(milliseconds);
      return WAIT_TIMEOUT;
    }
    if (deadline && MonotonicNs() >= deadline) return WAIT_TIMEOUT;
    sleepers.Sleep(deadline);
  }
}

DWORD Wait(const WaitSet& set, DWORD milliseconds) {
  const DWORD result = TrySatisfy(set, nullptr);
  if (result != WAIT_TIMEOUT || milliseconds == 0) return result;
  if (milliseconds != INFINITE && IsTestClock()) {
    AdvanceTestClock(milliseconds);
    return WAIT_TIMEOUT;
  }
  Sleepers sleepers(set);
  return WaitAsSleeper(set, sleepers, milliseconds);
}

// SignalObjectAndWait's signal: SetEvent, ReleaseMutex or
// ReleaseSemaphore by one, as the object's kind asks.
bool SignalObject(HANDLE handle) {
  std::shared_ptr<KernelObject> object = LookupAnyHandle(handle);
  if (!object) return false;
  switch (object->Kind()) {
    case ObjectKind::Event:
      return SetEvent(handle);
    case ObjectKind::Mutex:
      return ReleaseMutex(handle);
    case ObjectKind::Semaphore:
      return ReleaseSemaphore(handle, 1, nullptr);
    default:
      return Fail(ERROR_INVALID_HANDLE);
  }
}

// Looks up the handles into `set`; `holds` keeps the objects alive.
bool Collect(DWORD count, const HANDLE* handles, bool all, WaitSet* set, std::shared_ptr<Waitable>* holds) {
  if (count > 0 && !handles) return Fail(ERROR_INVALID_PARAMETER);
  for (DWORD i = 0; i < count; ++i) {
    holds[i] = LookupWaitable(handles[i]);
    if (!holds[i]) return false;
    if (all) {
      for (DWORD j = 0; j < i; ++j) {
        if (holds[j] == holds[i]) return Fail(ERROR_INVALID_PARAMETER);
      }
    }
    set->objects[i] = holds[i].get();
  }
  set->count = count;
  set->all = all;
  return true;
}

}  // namespace
}  // namespace platform

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  using namespace platform;
  // The common case of an uncontended mutex or a set event returns without
  // touching the handle table's lock.
  // The pseudo handles are -1 and -2, which the fast lookup refuses.
  KernelObject* fast = reinterpret_cast<uintptr_t>(handle) % 4 == 0 ? LookupHandleFast(handle) : nullptr;
  if (fast && fast->IsWaitable()) {
    switch (static_cast<Waitable*>(fast)->TryTake()) {
      case Take::Taken:
      case Take::Pulse:
        return WAIT_OBJECT_0;
      case Take::Abandoned:
        return WAIT_ABANDONED_0;
      case Take::None:
        if (milliseconds == 0) return WAIT_TIMEOUT;
        break;
    }
  }
  std::shared_ptr<Waitable> hold = LookupWaitable(handle);
  if (!hold) return WAIT_FAILED;
  WaitSet set;
  set.objects[0] = hold.get();
  set.count = 1;
  return Wait(set, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  using namespace platform;
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS) return Fail(ERROR_INVALID_PARAMETER), WAIT_FAILED;
  std::shared_ptr<Waitable> holds[MAXIMUM_WAIT_OBJECTS];
  WaitSet set;
  if (!Collect(count, handles, waitAll != FALSE, &set, holds)) return WAIT_FAILED;
  return Wait(set, milliseconds);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask) {
  using namespace platform;
  if (count >= MAXIMUM_WAIT_OBJECTS) return Fail(ERROR_INVALID_PARAMETER), WAIT_FAILED;
  std::shared_ptr<Waitable> holds[MAXIMUM_WAIT_OBJECTS];
  WaitSet set;
  if (!Collect(count, handles, waitAll != FALSE, &set, holds)) return WAIT_FAILED;
  std::shared_ptr<ThreadInput> input = ThreadRecord::Current().Input();
  set.input = input.get();
  set.wakeMask = wakeMask;
  // A timer of the thread that falls due within the wait ends it as input.
  const ULONGLONG due = (wakeMask & QS_TIMER) ? input->TimerDue() : 0;
  if (due) {
    const ULONGLONG now = GetTickCount64();
    if (due <= now) {
      input->Post(QS_TIMER);
    } else if (milliseconds == INFINITE || due - now < milliseconds) {
      const DWORD result = Wait(set, static_cast<DWORD>(due - now));
      if (result != WAIT_TIMEOUT) return result;
      input->Post(QS_TIMER);
      return Wait(set, 0);
    }
  }
  return Wait(set, milliseconds);
}

DWORD SignalObjectAndWait(HANDLE toSignal, HANDLE toWaitFor, DWORD milliseconds, BOOL /*alertable*/) {
  using namespace platform;
  std::shared_ptr<Waitable> hold = LookupWaitable(toWaitFor);
  if (!hold) return WAIT_FAILED;
  WaitSet set;
  set.objects[0] = hold.get();
  set.count = 1;
  // The thread is a waiter before the signal goes out, so that whatever the
  // signal sets off (a pulse of the object waited for) finds it waiting.
  Sleepers sleepers(set);
  if (!SignalObject(toSignal)) return WAIT_FAILED;
  return WaitAsSleeper(set, sleepers, milliseconds);
}
