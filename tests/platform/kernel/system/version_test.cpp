/*
 * Installs machine profiles and checks that GetVersionEx reports their platform, version numbers,
 * build and service pack. The caller must store the structure's size before the call, since that
 * size tells which form is being filled. A size that does not fit is refused with an error.
 */
#include "platform/kernel/version.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/error.h"
#include "tests/common/machine_fixture.h"

namespace {

using vqxtest::MachineTest;

TEST_F(MachineTest, TheVersionIsTheProfiles) {
  const struct {
    const char* profile;
    DWORD platform, major, minor, build;
  } cases[] = {
      {"win98", VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0x040A07CE},
      {"nt4", VER_PLATFORM_WIN32_NT, 4, 0, 1381},
      {"win2003", VER_PLATFORM_WIN32_NT, 5, 2, 3790},
  };
  // The win98 build packs the version above the build number: 0x040A07CE is 4, 10 and 0x07CE,
  // which is 1998. The NT rows hold the plain number.
  for (const auto& c : cases) {
    UseProfile(vqxtest::ProfileNamed(c.profile));
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExA(&info)) << c.profile;
    EXPECT_EQ(info.dwPlatformId, c.platform) << c.profile;
    EXPECT_EQ(info.dwMajorVersion, c.major) << c.profile;
    EXPECT_EQ(info.dwMinorVersion, c.minor) << c.profile;
    EXPECT_EQ(info.dwBuildNumber, c.build) << c.profile << " (9x: version in the high word)";
  }
}

TEST_F(MachineTest, TheExtendedFormAddsTheServicePack) {
  platform::MachineProfile profile = vqxtest::ProfileNamed("win2003");
  profile.servicePack = "Service Pack 1";
  UseProfile(profile);
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionEx(&info));
  EXPECT_EQ(std::u16string(info.szCSDVersion), u"Service Pack 1");
  // The number is taken from the profile's text, "Service Pack 1".
  EXPECT_EQ(info.wServicePackMajor, 1);
  EXPECT_EQ(info.wProductType, VER_NT_SERVER);

  OSVERSIONINFOW wrong{};
  // The ANSI structure is smaller, 148 bytes against 276, because its text field has 128 one-byte
  // characters.
  wrong.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  EXPECT_FALSE(GetVersionExW(&wrong));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
