/*
 * Checks the version levels, privilege switching and computer name against simulated machine
 * profiles. A test picks a profile, calls the function and compares its outputs; privileges are
 * read back from the process token itself. EnablePrivilege also depends on NtLevel in the product
 * info, so the privilege test sets that along with the profile.
 */
#include "support/system/SystemInfo.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/kernel/handles.h"
#include "platform/mfc/cstring.h"
#include "platform/services/security.h"
#include "support/base/ProductInfo.h"
#include "tests/support/support_fixture.h"

namespace {

using vqxtest::SupportTest;

// Whether the process token has the privilege enabled.
bool IsEnabled(LPCTSTR name) {
  LUID luid{};
  HANDLE token = nullptr;
  if (!LookupPrivilegeValue(nullptr, name, &luid) || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    return false;
  std::vector<BYTE> buffer(1024);
  DWORD size = 0;
  const bool read = GetTokenInformation(token, TokenPrivileges, buffer.data(), 1024, &size);
  CloseHandle(token);
  const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
  // PrivilegeCount entries follow one another in the buffer though the struct declares an array of
  // one, hence the pointer to walk them.
  const LUID_AND_ATTRIBUTES* entries = privileges->Privileges;
  // After a failed read the loop does not run and the privilege counts as not enabled.
  for (DWORD i = 0; read && i < privileges->PrivilegeCount; ++i)
    if (entries[i].Luid.LowPart == luid.LowPart) return entries[i].Attributes & SE_PRIVILEGE_ENABLED;
  return false;
}

TEST_F(SupportTest, WindowsLevelsFollowTheVersion) {
  const struct {
    const char* profile;
    int win9x, nt;
    WORD major, minor;
  } rows[] = {
      {"win95", 1, 0, 4, 0},   {"win98", 2, 0, 4, 10}, {"winme", 3, 0, 4, 90},  {"nt4", 0, 1, 4, 0},
      {"win2000", 0, 2, 5, 0}, {"winxp", 0, 3, 5, 1},  {"win2003", 0, 4, 5, 2},
  };
  for (const auto& row : rows) {
    UseProfile(vqxtest::ProfileNamed(row.profile));
    // Values the function cannot produce for these rows, so an output it forgets to write is
    // caught.
    int win9x = -1, nt = -1;
    WORD major = 99, minor = 99;
    GetOsVersion(&win9x, &nt, &major, &minor);
    EXPECT_EQ(win9x, row.win9x) << row.profile;
    EXPECT_EQ(nt, row.nt) << row.profile;
    EXPECT_EQ(major, row.major) << row.profile;
    EXPECT_EQ(minor, row.minor) << row.profile;
  }
  platform::MachineProfile vista = vqxtest::ProfileNamed("winxp");
  // Version 6.0 has no level of its own: it gets 4, the same as Windows 2003.
  vista.majorVersion = 6;
  vista.minorVersion = 0;
  UseProfile(vista);
  int win9x = -1, nt = -1;
  // Outputs the caller does not need may be null.
  GetOsVersion(&win9x, &nt, nullptr, nullptr);
  EXPECT_EQ(nt, 4);
  platform::MachineProfile other = vista;
  // On a platform that is neither 9x nor NT everything is 0, even the major version, although the
  // profile says 6.
  other.platformId = VER_PLATFORM_WIN32s;
  UseProfile(other);
  WORD major = 99;
  GetOsVersion(&win9x, &nt, &major, nullptr);
  EXPECT_EQ(win9x, 0);
  EXPECT_EQ(nt, 0);
  EXPECT_EQ(major, 0);
}

TEST_F(SupportTest, PrivilegesAreEnabledOnlyWhenHeld) {
  MutableProductInfo().NtLevel = 3;
  EXPECT_TRUE(EnablePrivilege(TEXT("SeRestorePrivilege"), true));
  EXPECT_TRUE(IsEnabled(TEXT("SeRestorePrivilege")));
  EXPECT_TRUE(EnablePrivilege(TEXT("SeRestorePrivilege"), false));
  EXPECT_FALSE(IsEnabled(TEXT("SeRestorePrivilege")));
  EXPECT_FALSE(EnablePrivilege(TEXT("SeNoSuchPrivilege"), true));

  platform::MachineProfile profile = vqxtest::ProfileNamed("winxp");
  // The token lacks the restore privilege here. AdjustTokenPrivileges reports success even then,
  // so its return value alone is not enough.
  profile.privileges = "SeChangeNotifyPrivilege";
  UseProfile(profile);
  EXPECT_FALSE(EnablePrivilege(TEXT("SeRestorePrivilege"), true)) << "the call succeeds but assigns nothing";

  UseProfile(vqxtest::ProfileNamed("win98"));
  MutableProductInfo().NtLevel = 0;
  EXPECT_TRUE(EnablePrivilege(TEXT("SeRestorePrivilege"), true)) << "Windows 9x has no privileges to refuse";
}

TEST_F(SupportTest, TheComputerNameIsTheMachinesNetBiosName) {
  platform::MachineProfile profile = vqxtest::ProfileNamed("winxp");
  profile.computerName = "accounts-desk-042";
  UseProfile(profile);
  TCHAR name[kComputerNameSize];
  // The name has 17 characters; a NetBIOS name is upper case and holds 15, so the last two digits
  // are lost. The result is the length without the terminator.
  EXPECT_EQ(GetComputerNameText(name), 15);
  EXPECT_EQ(CString(name), CString(TEXT("ACCOUNTS-DESK-0")));
}

}  // namespace
