/*
 * Checks IsValidDevMode on raw DEVMODE records from two sides: the size word in the record's
 * header, and whether the private bytes it announces can really be read. Both tests build their
 * record with DevModeBytes and then change single words in it, so that one property at a time
 * decides the result.
 */
#include "support/paper/DevModeRecords.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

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
  // The last private byte is the last readable one. With pages of 4096 bytes and a public part of
  // 220, the record starts at 3776.
  BYTE* at = base + page - PublicOffsets::kPublicSize - room;
  DevModeBytes record(static_cast<int>(room));
  std::memcpy(at, record.Data(), record.Size());
  EXPECT_TRUE(IsValidDevMode(reinterpret_cast<const DEVMODE*>(at)));
  // Announcing 101 bytes instead of 100 puts a single byte on the guard page, which is enough to
  // refuse the record.
  const WORD tooMany = room + 1;
  std::memcpy(at + PublicOffsets::kDriverExtra, &tooMany, sizeof tooMany);
  EXPECT_FALSE(IsValidDevMode(reinterpret_cast<const DEVMODE*>(at)));
  munmap(block, 2 * page);
}

}  // namespace
