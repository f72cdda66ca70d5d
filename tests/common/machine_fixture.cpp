/*
 * Gives each test a machine root in a new temporary folder and deletes that folder when the test
 * ends. SetUp makes the folder and points the platform at it, so HostPath gives useful paths only
 * after SetUp has run. ProfileNamed builds the settings that a test can pass to UseProfile.
 */
#include "tests/common/machine_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace vqxtest {

std::string MakeTempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vqxtest-XXXXXX";
  // mkdtemp replaces the six X's in place, so the string must be writable and then holds the real
  // folder's name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void RemoveTree(const std::string& folder) {
  // With an error code passed, remove_all reports a failure there instead of throwing, so a folder
  // that cannot be deleted fails no test.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

void MachineTest::SetUp() {
  root_ = MakeTempFolder();
  platform::SetMachineRoot(root_);
}

void MachineTest::TearDown() { RemoveTree(root_); }

void MachineTest::UseProfile(const platform::MachineProfile& profile) { platform::SetMachineProfile(profile); }

std::string MachineTest::HostPath(const std::string& windowsPath) const {
  // Only the plain drive form is needed by tests: "C:\a\b" -> <root>/c/a/b.
  std::string result = root_ + "/";
  result += static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath.at(0))));
  // Starting at 2 skips the drive letter and its colon.
  for (size_t i = 2; i < windowsPath.size(); ++i) result += windowsPath[i] == '\\' ? '/' : windowsPath[i];
  return result;
}

platform::MachineProfile ProfileNamed(const std::string& name) {
  struct Version {
    DWORD platform, major, minor, build;
  };
  static const std::map<std::string, Version> versions = {
      {"win95", {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950}},   {"win98", {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998}},
      {"winme", {VER_PLATFORM_WIN32_WINDOWS, 4, 90, 3000}}, {"nt4", {VER_PLATFORM_WIN32_NT, 4, 0, 1381}},
      {"win2000", {VER_PLATFORM_WIN32_NT, 5, 0, 2195}},     {"winxp", {VER_PLATFORM_WIN32_NT, 5, 1, 2600}},
      {"win2003", {VER_PLATFORM_WIN32_NT, 5, 2, 3790}},     {"winxp-932", {VER_PLATFORM_WIN32_NT, 5, 1, 2600}},
  };
  // An unknown name throws std::out_of_range instead of quietly giving a default profile.
  const Version& v = versions.at(name);
  platform::MachineProfile profile;
  profile.platformId = v.platform;
  profile.majorVersion = v.major;
  profile.minorVersion = v.minor;
  profile.buildNumber = v.build;
  profile.servicePack = "";
  if (name == "winxp-932") {
    profile.ansiCodePage = 932;
    profile.oemCodePage = 932;
    profile.systemLocale = 0x0411;
    profile.userLocale = 0x0411;
  }
  return profile;
}

}  // namespace vqxtest
