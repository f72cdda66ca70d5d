// The kernel objects a thread can wait for: events, mutexes, semaphores,
// threads and processes.
//
// Each has a WakeWord that it signals whenever its state may have turned to
// signalled, and answers, for the calling thread, whether a wait on it is
// satisfied (taking what a satisfied wait takes: a mutex's ownership, a
// semaphore's count, an auto-reset event's signal). The wait functions
// (waits.h) build on this alone.
//
// Internal to platform/kernel.
#pragma once

#include <memory>

#include "platform/kernel/handles.h"
#include "platform/kernel/wake_word.h"

namespace platform {

// What a satisfied wait took: the object's signal, an abandoned mutex, or
// a pulse (PulseEvent) meant for one of the threads already waiting.
enum class Take { None, Taken, Abandoned, Pulse };

class Waitable : public KernelObject {
 public:
  explicit Waitable(ObjectKind kind) : KernelObject(kind, true) {}

  // The word that moves when the object may have become signalled, and
  // whether it lies in memory shared between processes.
  virtual WakeWord& Word() = 0;
  virtual bool SharedWord() const { return false; }

  // Satisfies a wait of the calling thread when the object is signalled.
  virtual Take TryTake() = 0;
  // Whether TryTake would succeed now; takes nothing.
  virtual bool IsReady() = 0;
  // Undoes a TryTake that returned `taken`, for a wait for all objects that
  // could not take the rest.
  virtual void GiveBack(Take /*taken*/) {}

  // The same for a thread that sleeps on the object: it takes a ticket just
  // before it counts itself among the sleepers, and asks with it
  // afterwards, so that an object signalled only for the threads already
  // waiting (a pulsed event) can tell them from the ones that came later.
  virtual uint32_t WaiterTicket() { return 0; }
  virtual Take TryTakeAsWaiter(uint32_t /*ticket*/) { return TryTake(); }
  virtual bool IsReadyForWaiter(uint32_t /*ticket*/) { return IsReady(); }

  // Called before each sleep of a thread on the object and once after its
  // wait, for objects that must arrange to be signalled by something other
  // than a thread of this machine (a mutex whose owner is another process
  // that may die).
  virtual void BeforeSleep() {}
  virtual void AfterWait() {}
};

// The waitable object of a handle, or null with ERROR_INVALID_HANDLE. The
// pseudo handles name the calling thread and this process.
std::shared_ptr<Waitable> LookupWaitable(HANDLE handle);

// Blocks the calling thread until `ready` is true, re-checking it whenever
// `word` is signalled. For waits that are not Windows waits (a suspended
// thread, a thread's start).
template <class Ready>
void SleepUntil(WakeWord& word, bool shared, Ready ready) {
  if (ready()) return;
  word.sleepers.fetch_add(1, std::memory_order_seq_cst);
  for (;;) {
    const uint32_t sequence = word.sequence.load(std::memory_order_seq_cst);
    if (ready()) break;
    const SleepOn on{&word, sequence, shared};
    SleepUntilSignalled(&on, 1, 0);
  }
  word.sleepers.fetch_sub(1, std::memory_order_seq_cst);
}

}  // namespace platform
