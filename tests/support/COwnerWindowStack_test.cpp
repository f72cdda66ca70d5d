#include "support/COwnerWindowStack.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

HWND Window(int n) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000 + n)); }

TEST(COwnerWindowStackTest, NullPushAndEmptyPopChangeNothing) {
  COwnerWindowStack stack;
  stack.Push(nullptr);
  stack.Pop();
  stack.Pop(Window(1));
  EXPECT_EQ(stack.GetOwner(), nullptr);
  EXPECT_EQ(stack.GetCount(), 0);
  stack.Push(Window(1));
  stack.Push(nullptr);
  EXPECT_EQ(stack.GetOwner(), Window(1));
  EXPECT_EQ(stack.GetCount(), 1);
}

TEST(COwnerWindowStackTest, PopWithoutAWindowRestoresTheOwnerBefore) {
  COwnerWindowStack stack;
  stack.Push(Window(1));
  stack.Push(Window(2));
  stack.Pop();
  EXPECT_EQ(stack.GetOwner(), Window(1));
  stack.Pop();
  EXPECT_EQ(stack.GetOwner(), nullptr);
  EXPECT_EQ(stack.GetCount(), 0);
}

// Viewers A and B pushed in that order; A is destroyed first. A destroyed
// window must never own boxes again, and B stays the owner.
TEST(COwnerWindowStackTest, AWindowDestroyedOutOfOrderLeavesTheStack) {
  COwnerWindowStack stack;
  const HWND a = Window(1), b = Window(2);
  stack.Push(a);
  stack.Push(b);
  stack.Pop(a);
  EXPECT_EQ(stack.GetOwner(), b);
  EXPECT_EQ(stack.GetCount(), 1);
  stack.Pop(Window(9));  // never pushed
  EXPECT_EQ(stack.GetOwner(), b);
  stack.Pop(b);
  EXPECT_EQ(stack.GetOwner(), nullptr);
  EXPECT_EQ(stack.GetCount(), 0);
}

// A sixth push drops the oldest kept owner: the newest window owns the
// boxes, and popping walks back through the five before it.
TEST(COwnerWindowStackTest, FullStackDropsTheOldestKeptOwner) {
  COwnerWindowStack stack;
  for (int n = 1; n <= 6; ++n) stack.Push(Window(n));
  EXPECT_EQ(stack.GetOwner(), Window(6));
  EXPECT_EQ(stack.GetCount(), COwnerWindowStack::kCapacity);
  for (int n = 5; n >= 1; --n) {
    stack.Pop(Window(n + 1));
    EXPECT_EQ(stack.GetOwner(), Window(n));
  }
  EXPECT_EQ(stack.GetCount(), 0);
  // What window 1 replaced was dropped; popping it leaves no owner.
  stack.Pop(Window(1));
  EXPECT_EQ(stack.GetOwner(), nullptr);
}

}  // namespace
