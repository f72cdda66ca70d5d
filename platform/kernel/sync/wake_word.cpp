// Futex waits and wakes.
#include "platform/kernel/wake_word.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

namespace platform {
namespace {

// Threads sleep in the kernel on a word's sequence counter, and a signaller moves the counter
// before it wakes them. A sleeper passes the sequence it read before checking its condition; the
// kernel refuses to sleep once the counter differs, so a signal in between is not lost. Time-outs
// and errors are not reported, so callers check condition and deadline again after each return.
long Futex(std::atomic<uint32_t>* address, int op, uint32_t value, const timespec* timeout) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(address), op, value, timeout, nullptr, 0);
}

timespec TimespecOf(int64_t ns) {
  return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

int64_t MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void WakeSleepers(WakeWord& word, bool shared) {
  word.sequence.fetch_add(1, std::memory_order_seq_cst);
  // Private and shared futexes do not match each other, so signaller and sleepers must pass the
  // same `shared` for a word.
  Futex(&word.sequence, shared ? FUTEX_WAKE : FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
}

void SleepUntilSignalled(const SleepOn* words, size_t count, int64_t deadlineNs) {
  if (count == 1) {
    // The plain wait takes a relative time-out.
    timespec relative{};
    if (deadlineNs) {
      const int64_t left = deadlineNs - MonotonicNs();
      // Returns before a negative time-out, which the kernel rejects, can be built.
      if (left <= 0) return;
      relative = TimespecOf(left);
    }
    Futex(&words[0].word->sequence, words[0].shared ? FUTEX_WAIT : FUTEX_WAIT_PRIVATE, words[0].sequence,
          deadlineNs ? &relative : nullptr);
    return;
  }
  futex_waitv waiters[kMaxSleepWords] = {};
  for (size_t i = 0; i < count && i < kMaxSleepWords; ++i) {
    waiters[i].val = words[i].sequence;
    waiters[i].uaddr = reinterpret_cast<uintptr_t>(&words[i].word->sequence);
    waiters[i].flags = FUTEX_32 | (words[i].shared ? 0 : FUTEX_PRIVATE_FLAG);
  }
  // futex_waitv takes an absolute deadline, so it goes in unconverted.
  const timespec deadline = TimespecOf(deadlineNs);
  syscall(SYS_futex_waitv, waiters, count < kMaxSleepWords ? count : kMaxSleepWords, 0,
          deadlineNs ? &deadline : nullptr, CLOCK_MONOTONIC);
}

}  // namespace platform
