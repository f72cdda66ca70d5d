// What the code pages and the string order need to know of Unicode
// characters: the character each one is a form of, the composition of a base
// letter with a combining mark, the combining marks, and the characters that
// sort as nothing. Only the Basic Multilingual Plane; the tables are
// generated from the Unicode Character Database by
// scripts/generate-unicode-tables. Thread-safe (constant data).
#pragma once

#include <cstdint>

namespace platform::unicode {

enum class FoldKind : uint8_t {
  Canonical,      // a base letter with marks ("é" is "e")
  Compatibility,  // a form of another character (width, font, superscript, a ligature's letter ...)
  Named,          // a letter Unicode names as a base letter with a stroke, hook ... ("ł" is "l")
};

struct Fold {
  char16_t exact;  // the one character this is a form of (U+212B ANGSTROM SIGN is U+00C5), or 0
  char16_t base;   // the character left without marks and forms, or 0
  FoldKind kind;   // how `base` relates to the character
};

// The fold of `c`; false when `c` is no form of another character.
bool FindFold(char16_t c, Fold* fold);

// The character that `base` followed by `mark` composes to, or 0.
char16_t Compose(char16_t base, char16_t mark);

// Combining marks (general categories Mn, Mc and Me).
bool IsCombiningMark(char16_t c);

// Format characters and controls other than tab, line feed, vertical tab,
// form feed and carriage return: they take no part in the string order.
bool IsIgnorable(char16_t c);

}  // namespace platform::unicode
