// The C runtime's string functions under their generic names, in both builds.
#include "platform/base/tstring.h"

#include <gtest/gtest.h>

namespace {

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Both builds fold to lower case, so the characters between "Z" and "a"
// sort before the letters in either.
TEST(TString, CaseInsensitiveComparisonFoldsToLowerCase) {
  struct Row {
    const TCHAR* a;
    const TCHAR* b;
    int expected;
  } rows[] = {
      {TEXT("_"), TEXT("a"), -1},  {TEXT("^x"), TEXT("A"), -1},   {TEXT("[1]"), TEXT("B"), -1},
      {TEXT("\\"), TEXT("z"), -1}, {TEXT("ABC"), TEXT("abc"), 0}, {TEXT("abc"), TEXT("ABD"), -1},
      {TEXT("b"), TEXT("A_"), 1},  {TEXT("ab"), TEXT("A"), 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Sign(_tcsicmp(row.a, row.b)), row.expected) << row.expected;
    EXPECT_EQ(Sign(_tcsicmp(row.b, row.a)), -row.expected) << row.expected;
  }
  EXPECT_EQ(Sign(_tcsnicmp(TEXT("Name_1"), TEXT("NAMEa"), 4)), 0);
  EXPECT_EQ(Sign(_tcsnicmp(TEXT("Name_1"), TEXT("NAMEa"), 5)), -1);
}

}  // namespace
