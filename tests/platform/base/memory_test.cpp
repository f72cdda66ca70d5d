/*
 * Checks the GlobalAlloc family: movable blocks reached through a handle and lock count, fixed
 * blocks whose handle is their address, and the empty and unlocked edge cases. A pointer from
 * GlobalLock is used until the unlock and fetched again after a GlobalReAlloc, which may move the
 * bytes.
 */
#include "platform/base/memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/error.h"

namespace {

TEST(GlobalMemory, MovableBlocksLockAndGrow) {
  // The live count is compared with this starting value, not with zero, so blocks held elsewhere
  // do not matter.
  const size_t before = platform::LiveGlobalBlockCount();
  HGLOBAL block = GlobalAlloc(GHND, 4);
  ASSERT_NE(block, nullptr);
  auto* bytes = static_cast<BYTE*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
  std::memcpy(bytes, "abcd", 4);
  EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 1u);
  // GlobalUnlock returns FALSE when the lock count falls to zero; NO_ERROR as the last error is
  // what tells this from a failure.
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));

  ASSERT_EQ(GlobalReAlloc(block, 1000, GMEM_MOVEABLE | GMEM_ZEROINIT), block);
  EXPECT_EQ(GlobalSize(block), 1000u);
  bytes = static_cast<BYTE*>(GlobalLock(block));
  EXPECT_EQ(std::memcmp(bytes, "abcd", 4), 0);
  EXPECT_EQ(bytes[999], 0);
  EXPECT_EQ(GlobalHandle(bytes), block);
  GlobalUnlock(block);
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(platform::LiveGlobalBlockCount(), before);
}

TEST(GlobalMemory, FixedBlocksAreTheirOwnAddress) {
  HGLOBAL block = GlobalAlloc(GPTR, 16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalLock(block), block);
  EXPECT_EQ(GlobalSize(block), 16u);
  // GMEM_MOVEABLE lets a fixed block move while growing, so the returned handle replaces the old
  // one.
  HGLOBAL grown = GlobalReAlloc(block, 64, GMEM_MOVEABLE);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(GlobalSize(grown), 64u);
  EXPECT_EQ(GlobalFree(grown), nullptr);
}

TEST(GlobalMemory, EmptyMovableBlockLocksToNull) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, UnlockingAnUnlockedBlockFails) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_NE(block, nullptr);
  SetLastError(0);
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  ASSERT_NE(GlobalLock(block), nullptr);
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalFree(block), nullptr);
}

}  // namespace
