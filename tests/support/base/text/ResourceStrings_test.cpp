#include "support/base/text/ResourceStrings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/tstring.h"
#include "support/base/ProductInfo.h"
#include "tests/support/support_fixture.h"

namespace {

using vqxtest::SupportTest;

// `id` is one of the tests' own strings (test_strings.txt).
std::basic_string<TCHAR> Load(UINT id, std::initializer_list<LPCTSTR> arguments, int size = 256) {
  TCHAR out[256];
  return LoadStringArgs(out, size, StringId{id}, arguments);
}

TEST_F(SupportTest, ArgumentsGoWhereTheirNumbersStand) {
  UseTestStrings();
  struct Row {
    UINT id;
    std::initializer_list<LPCTSTR> arguments;
    LPCTSTR expected;
  } rows[] = {
      {1, {TEXT("x"), TEXT("y")}, TEXT("A=x B=y")},
      {2, {TEXT("x"), TEXT("y")}, TEXT("y then x")},            // ^2 before ^1
      {3, {TEXT("x")}, TEXT("x and x again")},                  // ^1 twice, one argument
      {1, {nullptr, TEXT("y")}, TEXT("A= B=y")},                // a null argument inserts nothing
      {1, {TEXT("x")}, TEXT("A=x B=")},                         // too few arguments: nothing read past them
      {6, {TEXT("x"), TEXT("y"), TEXT("z")}, TEXT("gap x z")},  // a gap in the numbers
      {4, {TEXT("x")}, TEXT("kept: ^0 ^9 ^x ^")},               // not argument numbers
      {9999, {TEXT("x")}, TEXT("")},                            // no such string
  };
  for (const Row& row : rows) EXPECT_EQ(Load(row.id, row.arguments), row.expected) << row.id;
}

TEST_F(SupportTest, WithoutAResourceLibraryTheTextIsEmpty) { EXPECT_EQ(Load(1, {TEXT("x")}), TEXT("")); }

TEST_F(SupportTest, ResultIsCutToTheBuffer) {
  UseTestStrings();
  EXPECT_EQ(Load(7, {}, 5), TEXT("0123"));
  EXPECT_EQ(Load(8, {TEXT("cdefgh")}, 5), TEXT("abcd"));
  EXPECT_EQ(Load(1, {TEXT("x")}, 1), TEXT(""));
}

#ifndef UNICODE
TEST_F(SupportTest, TrailByteIsNeverAPlaceholder) {
  UseJapaneseSystem();
  UseTestStrings();
  // "タ" is 0x83 0x5E in code page 932; 0x5E is '^'.
  EXPECT_EQ(Load(5, {"x"}),
            "\x83\x5E"
            "1 x");
  // An argument is cut before half a double-byte character.
  EXPECT_EQ(Load(8, {"\x83\x5E\x83\x5E"}, 6), "ab\x83\x5E");
}
#endif

}  // namespace
