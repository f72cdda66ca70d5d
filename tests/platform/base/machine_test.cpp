/*
 * Checks the emulated machine that the Win32 calls run on: its profile, folders, locale data and
 * clock. Tests on the MachineTest fixture switch the current profile with UseProfile or reload it
 * through SetMachineRoot, then read the effect back through platform::Machine() or calls such as
 * GetLocaleInfoA. Profile and clock are reached through free functions, so a test that stops the
 * clock also restarts it. The date tests at the end need no fixture.
 */
#include "platform/base/machine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>

#include "platform/base/clock.h"
#include "platform/base/locale.h"
#include "tests/common/machine_fixture.h"

namespace {

using vqxtest::MachineTest;

bool IsFolder(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

TEST_F(MachineTest, NewRootGetsTheDefaultProfileAndItsFolders) {
  EXPECT_TRUE(platform::Machine().IsNt());
  EXPECT_EQ(platform::Machine().ansiCodePage, 1252u);
  EXPECT_TRUE(IsFolder(Root() + "/c/Windows/System32"));
  EXPECT_TRUE(IsFolder(Root() + "/c/Windows/Temp"));
  EXPECT_TRUE(IsFolder(Root() + "/c/Windows/Fonts"));
  // Opening for reading never creates the file, so a good stream proves that machine.ini was
  // already there.
  std::ifstream profile(Root() + "/machine.ini");
  EXPECT_TRUE(profile.good());
}

TEST_F(MachineTest, ProfileIsKeptInTheRootAndReadBack) {
  platform::MachineProfile profile = vqxtest::ProfileNamed("win98");
  profile.userName = "Alice";
  profile.timeZoneBiasMinutes = -300;
  UseProfile(profile);
  EXPECT_TRUE(IsFolder(Root() + "/c/Windows/System"));

  // Another process (or this one, coming back to the root) reads it back.
  platform::SetMachineRoot(Root());
  // Windows 98 is version 4.10 and not NT. The name and the negative bias were laid over the named
  // profile, so both must survive the round trip.
  EXPECT_FALSE(platform::Machine().IsNt());
  EXPECT_EQ(platform::Machine().minorVersion, 10u);
  EXPECT_EQ(platform::Machine().userName, "Alice");
  EXPECT_EQ(platform::Machine().timeZoneBiasMinutes, -300);
}

TEST_F(MachineTest, ChangesAreAnnounced) {
  // The callback shares ownership of the counter, so it stays valid if it is called after this
  // test body has returned.
  auto calls = std::make_shared<int>(0);
  platform::OnMachineChanged([calls] { ++*calls; });
  UseProfile(vqxtest::ProfileNamed("win2000"));
  EXPECT_EQ(*calls, 1);
  platform::SetMachineRoot(Root());
  EXPECT_EQ(*calls, 2);
}

TEST_F(MachineTest, LocaleFactsComeFromTheProfile) {
  char name[80];
  ASSERT_GT(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SENGLANGUAGE, name, 80), 0);
  EXPECT_STREQ(name, "English");
  UseProfile(vqxtest::ProfileNamed("winxp-932"));
  ASSERT_GT(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTLANGUAGE, name, 80), 0);
  EXPECT_STREQ(name, "0411");
  // Three bytes cannot hold the language name, and the call returns 0 instead of a shortened
  // string.
  EXPECT_EQ(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SENGLANGUAGE, name, 3), 0);
}

TEST_F(MachineTest, TestClockStandsStillAndSleepAdvancesIt) {
  platform::MachineProfile profile = platform::Machine();
  // The bias is what local time is ahead of UTC: with 60, 23:30 local is 22:30 UTC.
  profile.timeZoneBiasMinutes = 60;
  UseProfile(profile);
  // The weekday is passed as 0 (Sunday), so the 4 read back below must come from the date.
  platform::SetTestLocalTime({2026, 3, 0, 5, 23, 30, 0, 0});
  SYSTEMTIME local, utc;
  GetLocalTime(&local);
  GetSystemTime(&utc);
  EXPECT_EQ(local.wHour, 23);
  EXPECT_EQ(utc.wHour, 22);
  EXPECT_EQ(local.wDayOfWeek, 4);  // a Thursday
  // Exact equality needs a clock that moves by Sleep alone. 23:30 plus 45 minutes is 00:15 on the
  // 6th.
  const DWORD ticks = GetTickCount();
  Sleep(45 * 60 * 1000);
  EXPECT_EQ(GetTickCount() - ticks, 45u * 60 * 1000);
  GetLocalTime(&local);
  EXPECT_EQ(local.wDay, 6);
  EXPECT_EQ(local.wHour, 0);
  EXPECT_EQ(local.wMinute, 15);
  platform::UseRealClock();
}

// A clock set to a day that does not exist would otherwise run on whatever
// the stack held.
TEST(TestClockDeathTest, ADayThatDoesNotExistStopsTheTest) {
  const SYSTEMTIME february30 = {2024, 2, 0, 30, 12, 0, 0, 0};
  // EXPECT_DEATH runs its statement in a child process, so this process's clock is untouched.
  EXPECT_DEATH(platform::UseTestClock(february30), "test clock: 2024-02-30 12:00:00.000 is not a valid time");
  EXPECT_DEATH(platform::SetTestLocalTime(february30), "is not a valid time");
  EXPECT_DEATH(platform::UseTestClock(SYSTEMTIME{}), "0000-00-00");
}

TEST(FileTimes, ConvertBothWays) {
  // File times count 100 ns units from 1601, so the last row's 500 ms adds 5,000,000.
  struct Row {
    SYSTEMTIME time;
    ULONGLONG fileTime;
  } rows[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},
      {{2000, 2, 2, 29, 12, 0, 0, 500}, 125962992005000000ULL},
  };
  for (const Row& row : rows) {
    FILETIME fileTime;
    ASSERT_TRUE(SystemTimeToFileTime(&row.time, &fileTime));
    EXPECT_EQ(platform::FileTimeValue(fileTime), row.fileTime);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&fileTime, &back));
    EXPECT_EQ(back.wYear, row.time.wYear);
    EXPECT_EQ(back.wMonth, row.time.wMonth);
    EXPECT_EQ(back.wDay, row.time.wDay);
    EXPECT_EQ(back.wDayOfWeek, row.time.wDayOfWeek);
    EXPECT_EQ(back.wMilliseconds, row.time.wMilliseconds);
  }
  const SYSTEMTIME invalid = {2023, 2, 0, 29, 0, 0, 0, 0};
  FILETIME fileTime;
  EXPECT_FALSE(SystemTimeToFileTime(&invalid, &fileTime));
}

}  // namespace
