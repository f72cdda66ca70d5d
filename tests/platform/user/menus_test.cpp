// Menus: items, submenus, finding items by command, and system menus.
#include "platform/user/menu.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/user/message_queue.h"
#include "tests/platform/user/window_fixture.h"

namespace vqxtest {
namespace {

// Lists the command of each item by position, without going into submenus. A handle that is no
// menu has a count of -1, so the loop does not run and the list is empty.
std::vector<UINT> Ids(HMENU menu) {
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
  return ids;
}

TEST_F(WindowTest, MenusKeepTheirItemsAndFindCommandsInSubmenus) {
  const HMENU menu = CreatePopupMenu();
  const HMENU sub = CreatePopupMenu();
  // Once built, the menu holds Open at 0, the separator at 1, the submenu at 2 and Last at 3.
  // Command 20 exists only inside the submenu, so finding it through the outer menu proves that
  // the search goes down.
  ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 10, "Open"));
  ASSERT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuW(sub, MF_STRING | MF_GRAYED, 20, u"Deep"));
  ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More"));
  ASSERT_TRUE(AppendMenuA(menu, MF_STRING | MF_CHECKED, 30, "Last"));
  EXPECT_FALSE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "Self")) << "a menu is not its own item";

  // A pop-up item has no command of its own and reports -1; the separator reports the 0 it was
  // added with.
  EXPECT_EQ(Ids(menu), (std::vector<UINT>{10, 0, static_cast<UINT>(-1), 30}));
  EXPECT_EQ(GetSubMenu(menu, 2), sub);
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(GetMenuState(menu, 20, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED)) << "found in the submenu";
  EXPECT_EQ(GetMenuState(menu, 30, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  // EnableMenuItem returns the state before the change, hence MF_GRAYED here. Reading the submenu
  // directly afterwards shows that the item itself was changed.
  EXPECT_EQ(EnableMenuItem(menu, 20, MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(GetMenuState(sub, 0, MF_BYPOSITION), 0u);
  // -1 means no such item, which keeps it apart from 0, the state of an enabled one.
  EXPECT_EQ(EnableMenuItem(menu, 99, MF_GRAYED), -1);

  char text[8];
  EXPECT_EQ(GetMenuStringA(menu, 20, text, sizeof text, MF_BYCOMMAND), 4);
  EXPECT_STREQ(text, "Deep");
  // The size counts the terminating null, so room for 3 holds two letters; the returned length
  // leaves the null out.
  EXPECT_EQ(GetMenuStringA(menu, 10, text, 3, MF_BYCOMMAND), 2) << "cut to the buffer";
  EXPECT_STREQ(text, "Op");

  // The item goes from the submenu, and the outer menu keeps its four, which is why position 4 is
  // the first one past the end below.
  EXPECT_TRUE(DeleteMenu(menu, 20, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(sub), 0);
  EXPECT_FALSE(DeleteMenu(menu, 20, MF_BYCOMMAND)) << "already gone";
  EXPECT_FALSE(DeleteMenu(menu, 4, MF_BYPOSITION)) << "past the end";

  // Three items remain, so the submenu added again lands at position 3, where DeleteMenu then
  // finds it.
  EXPECT_TRUE(RemoveMenu(menu, 2, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(sub)) << "RemoveMenu leaves the submenu to the caller";
  ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Again"));
  EXPECT_TRUE(DeleteMenu(menu, 3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub)) << "DeleteMenu destroys it";

  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_EQ(GetMenuItemCount(menu), -1);
}

// GetSystemMenu with FALSE hands out the window's own copy, which can be edited; with TRUE it
// discards that copy. The test follows one copy through an edit and a revert, and a second one to
// the end of the window.
TEST_F(WindowTest, TheSystemMenuIsTheWindowsOwnUntilRevertedOrTheWindowGoes) {
  ASSERT_NE(RecordingClass("recording"), 0);
  const HWND window = CreateWindowExA(0, "recording", "", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 100, 100, nullptr,
                                      nullptr, Module(), nullptr);
  const HMENU menu = GetSystemMenu(window, FALSE);
  ASSERT_NE(menu, nullptr);
  // The 0 is the separator ahead of Close; it counts as an item, which makes seven.
  EXPECT_EQ(Ids(menu), (std::vector<UINT>{SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, SC_CLOSE}));

  ASSERT_TRUE(DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND));
  EXPECT_EQ(GetSystemMenu(window, FALSE), menu) << "the changed copy stays the window's";
  EXPECT_EQ(GetMenuItemCount(menu), 6);

  // A revert returns no menu and ends the old handle, so a caller must ask again. The new copy has
  // seven items, so the deleted SC_SIZE is back.
  EXPECT_EQ(GetSystemMenu(window, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(menu));
  const HMENU fresh = GetSystemMenu(window, FALSE);
  EXPECT_EQ(GetMenuItemCount(fresh), 7);

  DestroyWindow(window);
  EXPECT_FALSE(IsMenu(fresh)) << "the system menu goes with its window";
  EXPECT_EQ(GetSystemMenu(window, FALSE), nullptr);
}

TEST_F(WindowTest, ItemFactsAreReadByPositionOrCommand) {
  const HMENU menu = CreatePopupMenu();
  const HMENU sub = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING | MF_CHECKED, 10, "Open");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
  MENUITEMINFOA info{};
  info.cbSize = sizeof(info);
  // Only the facts named in the mask are asked for. The third argument of the calls below chooses
  // the item: FALSE takes a command, TRUE a position.
  info.fMask = MIIM_TYPE | MIIM_STATE | MIIM_ID;
  char text[3] = {};
  info.dwTypeData = text;
  // On the way in cch is the room including the null, on the way out the number of characters: 3
  // becomes 2 for "Op".
  info.cch = sizeof(text);
  ASSERT_TRUE(GetMenuItemInfoA(menu, 10, FALSE, &info));
  EXPECT_EQ(info.fType, static_cast<UINT>(MFT_STRING));
  EXPECT_EQ(info.fState, static_cast<UINT>(MFS_CHECKED));
  EXPECT_EQ(info.wID, 10u);
  EXPECT_STREQ(text, "Op") << "cut to the room";
  EXPECT_EQ(info.cch, 2u);
  // Without a buffer the call reports the full length. The 2 left in cch by the call before does
  // not limit it: "Open" gives 4.
  info.dwTypeData = nullptr;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &info));
  EXPECT_EQ(info.cch, 4u) << "the length without a buffer";
  ASSERT_TRUE(GetMenuItemInfoA(menu, 1, TRUE, &info));
  EXPECT_EQ(info.fType, static_cast<UINT>(MFT_SEPARATOR));
  MENUITEMINFOW wide{};
  wide.cbSize = sizeof(wide);
  wide.fMask = MIIM_TYPE | MIIM_SUBMENU;
  char16_t title[8] = {};
  wide.dwTypeData = title;
  wide.cch = 8;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 2, TRUE, &wide));
  EXPECT_EQ(std::u16string(title), u"More") << "a pop-up keeps its title";
  EXPECT_EQ(wide.hSubMenu, sub);
  // The menu has three items, so position 3 is one past the end.
  EXPECT_FALSE(GetMenuItemInfoA(menu, 3, TRUE, &info));
  EXPECT_FALSE(GetMenuItemInfoA(menu, 10, FALSE, nullptr));
  // The submenu is still attached and is destroyed along with the menu, so it needs no call of its
  // own.
  DestroyMenu(menu);
}

TEST_F(WindowTest, PopUpMenusAnswerFromTheScript) {
  ASSERT_NE(RecordingClass("menuowner"), 0);
  const HWND owner = CreateWindowExA(0, "menuowner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, Module(), nullptr);
  const HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 7, "Seven");
  bool shown = false;
  // Each tracked menu uses up one answer, in order, and the first answer also runs its function.
  // That function holds a reference to shown, so shown must still exist when the menu is tracked.
  platform::ScriptPopupMenus({{7, [&shown] { shown = true; }}, {7, {}}, {7, {}}});
  // TPM_RETURNCMD makes the command itself the result. Without it the result only tells success,
  // and the pick reaches the owner as a message.
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 5, 6, 0, owner, nullptr), 7);
  EXPECT_TRUE(shown);
  // Cleared so that a value from earlier cannot pass for this pick. The command arrives through
  // the queue, so the messages must be dispatched before it is checked.
  LastCommand() = 0;
  EXPECT_TRUE(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 5, 6, 0, owner, nullptr));
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  EXPECT_EQ(LastCommand(), 7u) << "the pick posted to the owner";
  LastCommand() = 0;
  // This call still takes the third answer, but the owner hears nothing, so LastCommand stays 0.
  EXPECT_TRUE(TrackPopupMenu(menu, TPM_NONOTIFY, 5, 6, 0, owner, nullptr));
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  EXPECT_EQ(LastCommand(), 0u);
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0) << "no answer left: dismissed";
  // The dismissed menu is logged too: three answered calls and one without an answer make four.
  EXPECT_EQ(platform::PopupMenuLog().size(), 4u);
  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(1), 0, 0, 0, 0, owner, nullptr));
  DestroyMenu(menu);
  DestroyWindow(owner);
}

}  // namespace
}  // namespace vqxtest
