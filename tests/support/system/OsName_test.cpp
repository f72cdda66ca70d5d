/*
 * Switches the simulated machine from profile to profile and checks the system name that GetOsName
 * writes into a buffer of kOsNameSize, including the language it appends.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/system/SystemInfo.h"
#include "tests/support/support_fixture.h"

namespace {

using tstring = std::basic_string<TCHAR>;

// Widens char by char without a code page, so it suits ASCII text only.
tstring T(const char* text) { return tstring(text, text + std::char_traits<char>::length(text)); }

class OsNameTest : public vqxtest::SupportTest {};

TEST_F(OsNameTest, NamesEachWindowsLevel) {
  const struct {
    const char* profile;
    const char* name;
  } cases[] = {{"win95", "Windows 95"},           {"win98", "Windows 98"},     {"winme", "Windows Me"},
               {"nt4", "Windows NT 4.0"},         {"win2000", "Windows 2000"}, {"winxp", "Windows XP"},
               {"win2003", "Windows 2003 Server"}};
  for (const auto& c : cases) {
    UseProfile(vqxtest::ProfileNamed(c.profile));
    TCHAR name[kOsNameSize];
    GetOsName(name);
    EXPECT_EQ(tstring(name), T(c.name)) << c.profile;
  }
}

TEST_F(OsNameTest, NamesTheSystemLanguageUnlessEnglish) {
  platform::MachineProfile profile = vqxtest::ProfileNamed("winxp");
  // 0x0407 is German (Germany); only the language is named, after the system name.
  profile.systemLocale = 0x0407;
  UseProfile(profile);
  TCHAR name[kOsNameSize];
  GetOsName(name);
  EXPECT_EQ(tstring(name), T("Windows XP German"));
}

}  // namespace
