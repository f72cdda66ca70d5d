/*
 * Covers splitting text into lines, splitting a list at its separator and joining one again. The
 * split functions fill a CStringArray passed by the caller, and Items copies it into a vector so
 * that a whole result can be compared at once. The list functions fall back to the Intl setting
 * sList when they get no separator.
 */
#include "support/base/text/ListText.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/registry/profile.h"
#include "tests/support/support_fixture.h"

namespace {

using vqxtest::SupportTest;

std::vector<CString> Items(const CStringArray& array) {
  std::vector<CString> items;
  for (int i = 0; i < static_cast<int>(array.GetSize()); ++i) items.push_back(array[i]);
  return items;
}

TEST_F(SupportTest, SplitTextLinesBreaksAtCrLfAndLoneBreaks) {
  struct Row {
    LPCTSTR text;
    std::vector<CString> lines;
  } rows[] = {
      {TEXT("a\r\nb\nc"), {TEXT("a"), TEXT("b"), TEXT("c")}},
      {TEXT("a\rb"), {TEXT("a\rb")}},  // no LF: one line, CR kept
      {TEXT("a\n"), {TEXT("a"), TEXT("")}},
      {TEXT("a\rb\nc"), {TEXT("a"), TEXT("b"), TEXT("c")}},  // a lone CR adds a line once there is an LF
      {TEXT(""), {TEXT("")}},
  };
  for (const Row& row : rows) {
    CStringArray lines;
    EXPECT_EQ(SplitTextLines(row.text, FALSE, lines), static_cast<int>(row.lines.size()));
    EXPECT_EQ(Items(lines), row.lines);
  }
}

#ifndef UNICODE
// The lead byte 0x83 takes the first 0x0A with it, so the text breaks at the second one and gives
// two lines, not three.
TEST_F(SupportTest, SplitTextLinesStepsOverDoubleByteCharacters) {
  UseJapaneseSystem();
  CStringArray lines;
  // 0x8A 0x0A is not a character of code page 932, but 0x0A stays a trail
  // byte when DBCS stepping is on.
  EXPECT_EQ(SplitTextLines("\x83\x0A"
                           "x\ny",
                           TRUE, lines),
            2);
  EXPECT_EQ(Items(lines), (std::vector<CString>{"\x83\x0A"
                                                "x",
                                                "y"}));
}
#endif

TEST_F(SupportTest, SplitListTextTrimsAndKeepsInnerEmptyItems) {
  CStringArray items;
  items.Add(TEXT("already"));
  // The split appends, and the result is the size of the whole array: "already" plus four new
  // items make 5. The empty item between two commas is kept, but the comma at the end adds none.
  EXPECT_EQ(SplitListText(TEXT(" a , b ,,c,"), items, TEXT(",")), 5);
  EXPECT_EQ(Items(items), (std::vector<CString>{TEXT("already"), TEXT("a"), TEXT("b"), TEXT(""), TEXT("c")}));
}

TEST_F(SupportTest, ListSeparatorComesFromIntlWhenNotGiven) {
  CStringArray items;
  items.Add(TEXT(""));
  items.Add(TEXT("a"));
  items.Add(TEXT(""));
  items.Add(TEXT("b"));
  // The leading empty item adds neither text nor separator, while the inner one leaves two
  // separators side by side.
  EXPECT_EQ(JoinWithListSeparator(items, TEXT(";")), CString(TEXT("a;;b")));
  EXPECT_EQ(JoinWithListSeparator(items, nullptr), CString(TEXT("a,,b")));
  ASSERT_TRUE(WriteProfileString(TEXT("Intl"), TEXT("sList"), TEXT("|")));
  // An empty separator counts as not given, just like null.
  EXPECT_EQ(JoinWithListSeparator(items, TEXT("")), CString(TEXT("a||b")));
  CStringArray split;
  EXPECT_EQ(SplitListText(TEXT("x|y"), split, nullptr), 2);
}

}  // namespace
