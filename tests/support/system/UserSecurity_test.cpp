#include "support/system/UserSecurity.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "platform/base/tstring.h"
#include "platform/kernel/handles.h"
#include "platform/registry/registry.h"
#include "platform/services/security.h"
#include "support/base/ProductInfo.h"
#include "support/system/HeapMemory.h"
#include "support/system/SystemInfo.h"
#include "tests/support/registry_fixture.h"

namespace {

constexpr char kProductKey[] = "Software\\Quillmark Software\\Vellumpage";

class UserSecurityTest : public vqxtest::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    ForgetUserHiveName();
    platform::UseTestClock(SYSTEMTIME{2024, 3, 5, 1, 12, 0, 0, 0}, 77000);
  }
  void TearDown() override {
    ForgetUserHiveName();
    RegistryTest::TearDown();
  }
  // The text form of a SID from GetCurrentSid; "<null>" for none.
  static std::string SidText(const MallocPtr<void>& sid) {
    if (!sid) return "<null>";
    LPSTR text = nullptr;
    std::string result = ConvertSidToStringSidA(sid.get(), &text) ? text : "<bad>";
    LocalFree(text);
    return result;
  }
};

TEST_F(UserSecurityTest, TheHiveIsTheKeyThatHoldsTheMarker) {
  // Another hive holding a marker of another moment comes first in the
  // enumeration and is passed over.
  const std::string other = std::string(".DEFAULT\\") + kProductKey;
  PutDword(HKEY_USERS, other, "Sid", 12345);
  const std::string expected = platform::Machine().userSid;
  EXPECT_STRCASEEQ(vqxtest::Utf8(FindUserHiveName()).c_str(), expected.c_str());
  EXPECT_FALSE(IsLocalSystemHive());
  EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, kProductKey, "Sid")) << "the marker is removed";
  EXPECT_TRUE(HasValue(HKEY_USERS, other, "Sid")) << "the other user's value stays";

  // Found once, the name is not searched again: a search would now fail.
  platform::InjectRegistryFault(HKEY_CURRENT_USER, platform::Utf16FromUtf8(kProductKey), platform::RegistryFault::Open);
  EXPECT_STRCASEEQ(vqxtest::Utf8(FindUserHiveName()).c_str(), expected.c_str());
  ForgetUserHiveName();
  EXPECT_STREQ(vqxtest::Utf8(FindUserHiveName()).c_str(), "");
}

// The marker is a tick count that anyone can write into a hive of their
// own: a hive that holds the very value the search writes, but is another
// user's (here the local system's, which comes first), is still passed
// over.
TEST_F(UserSecurityTest, AMarkerPlantedInAnotherUsersHiveIsNotTaken) {
  const DWORD now = GetTickCount();  // the test clock stands still
  PutDword(HKEY_USERS, std::string(".DEFAULT\\") + kProductKey, "Sid", now);
  EXPECT_STRCASEEQ(vqxtest::Utf8(FindUserHiveName()).c_str(), platform::Machine().userSid.c_str());
  EXPECT_FALSE(IsLocalSystemHive());
}

TEST_F(UserSecurityTest, TheLocalSystemsHiveIsDefault) {
  platform::MachineProfile profile = vqxtest::ProfileNamed("winxp");
  profile.userName = "SYSTEM";
  profile.userSid = "S-1-5-18";
  UseWindowsProfile(profile);
  EXPECT_STREQ(vqxtest::Utf8(FindUserHiveName()).c_str(), ".DEFAULT");
  EXPECT_TRUE(IsLocalSystemHive());
}

TEST_F(UserSecurityTest, AMarkerThatCannotBeWrittenFindsNothing) {
  platform::InjectRegistryFault(HKEY_CURRENT_USER, platform::Utf16FromUtf8(kProductKey),
                                platform::RegistryFault::Write);
  EXPECT_STREQ(vqxtest::Utf8(FindUserHiveName()).c_str(), "");
  EXPECT_FALSE(IsLocalSystemHive());
}

TEST_F(UserSecurityTest, TheUsersSidIsLookedUpByName) {
  platform::MachineProfile profile = vqxtest::ProfileNamed("winxp");
  profile.userName = "Ann";
  profile.userSid = "S-1-5-21-7-8-9-1003";
  UseWindowsProfile(profile);
  EXPECT_EQ(SidText(GetCurrentUserSid()), "S-1-5-21-7-8-9-1003");
  EXPECT_EQ(SidText(GetCurrentSid(TEXT("Administrators"))), "<null>") << "a group is no user";
  EXPECT_EQ(SidText(GetCurrentSid(TEXT("Nobody"))), "<null>");

  // Named like the computer: the first answer is the computer's domain, the
  // name qualified with the computer's gives the user.
  profile.userName = "FRONTDESK";
  profile.computerName = "FRONTDESK";
  UseWindowsProfile(profile);
  EXPECT_EQ(SidText(GetCurrentUserSid()), "S-1-5-21-7-8-9-1003");
  EXPECT_EQ(SidText(GetCurrentSid(TEXT("FRONTDESK\\FRONTDESK"))), "S-1-5-21-7-8-9-1003");
}

TEST_F(UserSecurityTest, AdministratorsAreFoundInTheTokensGroups) {
  const struct {
    const char* label;
    const char* profile;
    const char* groups;
    bool unreadable;
    int expected;
  } rows[] = {
      {"member", "winxp", "S-1-1-0,S-1-5-32-544,S-1-5-32-545", false, 1},
      {"not a member", "winxp", "S-1-1-0,S-1-5-32-545", false, 0},
      {"no groups", "win2000", "", false, 0},
      {"unreadable token", "winxp", "S-1-5-32-544", true, -1},
      {"Windows 9x", "win98", "", false, 1},
  };
  for (const auto& row : rows) {
    platform::MachineProfile profile = vqxtest::ProfileNamed(row.profile);
    profile.groups = row.groups;
    UseWindowsProfile(profile);
    if (row.unreadable) platform::SetTokenOpenFault(ERROR_ACCESS_DENIED);
    EXPECT_EQ(IsAdministrator(), row.expected) << row.label;
  }
}

TEST_F(UserSecurityTest, APrivilegeCountsWhenEnabledOrEnabledByDefault) {
  ASSERT_TRUE(EnablePrivilege(TEXT("SeRestorePrivilege"), true));
  ASSERT_TRUE(EnablePrivilege(TEXT("SeChangeNotifyPrivilege"), false));
  const struct {
    LPCTSTR name;
    int expected;
  } rows[] = {
      {TEXT("SeRestorePrivilege"), 1},       // enabled
      {TEXT("SeChangeNotifyPrivilege"), 1},  // enabled by default, now disabled
      {TEXT("SeBackupPrivilege"), 0},        // held, disabled
      {TEXT("SeTcbPrivilege"), 0},           // not held
      {TEXT("SeMadeUpPrivilege"), -1},       // no such privilege
  };
  for (const auto& row : rows) EXPECT_EQ(IsPrivilegeEnabled(row.name), row.expected) << vqxtest::Utf8(row.name);
  platform::SetTokenOpenFault(ERROR_ACCESS_DENIED);
  EXPECT_EQ(IsPrivilegeEnabled(TEXT("SeRestorePrivilege")), -1) << "unreadable token";
}

TEST_F(UserSecurityTest, TheThreadsOwnTokenComesFirst) {
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_ADJUST_PRIVILEGES, TRUE, &token));
  LUID backup{};
  ASSERT_TRUE(LookupPrivilegeValue(nullptr, TEXT("SeBackupPrivilege"), &backup));
  TOKEN_PRIVILEGES enable{1, {{backup, SE_PRIVILEGE_ENABLED}}};
  ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &enable, 0, nullptr, nullptr));
  CloseHandle(token);
  EXPECT_EQ(IsPrivilegeEnabled(TEXT("SeBackupPrivilege")), 1);
  EXPECT_TRUE(RevertToSelf());
  EXPECT_EQ(IsPrivilegeEnabled(TEXT("SeBackupPrivilege")), 0) << "the process token's";
}

}  // namespace
