#include "support/system/COwnerWindowStack.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/user/window.h"
#include "tests/support/support_fixture.h"

namespace {

using vqxtest::SupportTest;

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

LRESULT Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// A dialog the owner opened owns the boxes while it is there.
TEST_F(SupportTest, TheOwnersLastActivePopupOwnsTheBoxes) {
  const HINSTANCE module = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7300));
  WNDCLASSA cls{};
  cls.lpfnWndProc = Plain;
  cls.hInstance = module;
  cls.lpszClassName = "owners";
  ASSERT_NE(RegisterClassA(&cls), 0);
  const HWND main =
      CreateWindowExA(0, "owners", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, module, nullptr);
  COwnerWindowStack stack;
  stack.Push(main);
  EXPECT_EQ(stack.GetOwner(), main);
  const HWND dialog =
      CreateWindowExA(0, "owners", "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, main, nullptr, module, nullptr);
  EXPECT_EQ(stack.GetOwner(), dialog);
  DestroyWindow(dialog);
  EXPECT_EQ(stack.GetOwner(), main);
  DestroyWindow(main);
  UnregisterClassA("owners", module);
}

}  // namespace
