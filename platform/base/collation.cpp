/*
 * Compares strings by linguistic weight instead of by code unit. Each string becomes a sort key in
 * one pass: elements holding a primary, secondary and tertiary weight, plus a separate list of the
 * hyphens and apostrophes that the word sort sets aside. The keys are then compared level by
 * level, so a difference in letters outranks one in diacritics, which outranks case, width and
 * kana type; the set-aside characters only break ties. The entry points check their arguments and
 * map the order to the Windows result codes, the 8-bit one converting to UTF-16 first.
 */
#include "platform/base/collation.h"

#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/internal/unicode_data.h"

namespace platform {
namespace {

// Primary weights by region, so that symbols < digits < letters.
constexpr uint32_t kAsciiSymbols = 0x100;
// The code unit is added to this base; 0x1000 + 0xFFFF = 0x10FFF still lies below kDigits, so the
// regions cannot overlap.
constexpr uint32_t kOtherSymbols = 0x1000;
constexpr uint32_t kDigits = 0x20000;
constexpr uint32_t kLatinLetters = 0x30000;
constexpr uint32_t kOtherLetters = 0x40000;

// Level-3 bits.
constexpr uint8_t kUpper = 1;
constexpr uint8_t kCompatible = 2;
constexpr uint8_t kKatakana = 4;

// The ASCII symbols in the order of Windows' table; the first two are the
// word sort's hyphen and apostrophe, which sort here only in the string sort.
constexpr std::u16string_view kSymbolOrder = u"'-\t\n\v\f\r !\"#$%&()*,./:;?@[\\]^_`{|}~+<=>";

struct Element {
  uint32_t primary;    // 0: a mark, which has weight only on level 2
  uint32_t secondary;  // 0: no diacritic
  uint8_t tertiary;
};

struct Special {
  size_t position;  // the number of elements before it
  char16_t unit;
};

struct SortKey {
  std::vector<Element> elements;
  std::vector<Special> specials;
};

bool IsWordSortSpecial(char16_t c) { return c == u'\'' || c == u'-' || c == 0xFF07 || c == 0xFF0D; }

// Expects lower case: an ASCII capital would miss the Latin range and land among kOtherLetters.
// AddCharacter lowers its character first. For example, "b" gives 0x30004.
uint32_t PrimaryOf(char16_t c) {
  if (c < 0x80) {
    if (c >= u'0' && c <= u'9') return kDigits + (c - u'0');
    if (c >= u'a' && c <= u'z') return kLatinLetters + (c - u'a') * 4;
    const size_t rank = kSymbolOrder.find(c);
    if (rank != std::u16string_view::npos) return kAsciiSymbols + static_cast<uint32_t>(rank);
  }
  // Surrogate halves count as letters, so a character outside the BMP yields two elements ordered
  // by code unit.
  if ((c >= 0xD800 && c <= 0xDFFF) || IsCharAlphaW(c)) return kOtherLetters + c;
  return kOtherSymbols + c;
}

// Letters that sort as two: the second weight, or 0.
char16_t ExpansionOf(char16_t lower, char16_t* first) {
  switch (lower) {
    case 0x00DF:  // sharp s
      *first = u's';
      return u's';
    case 0x00E6:  // ae
      *first = u'a';
      return u'e';
    case 0x0153:  // oe
      *first = u'o';
      return u'e';
    default:
      return 0;
  }
}

void AddCharacter(char16_t c, SortKey& key) {
  // Case is read before folding and lowering, which would lose it.
  uint8_t tertiary = IsCharUpperW(c) ? kUpper : 0;
  if (c >= 0x30A1 && c <= 0x30F6) {  // katakana sorts with its hiragana
    // U+30AB becomes U+304B; only the tertiary bit still tells them apart.
    c = static_cast<char16_t>(c - 0x60);
    tertiary |= kKatakana;
  }
  char16_t base = c;
  uint32_t secondary = 0;
  unicode::Fold fold;
  if (unicode::FindFold(c, &fold)) {
    base = fold.base ? fold.base : fold.exact;
    if (fold.kind == unicode::FoldKind::Compatibility) tertiary |= kCompatible;
    // The diacritic's weight: the letter itself, the same for both cases.
    if (fold.base && fold.kind != unicode::FoldKind::Compatibility) secondary = LowerCaseUnit(c);
  }
  const char16_t lower = LowerCaseUnit(base);
  char16_t first;
  if (const char16_t second = ExpansionOf(lower, &first)) {
    // Both elements carry the original letter as secondary weight, so sharp s equals "ss" on level
    // 1 and sorts after it on level 2.
    key.elements.push_back({PrimaryOf(first), lower, tertiary});
    key.elements.push_back({PrimaryOf(second), lower, tertiary});
    return;
  }
  key.elements.push_back({PrimaryOf(lower), secondary, tertiary});
}

SortKey MakeKey(std::u16string_view text, DWORD flags) {
  SortKey key;
  key.elements.reserve(text.size());
  char16_t last = 0;     // the last character, for composition
  size_t lastStart = 0;  // where its elements start
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (unicode::IsIgnorable(c)) continue;
    if (!(flags & SORT_STRINGSORT) && IsWordSortSpecial(c)) {
      key.specials.push_back({key.elements.size(), c});
      // A mark after a hyphen or apostrophe must not compose with the letter before it.
      last = 0;
      continue;
    }
    if (unicode::IsCombiningMark(c)) {
      const char16_t composed = last ? unicode::Compose(last, c) : 0;
      if (composed) {
        // Replaces the base's elements, of which an expanded letter has two, so "e" plus U+0301
        // gets the same key as the single character U+00E9.
        key.elements.resize(lastStart);
        AddCharacter(composed, key);
        last = composed;
      } else {
        key.elements.push_back({0, c, 0});
      }
      continue;
    }
    lastStart = key.elements.size();
    AddCharacter(c, key);
    last = c;
  }
  if (flags & NORM_IGNORESYMBOLS) {
    // The range spans both symbol regions; marks, with primary 0, stay.
    std::erase_if(key.elements, [](const Element& e) { return e.primary >= kAsciiSymbols && e.primary < kDigits; });
  }
  return key;
}

template <class T, class Weight>
int CompareLevel(const std::vector<T>& a, const std::vector<T>& b, Weight weight) {
  size_t i = 0, j = 0;
  for (;;) {
    // Elements without weight on this level are skipped.
    while (i < a.size() && weight(a[i]) == 0) ++i;
    while (j < b.size() && weight(b[j]) == 0) ++j;
    // A key that runs out first sorts first, so "ab" precedes "abc"; if both run out together, the
    // level is equal.
    if (i == a.size() || j == b.size()) return (i == a.size() ? 0 : 1) - (j == b.size() ? 0 : 1);
    const auto x = weight(a[i++]), y = weight(b[j++]);
    if (x != y) return x < y ? -1 : 1;
  }
}

}  // namespace

// Returns -1, 0 or 1. Zero does not mean identical text: ignorable characters and differences
// masked by the flags leave no trace.
int CompareSorted(std::u16string_view a, std::u16string_view b, DWORD flags) {
  if (a == b) return 0;
  const SortKey x = MakeKey(a, flags), y = MakeKey(b, flags);
  if (int r = CompareLevel(x.elements, y.elements, [](const Element& e) { return e.primary; })) return r;
  if (!(flags & NORM_IGNORENONSPACE)) {
    // Every element counts on this level, a plain one with weight 1.
    if (int r = CompareLevel(x.elements, y.elements, [](const Element& e) { return e.secondary + 1; })) return r;
  }
  // Ignored distinctions are masked out here rather than in the keys. Marks weigh 0 on this level
  // and are skipped, while plain letters weigh 1 and so precede capitals.
  uint8_t mask = kUpper | kCompatible | kKatakana;
  if (flags & NORM_IGNORECASE) mask &= ~kUpper;
  if (flags & NORM_IGNOREWIDTH) mask &= ~kCompatible;
  if (flags & NORM_IGNOREKANATYPE) mask &= ~kKatakana;
  if (int r = CompareLevel(x.elements, y.elements,
                           [mask](const Element& e) { return e.primary ? (e.tertiary & mask) + 1 : 0; }))
    return r;
  // Position outranks the character, and an earlier one sorts first. "co-op" against "coop" ties
  // until here, then has weight 0x3002D against nothing, so "coop" comes first.
  return CompareLevel(x.specials, y.specials,
                      [](const Special& s) { return (static_cast<uint64_t>(s.position + 1) << 16) | s.unit; });
}

}  // namespace platform

namespace {

constexpr DWORD kCompareFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_STRINGSORT |
                                NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH;

template <class Char>
std::basic_string_view<Char> Counted(const Char* text, int length) {
  // Callers have already refused lengths below -1, so a negative one means null-terminated. The
  // view leaves the terminator out.
  if (length >= 0) return {text, static_cast<size_t>(length)};
  return std::basic_string_view<Char>(text);
}

// These codes are 1, 2 and 3 in the Windows API, so equality is not 0.
int Result(int order) { return order < 0 ? CSTR_LESS_THAN : order > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL; }

}  // namespace

int CompareStringW(LCID, DWORD flags, LPCWSTR string1, int length1, LPCWSTR string2, int length2) {
  // Must precede Counted, which would read through a null pointer when the length is -1.
  if (!string1 || !string2 || length1 < -1 || length2 < -1) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (flags & ~kCompareFlags) return platform::Fail(ERROR_INVALID_FLAGS);
  return Result(platform::CompareSorted(Counted(string1, length1), Counted(string2, length2), flags));
}

int CompareStringA(LCID, DWORD flags, LPCSTR string1, int length1, LPCSTR string2, int length2) {
  if (!string1 || !string2 || length1 < -1 || length2 < -1) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (flags & ~kCompareFlags) return platform::Fail(ERROR_INVALID_FLAGS);
  // The ANSI code page is used whatever the locale argument. The converted strings are kept in
  // locals because CompareSorted takes views.
  const std::u16string a = platform::Utf16FromAnsi(Counted(string1, length1));
  const std::u16string b = platform::Utf16FromAnsi(Counted(string2, length2));
  return Result(platform::CompareSorted(a, b, flags));
}
