// The fixed system keys: shared-file counts, print servers, user profiles
// and the user hives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/memory.h"
#include "platform/registry/registry.h"
#include "platform/services/accounts.h"
#include "support/system/settings/CLanManServersKey.h"
#include "support/system/settings/CProfileListKey.h"
#include "support/system/settings/CSharedDllsKey.h"
#include "support/system/settings/CUserProfileKey.h"
#include "support/system/settings/CUsersHiveKey.h"
#include "tests/support/registry_fixture.h"

namespace {

using vqxtest::RegistryTest;
using vqxtest::T;
using vqxtest::Utf8;

const char kSharedDlls[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char kProfileList[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
const char kAnn[] = "S-1-5-21-7-8-9-1000";
const char kBob[] = "S-1-5-21-7-8-9-1001";

TEST_F(RegistryTest, SharedFileCountsGoUpAndDown) {
  // Traced through the rows: 3 goes up to 4, back to 3, and 3 stays stored. From 0 or from no
  // value the count goes to 1 and back to 0, and at 0 Release removes the value instead of storing
  // a zero.
  const struct {
    long start;  // -1: no value
    DWORD afterAddRef, afterRelease;
    long stored;  // after Release; -1: no value
  } rows[] = {{-1, 1, 0, -1}, {0, 1, 0, -1}, {1, 2, 1, 1}, {3, 4, 3, 3}};
  for (const auto& row : rows) {
    // The row's index goes into the file name, so every row counts in a value of its own and
    // nothing carries over from the row before.
    const std::string file = "C:\\Windows\\System32\\shared" + std::to_string(&row - rows) + ".dll";
    if (row.start >= 0) PutDword(HKEY_LOCAL_MACHINE, kSharedDlls, file.c_str(), static_cast<DWORD>(row.start));
    CSharedDllsKey key;
    EXPECT_EQ(key.AddRef(T(file).c_str()), row.afterAddRef) << row.start;
    EXPECT_EQ(key.Release(T(file).c_str()), row.afterRelease) << row.start;
    std::string bytes;
    const bool present = HasValue(HKEY_LOCAL_MACHINE, kSharedDlls, file.c_str(), nullptr, &bytes);
    EXPECT_EQ(present, row.stored >= 0) << row.start;
    if (present) {
      EXPECT_EQ(static_cast<long>(*reinterpret_cast<const DWORD*>(bytes.data())), row.stored);
    }
  }

  // Releasing what is at 0 or absent writes nothing.
  CSharedDllsKey key;
  PutDword(HKEY_LOCAL_MACHINE, kSharedDlls, "zero.dll", 0);
  // The result is 0 in both cases, so the registry has to be looked at as well: the stored zero
  // must survive, and the absent value must not be created.
  EXPECT_EQ(key.Release(TEXT("zero.dll")), 0u);
  EXPECT_TRUE(HasValue(HKEY_LOCAL_MACHINE, kSharedDlls, "zero.dll"));
  EXPECT_EQ(key.Release(TEXT("absent.dll")), 0u);
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, kSharedDlls, "absent.dll"));
}

TEST_F(RegistryTest, PrintServersLiveWhereEachWindowsKeepsThem) {
  const struct {
    const char* windows;
    const char* path;
  } rows[] = {
      {"nt4", "SYSTEM\\CurrentControlSet\\Control\\Print\\Providers\\LanMan Print Services\\Servers"},
      {"win2000", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\LanMan Print Services\\Servers"},
      {"win98", nullptr},
  };
  for (const auto& row : rows) {
    UseWindows(row.windows);
    // Mode 0 opens an existing key, mode 1 creates it and mode 2 does neither. The reader has to
    // come before the creator, which would otherwise have made the key it is meant to miss.
    CLanManServersKey reader(0);
    EXPECT_EQ(reader.GetHandle(), nullptr) << row.windows << ": nothing to open yet";
    CLanManServersKey creator(1);
    // A null path in the row means that this Windows has no such key, so even the creating mode
    // ends without a handle.
    EXPECT_EQ(creator.GetHandle() != nullptr, row.path != nullptr) << row.windows;
    if (row.path) {
      EXPECT_TRUE(HasKey(HKEY_LOCAL_MACHINE, row.path)) << row.windows;
    }
    CLanManServersKey other(2);
    EXPECT_EQ(other.GetHandle(), nullptr);
  }
}

// A profile folder with a user hive, and the user's ProfileList entry.
class HiveTest : public RegistryTest {
 protected:
  // The profile comes first, because its accounts give Ann and Bob their names and its userSid is
  // needed for the last entry. Three profiles are set up, and the logged-on user's is the one
  // whose hive counts as loaded. Ann's folder is stored with a variable and Bob's as plain text,
  // so finding both hives shows that both value types are understood.
  void SetUp() override {
    RegistryTest::SetUp();
    platform::MachineProfile profile = vqxtest::ProfileNamed("winxp");
    profile.accounts = std::string("Ann:") + kAnn + ";Bob:" + kBob;
    UseProfile(profile);
    PutKey(HKEY_CURRENT_USER, "Software");  // the logged-on user's hive is loaded
    PutProfile(kAnn, "Ann", REG_EXPAND_SZ, "%SystemDrive%\\Documents and Settings\\Ann");
    PutProfile(kBob, "Bob", REG_SZ, "C:\\Documents and Settings\\Bob");
    PutProfile(profile.userSid.c_str(), "User", REG_SZ, "C:\\Documents and Settings\\User");
  }

  // Builds what Windows keeps for one user: the folder and the binary SID below ProfileList, and a
  // hive file in that folder. The hive holds an Owner value with the user's name, by which a test
  // can tell whose file was loaded. The ASSERT macros return from the function they stand in, so
  // the helper has to return void.
  void PutProfile(const char* sid, const char* user, DWORD type, const std::string& folder) {
    const std::string entry = std::string(kProfileList) + "\\" + sid;
    PutString(HKEY_LOCAL_MACHINE, entry, "ProfileImagePath", folder, type);
    PSID binary = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidA(sid, &binary));
    Put(HKEY_LOCAL_MACHINE, entry, "Sid", REG_BINARY, binary, GetLengthSid(binary));
    // ConvertStringSidToSid allocates the SID with LocalAlloc, so it is freed here, once Put has
    // been given its bytes.
    LocalFree(binary);
    // The hive: a key saved to the folder's ntuser.dat.
    const std::string source = std::string("SOFTWARE\\HiveSource\\") + user;
    PutString(HKEY_LOCAL_MACHINE, source, "Owner", user);
    const std::string dat = std::string("C:\\Documents and Settings\\") + user;
    PutFolder(dat);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, platform::Utf16FromUtf8(source).c_str(), 0, KEY_READ, &key),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSaveKeyW(key, platform::Utf16FromUtf8(dat + "\\ntuser.dat").c_str(), nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

TEST_F(HiveTest, ProfilesNameTheirAccounts) {
  CProfileListKey list;
  std::vector<std::string> sids;
  // The returned text is turned into a std::string before the next call. SetUp put the logged-on
  // user in last, yet that SID is expected first, so the order is not that of insertion.
  for (LPCTSTR sid = list.GetFirstProfile(); sid; sid = list.GetNextProfile()) sids.push_back(Utf8(sid));
  EXPECT_EQ(sids, (std::vector<std::string>{platform::Machine().userSid, kAnn, kBob})) << "in the registry's order";

  CUserProfileKey ann(T(kAnn).c_str());
  EXPECT_EQ(Utf8(ann.GetAccountName()), "Ann");
  // A Sid value whose bytes announce more sub-authorities than they hold.
  const BYTE cut[] = {1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0};
  // The second byte announces 5 sub-authorities, which takes 8 + 5 * 4 = 28 bytes, but only 12 are
  // stored. Reading the SID by its own count would run past the value, so no account name may come
  // back.
  Put(HKEY_LOCAL_MACHINE, std::string(kProfileList) + "\\" + kBob, "Sid", REG_BINARY, cut, sizeof(cut));
  CUserProfileKey bob(T(kBob).c_str());
  EXPECT_EQ(bob.GetAccountName(), nullptr);
  CUserProfileKey nobody(TEXT("S-1-5-21-0-0-0-5"));
  EXPECT_EQ(nobody.GetHandle(), nullptr);
  EXPECT_EQ(nobody.GetAccountName(), nullptr);
}

TEST_F(HiveTest, AllUnloadedHivesAreLoadedAndUnloadedAgain) {
  {
    // Passing true loads the hives in the constructor. The block around the object makes its
    // destructor run before the checks below it.
    CUsersHiveKey users(true);
    DWORD bytes = 0;
    LPCTSTR names = users.GetHiveNames(&bytes);
    // The names stand one behind the other, each with its terminator: a SID here has 19
    // characters, so two take 2 * 20 = 40 TCHARs. The second name therefore starts 20 characters
    // after the first.
    ASSERT_EQ(bytes, (2 * (std::string(kAnn).size() + 1)) * sizeof(TCHAR)) << "Ann and Bob, not the user";
    EXPECT_EQ(Utf8(names), kAnn);
    EXPECT_EQ(Utf8(names + std::string(kAnn).size() + 1), kBob);
    // Owner comes from the saved hive, so this shows that each SID got the file from its own
    // profile folder.
    EXPECT_EQ(StringOf(HKEY_USERS, kAnn, "Owner"), "Ann");
    EXPECT_EQ(StringOf(HKEY_USERS, kBob, "Owner"), "Bob");
    EXPECT_EQ(users.LoadAllHives(), 0) << "nothing left to load";
  }
  EXPECT_FALSE(HasKey(HKEY_USERS, kAnn)) << "the destructor unloads";
  EXPECT_FALSE(HasKey(HKEY_USERS, kBob));
  EXPECT_TRUE(HasKey(HKEY_USERS, ".DEFAULT")) << "HKEY_USERS itself stays";
}

TEST_F(HiveTest, HivesNeedTheRestorePrivilegeAndAProfileFolder) {
  // Overwrites Bob's folder with a number. His profile is passed over and Ann's is still loaded,
  // hence the count of 1.
  PutDword(HKEY_LOCAL_MACHINE, std::string(kProfileList) + "\\" + kBob, "ProfileImagePath", 7);
  CUsersHiveKey users(false);
  EXPECT_EQ(users.LoadAllHives(), 1) << "Bob's folder is no text";
  EXPECT_FALSE(HasKey(HKEY_USERS, kBob));
  // Ann's hive has to go before the next part. If it were still loaded, the 0 expected there could
  // just mean that nothing was left to load.
  users.UnloadHives();
  EXPECT_FALSE(HasKey(HKEY_USERS, kAnn));

  platform::MachineProfile profile = platform::Machine();
  // The list no longer names the restore privilege, without which Windows refuses to load a hive.
  profile.privileges = "SeChangeNotifyPrivilege";
  UseProfile(profile);
  EXPECT_EQ(users.LoadAllHives(), 0);
  EXPECT_FALSE(HasKey(HKEY_USERS, kAnn));

  UseWindows("win98");
  EXPECT_EQ(users.LoadAllHives(), 0);
}

}  // namespace
