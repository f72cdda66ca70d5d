/*
 * Remembers spacing lists under the exact numbers of a word. Hash and SlotOf lead both Find and
 * Store to the same slot of an open-addressed table, whose entry points into words_; each Word
 * marks its stretches in the shared exact_ and spacings_. These only grow until Clear empties them
 * together.
 */
#include "pdf/writer/CWordSpacings.h"

#include <algorithm>
#include <cstring>

// Works on bit patterns, in step with the memcmp in SlotOf: 0.0 and -0.0 are different keys.
uint64_t CWordSpacings::Hash(const double* exact, size_t count) {
  uint64_t hash = count;
  for (size_t n = 0; n < count; ++n) {
    uint64_t bits = 0;
    std::memcpy(&bits, &exact[n], sizeof bits);
    hash = (hash ^ bits) * 0x9E3779B97F4A7C15u;
    hash ^= hash >> 29;
  }
  return hash;
}

size_t CWordSpacings::SlotOf(uint64_t hash, const double* exact, size_t count) const {
  size_t slot = static_cast<size_t>(hash) & (kSlots - 1);
  // Ends because at most 4096 of the 8192 slots are taken, so a free one turns up.
  for (;; slot = (slot + 1) & (kSlots - 1)) {
    const uint32_t taken = slots_[slot];
    if (taken == 0) return slot;
    const Word& word = words_[taken - 1];
    if (word.hash == hash && word.exactCount == count &&
        std::memcmp(&exact_[word.exactAt], exact, count * sizeof(double)) == 0)
      return slot;
  }
}

bool CWordSpacings::Find(const double* exact, size_t count, const WordSpacing** spacings, size_t* spacingCount) const {
  if (slots_.empty() || count > kMaxWordCodes) return false;
  const uint32_t taken = slots_[SlotOf(Hash(exact, count), exact, count)];
  if (taken == 0) return false;
  const Word& word = words_[taken - 1];
  *spacings = spacings_.data() + word.spacingsAt;
  *spacingCount = word.spacingsCount;
  return true;
}

void CWordSpacings::Store(const double* exact, size_t count, const WordSpacing* spacings, size_t spacingCount) {
  if (count > kMaxWordCodes || spacingCount > count) return;
  if (words_.size() >= kMaxWords) Clear();
  if (slots_.empty()) slots_.assign(kSlots, 0);
  const uint64_t hash = Hash(exact, count);
  uint32_t& slot = slots_[SlotOf(hash, exact, count)];
  if (slot != 0) return;
  words_.push_back(Word{hash, static_cast<uint32_t>(exact_.size()), static_cast<uint32_t>(count),
                        static_cast<uint32_t>(spacings_.size()), static_cast<uint32_t>(spacingCount)});
  // Read after the push, so the first word stores 1 and 0 stays free.
  slot = static_cast<uint32_t>(words_.size());
  exact_.insert(exact_.end(), exact, exact + count);
  spacings_.insert(spacings_.end(), spacings, spacings + spacingCount);
}

void CWordSpacings::Clear() {
  words_.clear();
  exact_.clear();
  spacings_.clear();
  // Zeroed at full size, ready for SlotOf.
  std::fill(slots_.begin(), slots_.end(), 0);
}
