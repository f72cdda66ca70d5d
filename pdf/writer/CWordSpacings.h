// CWordSpacings: the character spacings chosen for the words of a text,
// kept so that a word met again is written without choosing them again.
//
// A word after a space is written as if it began where the job put it
// (CPdfFile::ShowCodes), so its spacings follow from what each of its codes
// needs alone: that list of numbers is the key. A document repeats its
// words all the time, and the choice is the costly part of writing text.
//
// At most kMaxWords words of up to kMaxWordCodes codes are kept; storing
// one more forgets them all. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A spacing chosen within a word: from the code `at` codes into the word
// on, the spacing of `step` (steps of kPdfSpacingStep).
struct WordSpacing {
  uint32_t at;
  long step;
  bool operator==(const WordSpacing&) const = default;
};

class CWordSpacings {
 public:
  static constexpr size_t kMaxWords = 4096;
  static constexpr size_t kMaxWordCodes = 32;

  // The spacings kept for the word whose codes need `exact[0, count)`, in
  // `*spacings` (valid until the next Store); false when none are kept.
  bool Find(const double* exact, size_t count, const WordSpacing** spacings, size_t* spacingCount) const;
  // Keeps `spacings` for the word; a word of more than kMaxWordCodes codes
  // is not kept.
  void Store(const double* exact, size_t count, const WordSpacing* spacings, size_t spacingCount);

 private:
  struct Word {
    uint64_t hash;
    uint32_t exactAt, exactCount;
    uint32_t spacingsAt, spacingsCount;
  };
  static constexpr size_t kSlots = 2 * kMaxWords;  // a power of two
  static_assert((kSlots & (kSlots - 1)) == 0);
  static uint64_t Hash(const double* exact, size_t count);
  // The slot of the word, or of the free slot where it would go.
  size_t SlotOf(uint64_t hash, const double* exact, size_t count) const;
  void Clear();

  std::vector<Word> words_;
  std::vector<uint32_t> slots_;  // 1 + index into words_, 0 free
  std::vector<double> exact_;
  std::vector<WordSpacing> spacings_;
};
