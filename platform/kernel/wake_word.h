// The word every waitable object wakes its sleepers through: a futex.
//
// A WakeWord is plain memory of two 32-bit counters, so it can live in the
// heap (objects of one process) or in a shared mapping (named objects, seen
// by every process that opens them). Whoever changes an object's state
// calls Signal afterwards; a thread that found the object not signalled
// sleeps on the sequence it read before looking, so a change in between is
// never missed. The futex system call is made only when someone sleeps.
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

// Wakes every thread sleeping on `word`. `shared` is true for a word in
// memory shared between processes.
void Signal(WakeWord& word, bool shared);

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
