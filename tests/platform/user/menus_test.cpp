// Menus: items, submenus, finding items by command, and system menus.
#include "platform/user/menu.h"

#include <gtest/gtest.h>

#include "tests/platform/user/window_fixture.h"

namespace vqxtest {
namespace {

std::vector<UINT> Ids(HMENU menu) {
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
  return ids;
}

TEST_F(WindowTest, MenusKeepTheirItemsAndFindCommandsInSubmenus) {
  const HMENU menu = CreatePopupMenu();
  const HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 10, "Open"));
  ASSERT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuW(sub, MF_STRING | MF_GRAYED, 20, u"Deep"));
  ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More"));
  ASSERT_TRUE(AppendMenuA(menu, MF_STRING | MF_CHECKED, 30, "Last"));
  EXPECT_FALSE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "Self")) << "a menu is not its own item";

  EXPECT_EQ(Ids(menu), (std::vector<UINT>{10, 0, static_cast<UINT>(-1), 30}));
  EXPECT_EQ(GetSubMenu(menu, 2), sub);
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(GetMenuState(menu, 20, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED)) << "found in the submenu";
  EXPECT_EQ(GetMenuState(menu, 30, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(EnableMenuItem(menu, 20, MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(GetMenuState(sub, 0, MF_BYPOSITION), 0u);
  EXPECT_EQ(EnableMenuItem(menu, 99, MF_GRAYED), -1);

  char text[8];
  EXPECT_EQ(GetMenuStringA(menu, 20, text, sizeof text, MF_BYCOMMAND), 4);
  EXPECT_STREQ(text, "Deep");
  EXPECT_EQ(GetMenuStringA(menu, 10, text, 3, MF_BYCOMMAND), 2) << "cut to the buffer";
  EXPECT_STREQ(text, "Op");

  EXPECT_TRUE(DeleteMenu(menu, 20, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(sub), 0);
  EXPECT_FALSE(DeleteMenu(menu, 20, MF_BYCOMMAND)) << "already gone";
  EXPECT_FALSE(DeleteMenu(menu, 4, MF_BYPOSITION)) << "past the end";

  EXPECT_TRUE(RemoveMenu(menu, 2, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(sub)) << "RemoveMenu leaves the submenu to the caller";
  ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Again"));
  EXPECT_TRUE(DeleteMenu(menu, 3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub)) << "DeleteMenu destroys it";

  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_EQ(GetMenuItemCount(menu), -1);
}

TEST_F(WindowTest, TheSystemMenuIsTheWindowsOwnUntilRevertedOrTheWindowGoes) {
  ASSERT_NE(RecordingClass("recording"), 0);
  const HWND window = CreateWindowExA(0, "recording", "", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 100, 100, nullptr,
                                      nullptr, Module(), nullptr);
  const HMENU menu = GetSystemMenu(window, FALSE);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Ids(menu), (std::vector<UINT>{SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, SC_CLOSE}));

  ASSERT_TRUE(DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND));
  EXPECT_EQ(GetSystemMenu(window, FALSE), menu) << "the changed copy stays the window's";
  EXPECT_EQ(GetMenuItemCount(menu), 6);

  EXPECT_EQ(GetSystemMenu(window, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(menu));
  const HMENU fresh = GetSystemMenu(window, FALSE);
  EXPECT_EQ(GetMenuItemCount(fresh), 7);

  DestroyWindow(window);
  EXPECT_FALSE(IsMenu(fresh)) << "the system menu goes with its window";
  EXPECT_EQ(GetSystemMenu(window, FALSE), nullptr);
}

}  // namespace
}  // namespace vqxtest
