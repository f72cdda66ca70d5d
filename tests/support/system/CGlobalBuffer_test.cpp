/*
 * Tests a growable global memory block with a write position: how far it grows, what appends
 * write, and who owns the block after a copy, detach, attach or failure. The fixture counts live
 * blocks around each test, so every case is also a leak check. Injected memory faults reach the
 * failure paths, and the boxes they raise are compared by text.
 */
#include "support/system/CGlobalBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/memory.h"
#include "tests/support/file_fixture.h"

namespace {

using vqxtest::FileTest;

class GlobalBufferTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    blocksBefore = platform::LiveGlobalBlockCount();
  }
  void TearDown() override {
    // Buffers local to a test body are already destroyed here, so any extra block was left behind
    // by the test.
    EXPECT_EQ(platform::LiveGlobalBlockCount(), blocksBefore) << "a block leaked";
    FileTest::TearDown();
  }
  static std::string Bytes(const CGlobalBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetPos());
  }
  size_t blocksBefore = 0;
};

TEST_F(GlobalBufferTest, GrowsByAtLeastTheGrowStep) {
  // A block of 10 grows by the step or by the shortage, whichever is larger. For 11 bytes, step
  // 100 gives 110, step 0 gives 11 and step 4 gives 14; 10 bytes fit and nothing grows.
  const struct {
    DWORD step;
    DWORD appended;
    DWORD size;
  } cases[] = {{100, 11, 110}, {0, 11, 11}, {4, 11, 14}, {100, 10, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    CGlobalBuffer buffer;
    ASSERT_EQ(buffer.Alloc(10, GMEM_MOVEABLE, c.step), 1);
    const std::string data(c.appended, 'x');
    EXPECT_TRUE(buffer.Append(data.data(), c.appended));
    EXPECT_EQ(buffer.GetSize(), c.size);
    EXPECT_EQ(buffer.GetPos(), c.appended);
    EXPECT_EQ(Bytes(buffer), data);
  }
}

TEST_F(GlobalBufferTest, EnsureSizeReportsWhetherItGrew) {
  CGlobalBuffer buffer;
  ASSERT_EQ(buffer.Alloc(16, GMEM_MOVEABLE, 8), 1);
  // The result is 0 for failure, 1 when the block was already large enough and 2 when it grew.
  // Asking for 17 adds one step of 8 to 16, which makes 24.
  EXPECT_EQ(buffer.EnsureSize(16), 1);
  EXPECT_EQ(buffer.EnsureSize(17), 2);
  EXPECT_EQ(buffer.GetSize(), 24u);
  EXPECT_EQ(buffer.Reserve(24), 1);
  // Room is counted from the given pointer: offset 20 plus 10 bytes needs 30, so 24 grows by one
  // step to 32.
  EXPECT_EQ(buffer.EnsureRoomAt(buffer.GetData() + 20, 10), 2);
  EXPECT_EQ(buffer.GetSize(), 32u);
  EXPECT_EQ(buffer.Alloc(40, GMEM_FIXED, 0), 2) << "a held block only grows";
  EXPECT_EQ(buffer.GetSize(), 40u);
  // Shows that the 0 passed to the second Alloc did not replace the step of 8: 40 becomes 48, not
  // 41.
  EXPECT_EQ(buffer.EnsureSize(41), 2);
  EXPECT_EQ(buffer.GetSize(), 48u) << "the grow step stayed";
  // With the position at 10, the 32-bit sum with 0xFFFFFFFF wraps round to 9, which would seem to
  // fit in 48 bytes. Reserve has to notice the wrap.
  ASSERT_TRUE(buffer.SetPos(10));
  EXPECT_EQ(buffer.Reserve(0xFFFFFFFF), 0) << "a size that overflows";
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Internal: CGlobalBuffer too large"});
}

TEST_F(GlobalBufferTest, PositionStaysInsideTheBlock) {
  CGlobalBuffer buffer;
  ASSERT_EQ(buffer.Alloc(8, GHND, 0), 1);
  EXPECT_TRUE(buffer.SetPos(8));
  EXPECT_EQ(buffer.GetPosPtr(), buffer.GetData() + 8);
  // The position may equal the size, meaning a full block, but not pass it; a refused move leaves
  // it at 8.
  EXPECT_FALSE(buffer.SetPos(9));
  EXPECT_EQ(buffer.GetPos(), 8u);
}

TEST_F(GlobalBufferTest, AppendsAreLittleEndian) {
  CGlobalBuffer buffer;
  ASSERT_EQ(buffer.Alloc(4, GMEM_MOVEABLE, 4), 1);
  EXPECT_TRUE(buffer.AppendByte(0x01));
  EXPECT_TRUE(buffer.AppendWord(0x0302));
  EXPECT_TRUE(buffer.AppendDword(0x07060504));
  EXPECT_TRUE(buffer.AppendString("ab", true));
  EXPECT_TRUE(buffer.AppendString("cd", false));
  EXPECT_TRUE(buffer.AppendString(u"e", true));
  // The length is 7 for the numbers, 3 for "ab" with its zero, 2 for "cd" and 4 for the UTF-16 "e"
  // with its zero. It is given explicitly because the text contains zeros, and the literal is
  // split after \x07 because "ab" would otherwise be read as more hex digits.
  EXPECT_EQ(Bytes(buffer), std::string("\x01\x02\x03\x04\x05\x06\x07"
                                       "ab\0cd"
                                       "e\0\0\0",
                                       16));
}

TEST_F(GlobalBufferTest, AFailedGrowLeavesTheBufferUnusableButReleasable) {
  CGlobalBuffer buffer;
  ASSERT_EQ(buffer.Alloc(4, GMEM_MOVEABLE, 0), 1);
  ASSERT_TRUE(buffer.Append("abcd", 4));
  platform::InjectMemoryFault(platform::MemoryFaultOp::ReAlloc);
  // The block is full at 4 bytes, so this append must grow it and meets the fault.
  EXPECT_FALSE(buffer.Append("e", 1));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Internal: GlobalReAlloc failed"});
  EXPECT_EQ(buffer.GetData(), nullptr);
  EXPECT_EQ(buffer.GetPosPtr(), nullptr);
  EXPECT_NE(buffer.GetHandle(), nullptr) << "the old block is still held, to be freed";
  EXPECT_FALSE(buffer.Append("e", 1));
  EXPECT_EQ(buffer.EnsureSize(1), 0);
}

TEST_F(GlobalBufferTest, AllocationFailuresAreReported) {
  CGlobalBuffer buffer;
  platform::InjectMemoryFault(platform::MemoryFaultOp::Alloc);
  EXPECT_EQ(buffer.Alloc(16, GMEM_MOVEABLE, 0), 0);
  platform::InjectMemoryFault(platform::MemoryFaultOp::Lock);
  // The block already exists when locking fails; the null handle below and the leak check in
  // TearDown show that it is freed.
  EXPECT_EQ(buffer.Alloc(16, GMEM_MOVEABLE, 0), 0);
  EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"Internal: GlobalAlloc failed", "Internal: GlobalLock failed"}));
  EXPECT_EQ(buffer.GetHandle(), nullptr);
}

TEST_F(GlobalBufferTest, AppendsSurviveABlockThatMovesOnEveryGrowth) {
  // Every growth now changes the address, so an append that kept a pointer from before the growth
  // would write to the old block.
  platform::SetGlobalReAllocAlwaysMoves(true);
  CGlobalBuffer buffer;
  ASSERT_EQ(buffer.Alloc(4, GMEM_MOVEABLE, 0), 1);
  std::string expected;
  for (int i = 0; i < 50; ++i) {
    const BYTE* before = buffer.GetData();
    const DWORD sizeBefore = buffer.GetSize();
    const std::string piece = std::to_string(i) + ",";
    ASSERT_TRUE(buffer.Append(piece.data(), static_cast<DWORD>(piece.size())));
    if (buffer.GetSize() != sizeBefore) {
      EXPECT_NE(buffer.GetData(), before) << "grown at " << i;
    }
    expected += piece;
  }
  EXPECT_EQ(Bytes(buffer), expected);
}

TEST_F(GlobalBufferTest, DetachAndAttachHandTheBlockOver) {
  CGlobalBuffer buffer;
  ASSERT_EQ(buffer.Alloc(6, GMEM_MOVEABLE, 0), 1);
  // Six bytes include the terminating zero, which lets the text be compared as a C string after
  // Attach, where the position is back at 0.
  ASSERT_TRUE(buffer.Append("moved", 6));
  HGLOBAL block = buffer.Detach();
  EXPECT_EQ(buffer.GetHandle(), nullptr);
  EXPECT_EQ(buffer.GetData(), nullptr);
  EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u) << "handed over unlocked";

  CGlobalBuffer other;
  ASSERT_EQ(other.Alloc(3, GMEM_MOVEABLE, 0), 1);
  EXPECT_TRUE(other.Attach(block)) << "frees its own block first";
  EXPECT_EQ(other.GetSize(), 6u);
  EXPECT_EQ(other.GetPos(), 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(other.GetData()), "moved");
}

TEST_F(GlobalBufferTest, CopiesHoldTheirOwnBlock) {
  CGlobalBuffer original;
  ASSERT_EQ(original.Alloc(8, GMEM_MOVEABLE, 32), 1);
  ASSERT_TRUE(original.Append("copy", 4));
  CGlobalBuffer copy(original);
  EXPECT_NE(copy.GetHandle(), original.GetHandle());
  EXPECT_EQ(Bytes(copy), "copy");
  EXPECT_EQ(copy.GetSize(), 8u);
  EXPECT_TRUE(copy.Append("12345", 5));
  // 4 + 5 bytes exceed 8, and the copied step of 32 gives 8 + 32 = 40.
  EXPECT_EQ(copy.GetSize(), 40u) << "the grow step came along";
  EXPECT_EQ(Bytes(original), "copy");

  CGlobalBuffer target;
  ASSERT_EQ(target.Alloc(100, GMEM_MOVEABLE, 0), 1);
  EXPECT_TRUE(target.CopyFrom(original)) << "its old block is freed, not leaked";
  EXPECT_EQ(Bytes(target), "copy");
  CGlobalBuffer empty;
  // Copying from an empty buffer fails and still releases the target's own block.
  EXPECT_FALSE(target.CopyFrom(empty));
  EXPECT_EQ(target.GetHandle(), nullptr);
}

TEST_F(GlobalBufferTest, ClearForgetsWithoutFreeing) {
  CGlobalBuffer buffer;
  ASSERT_EQ(buffer.Alloc(4, GMEM_MOVEABLE, 0), 1);
  HGLOBAL block = buffer.GetHandle();
  buffer.Clear();
  EXPECT_EQ(buffer.GetHandle(), nullptr);
  EXPECT_EQ(GlobalSize(block), 4u) << "still alive";
  // After Clear the test is the only owner. The buffer had kept the block locked, so it is
  // unlocked before it is freed, or TearDown would count a leak.
  GlobalUnlock(block);
  GlobalFree(block);
}

}  // namespace
