/*
 * Pins the text made from the current date and time, and the string replacement helper beside it.
 * The date and time functions take no arguments: they read the clock and the Intl profile section,
 * so a case sets both before it calls them. Those settings outlast a row, which is why a row
 * writes its own key even when the value is null.
 */
#include "support/base/text/DateTimeText.h"

#include <gtest/gtest.h>

#include "platform/base/clock.h"
#include "platform/registry/profile.h"
#include "tests/support/support_fixture.h"

namespace {

using vqxtest::SupportTest;

void SetIntl(LPCTSTR key, LPCTSTR value) { ASSERT_TRUE(WriteProfileString(TEXT("Intl"), key, value)); }

TEST_F(SupportTest, DateFollowsTheShortDateFormat) {
  struct Row {
    WORD month, day;
    LPCTSTR format;  // null: no sShortDate
    LPCTSTR expected;
  } rows[] = {
      {3, 5, TEXT("dd.MM.yyyy"), TEXT("05.03.2026")},
      {3, 5, TEXT("M/d/yy"), TEXT("3/5/26")},
      {3, 5, TEXT("d-mmm-yyyy"), TEXT("5-Mar-2026")},
      {3, 5, nullptr, TEXT("5 Mar 2026")},
      {12, 5, TEXT("MMM d, yyyy"), TEXT("Dec 5, 2026")},  // the D of "Dec" is not the day
      {5, 7, TEXT("MMMyy"), TEXT("May26")},               // nor the y of "May" the year
      {11, 9, TEXT("yyyy-mm-dd"), TEXT("2026-11-09")},
  };
  for (const Row& row : rows) {
    // The third field is the day of the week, left 0 here; the day of the month comes fourth.
    platform::SetTestLocalTime({2026, row.month, 0, row.day, 10, 0, 0, 0});
    // A null value deletes the key, so the fourth row gets the built-in "5 Mar 2026" and not the
    // "d-mmm-yyyy" left by the row before.
    ASSERT_TRUE(WriteProfileString(TEXT("Intl"), TEXT("sShortDate"), row.format));
    EXPECT_EQ(GetCurrentDateText(), CString(row.expected)) << (row.format ? "format" : "none");
  }
}

TEST_F(SupportTest, TimeFollowsTheTwelveOrTwentyFourHourForm) {
  struct Row {
    LPCTSTR iTime;  // null: missing
    WORD hour, minute;
    LPCTSTR expected;
  } rows[] = {
      {nullptr, 9, 7, TEXT("09:07")},       {TEXT("1"), 13, 5, TEXT("13:05")},   {TEXT("0"), 0, 30, TEXT("12:30 AM")},
      {TEXT("0"), 12, 5, TEXT("12:05 PM")}, {TEXT("0"), 13, 5, TEXT("1:05 PM")},
  };
  for (const Row& row : rows) {
    platform::SetTestLocalTime({2026, 3, 0, 5, row.hour, row.minute, 0, 0});
    SetIntl(TEXT("iTime"), row.iTime);
    EXPECT_EQ(GetCurrentTimeText(), CString(row.expected));
  }
  SetIntl(TEXT("iTime"), TEXT("0"));
  SetIntl(TEXT("sTime"), TEXT("."));
  SetIntl(TEXT("s2359"), TEXT("pm"));
  platform::SetTestLocalTime({2026, 3, 0, 5, 23, 59, 0, 0});
  // Hour 23 becomes 11, sTime replaces the colon and s2359 replaces "PM"; the blank before the
  // suffix is not part of the setting.
  EXPECT_EQ(GetCurrentTimeText(), CString(TEXT("11.59 pm")));
}

TEST_F(SupportTest, ReplaceFirstInStringMatchesCaseOnlyWhenAsked) {
  CString text(TEXT("Dec d"));
  // With case, the capital D is passed over and the last letter is replaced; without it, "Dec"
  // itself is hit and becomes "5ec".
  EXPECT_EQ(ReplaceFirstInString(text, TEXT("d"), TEXT("5"), TRUE), 1);
  EXPECT_EQ(text, CString(TEXT("Dec 5")));
  text = TEXT("Dec d");
  EXPECT_EQ(ReplaceFirstInString(text, TEXT("d"), TEXT("5"), FALSE), 1);
  EXPECT_EQ(text, CString(TEXT("5ec d")));
  EXPECT_EQ(ReplaceFirstInString(text, TEXT(""), TEXT("x"), FALSE), 0);
  EXPECT_EQ(ReplaceFirstInString(text, TEXT("zz"), TEXT("x"), FALSE), 0);
  EXPECT_EQ(text, CString(TEXT("5ec d")));
}

}  // namespace
