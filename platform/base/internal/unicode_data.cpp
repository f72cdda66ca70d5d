/*
 * Answers questions about single characters by binary search in the constant tables of
 * unicode_tables.inc, which works only while kFolds is sorted by from, kCompositions by base, and
 * the range tables by first without overlaps.
 */
#include "platform/base/internal/unicode_data.h"

#include <algorithm>
#include <iterator>

namespace platform::unicode {
namespace {

struct UnicodeFold {
  char16_t from;
  char16_t exact;
  char16_t base;
  // Cast to FoldKind unchecked, so the table's numbers must follow the enumerators: 0 Canonical, 1
  // Compatibility, 2 Named.
  uint8_t kind;
};

struct UnicodeComposition {
  char16_t base;
  char16_t mark;
  char16_t composed;
};

struct UnicodeRange {
  char16_t first;
  char16_t last;
};

#include "platform/base/internal/unicode_tables.inc"

bool InRanges(const UnicodeRange* begin, const UnicodeRange* end, char16_t c) {
  // Finds the first range starting after c; only the range before it can hold c, and there is none
  // when it equals begin.
  const UnicodeRange* it =
      std::upper_bound(begin, end, c, [](char16_t v, const UnicodeRange& r) { return v < r.first; });
  return it != begin && c <= std::prev(it)->last;
}

}  // namespace

bool FindFold(char16_t c, Fold* fold) {
  const auto* it = std::lower_bound(std::begin(kFolds), std::end(kFolds), c,
                                    [](const UnicodeFold& f, char16_t v) { return f.from < v; });
  if (it == std::end(kFolds) || it->from != c) return false;
  *fold = {it->exact, it->base, static_cast<FoldKind>(it->kind)};
  return true;
}

char16_t Compose(char16_t base, char16_t mark) {
  const auto* it = std::lower_bound(std::begin(kCompositions), std::end(kCompositions), base,
                                    [](const UnicodeComposition& e, char16_t v) { return e.base < v; });
  // Entries sharing a base lie together; their marks may come in any order.
  for (; it != std::end(kCompositions) && it->base == base; ++it)
    if (it->mark == mark) return it->composed;
  return 0;
}

bool IsCombiningMark(char16_t c) { return InRanges(std::begin(kMarks), std::end(kMarks), c); }

bool IsIgnorable(char16_t c) { return InRanges(std::begin(kIgnorables), std::end(kIgnorables), c); }

}  // namespace platform::unicode
