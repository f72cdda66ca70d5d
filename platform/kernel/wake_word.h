// The word every waitable object wakes its sleepers through: a futex.
//
// A WakeWord is plain memory of two 32-bit counters, so it can live in the
// heap (objects of one process) or in a shared mapping (named objects, seen
// by every process that opens them). Whoever changes an object's state
// calls Signal afterwards. A thread that is going to sleep counts itself in
// `sleepers` first, then reads `sequence`, then looks at the state, and
// sleeps only while the sequence is the one it read; Signal moves the
// sequence on and wakes, and does nothing at all when no sleeper is
// counted, so an uncontended object never makes a system call.
//
// Internal to platform/kernel. Thread-safe, and process-safe in shared memory.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/base/types.h"

namespace platform {

struct WakeWord {
  std::atomic<uint32_t> sequence{0};
  std::atomic<uint32_t> sleepers{0};
};
static_assert(sizeof(WakeWord) == 8 && std::atomic<uint32_t>::is_always_lock_free, "shared layout");

// Wakes every thread sleeping on `word`. The caller has changed the
// object's state with a sequentially consistent operation just before.
// `shared` is true for a word in memory shared between processes.
void WakeSleepers(WakeWord& word, bool shared);
inline void Signal(WakeWord& word, bool shared) {
  // No sleeper counted: one that counts itself after this load looks at the
  // state after the caller's change, which came first.
  if (word.sleepers.load(std::memory_order_seq_cst) != 0) WakeSleepers(word, shared);
}

// One word to sleep on, with the sequence read before the state was looked
// at.
struct SleepOn {
  WakeWord* word;
  uint32_t sequence;
  bool shared;
};

// Sleeps until one of the words moves on from its sequence, or until the
// absolute CLOCK_MONOTONIC time `deadlineNs` (0: no limit). Returns early,
// harmlessly, on a signal or when a word had already moved; callers look
// again in any case. `count` is at most kMaxSleepWords.
constexpr size_t kMaxSleepWords = 128;
void SleepUntilSignalled(const SleepOn* words, size_t count, int64_t deadlineNs);

// CLOCK_MONOTONIC now, in nanoseconds.
int64_t MonotonicNs();

}  // namespace platform
