/*
 * Checks the registry key wrapper by writing values with the fixture and reading them through the
 * class, or the other way round. Opening a key records its path and the sizes of its contents;
 * reads depend on those sizes, and deleting on close depends on the path. Tests therefore change
 * the registry behind an open key, take over a bare handle or let an open fail, to see that
 * neither is used when stale. Names and texts returned by the class are copied at once, before
 * another call on the same key.
 */
#include "support/system/settings/CRegistryKey.h"
#include "platform/base/tstring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/registry/registry.h"
#include "tests/support/registry_fixture.h"

namespace {

using vqxtest::RegistryTest;
using vqxtest::T;
using vqxtest::Utf8;

const char kKey[] = "Software\\Test\\Key";

// A failed ASSERT_TRUE in OpenTestKey returns from the helper only, so the test that called it
// runs on with a key that is not open.
class RegistryKeyTest : public RegistryTest {
 protected:
  // Creates kKey of HKEY_CURRENT_USER, open for writing.
  void OpenTestKey(CRegistryKey& key) const { ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, TEXT("%s"), T(kKey).c_str())); }
};

TEST_F(RegistryKeyTest, EachReadTakesOnlyItsOwnType) {
  const BYTE four[] = {1, 0, 0, 0};
  // Stored as REG_DWORD but two bytes long: the type alone must not be enough for GetDword, which
  // has to return its default.
  const WORD two = 9;
  Put(HKEY_CURRENT_USER, kKey, "binary", REG_BINARY, four, sizeof(four));
  Put(HKEY_CURRENT_USER, kKey, "short", REG_DWORD, &two, sizeof(two));
  PutString(HKEY_CURRENT_USER, kKey, "sz", "abc");
  PutString(HKEY_CURRENT_USER, kKey, "expand", "%SystemRoot%\\x", REG_EXPAND_SZ);
  PutDword(HKEY_CURRENT_USER, kKey, "dword", 5);
  // The characters are a, NUL, b, NUL, and the helper adds the NUL that ends the list.
  const std::string multi = vqxtest::Utf16Bytes(std::string("a\0b\0", 4), true);
  Put(HKEY_CURRENT_USER, kKey, "multi", REG_MULTI_SZ, multi.data(), multi.size());

  // One row gives what every kind of read returns for one value. "<null>" stands for a null
  // pointer, and 77 is the default passed to GetDword, so it means that the value was not
  // accepted. GetString refuses expandable text, while GetStringInto returns it, raw or expanded.
  struct Row {
    const char* name;
    const char* string;  // GetString
    const char* into;    // GetStringInto, not expanded
    const char* expanded;
    DWORD dword;
    bool binary, multiString;
  } rows[] = {
      {"sz", "abc", "abc", "abc", 77, false, false},
      {"expand", "<null>", "%SystemRoot%\\x", "C:\\Windows\\x", 77, false, false},
      {"dword", "<null>", "", "", 5, false, false},
      {"binary", "<null>", "", "", 77, true, false},
      {"short", "<null>", "", "", 77, false, false},
      {"multi", "<null>", "", "", 77, false, true},
      {"missing", "<null>", "", "", 77, false, false},
  };
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, TEXT("%s"), T(kKey).c_str()));
  for (const Row& row : rows) {
    const auto name = T(row.name);
    TCHAR buffer[MAX_PATH];
    EXPECT_EQ(Utf8(key.GetString(name.c_str())), row.string) << row.name;
    const int length = key.GetStringInto(name.c_str(), buffer, MAX_PATH, false);
    // Holds for refused values too: the buffer then contains an empty string, so it can be used
    // without looking at the result.
    EXPECT_EQ(length, static_cast<int>(_tcslen(buffer))) << row.name;
    EXPECT_EQ(Utf8(buffer), row.into) << row.name;
    const int expanded = key.GetStringInto(name.c_str(), buffer, MAX_PATH, true);
    EXPECT_EQ(expanded, static_cast<int>(_tcslen(buffer))) << row.name;
    EXPECT_EQ(Utf8(buffer), row.expanded) << row.name;
    EXPECT_EQ(key.GetDword(name.c_str(), 77), row.dword) << row.name;
    const BYTE* data = nullptr;
    DWORD size = 0;
    EXPECT_EQ(key.GetBinary(name.c_str(), &data, &size) != 0, row.binary) << row.name;
    // Has to be checked before the next read, which is given the same size variable.
    EXPECT_EQ(size, row.binary ? 4u : 0u) << row.name;
    EXPECT_EQ(key.GetMultiString(name.c_str(), &size) != nullptr, row.multiString) << row.name;
  }
  LPCTSTR list = key.GetMultiString(TEXT("multi"), nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Utf8(list), "a");
  // The list is laid out as a, NUL, b, NUL, NUL, so the second string starts at 2 and the end mark
  // is at 4.
  EXPECT_EQ(Utf8(list + 2), "b");
  EXPECT_EQ(list[4], 0);
}

// Registry data need not end in a NUL, so the class has to add the terminators itself: one for a
// string, two for a list.
TEST_F(RegistryKeyTest, TextStoredWithoutTerminatorsComesBackTerminated) {
  const std::string unterminated = vqxtest::Utf16Bytes("abcd", false);
  Put(HKEY_CURRENT_USER, kKey, "sz", REG_SZ, unterminated.data(), unterminated.size());
  const std::string list = vqxtest::Utf16Bytes(std::string("one\0two", 7), false);
  Put(HKEY_CURRENT_USER, kKey, "multi", REG_MULTI_SZ, list.data(), list.size());
  // 40 bytes of 0xFF are longer than either text, 8 and 14 bytes, so whatever follows the text in
  // a reused buffer is not zero by luck.
  const std::string fill(40, '\xFF');
  Put(HKEY_CURRENT_USER, kKey, "fill", REG_BINARY, fill.data(), fill.size());
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, TEXT("%s"), T(kKey).c_str()));
  // Each read follows one that left other bytes in the buffer.
  ASSERT_TRUE(key.GetBinary(TEXT("fill"), nullptr, nullptr));
  EXPECT_EQ(Utf8(key.GetString(TEXT("sz"))), "abcd");
  ASSERT_TRUE(key.GetBinary(TEXT("fill"), nullptr, nullptr));
  LPCTSTR strings = key.GetMultiString(TEXT("multi"), nullptr);
  ASSERT_NE(strings, nullptr);
  EXPECT_EQ(Utf8(strings), "one");
  EXPECT_EQ(Utf8(strings + 4), "two");
  EXPECT_EQ(strings[7], 0) << "the list ends";

  // Into the caller's buffer: the text fits only with room for its NUL.
  TCHAR buffer[8];
  for (int i = 0; i < 8; ++i) buffer[i] = TEXT('x');
  // Four letters need five places. With four the read returns 0 and empties the buffer instead of
  // cutting the text.
  EXPECT_EQ(key.GetStringInto(TEXT("sz"), buffer, 4, false), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[4], TEXT('x')) << "nothing written past the size";
  EXPECT_EQ(key.GetStringInto(TEXT("sz"), buffer, 5, false), 4);
  EXPECT_EQ(Utf8(buffer), "abcd");
  // The same limits must hold when the NUL is stored with the text, so it may not be counted
  // twice.
  PutString(HKEY_CURRENT_USER, kKey, "terminated", "abcd");
  EXPECT_EQ(key.GetStringInto(TEXT("terminated"), buffer, 5, false), 4);
  EXPECT_EQ(key.GetStringInto(TEXT("terminated"), buffer, 4, false), 0);
  // The raw text has 6 characters and would fit into 8; its expansion has 15, so the check has to
  // be made after expanding.
  PutString(HKEY_CURRENT_USER, kKey, "long", "%TEMP%", REG_EXPAND_SZ);
  EXPECT_EQ(key.GetStringInto(TEXT("long"), buffer, 8, true), 0) << "C:\\Windows\\Temp does not fit 8";
  EXPECT_EQ(buffer[0], 0);
}

TEST_F(RegistryKeyTest, AValueThatGrewReadsAsAbsentUntilTheNextRefresh) {
  const BYTE small[4] = {1, 2, 3, 4};
  const BYTE large[64] = {9};
  Put(HKEY_CURRENT_USER, kKey, "blob", REG_BINARY, small, sizeof(small));
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, TEXT("%s"), T(kKey).c_str()));
  // Written past the open key, which still knows 4 bytes as its largest value. The read of 64
  // bytes then fails instead of returning a part.
  Put(HKEY_CURRENT_USER, kKey, "blob", REG_BINARY, large, sizeof(large));
  const BYTE* data = nullptr;
  DWORD size = 0;
  EXPECT_FALSE(key.GetBinary(TEXT("blob"), &data, &size));
  EXPECT_EQ(data, nullptr);
  // QueryInfo reads the sizes again, after which the same call succeeds.
  ASSERT_TRUE(key.QueryInfo());
  ASSERT_TRUE(key.GetBinary(TEXT("blob"), &data, &size));
  EXPECT_EQ(size, sizeof(large));
  EXPECT_EQ(data[0], 9);
}

TEST_F(RegistryKeyTest, DeletingBackwardsVisitsEveryDwordOnce) {
  const BYTE blob[2] = {1, 2};
  PutDword(HKEY_CURRENT_USER, kKey, "d1", 1);
  PutString(HKEY_CURRENT_USER, kKey, "s1", "text");
  PutDword(HKEY_CURRENT_USER, kKey, "d2", 2);
  Put(HKEY_CURRENT_USER, kKey, "b1", REG_BINARY, blob, sizeof(blob));
  PutDword(HKEY_CURRENT_USER, kKey, "d3", 3);
  PutDword(HKEY_CURRENT_USER, kKey, "d4", 4);
  CRegistryKey key;
  OpenTestKey(key);
  std::vector<std::string> visited;
  DWORD value = 0, sum = 0;
  // The search runs from the last value to the first. Deleting a value moves only those behind it,
  // so the indexes still to come stay valid: with d4 at 5 and d3 at 4, removing 5 leaves 4 in
  // place. Going forwards, a deletion would make the loop skip the next value.
  for (LPCTSTR name = key.FindFirstDwordValue(&value); name; name = key.FindNextDwordValue(&value)) {
    visited.push_back(Utf8(name));
    sum += value;
    // The name came from the key itself, so it is copied above before the deletion can change it.
    ASSERT_TRUE(key.DeleteValue(name));
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"d4", "d3", "d2", "d1"}));
  EXPECT_EQ(sum, 10u);
  EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kKey), (std::vector<std::string>{"s1", "b1"}));

  std::vector<std::string> strings;
  LPCTSTR text = nullptr;
  // This search filters by type as well: of the two values left it returns s1 and passes over the
  // binary one.
  for (LPCTSTR name = key.GetFirstStringValue(&text); name; name = key.GetNextStringValue(&text))
    strings.push_back(Utf8(name) + "=" + Utf8(text));
  EXPECT_EQ(strings, (std::vector<std::string>{"s1=text"}));
}

TEST_F(RegistryKeyTest, WritesRefreshTheCounts) {
  CRegistryKey key;
  OpenTestKey(key);
  EXPECT_TRUE(key.IsEmpty());
  EXPECT_TRUE(key.SetString(TEXT("a"), TEXT("first")));
  EXPECT_TRUE(key.SetDword(TEXT("b"), 2));
  // The count comes from the wrapper, so it is right only if each write has refreshed it; no
  // QueryInfo is called here.
  EXPECT_EQ(key.GetValueCount(), 2u);
  EXPECT_TRUE(key.SetString(TEXT("a"), nullptr)) << "a null text deletes";
  EXPECT_EQ(key.GetValueCount(), 1u);
  EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, kKey, "a"));

  // A longer value than any before fits at once: the write refreshed.
  const std::string longText(300, 'w');
  EXPECT_TRUE(key.SetString(TEXT("long"), T(longText).c_str()));
  EXPECT_EQ(Utf8(key.GetString(TEXT("long"))), longText);
  EXPECT_TRUE(key.SetDefaultString(nullptr));
  EXPECT_EQ(StringOf(HKEY_CURRENT_USER, kKey, nullptr), "");

  // The number is turned into a decimal name, so 3 is stored under "3".
  EXPECT_TRUE(key.SetNumberedDword(3, 7));
  DWORD value = 0;
  EXPECT_TRUE(key.GetNumberedDword(3, &value));
  EXPECT_EQ(value, 7u);
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kKey, "3"));
  EXPECT_FALSE(key.GetNumberedDword(-3, &value));
  EXPECT_TRUE(key.DeleteNumbered(3));
  EXPECT_FALSE(key.GetNumberedDword(3, &value));
}

// Mode 0 just closes the key, mode 1 deletes it, and mode 2 deletes it only if it holds no values.
// Closing without deleting also returns 1.
TEST_F(RegistryKeyTest, CloseExDeletesOnlyWhatItIsAskedTo) {
  struct Row {
    int mode;
    bool withValue;
    bool keyStays;
  } rows[] = {{0, true, true}, {1, true, false}, {2, true, true}, {2, false, false}};
  for (const Row& row : rows) {
    // The row's index goes into the path, so that each row has a key of its own and no deletion
    // affects another.
    const std::string path = std::string(kKey) + "\\Row" + std::to_string(&row - rows);
    PutKey(HKEY_CURRENT_USER, path + "\\child");
    CRegistryKey child;
    ASSERT_TRUE(child.Open(HKEY_CURRENT_USER, TEXT("%s"), T(path + "\\child").c_str()));
    // The value is added after the key was opened, so mode 2 cannot rely on a count taken at that
    // time; it would delete a key that is no longer empty.
    if (row.withValue) PutDword(HKEY_CURRENT_USER, path + "\\child", "v", 1);
    EXPECT_EQ(child.CloseEx(row.mode), 1) << row.mode;
    EXPECT_EQ(HasKey(HKEY_CURRENT_USER, path + "\\child"), row.keyStays) << row.mode << " " << row.withValue;
    EXPECT_EQ(child.GetHandle(), nullptr);
    EXPECT_EQ(child.GetPath() != nullptr, row.keyStays) << "a deletion forgets the path";
  }

  // A tree goes with its subkeys.
  PutDword(HKEY_CURRENT_USER, std::string(kKey) + "\\Tree\\a\\b", "v", 1);
  CRegistryKey tree;
  ASSERT_TRUE(tree.Open(HKEY_CURRENT_USER, TEXT("%s\\Tree"), T(kKey).c_str()));
  EXPECT_EQ(tree.CloseEx(1), 1);
  EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, std::string(kKey) + "\\Tree"));
}

// The failed open must also drop the path of the key opened before. Otherwise CloseEx(1) would
// delete that older key, which the caller no longer means.
TEST_F(RegistryKeyTest, AFailedOpenLeavesNoPathToDelete) {
  PutDword(HKEY_CURRENT_USER, kKey, "keep", 1);
  CRegistryKey key;
  OpenTestKey(key);
  EXPECT_FALSE(key.Open(HKEY_CURRENT_USER, TEXT("%s"), TEXT("Software\\Missing")));
  EXPECT_EQ(key.CloseEx(1), 0);
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kKey, "keep"));
}

TEST_F(RegistryKeyTest, NamesGoInThroughPercentS) {
  // The name itself contains format marks. Passed as an argument it is taken literally; used as
  // the format it would ask for arguments that do not exist.
  PutDword(HKEY_CURRENT_USER, "Software\\Test\\100%s Laser %d", "v", 42);
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, TEXT("Software\\Test\\%s"), TEXT("100%s Laser %d")));
  EXPECT_EQ(key.GetDword(TEXT("v"), 0), 42u);
  EXPECT_EQ(Utf8(key.GetPath()), "Software\\Test\\100%s Laser %d");

  // A path that does not fit is refused, never cut to another key's.
  const std::string a(150, 'a'), b(150, 'b');
  PutKey(HKEY_CURRENT_USER, a + "\\" + b);
  // This is the key a cut path would reach: 150 + 1 + 108 makes 259 characters, which is MAX_PATH
  // less the NUL. Because it exists, an open that cut the path would succeed and the test would
  // notice.
  PutKey(HKEY_CURRENT_USER, a + "\\" + b.substr(0, 108));
  EXPECT_FALSE(key.Open(HKEY_CURRENT_USER, TEXT("%s\\%s"), T(a).c_str(), T(b).c_str()));
  // The key opened earlier is closed as well, so a failed open does not leave the old handle in
  // use.
  EXPECT_EQ(key.GetHandle(), nullptr);
  EXPECT_FALSE(key.Create(HKEY_CURRENT_USER, TEXT("%s"), TEXT("")));
}

TEST_F(RegistryKeyTest, SubkeysEnumerateBothWays) {
  // Created out of order on purpose: the enumeration goes by name, not by age.
  for (const char* name : {"beta", "alpha", "gamma"}) PutKey(HKEY_CURRENT_USER, std::string(kKey) + "\\" + name);
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, TEXT("%s"), T(kKey).c_str()));
  std::vector<std::string> forward, backward;
  for (LPCTSTR name = key.GetFirstSubKey(); name; name = key.GetNextSubKey()) forward.push_back(Utf8(name));
  for (LPCTSTR name = key.GetLastSubKey(); name; name = key.GetPrevSubKey()) backward.push_back(Utf8(name));
  EXPECT_EQ(forward, (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_EQ(backward, (std::vector<std::string>{"gamma", "beta", "alpha"}));
  EXPECT_EQ(key.GetPrevSubKey(), nullptr) << "stays at the end";
  // Three subkeys have the indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(key.EnumSubKey(3), nullptr);
  EXPECT_TRUE(key.HasSubKey(TEXT("%s"), TEXT("BETA")));
  EXPECT_FALSE(key.HasSubKey(TEXT("%s"), TEXT("delta")));

  // A handle taken over reads like an opened key but has no path.
  CRegistryKey attached;
  // Detach gives up the handle and Attach takes it over, so only one object closes it. The counts
  // are available from the new owner, but deletion goes by path, so CloseEx(1) returns 0 and the
  // key stays.
  EXPECT_TRUE(attached.Attach(key.Detach()));
  EXPECT_EQ(key.GetHandle(), nullptr);
  EXPECT_EQ(attached.GetPath(), nullptr);
  EXPECT_EQ(attached.GetSubKeyCount(), 3u);
  EXPECT_EQ(attached.CloseEx(1), 0) << "nothing to delete by";
  EXPECT_TRUE(HasKey(HKEY_CURRENT_USER, kKey));
}

TEST_F(RegistryKeyTest, DoubleByteNamesFitTheirBuffers) {
  UseJapaneseSystem();
  // Six characters take 12 bytes in code page 932. A buffer sized by the number of characters
  // would be too small for the name in the 8-bit build.
  const std::string name =
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x90\x8D\xE5\x89\x8D";  // six kanji/kana
  PutDword(HKEY_CURRENT_USER, kKey, name.c_str(), 6);
  PutKey(HKEY_CURRENT_USER, std::string(kKey) + "\\" + name);
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, TEXT("%s"), T(kKey).c_str()));
  DWORD value = 0;
  LPCTSTR found = key.GetFirstDwordValue(&value);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(Utf8(found), name);
  EXPECT_EQ(value, 6u);
  EXPECT_EQ(Utf8(key.GetFirstSubKey()), name);
}

TEST_F(RegistryKeyTest, AKeyThatIsNotOpenReadsEmptyAndWritesNothing) {
  CRegistryKey key;
  // Starts with a letter, so the check below proves that a failed read empties the buffer.
  TCHAR buffer[8] = {TEXT('x')};
  EXPECT_EQ(key.GetString(TEXT("a")), nullptr);
  EXPECT_EQ(key.GetStringInto(TEXT("a"), buffer, 8, false), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(key.GetDword(TEXT("a"), 5), 5u);
  EXPECT_EQ(key.GetFirstValue(), nullptr);
  EXPECT_EQ(key.SetDword(TEXT("a"), 1), 0);
  // With no key open there is nothing to flush, and that counts as success, unlike a write.
  EXPECT_TRUE(key.Flush());

  // Writes the registry refuses fail, and the key reads on as before.
  CRegistryKey open;
  OpenTestKey(open);
  // The fault is set after the key was opened, so it is the write that fails and not the opening.
  platform::InjectRegistryFault(HKEY_CURRENT_USER, platform::Utf16FromUtf8(kKey), platform::RegistryFault::Write);
  EXPECT_EQ(open.SetDword(TEXT("a"), 1), 0);
  EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, kKey, "a"));
  // The key has to exist, so that the failure comes from the refused open and not from a missing
  // key.
  PutKey(HKEY_CURRENT_USER, "Software\\Test\\Locked");
  platform::InjectRegistryFault(HKEY_CURRENT_USER, u"Software\\Test\\Locked", platform::RegistryFault::Open);
  EXPECT_FALSE(key.Open(HKEY_CURRENT_USER, TEXT("%s"), TEXT("Software\\Test\\Locked")));
}

}  // namespace
