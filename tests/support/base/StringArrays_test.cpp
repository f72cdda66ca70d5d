/*
 * Checks the search and the sort of string arrays, both of which ignore case. The search gives a
 * position counted from one, so that 0 can mean a miss.
 */
#include "support/base/StringArrays.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The string as the character build's standard string, which gtest compares.
std::basic_string<TCHAR> Text(const CString& text) { return std::basic_string<TCHAR>(static_cast<LPCTSTR>(text)); }

// Keeps the order and the duplicates of the list, which the position checks rely on.
CStringArray ArrayOf(std::initializer_list<LPCTSTR> texts) {
  CStringArray array;
  for (LPCTSTR text : texts) array.Add(text);
  return array;
}

TEST(StringArrays, FindInStringArrayIgnoresCaseAndCountsFromOne) {
  const CStringArray array = ArrayOf({TEXT("Arial"), TEXT("DejaVu Sans"), TEXT("arial")});
  EXPECT_EQ(FindInStringArray(array, TEXT("ARIAL")), 1);
  EXPECT_EQ(FindInStringArray(array, TEXT("dejavu sans")), 2);
  // The whole string has to match; a leading part of "DejaVu Sans" is not enough.
  EXPECT_EQ(FindInStringArray(array, TEXT("DejaVu")), 0);
  EXPECT_EQ(FindInStringArray(CStringArray(), TEXT("Arial")), 0);
}

TEST(StringArrays, SortStringArrayNoCaseSortsTheCountGiven) {
  CStringArray all = ArrayOf({TEXT("b"), TEXT("C"), TEXT("a"), TEXT("B2")});
  // A count of -1 sorts the whole array. By character code "B2" and "C" would come before "a".
  SortStringArrayNoCase(&all, -1);
  ASSERT_EQ(all.GetSize(), 4);
  EXPECT_EQ(Text(all[0]), TEXT("a"));
  EXPECT_EQ(Text(all[1]), TEXT("b"));
  EXPECT_EQ(Text(all[2]), TEXT("B2"));
  EXPECT_EQ(Text(all[3]), TEXT("C"));

  CStringArray head = ArrayOf({TEXT("z"), TEXT("Y"), TEXT("a")});
  SortStringArrayNoCase(&head, 2);
  EXPECT_EQ(Text(head[0]), TEXT("Y"));
  EXPECT_EQ(Text(head[1]), TEXT("z"));
  EXPECT_EQ(Text(head[2]), TEXT("a")) << "beyond the count nothing moves";

  CStringArray beyond = ArrayOf({TEXT("b"), TEXT("a")});
  // A count beyond the end sorts the two strings present.
  SortStringArrayNoCase(&beyond, 10);
  EXPECT_EQ(Text(beyond[0]), TEXT("a"));
}

}  // namespace
