// The ROP3 table checked against the truth table that every index is: the
// codes carry their index, every formula evaluates to it, and the questions
// agree with a brute-force look at the truth table.
#include "reader/render/Rop3.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Evaluates a reverse-Polish formula on the byte-wide truth-table inputs
// (P 0xF0, S 0xCC, D 0xAA); -1 for a malformed formula. "0" and "1" stand
// for themselves; a GDI name in parentheses is ignored.
int Evaluate(const std::string& name) {
  const std::string formula = name.substr(0, name.find(' '));
  if (formula == "0") return 0;
  if (formula == "1") return 0xFF;
  std::vector<int> stack;
  for (char c : formula) {
    if (c == 'P' || c == 'S' || c == 'D') {
      stack.push_back(c == 'P' ? 0xF0 : c == 'S' ? 0xCC : 0xAA);
    } else if (c == 'n') {
      if (stack.empty()) return -1;
      stack.back() = ~stack.back() & 0xFF;
    } else {
      if (stack.size() < 2) return -1;
      const int b = stack.back();
      stack.pop_back();
      int& a = stack.back();
      if (c == 'a')
        a &= b;
      else if (c == 'o')
        a |= b;
      else if (c == 'x')
        a ^= b;
      else
        return -1;
    }
  }
  return stack.size() == 1 ? stack[0] : -1;
}

// The result of `index` for one combination of input bits.
int Bit(int index, int p, int s, int d) { return (index >> (p * 4 + s * 2 + d)) & 1; }

// Whether flipping the input at `which` (0 P, 1 S, 2 D) ever changes the result.
bool DependsOn(int index, int which) {
  for (int p = 0; p < 2; ++p)
    for (int s = 0; s < 2; ++s)
      for (int d = 0; d < 2; ++d) {
        const int fp = which == 0 ? 1 - p : p, fs = which == 1 ? 1 - s : s, fd = which == 2 ? 1 - d : d;
        if (Bit(index, p, s, d) != Bit(index, fp, fs, fd)) return true;
      }
  return false;
}

// The truth table evaluated with one input held.
int WithInput(int index, int which, int value) {
  int result = 0;
  for (int p = 0; p < 2; ++p)
    for (int s = 0; s < 2; ++s)
      for (int d = 0; d < 2; ++d) {
        const int bp = which == 0 ? value : p, bs = which == 1 ? value : s, bd = which == 2 ? value : d;
        result |= Bit(index, bp, bs, bd) << (p * 4 + s * 2 + d);
      }
  return result;
}

TEST(Rop3Table, EveryEntryIsItsOwnTruthTable) {
  for (int i = 0; i < 256; ++i) {
    const BYTE index = static_cast<BYTE>(i);
    SCOPED_TRACE(i);
    EXPECT_EQ((GetRop3Code(index) >> 16) & 0xFF, static_cast<DWORD>(i));
    EXPECT_EQ(Rop3CodeToIndex(GetRop3Code(index)), static_cast<DWORD>(i));
    EXPECT_EQ(Rop3CodeToIndexByte(GetRop3Code(index)), index);
    EXPECT_EQ(Evaluate(GetRop3Name(index)), i) << GetRop3Name(index);
    EXPECT_EQ(Rop3UsesPattern(index), DependsOn(i, 0));
    EXPECT_EQ(Rop3UsesSource(index), DependsOn(i, 1));
    EXPECT_EQ(Rop3UsesDest(index), DependsOn(i, 2));
    EXPECT_EQ(Rop3IgnoresSource(index), !DependsOn(i, 1));
  }
}

TEST(Rop3Table, NamedOperationsCarryTheirCodeAndName) {
  const struct {
    BYTE index;
    DWORD code;
    const char* name;
  } kNamed[] = {{0x00, 0x00000042, "0 (BLACKNESS)"},
                {0x01, 0x00010289, "DPSoon"},
                {0x03, 0x000300AA, "PSon"},
                {0x11, 0x001100A6, "DSon (NOTSRCERASE)"},
                {0x33, 0x00330008, "Sn (NOTSRCCOPY)"},
                {0x44, 0x00440328, "SDna (SRCERASE)"},
                {0x55, 0x00550009, "Dn (DSTINVERT)"},
                {0x5A, 0x005A0049, "DPx (PATINVERT)"},
                {0x66, 0x00660046, "DSx (SRCINVERT)"},
                {0x88, 0x008800C6, "DSa (SRCAND)"},
                {0xBB, 0x00BB0226, "DSno (MERGEPAINT)"},
                {0xC0, 0x00C000CA, "PSa (MERGECOPY)"},
                {0xCC, 0x00CC0020, "S (SRCCOPY)"},
                {0xEE, 0x00EE0086, "DSo (SRCPAINT)"},
                {0xF0, 0x00F00021, "P (PATCOPY)"},
                {0xFB, 0x00FB0A09, "DPSnoo (PATPAINT)"},
                {0xFF, 0x00FF0062, "1 (WHITENESS)"}};
  for (const auto& named : kNamed) {
    EXPECT_EQ(GetRop3Code(named.index), named.code) << int{named.index};
    EXPECT_STREQ(GetRop3Name(named.index), named.name);
  }
}

TEST(Rop3Table, Rop2MapsToThePatternOperation) {
  // R2_BLACK ... R2_WHITE: the pen is the pattern.
  const BYTE kExpected[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                              0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  for (int rop2 = 1; rop2 <= 16; ++rop2) {
    EXPECT_EQ(Rop2ToRop3Index(rop2), kExpected[rop2 - 1]) << rop2;
    EXPECT_TRUE(Rop3IgnoresSource(Rop2ToRop3Index(rop2)));
    EXPECT_EQ(Rop2UsesDest(rop2), DependsOn(kExpected[rop2 - 1], 2)) << rop2;
  }
}

TEST(Rop3Table, SimplifyActsAsAZeroPatternAndAOneDestination) {
  for (int i = 0; i < 256; ++i) {
    const BYTE index = static_cast<BYTE>(i);
    int out = 7;
    EXPECT_EQ(SimplifyRop3(index, 42, TRUE, FALSE, &out), WithInput(i, 0, 0)) << i;
    EXPECT_EQ(out, DependsOn(i, 0) ? 42 : -1);
    EXPECT_EQ(SimplifyRop3(index, 42, FALSE, TRUE, nullptr), WithInput(i, 2, 1)) << i;
    EXPECT_EQ(SimplifyRop3(index, 42, TRUE, TRUE, nullptr), WithInput(WithInput(i, 0, 0), 2, 1)) << i;
    EXPECT_EQ(SimplifyRop3(index, 42, FALSE, FALSE, &out), index);
    EXPECT_EQ(out, -1);
  }
  int out = 0;
  EXPECT_EQ(SimplifyRop3(0x5A, 9, TRUE, FALSE, &out), 0xAA);
  EXPECT_EQ(out, 9);
}

}  // namespace
