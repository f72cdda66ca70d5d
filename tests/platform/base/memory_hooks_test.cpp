/*
 * Checks the test hooks that make global memory calls fail or force blocks to move. A fault is set
 * for one kind of operation with a count n: the nth such call fails, or with 0 all of them do
 * until the faults are cleared or the machine profile changes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "tests/common/machine_fixture.h"

namespace {

using platform::MemoryFaultOp;
using vqxtest::MachineTest;

TEST_F(MachineTest, AnInjectedFaultFailsTheNthCallAndLeavesTheBlock) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  ASSERT_NE(block, nullptr);
  std::memcpy(GlobalLock(block), "keep", 4);
  GlobalUnlock(block);
  platform::InjectMemoryFault(MemoryFaultOp::ReAlloc, 2);
  // The count starts at the injection: growing to 8 is call one and works, growing to 16 is call
  // two and fails. The block must then still have its 8 bytes and old contents.
  EXPECT_EQ(GlobalReAlloc(block, 8, 0), block);
  EXPECT_EQ(GlobalReAlloc(block, 16, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(GlobalSize(block), 8u);
  EXPECT_EQ(std::memcmp(GlobalLock(block), "keep", 4), 0);
  GlobalUnlock(block);
  EXPECT_EQ(GlobalReAlloc(block, 16, 0), block) << "only the second call fails";

  platform::InjectMemoryFault(MemoryFaultOp::Lock, 0);
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalLock(block), nullptr) << "nth 0: every call";
  platform::ClearMemoryFaults();
  EXPECT_NE(GlobalLock(block), nullptr);
  GlobalUnlock(block);

  platform::InjectMemoryFault(MemoryFaultOp::Alloc);
  EXPECT_EQ(GlobalAlloc(GPTR, 4), nullptr);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST_F(MachineTest, MemoryFaultsEndWithTheMachine) {
  platform::InjectMemoryFault(MemoryFaultOp::Alloc, 0);
  UseProfile(vqxtest::ProfileNamed("win2000"));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  EXPECT_NE(block, nullptr);
  GlobalFree(block);
}

TEST_F(MachineTest, AlwaysMovingBlocksKeepTheirBytes) {
  platform::SetGlobalReAllocAlwaysMoves(true);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  char* before = static_cast<char*>(GlobalLock(block));
  std::memcpy(before, "move", 4);
  GlobalUnlock(block);
  // Shrinking from 4 to 2 bytes would not need a move, so a changed address shows the hook at
  // work. The handle stays the same.
  ASSERT_EQ(GlobalReAlloc(block, 2, 0), block);
  char* after = static_cast<char*>(GlobalLock(block));
  EXPECT_NE(after, before);
  EXPECT_EQ(std::memcmp(after, "mo", 2), 0);
  GlobalUnlock(block);
  GlobalFree(block);
}

}  // namespace
