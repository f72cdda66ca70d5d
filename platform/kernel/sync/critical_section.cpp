// Critical sections on a futex in the caller's structure.
#include "platform/kernel/critical_section.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/kernel/processes/thread_record.h"

namespace {

// LockCount is the futex word: 0 is free, 1 is held, and 2 is held with possible sleepers.
std::atomic_ref<LONG> Word(LPCRITICAL_SECTION section) { return std::atomic_ref<LONG>(section->LockCount); }

std::atomic_ref<HANDLE> Owner(LPCRITICAL_SECTION section) { return std::atomic_ref<HANDLE>(section->OwningThread); }

// The owner is kept as a thread id in a HANDLE-sized field; it is not a handle that can be looked
// up.
HANDLE Me() { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(platform::CurrentThreadId())); }

// FUTEX_WAIT returns at once if the word no longer equals `value`, and may also return early, so
// the caller tests the word again in a loop.
void Futex(LPCRITICAL_SECTION section, int op, LONG value) {
  syscall(SYS_futex, &section->LockCount, op, value, nullptr, nullptr, 0);
}

// The owner takes the section: the lock word is won already.
void Own(LPCRITICAL_SECTION section, HANDLE me) {
  Owner(section).store(me, std::memory_order_relaxed);
  section->RecursionCount = 1;
}

}  // namespace

// All zero is the free state: word 0, no owner, no recursion.
void InitializeCriticalSection(LPCRITICAL_SECTION section) { std::memset(section, 0, sizeof *section); }

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount) {
  InitializeCriticalSection(section);
  section->SpinCount = spinCount;
  return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  const HANDLE me = Me();
  // A relaxed load is enough, because only this thread ever stores its own id here; any other
  // value, even a stale one, means it is not the owner.
  if (Owner(section).load(std::memory_order_relaxed) == me) {
    ++section->RecursionCount;
    return;
  }
  // A thread that gets the section through the slow path leaves the word at 2 even if nobody else
  // sleeps. That costs at most one needless wake, whereas writing 1 could strand a sleeper.
  LONG expected = 0;
  if (!Word(section).compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
    // Marks the word as having sleepers, then sleeps until it is free.
    while (Word(section).exchange(2, std::memory_order_acquire) != 0) Futex(section, FUTEX_WAIT_PRIVATE, 2);
  }
  Own(section, me);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  const HANDLE me = Me();
  if (Owner(section).load(std::memory_order_relaxed) == me) {
    ++section->RecursionCount;
    return TRUE;
  }
  LONG expected = 0;
  if (!Word(section).compare_exchange_strong(expected, 1, std::memory_order_acquire)) return FALSE;
  Own(section, me);
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  if (Owner(section).load(std::memory_order_relaxed) != Me() || section->RecursionCount <= 0) return;
  if (--section->RecursionCount > 0) return;
  // The owner is cleared while the lock is still held; after the word is released, this store
  // could wipe out the next owner's id.
  Owner(section).store(nullptr, std::memory_order_relaxed);
  // One sleeper is woken, and it sets the word back to 2 as it takes the section, so its own leave
  // wakes the next.
  if (Word(section).exchange(0, std::memory_order_release) == 2) Futex(section, FUTEX_WAKE_PRIVATE, 1);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) { std::memset(section, 0, sizeof *section); }
