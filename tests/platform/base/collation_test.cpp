/*
 * Checks the order in which the CompareString and lstrcmp functions put text, and how
 * CompareString reports bad arguments. Two tables drive the order tests: one row gives two texts
 * and the expected result, and the loop makes the call in both directions, so a comparison that is
 * right one way round but not the other fails. The lstrcmp rows are written as 8-bit text and
 * converted for the wide functions, so both widths must agree on one expected value. The argument
 * test reads a result of 0 as failure and takes the reason from GetLastError.
 */
#include "platform/base/collation.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/locale.h"
#include "tests/common/machine_fixture.h"

namespace {

using vqxtest::MachineTest;

// One pair with its compare flags. `expected` is the result for `a` against `b`; the opposite
// direction is derived from it, so a row is written once only.
struct OrderRow {
  std::u16string a;
  std::u16string b;
  DWORD flags;
  int expected;  // CSTR_*
};

// Pairs whose order Windows' word sort fixes, each in both directions.
const OrderRow kOrders[] = {
    {u"a", u"B", 0, CSTR_LESS_THAN},
    {u"a", u"A", 0, CSTR_LESS_THAN},  // lower case first
    {u"a", u"A", NORM_IGNORECASE, CSTR_EQUAL},
    {u"\u00E9", u"f", 0, CSTR_LESS_THAN},  // the accent counts only after the letters
    {u"e", u"\u00E9", 0, CSTR_LESS_THAN},
    {u"E", u"\u00E9", 0, CSTR_LESS_THAN},
    {u"\u00E9", u"e", NORM_IGNORENONSPACE, CSTR_EQUAL},
    {u"\u00E9t\u00E9", u"e\u0301te\u0301", 0, CSTR_EQUAL},  // composed or not
    {u"\u0141odz", u"Lodz", 0, CSTR_GREATER_THAN},
    {u"\u0141odz", u"Lodzia", 0, CSTR_LESS_THAN},
    {u"_a", u"a", 0, CSTR_LESS_THAN},  // symbols, then digits, then letters
    {u"a_", u"a1", 0, CSTR_LESS_THAN},
    {u"9", u"a", 0, CSTR_LESS_THAN},
    {u"[", u"_", 0, CSTR_LESS_THAN},
    {u"^", u"_", 0, CSTR_LESS_THAN},
    {u"~", u"+", 0, CSTR_LESS_THAN},
    {u"a b", u"ab", NORM_IGNORESYMBOLS, CSTR_EQUAL},
    {u"coop", u"co-op", 0, CSTR_LESS_THAN},  // hyphens count last in the word sort
    {u"co-op", u"cop", 0, CSTR_LESS_THAN},
    {u"co-op", u"coop", SORT_STRINGSORT, CSTR_LESS_THAN},
    {u"it's", u"its", 0, CSTR_GREATER_THAN},
    {u"\uFF21", u"A", 0, CSTR_GREATER_THAN},  // a fullwidth form after the ordinary one
    {u"\uFF21", u"A", NORM_IGNOREWIDTH, CSTR_EQUAL},
    {u"\uFF21", u"b", 0, CSTR_LESS_THAN},
    {u"\u00DF", u"ss", 0, CSTR_GREATER_THAN},  // sharp s sorts as "ss"
    {u"\u00DF", u"st", 0, CSTR_LESS_THAN},
    {u"\u30A2", u"\u3042", 0, CSTR_GREATER_THAN},  // katakana after hiragana
    {u"\u30A2", u"\u3042", NORM_IGNOREKANATYPE, CSTR_EQUAL},
    {u"a\u200Bb", u"ab", 0, CSTR_EQUAL},   // format characters count nowhere
    {u"z", u"\u00F0", 0, CSTR_LESS_THAN},  // other letters after z
    {u"abc", u"abcd", 0, CSTR_LESS_THAN},
};

TEST_F(MachineTest, CompareStringFollowsTheWordSort) {
  for (const OrderRow& row : kOrders) {
    SCOPED_TRACE(platform::Utf8FromUtf16(row.a) + " / " + platform::Utf8FromUtf16(row.b));
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, row.flags, row.a.c_str(), -1, row.b.c_str(), -1), row.expected);
    // CSTR_LESS_THAN, CSTR_EQUAL and CSTR_GREATER_THAN are 1, 2 and 3, so 4 minus the expected
    // value mirrors it: 1 becomes 3, and 2 stays 2.
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, row.flags, row.b.c_str(), -1, row.a.c_str(), -1),
              CSTR_EQUAL * 2 - row.expected);
  }
}

// Digits are compared one by one and not as numbers: "file10" comes before "file9" because '1'
// sorts below '9'.
TEST_F(MachineTest, LstrcmpSortsAsWindowsDoes) {
  struct Row {
    const char* a;
    const char* b;
    int cmp;   // lstrcmp
    int cmpi;  // lstrcmpi
  } rows[] = {
      {"a", "B", -1, -1},
      {"a", "A", -1, 0},
      {"\xE9", "f", -1, -1},  // 1252 e-acute
      {"Report.DOC", "report.doc", 1, 0},
      {"file10", "file9", -1, -1},
      {"co-op", "coop", 1, 1},
      {"same", "same", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " / " + row.b);
    EXPECT_EQ(lstrcmpA(row.a, row.b), row.cmp);
    EXPECT_EQ(lstrcmpiA(row.a, row.b), row.cmpi);
    const std::u16string a = platform::Utf16FromAnsi(row.a), b = platform::Utf16FromAnsi(row.b);
    EXPECT_EQ(lstrcmpW(a.c_str(), b.c_str()), row.cmp);
    // The arguments are swapped here, so the sign turns; an expected 0 stays 0.
    EXPECT_EQ(lstrcmpiW(b.c_str(), a.c_str()), -row.cmpi);
  }
  // A null string is accepted: it sorts before a non-null one, and two nulls are equal.
  EXPECT_EQ(lstrcmpA(nullptr, "a"), -1);
  EXPECT_EQ(lstrcmpiW(u"a", nullptr), 1);
  EXPECT_EQ(lstrcmpW(nullptr, nullptr), 0);
}

TEST_F(MachineTest, CompareStringChecksItsArguments) {
  SetLastError(0);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, -1, u"a", -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The terminator is asked for with -1; another negative length such as -2 is an invalid
  // parameter.
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "a", -2, "a", -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0x40000000, u"a", -1, u"a", -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  // Lengths count characters; -1 goes to the terminator.
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"abcX", 3, u"abc", -1), CSTR_EQUAL);
  // With a length of 3 the differing fourth characters, 'x' and 'y', are not looked at.
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "ABCx", 3, "abcy", 3), CSTR_EQUAL);
  // A length of 0 is a valid empty string, which sorts first, and not an error.
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "", 0, "a", 1), CSTR_LESS_THAN);
}

}  // namespace
