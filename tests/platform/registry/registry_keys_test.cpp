// Keys: opening and creating, the predefined keys, names, access by Windows
// level, deletion, enumeration and key information.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/registry/registry.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/registry/registry_test_util.h"

namespace vqxtest {
namespace {

// Covers the life of registry keys: creating, opening, enumerating, querying and deleting them,
// and the errors for bad paths and dead handles. Keys are made with the MakeKey helper or
// RegCreateKeyExW and then reached by another route, such as another spelling, another root or the
// A form, to show that it is the same key. Where Windows levels differ, a table gives the expected
// result per profile and UseProfile switches the machine before each round. Handles are closed by
// hand, and the deletion tests depend on which ones are still open.
class RegistryKeysTest : public MachineTest {};

TEST_F(RegistryKeysTest, NamesAreFoundWithoutCaseAndKeepTheirFirstSpelling) {
  DWORD disposition = 0;
  HKEY key = nullptr;
  // Two levels are missing here, Quillmark and Vellum, and one call makes both.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Quillmark\\Vellum", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, &disposition));
  EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
  RegCloseKey(key);
  // A single backslash at the end of a path is accepted, unlike one at the start or a doubled one.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUILLMARK\\vellum\\", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, &disposition));
  EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
  PutDword(key, u"Level", 7);
  RegCloseKey(key);

  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\quillMARK", 0, KEY_READ, &key));
  // Creating the key again as "vellum" did not rename it: the listing still gives the first
  // spelling.
  EXPECT_EQ(std::vector<std::u16string>{u"Vellum"}, SubKeyNames(key));
  HKEY sub = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(key, u"VELLUM", 0, KEY_READ, &sub));
  EXPECT_EQ(7u, ReadDword(sub, u"LEVEL"));
  RegCloseKey(sub);
  RegCloseKey(key);
}

TEST_F(RegistryKeysTest, BadPathsAndHandlesAreRefused) {
  struct Case {
    const char16_t* path;
    LONG error;
  };
  // One character more than the 255 that a key name may have.
  const std::u16string tooLong(256, u'x');
  const Case cases[] = {
      {u"\\SOFTWARE", ERROR_BAD_PATHNAME},
      {u"SOFTWARE\\\\Classes", ERROR_BAD_PATHNAME},
      {tooLong.c_str(), ERROR_INVALID_PARAMETER},
      {u"SOFTWARE\\NoSuchKey", ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    HKEY key = nullptr;
    // The first three characters label a failing case. Each path in the table must therefore have
    // at least three, and the 256 x's do not flood the output.
    EXPECT_EQ(c.error, RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.path, 0, KEY_READ, &key)) << std::string(c.path, c.path + 3);
  }
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegOpenKeyExW(reinterpret_cast<HKEY>(0x1234), u"x", 0, KEY_READ, &key));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(reinterpret_cast<HKEY>(0x1234)));
  // A closed handle is refused, not followed.
  key = MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Closed");
  ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(key));
  // Nothing is opened between the two closes, so the old handle value cannot have been given to
  // another key.
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(key));
  DWORD value = 0, size = 4;
  EXPECT_EQ(ERROR_INVALID_HANDLE,
            RegQueryValueExW(key, u"x", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
}

TEST_F(RegistryKeysTest, CurrentUserIsTheProfileUsersKeyUnderUsers) {
  struct Case {
    const char* sid;
    const char16_t* expectedKey;
  };
  // Normally the SID itself is the name of the user's key below HKEY_USERS. The local system
  // account, S-1-5-18, has .DEFAULT instead.
  const Case cases[] = {
      {"S-1-5-21-1-2-3-1001", u"S-1-5-21-1-2-3-1001"},
      {"S-1-5-18", u".DEFAULT"},
  };
  for (const Case& c : cases) {
    platform::MachineProfile profile = ProfileNamed("winxp");
    profile.userSid = c.sid;
    UseProfile(profile);
    HKEY user = MakeKey(HKEY_CURRENT_USER, u"Software\\Probe");
    // The value is named after the expected key, so finding it through HKEY_USERS shows that this
    // round's write arrived there, not that an earlier round left something behind.
    PutDword(user, c.expectedKey, 1);
    RegCloseKey(user);
    HKEY users = nullptr;
    const std::u16string path = std::u16string(c.expectedKey) + u"\\Software\\Probe";
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_USERS, path.c_str(), 0, KEY_READ, &users)) << c.sid;
    EXPECT_EQ(1u, ReadDword(users, c.expectedKey));
    RegCloseKey(users);
  }
}

TEST_F(RegistryKeysTest, ClassesRootIsTheMachinesClassesKey) {
  HKEY type = MakeKey(HKEY_CLASSES_ROOT, u".pdf");
  RegCloseKey(type);
  HKEY key = nullptr;
  // Created through one root and found through the other, so HKEY_CLASSES_ROOT is a second way to
  // the same key and not a copy.
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\.PDF", 0, KEY_READ, &key));
  RegCloseKey(key);
}

TEST_F(RegistryKeysTest, WindowsLevelDecidesAccessRootsAndDeletion) {
  struct Case {
    const char* profile;
    // Used for two checks: setting a value and creating a new subkey, both through a handle opened
    // with KEY_READ.
    LONG writeThroughReadHandle;
    LONG createBelowRoot;
    LONG deleteKeyWithSubkeys;
  };
  // NT enforces the rights a handle was opened with, refuses new keys directly below
  // HKEY_LOCAL_MACHINE and will not delete a key that has subkeys. Windows 98 allows all three,
  // and there deleting a key takes its whole tree along.
  const Case cases[] = {
      {"winxp", ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
      {"win98", ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    UseProfile(ProfileNamed(c.profile));
    HKEY tree = MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree\\Child\\Grandchild");
    RegCloseKey(tree);

    HKEY readOnly = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree", 0, KEY_READ, &readOnly));
    const DWORD one = 1;
    EXPECT_EQ(c.writeThroughReadHandle,
              RegSetValueExW(readOnly, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4));
    // Opening an existing subkey through RegCreateKeyEx needs no right to
    // create; making a new one does.
    HKEY child = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(readOnly, u"Child", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr));
    RegCloseKey(child);
    EXPECT_EQ(c.writeThroughReadHandle,
              RegCreateKeyExW(readOnly, u"New", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr));
    if (child) RegCloseKey(child);
    RegCloseKey(readOnly);

    HKEY top = nullptr;
    EXPECT_EQ(c.createBelowRoot,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"TopLevel", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &top, nullptr));
    if (top) RegCloseKey(top);

    EXPECT_EQ(c.deleteKeyWithSubkeys, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree"));
    HKEY probe = nullptr;
    const LONG afterDelete =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree\\Child\\Grandchild", 0, KEY_READ, &probe);
    // The grandchild shows what the delete really did. On winxp the refused call must leave the
    // tree whole, so it still opens; on win98 the tree is gone and it is not found.
    EXPECT_EQ(c.deleteKeyWithSubkeys == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS, afterDelete);
    if (probe) RegCloseKey(probe);
    // Leaves from the bottom up always work (on 9x they are gone already).
    (void)RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree\\Child\\Grandchild");
    (void)RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree\\Child");
    (void)RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree");
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Tree", 0, KEY_READ, &probe));
  }
}

TEST_F(RegistryKeysTest, RootsAndHiveLevelKeysCannotBeDeleted) {
  // An empty path names the root itself.
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_USERS, u".DEFAULT"));
  // A missing key gets its own error, so the refusals above are not just the answer to every
  // failed delete.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Missing"));
}

TEST_F(RegistryKeysTest, AHandleToADeletedKeyReportsKeyDeleted) {
  HKEY key = MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Doomed");
  PutDword(key, u"v", 1);
  // The delete succeeds although a handle to the key is still open. That handle stays in the table
  // but no longer leads to a key, which is why the calls below give ERROR_KEY_DELETED and not
  // ERROR_INVALID_HANDLE.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Doomed"));
  DWORD value = 0, size = 4;
  EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExW(key, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
  EXPECT_EQ(ERROR_KEY_DELETED, RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4));
  WCHAR name[32];
  DWORD length = 32;
  EXPECT_EQ(ERROR_KEY_DELETED, RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
  HKEY sub = nullptr;
  EXPECT_EQ(ERROR_KEY_DELETED, RegCreateKeyExW(key, u"Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr));
  // The same name made again is another key; the old handle stays dead.
  HKEY again = MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Doomed");
  EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExW(key, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
  // A handle to a deleted key still has to be closed, and closing it succeeds.
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
  RegCloseKey(again);
}

TEST_F(RegistryKeysTest, SubkeysEnumerateSortedAndShiftWhenOneIsDeleted) {
  HKEY parent = MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Enum");
  // Created out of order on purpose, so that the listing cannot pass by simply keeping the order
  // of creation.
  for (const char16_t* name : {u"delta", u"Alpha", u"charlie", u"Bravo"}) RegCloseKey(MakeKey(parent, name));
  EXPECT_EQ((std::vector<std::u16string>{u"Alpha", u"Bravo", u"charlie", u"delta"}), SubKeyNames(parent));

  // Deleting the entry at index 0 moves the next one there, so deleting
  // while enumerating must stay at the same index (or walk backwards).
  std::vector<std::u16string> visited;
  // The index stays 0 and the four names come up in turn. Counting it up would visit only two:
  // after Alpha is deleted, index 1 is charlie, so Bravo is skipped, and index 2 is then past the
  // end with Bravo and delta left.
  for (;;) {
    WCHAR name[64];
    // Set anew in each round, because the call replaces the buffer size with the length of the
    // name.
    DWORD length = 64;
    const LONG result = RegEnumKeyExW(parent, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (result != ERROR_SUCCESS) {
      EXPECT_EQ(ERROR_NO_MORE_ITEMS, result);
      break;
    }
    visited.emplace_back(name, length);
    // Must be an ASSERT: if the delete failed, index 0 would return the same name again and the
    // loop would never end.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(parent, name));
  }
  EXPECT_EQ(4u, visited.size());
  RegCloseKey(parent);
}

TEST_F(RegistryKeysTest, ShortNameBuffersGiveMoreDataAndKeepTheLength) {
  HKEY parent = MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Short");
  RegCloseKey(MakeKey(parent, u"Seven77"));
  WCHAR name[8];
  DWORD length = 7;  // no room for the terminator
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExW(parent, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(7u, length);
  // The length means different things on the way in and out. Going in it is the room including the
  // terminator, 8 for "Seven77"; coming back it is 7, without the terminator.
  length = 8;
  EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyExW(parent, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(7u, length);
  EXPECT_EQ(std::u16string(u"Seven77"), std::u16string(name));
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExW(parent, 1, name, &length, nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(parent);
}

// Name and class lengths are in characters without the terminator, while maxValue is in bytes.
struct Info {
  DWORD subKeys = 0, maxSubKey = 0, maxClass = 0, values = 0, maxValueName = 0, maxValue = 0;
};

Info QueryInfo(HKEY key) {
  Info i;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &i.subKeys, &i.maxSubKey, &i.maxClass,
                                            &i.values, &i.maxValueName, &i.maxValue, nullptr, nullptr));
  return i;
}

TEST_F(RegistryKeysTest, InfoMaximaOnlyGrowUntilTheLastEntryGoes) {
  HKEY key = MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Info");
  const std::string big(100, 'x'), small(10, 'y');
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "a", 0, REG_BINARY, reinterpret_cast<const BYTE*>(small.data()), 10));
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueExA(key, "LongName", 0, REG_BINARY, reinterpret_cast<const BYTE*>(big.data()), 100));
  HKEY sub = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(key, u"Subkey12345", 0, const_cast<LPWSTR>(u"Cls"), 0, KEY_ALL_ACCESS,
                                           nullptr, &sub, nullptr));
  RegCloseKey(sub);
  RegCloseKey(MakeKey(key, u"S"));
  // The maxima come from different entries: 8 characters and 100 bytes from LongName, 11
  // characters from Subkey12345 and 3 from its class "Cls".
  Info i = QueryInfo(key);
  EXPECT_EQ(2u, i.values);
  EXPECT_EQ(8u, i.maxValueName);
  EXPECT_EQ(100u, i.maxValue);
  EXPECT_EQ(2u, i.subKeys);
  EXPECT_EQ(11u, i.maxSubKey);
  EXPECT_EQ(3u, i.maxClass);

  // Shrinking or removing the longest entry leaves the maxima.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "LongName", 0, REG_BINARY, reinterpret_cast<const BYTE*>("z"), 1));
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueA(key, "LongName"));
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(key, u"Subkey12345"));
  // What is left is the value "a" with 10 bytes and the subkey S, yet the maxima stay at 8, 100
  // and 11. They are upper bounds for buffer sizes, not the sizes of the present entries.
  i = QueryInfo(key);
  EXPECT_EQ(1u, i.values);
  EXPECT_EQ(8u, i.maxValueName);
  EXPECT_EQ(100u, i.maxValue);
  EXPECT_EQ(1u, i.subKeys);
  EXPECT_EQ(11u, i.maxSubKey);

  // The last one of a kind resets them.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueA(key, "a"));
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(key, u"S"));
  i = QueryInfo(key);
  EXPECT_EQ(0u, i.values);
  EXPECT_EQ(0u, i.maxValueName);
  EXPECT_EQ(0u, i.maxValue);
  EXPECT_EQ(0u, i.maxSubKey);
  // The class maximum goes back to 0 together with the subkeys, since it describes their classes
  // and not that of the key itself.
  EXPECT_EQ(0u, i.maxClass);
  RegCloseKey(key);
}

TEST_F(RegistryKeysTest, InfoOfTheAFormCountsUtf16CharactersAndStoredBytes) {
  // The A forms convert with the profile's code page, so the byte counts below hold only under
  // this profile.
  UseProfile(ProfileNamed("winxp-932"));
  HKEY key = MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Dbcs");
  // Two characters: four bytes in code page 932, eight bytes stored.
  const std::u16string text = u"\u65E5\u672C";
  // The same text is both the value's name and its data, so one value serves both maxima.
  PutText(key, text.c_str(), text);
  DWORD maxName = 0, maxData = 0, classLength = 16;
  char cls[16];
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyA(key, cls, &classLength, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            &maxName, &maxData, nullptr, nullptr));
  // Counted in UTF-16 characters, although the name takes four bytes in the code page.
  EXPECT_EQ(2u, maxName);
  // Two characters and the terminator at two bytes each: 3 * 2 = 6.
  EXPECT_EQ(6u, maxData);
  // What the A form reads is shorter than that: 4 bytes and the NUL.
  const std::string name = platform::AnsiFromUtf16(text);
  DWORD size = 0;
  // With no data buffer the call only reports the size needed, here in bytes of the code page.
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(5u, size);
  RegCloseKey(key);
}

TEST_F(RegistryKeysTest, LastWriteTimeFollowsTheClock) {
  // The third field of SYSTEMTIME is the day of the week; the day of the month is the 6 after it.
  platform::UseTestClock(SYSTEMTIME{2004, 5, 0, 6, 7, 8, 9, 0});
  HKEY key = MakeKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Timed");
  // Separates the write from the creation of the key. Without this step the time of creation would
  // match too, and the test could not tell whether setting a value updates the key's time.
  platform::AdvanceTestClock(60000);
  PutDword(key, u"v", 1);
  FILETIME written{}, expected{};
  // Taken after the write. The two times can be compared exactly because the test clock does not
  // move on by itself.
  GetSystemTimeAsFileTime(&expected);
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, &written));
  EXPECT_EQ(platform::FileTimeValue(expected), platform::FileTimeValue(written));
  RegCloseKey(key);
}

}  // namespace
}  // namespace vqxtest
