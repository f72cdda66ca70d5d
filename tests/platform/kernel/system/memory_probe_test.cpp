/*
 * Probes memory ranges with IsBadReadPtr, which returns true when a range cannot be read in full.
 * The fixture maps three pages in one block and locks the middle one, so that ranges can end just
 * before, inside or beyond a page that must not be touched.
 */
#include "platform/kernel/memory_probe.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

// Three pages: readable, no access, readable; the middle one is the trap.
class GuardedPages : public ::testing::Test {
 protected:
  void SetUp() override {
    page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* block = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    base = static_cast<BYTE*>(block);
    ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
  }
  // Unmapping works whatever protection a test left on the pages.
  void TearDown() override { munmap(base, 3 * page); }

  size_t page = 0;
  BYTE* base = nullptr;
};

TEST_F(GuardedPages, RangesAreReadableOnlyUpToTheGuardPage) {
  EXPECT_FALSE(IsBadReadPtr(base, page)) << "the whole first page";
  EXPECT_FALSE(IsBadReadPtr(base + page - 1, 1)) << "its last byte";
  EXPECT_TRUE(IsBadReadPtr(base + page - 1, 2)) << "one byte into the guard";
  EXPECT_TRUE(IsBadReadPtr(base + page, 1));
  // Both ends of this range are readable, so a probe of the first and last byte alone would miss
  // the guard.
  EXPECT_TRUE(IsBadReadPtr(base, 3 * page)) << "a range that spans the guard";
  EXPECT_FALSE(IsBadReadPtr(base + 2 * page, page)) << "the page after it";
}

TEST_F(GuardedPages, AReadOnlyPageIsReadable) {
  ASSERT_EQ(mprotect(base, page, PROT_READ), 0);
  EXPECT_FALSE(IsBadReadPtr(base, page));
}

TEST(IsBadReadPtrTest, NullWrappingAndEmptyRanges) {
  const int local = 7;
  EXPECT_TRUE(IsBadReadPtr(nullptr, 1));
  EXPECT_FALSE(IsBadReadPtr(nullptr, 0)) << "nothing to read";
  EXPECT_FALSE(IsBadReadPtr(&local, sizeof local));
  // Adding UINTPTR_MAX to an address lands one byte below it, so the end lies before the start.
  EXPECT_TRUE(IsBadReadPtr(&local, UINTPTR_MAX)) << "wraps around the address space";
}

}  // namespace
