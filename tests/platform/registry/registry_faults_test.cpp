// Injected faults: keys that cannot be opened, written or deleted.
#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/registry/registry_test_util.h"

namespace vqxtest {
namespace {

// Arms faults on single registry keys and checks which calls then fail, with which error, and what
// stays untouched. InjectRegistryFault takes a root, a path, the kind of operation to refuse and
// optionally the error to return; the tests then use the ordinary registry calls and look for side
// effects. Faults stay armed until ClearRegistryFaults is called or the machine root changes, so a
// test that goes on to use the same key normally has to clear them first.
class RegistryFaultsTest : public MachineTest {};

TEST_F(RegistryFaultsTest, AKeyThatCannotBeOpened) {
  RegCloseKey(MakeKey(HKEY_CURRENT_USER, u"Software\\Locked\\Inner"));
  // The path is spelled in another case than the key, since faults are matched without case as key
  // names are. With no error argument the fault gives ERROR_ACCESS_DENIED.
  platform::InjectRegistryFault(HKEY_CURRENT_USER, u"software\\LOCKED", platform::RegistryFault::Open);
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Locked", 0, KEY_READ, &key));
  EXPECT_EQ(ERROR_ACCESS_DENIED,
            RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Locked", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr));
  // The same key reached through HKEY_USERS, and keys beside or below it.
  const std::u16string viaUsers = u"S-1-5-21-1004336348-1177238915-682003330-1003\\Software\\Locked";
  // The SID must be that of the fixture's default profile user, whose key HKEY_CURRENT_USER stands
  // for.
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegOpenKeyExW(HKEY_USERS, viaUsers.c_str(), 0, KEY_READ, &key));
  // The fault covers the named key alone: a path that merely passes through Locked still opens.
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Locked\\Inner", 0, KEY_READ, &key));
  RegCloseKey(key);

  // The key does not exist yet: a fault can be armed ahead of its creation, and here it carries
  // its own error code.
  platform::InjectRegistryFault(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Later", platform::RegistryFault::Open, ERROR_CANTOPEN);
  EXPECT_EQ(ERROR_CANTOPEN,
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Later", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr));
  // The failed create made nothing.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key));
  // Opening Later would fail through the fault whether or not the key exists, so its absence is
  // shown by listing the parent's subkeys.
  for (const std::u16string& name : SubKeyNames(key)) EXPECT_NE(u"Later", name);
  RegCloseKey(key);
}

// A path with an empty part, or one that starts with a backslash, names no
// key: nothing is armed, neither its valid beginning nor the root.
TEST_F(RegistryFaultsTest, APathThatIsNoKeyPathArmsNothing) {
  for (const char16_t* path : {u"SOFTWARE\\Half\\\\Rest", u"\\SOFTWARE\\Half"}) {
    platform::InjectRegistryFault(HKEY_LOCAL_MACHINE, path, platform::RegistryFault::Open);
  }
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_SUCCESS,
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Half", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr));
  RegCloseKey(key);
  // A null path opens the root itself, which shows that neither bad path was taken as an empty
  // one.
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &key));
  RegCloseKey(key);
}

TEST_F(RegistryFaultsTest, AKeyThatCannotBeWritten) {
  HKEY key = MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ReadOnly");
  PutDword(key, u"Kept", 1);
  // The handle was opened before the fault was armed, so the refusals below come from the write
  // itself and not from opening the key.
  platform::InjectRegistryFault(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ReadOnly", platform::RegistryFault::Write,
                                ERROR_WRITE_PROTECT);
  const DWORD two = 2;
  EXPECT_EQ(ERROR_WRITE_PROTECT, RegSetValueExW(key, u"Kept", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4));
  EXPECT_EQ(ERROR_WRITE_PROTECT, RegDeleteValueW(key, u"Kept"));
  HKEY sub = nullptr;
  EXPECT_EQ(ERROR_WRITE_PROTECT,
            RegCreateKeyExW(key, u"New\\Deeper", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr));
  // The refused path had two missing parts. Not finding the first one shows that the create did
  // not stop halfway with New already made.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(key, u"New", 0, KEY_READ, &sub));
  // A write fault leaves reading alone, and the value still holds 1 after the refused set and
  // delete.
  EXPECT_EQ(1u, ReadDword(key, u"Kept"));
  RegCloseKey(key);

  platform::ClearRegistryFaults();
  key = MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ReadOnly");
  PutDword(key, u"Kept", 2);
  EXPECT_EQ(2u, ReadDword(key, u"Kept"));
  RegCloseKey(key);
}

TEST_F(RegistryFaultsTest, AKeyThatCannotBeDeletedStopsItsTreeByWindowsLevel) {
  for (const char* level : {"winxp", "win95"}) {
    SCOPED_TRACE(level);
    UseProfile(ProfileNamed(level));
    RegCloseKey(MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree\\Stuck"));
    RegCloseKey(MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree\\Free"));
    platform::InjectRegistryFault(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree\\Stuck", platform::RegistryFault::Delete);
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree\\Stuck"));
    // With Free gone, Stuck is the one subkey left, so it alone accounts for the refusal of Tree
    // on both levels.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree\\Free"));
    // On 9x the tree goes in one call, which the stuck key now refuses as a
    // whole; on NT the key still has a subkey.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree"));
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree\\Stuck", 0, KEY_READ, &key));
    RegCloseKey(key);
    platform::ClearRegistryFaults();
    // Child before parent: on NT a key that still has a subkey is refused even without a fault.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree\\Stuck"));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree"));
  }
}

TEST_F(RegistryFaultsTest, ANewMachineHasNoFaults) {
  platform::InjectRegistryFault(HKEY_LOCAL_MACHINE, u"SOFTWARE", platform::RegistryFault::Open);
  HKEY key = nullptr;
  // Shows that the fault is really armed; otherwise the success on the second machine would prove
  // nothing.
  ASSERT_EQ(ERROR_ACCESS_DENIED, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key));
  const std::string other = MakeTempFolder();
  platform::SetMachineRoot(other);
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key));
  RegCloseKey(key);
  // Goes back to the fixture's own root before the other folder is removed, so that the registry
  // in use does not lose its folder.
  platform::SetMachineRoot(Root());
  RemoveTree(other);
}

}  // namespace
}  // namespace vqxtest
