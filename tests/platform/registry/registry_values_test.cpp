// Values: every type round trip, sizes and ERROR_MORE_DATA, the unnamed
// value, deletion, enumeration order, and the A forms' conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/registry/registry_test_util.h"

namespace vqxtest {
namespace {

// Gives each test an open key in key_. The key is made after the base set-up and closed before the
// base teardown, so the handle lives only while the test machine does.
class RegistryValuesTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    key_ = MakeKey(HKEY_CURRENT_USER, u"Software\\Values");
  }
  void TearDown() override {
    RegCloseKey(key_);
    MachineTest::TearDown();
  }
  HKEY key_ = nullptr;
};

// The explicit length keeps embedded NULs, which UTF-16 text and binary data both contain.
std::string Bytes(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }

TEST_F(RegistryValuesTest, EveryTypeKeepsItsExactBytes) {
  const char16_t multi[] = u"one\0two\0";  // with the array's own NUL: the list's end
  const BYTE binary[] = {0, 1, 2, 0xFF};
  const DWORD dword = 0x12345678;
  struct Case {
    DWORD type;
    std::string data;
  };
  // Text sizes are in bytes, two per UTF-16 unit: "text" with its NUL is 5 units, so 10 bytes,
  // while "no terminator" is 13 units without one, so 26.
  const Case cases[] = {
      {REG_SZ, Bytes(u"text", 10)},
      {REG_EXPAND_SZ, Bytes(u"%TEMP%\\x", 18)},
      {REG_MULTI_SZ, Bytes(multi, sizeof multi)},
      {REG_BINARY, Bytes(binary, sizeof binary)},
      {REG_DWORD, Bytes(&dword, 4)},
      // The type does not bind the size: Windows stores what it is given.
      {REG_DWORD, Bytes(&dword, 2)},
      {REG_SZ, Bytes(u"no terminator", 26)},
      {REG_BINARY, std::string()},
  };
  // The cases share one value, so each write must also replace the type and size left by the one
  // before, for example 26 bytes of text by an empty binary value.
  for (const Case& c : cases) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key_, u"V", 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                                            static_cast<DWORD>(c.data.size())));
    DWORD type = 0, size = 0;
    // Written as "V" and read as "v": value names ignore case. Without a buffer the call succeeds
    // and reports only the size.
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key_, u"v", nullptr, &type, nullptr, &size));
    EXPECT_EQ(c.type, type);
    ASSERT_EQ(c.data.size(), size);
    // The extra byte is a guard that must still be 0xEE after the read. For the empty value it
    // also keeps the buffer pointer from being null.
    std::vector<BYTE> buffer(size + 1, 0xEE);
    // size still holds the exact length from the first query, so the call is told nothing of the
    // guard byte.
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key_, u"v", nullptr, &type, buffer.data(), &size));
    EXPECT_EQ(c.data, Bytes(buffer.data(), size));
    EXPECT_EQ(0xEE, buffer[size]) << "wrote past the data";
  }
}

TEST_F(RegistryValuesTest, ShortBufferGivesMoreDataWithTheSizeNeeded) {
  PutText(key_, u"Name", u"Vellumpage");
  BYTE buffer[8];
  DWORD size = sizeof buffer, type = 0;
  EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExW(key_, u"Name", nullptr, &type, buffer, &size));
  // Ten letters and the NUL make 11 units, or 22 bytes; the type is reported even though the data
  // did not fit.
  EXPECT_EQ(22u, size);
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  // A buffer without a size is refused, since the call could not know how much room there is.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueExW(key_, u"Name", nullptr, &type, buffer, nullptr));
  DWORD reserved = 0;
  // The reserved argument must be null, even when it points to a zero.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueExW(key_, u"Name", &reserved, &type, nullptr, &size));
}

TEST_F(RegistryValuesTest, MissingAndUnnamedValues) {
  DWORD size = 0;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(key_, u"Absent", nullptr, nullptr, nullptr, &size));
  // An existing key has no unnamed value until one is written.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(key_, nullptr, nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueW(key_, u"Absent"));
  // A null name and an empty name are the same unnamed value.
  PutText(key_, nullptr, u"default");
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key_, u"", nullptr, nullptr, nullptr, &size));
  // "default" and its NUL are 8 units, or 16 bytes.
  EXPECT_EQ(16u, size);
  // The A form deletes what the W form wrote, so both reach the same unnamed value.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueA(key_, ""));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key_, nullptr, nullptr, nullptr, nullptr, &size));
}

TEST_F(RegistryValuesTest, ValuesEnumerateInCreationOrderAndRewritingKeepsThePlace) {
  for (const char16_t* name : {u"zeta", u"Alpha", u"mid"}) PutDword(key_, name, 1);
  // Overwrites "Alpha": the data changes, but the first spelling and the second place stay.
  PutDword(key_, u"ALPHA", 2);
  EXPECT_EQ((std::vector<std::u16string>{u"zeta", u"Alpha", u"mid"}), ValueNames(key_));
  EXPECT_EQ(2u, ReadDword(key_, u"alpha"));
  // Deleting gives up the place, so the same name written again goes to the end.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(key_, u"zeta"));
  PutDword(key_, u"zeta", 3);
  EXPECT_EQ((std::vector<std::u16string>{u"Alpha", u"mid", u"zeta"}), ValueNames(key_));
}

TEST_F(RegistryValuesTest, EnumValueReportsDataSizesAndShortBuffers) {
  PutDword(key_, u"Count", 42);
  WCHAR name[6];
  // "Count" needs 6 units with its NUL, so 5 is one too few; size = 2 is kept for the data check
  // further down.
  DWORD nameLength = 5, type = 0, data = 0, size = 2;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueW(key_, 0, name, &nameLength, nullptr, &type, nullptr, nullptr));
  EXPECT_EQ(5u, nameLength);
  // Now the name fits and only the 4-byte data is too long for the 2 bytes offered.
  nameLength = 6;
  EXPECT_EQ(ERROR_MORE_DATA,
            RegEnumValueW(key_, 0, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size));
  EXPECT_EQ(4u, size);
  // The name length is both input and output and must be set again; size already holds the 4 that
  // the failed call reported.
  nameLength = 6;
  ASSERT_EQ(ERROR_SUCCESS,
            RegEnumValueW(key_, 0, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size));
  EXPECT_EQ(std::u16string(u"Count"), std::u16string(name, nameLength));
  EXPECT_EQ(42u, data);
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
  // Index 1 lies past the only value, which is how an enumeration ends.
  nameLength = 6;
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueW(key_, 1, name, &nameLength, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(RegistryValuesTest, AFormsConvertTextValuesBothWays) {
  // Code page 1252: e-acute is one byte, U+00E9.
  const char ansi[] = "caf\xE9";
  // The 5 bytes are four characters and the NUL; they become 5 UTF-16 units, hence the 10 bytes
  // read back.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key_, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(ansi), 5));
  WCHAR wide[8];
  DWORD size = sizeof wide;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key_, u"Text", nullptr, nullptr, reinterpret_cast<BYTE*>(wide), &size));
  EXPECT_EQ(10u, size);
  EXPECT_EQ(std::u16string(u"caf\u00E9"), std::u16string(wide));

  // A list keeps its inner NULs; its size is that of the converted text.
  PutText(key_, u"List", std::u16string(u"a\0\u00FC\0", 4), REG_MULTI_SZ);
  char list[16];
  size = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key_, "List", nullptr, nullptr, nullptr, &size));
  // PutText adds a NUL to the 4 units of the list, giving 5 units. Each converts to one byte, so
  // the A form reports 5 and not the 10 bytes of the wide text.
  EXPECT_EQ(5u, size);
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key_, "List", nullptr, nullptr, reinterpret_cast<BYTE*>(list), &size));
  EXPECT_EQ(std::string("a\0\xFC\0\0", 5), std::string(list, size));
  // The short buffer must be answered with the converted size too.
  size = 3;
  EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(key_, "List", nullptr, nullptr, reinterpret_cast<BYTE*>(list), &size));
  EXPECT_EQ(5u, size);

  // Binary data passes unchanged through the A forms.
  const BYTE raw[] = {0xE9, 0, 0x41};
  // 0xE9 would change if these bytes were converted as text, and the zero would show a copy that
  // stops at a NUL.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key_, "Raw", 0, REG_BINARY, raw, 3));
  BYTE back[3];
  size = 3;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key_, "Raw", nullptr, nullptr, back, &size));
  EXPECT_EQ(0, std::memcmp(raw, back, 3));

  char name[8];
  DWORD nameLength = 8, type = 0;
  char data[8];
  size = 8;
  // Index 0 is "Text", the first value created; its name and its data both come back in the code
  // page.
  ASSERT_EQ(ERROR_SUCCESS,
            RegEnumValueA(key_, 0, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &size));
  EXPECT_EQ(std::string("Text"), std::string(name, nameLength));
  EXPECT_EQ(std::string(ansi, 5), std::string(data, size));
}

TEST_F(RegistryValuesTest, NullDataWithASizeIsRefused) {
  // A null pointer is refused only when the size claims there are bytes to read; with size 0 it is
  // accepted.
  EXPECT_EQ(ERROR_NOACCESS, RegSetValueExW(key_, u"x", 0, REG_BINARY, nullptr, 4));
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key_, u"x", 0, REG_BINARY, nullptr, 0));
}

}  // namespace
}  // namespace vqxtest
