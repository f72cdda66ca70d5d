/*
 * Checks validation, comparison and ANSI/UTF-16 conversion of DEVMODE records, which are a public
 * part followed by dmDriverExtra private bytes. Validation and comparison work on DevModeBytes
 * records whose fields are patched by offset. AnsiRecord builds the DEVMODEA that the conversion
 * tests turn into a DEVMODEW and back. A converted record belongs to the caller, so the tests
 * release it with FreeMem.
 */
#include "support/system/paper/DevModeRecords.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/system/HeapMemory.h"
#include "tests/support/devmode_fixture.h"
#include "tests/support/support_fixture.h"

namespace {

using vqxtest::DevModeBytes;
using vqxtest::PublicOffsets;
using vqxtest::SupportTest;

TEST_F(SupportTest, AValidDevModeHasThePublicSizeOfTheBuild) {
  const struct {
    int size;
    bool valid;
  } rows[] = {{PublicOffsets::kPublicSize, true},
              {PublicOffsets::kPublicSize - 8, false},
              {sizeof(TCHAR) == 2 ? 156 : 220, false},
              {0, false}};
  // Only the exact public size of this build passes. The third row is the size for the other
  // character width: 156 bytes for DEVMODEA, 220 for DEVMODEW.
  for (const auto& row : rows) {
    DevModeBytes record(620);
    record.PublicWord(PublicOffsets::kSize, static_cast<WORD>(row.size));
    EXPECT_EQ(IsValidDevMode(reinterpret_cast<const DEVMODE*>(record.Data())), row.valid) << row.size;
  }
  EXPECT_FALSE(IsValidDevMode(nullptr));
}

// A record at the end of a readable page, followed by a page without
// access: its private bytes must all be readable.
TEST_F(SupportTest, ADevModeIsValidOnlyWhenAllItsBytesCanBeRead) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* block = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(block, MAP_FAILED);
  BYTE* base = static_cast<BYTE*>(block);
  ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
  const size_t room = 100;  // private bytes that fit before the guard
  // Places the record so that its last private byte is the last byte of the readable page.
  BYTE* at = base + page - PublicOffsets::kPublicSize - room;
  DevModeBytes record(static_cast<int>(room));
  std::memcpy(at, record.Data(), record.Size());
  EXPECT_TRUE(IsValidDevMode(reinterpret_cast<const DEVMODE*>(at)));
  // Only the claim grows, from 100 to 101. The extra byte lies on the page without access, so the
  // check has to reach the last byte claimed.
  const WORD tooMany = room + 1;
  std::memcpy(at + PublicOffsets::kDriverExtra, &tooMany, sizeof tooMany);
  EXPECT_FALSE(IsValidDevMode(reinterpret_cast<const DEVMODE*>(at)));
  munmap(block, 2 * page);
}

}  // namespace

namespace {

// A DEVMODEA of an application: names, every copied field set, and a
// private part.
std::vector<BYTE> AnsiRecord(WORD driverExtra) {
  std::vector<BYTE> bytes(sizeof(DEVMODEA) + driverExtra);
  auto* record = reinterpret_cast<DEVMODEA*>(bytes.data());
  // The 19 bytes include the terminator. The rest of the name stays zero from the vector's
  // initialisation, which matters because the round trip compares whole records.
  std::memcpy(record->dmDeviceName, "Vellum PDF Printer", 19);
  std::memcpy(record->dmFormName, "A4", 3);
  record->dmSpecVersion = 0x0401;
  record->dmSize = sizeof(DEVMODEA);
  record->dmDriverExtra = driverExtra;
  record->dmFields = 0x12345678;
  record->dmCollate = 1;
  record->dmLogPixels = 600;
  record->dmPanningHeight = 77;
  for (WORD i = 0; i < driverExtra; ++i) bytes[sizeof(DEVMODEA) + i] = static_cast<BYTE>(i * 3 + 1);
  return bytes;
}

TEST(DevModeConversions, ARecordGoesToTheOtherFormAndBack) {
  const std::vector<BYTE> ansi = AnsiRecord(12);
  DEVMODEW* wide = DevModeAToW(reinterpret_cast<const DEVMODEA*>(ansi.data()), ansi.size());
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->dmSize, 220);
  EXPECT_EQ(std::u16string(wide->dmDeviceName), u"Vellum PDF Printer");
  EXPECT_EQ(std::u16string(wide->dmFormName), u"A4");
  EXPECT_EQ(wide->dmFields, 0x12345678u);
  EXPECT_EQ(wide->dmLogPixels, 600);
  EXPECT_EQ(wide->dmPanningHeight, 77u);
  // Private bytes move unconverted behind the larger public part. Byte 11 was filled with 11 * 3 +
  // 1 = 34.
  EXPECT_EQ(reinterpret_cast<const BYTE*>(wide)[220 + 11], 34) << "the private part follows";
  DEVMODEA* back = DevModeWToA(wide, 220 + 12);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->dmSize, 156);
  EXPECT_EQ(std::memcmp(back, ansi.data(), ansi.size()), 0) << "the same bytes again";
  FreeMem(back);
  // The record claims 220 + 12 = 232 bytes, so 231 is one too few.
  EXPECT_EQ(DevModeWToA(wide, 220 + 11), nullptr) << "private bytes beyond what holds the record";
  FreeMem(wide);
}

TEST(DevModeConversions, RecordsThatDoNotHoldTheirSizesAreRefused) {
  std::vector<BYTE> ansi = AnsiRecord(4);
  const auto* record = reinterpret_cast<const DEVMODEA*>(ansi.data());
  // The record takes 156 + 4 = 160 bytes: 155 cuts into the public part, 159 loses the last
  // private byte.
  EXPECT_EQ(DevModeAToW(record, 155), nullptr);
  EXPECT_EQ(DevModeAToW(record, 159), nullptr);
  EXPECT_EQ(DevModeAToW(nullptr, 1000), nullptr);
  reinterpret_cast<DEVMODEA*>(ansi.data())->dmSize = 148;
  EXPECT_EQ(DevModeAToW(record, ansi.size()), nullptr);
  // A device name that fills its 32 bytes without a terminator.
  ansi = AnsiRecord(0);
  // The assignment above gave the vector another buffer, so the pointer is taken from it again;
  // the earlier one must not be used any more.
  std::memset(reinterpret_cast<DEVMODEA*>(ansi.data())->dmDeviceName, 'n', 32);
  DEVMODEW* wide = DevModeAToW(reinterpret_cast<const DEVMODEA*>(ansi.data()), ansi.size());
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(wide->dmDeviceName), std::u16string(31, u'n')) << "cut and terminated";
  FreeMem(wide);
}

TEST_F(SupportTest, DevModesWithOtherPrivateSizesDiffer) {
  DevModeBytes a(8);
  DevModeBytes b(8);
  for (DevModeBytes* record : {&a, &b}) record->PublicWord(PublicOffsets::kSize, PublicOffsets::kPublicSize);
  const auto* first = reinterpret_cast<const DEVMODE*>(a.Data());
  const auto* second = reinterpret_cast<const DEVMODE*>(b.Data());
  EXPECT_TRUE(EqualDevModes(first, second));
  b.PublicWord(PublicOffsets::kDriverExtra, 4);
  EXPECT_FALSE(EqualDevModes(first, second)) << "the public parts are equal";
  b.PublicWord(PublicOffsets::kDriverExtra, 8);
  // The sizes agree again, so the difference is only in the last two of the 8 private bytes.
  b.PrivateWord(6, 0x0101);
  EXPECT_FALSE(EqualDevModes(first, second));
  EXPECT_FALSE(EqualDevModes(first, nullptr));
}

}  // namespace
