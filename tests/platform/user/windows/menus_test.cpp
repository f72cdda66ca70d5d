// Menus: items, submenus, finding items by command, inserting and
// changing items, checks and radio checks, item info, menu bars and system
// menus.
#include "platform/user/menu.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/base/error.h"
#include "platform/user/message_queue.h"
#include "tests/platform/user/window_fixture.h"

namespace vqxtest {
namespace {

// Lists the ids in position order. A separator shows as 0 and a pop-up as -1, cast to UINT. An
// invalid menu has a count of -1 and so gives an empty list.
std::vector<UINT> Ids(HMENU menu) {
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
  return ids;
}

// Follows one menu and its submenu from building to destruction. The steps depend on each other,
// because the positions used later rest on the items removed earlier.
TEST_F(WindowTest, MenusKeepTheirItemsAndFindCommandsInSubmenus) {
  const HMENU menu = CreatePopupMenu();
  const HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 10, "Open"));
  ASSERT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuW(sub, MF_STRING | MF_GRAYED, 20, u"Deep"));
  ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More"));
  ASSERT_TRUE(AppendMenuA(menu, MF_STRING | MF_CHECKED, 30, "Last"));
  EXPECT_FALSE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "Self")) << "a menu is not its own item";

  // The refused self-reference added nothing, so there are four items: Open at 0, the separator at
  // 1, the pop-up at 2 and Last at 3.
  EXPECT_EQ(Ids(menu), (std::vector<UINT>{10, 0, static_cast<UINT>(-1), 30}));
  EXPECT_EQ(GetSubMenu(menu, 2), sub);
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(GetMenuState(menu, 20, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED)) << "found in the submenu";
  EXPECT_EQ(GetMenuState(menu, 30, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  // EnableMenuItem answers with the state before the change, here grayed. The item sits in the
  // submenu, where its state is then read as 0, meaning enabled.
  EXPECT_EQ(EnableMenuItem(menu, 20, MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(GetMenuState(sub, 0, MF_BYPOSITION), 0u);
  EXPECT_EQ(EnableMenuItem(menu, 99, MF_GRAYED), -1);

  char text[8];
  EXPECT_EQ(GetMenuStringA(menu, 20, text, sizeof text, MF_BYCOMMAND), 4);
  EXPECT_STREQ(text, "Deep");
  // A size of 3 leaves room for two characters and the terminating null, so "Open" becomes "Op"
  // and the count returned is 2.
  EXPECT_EQ(GetMenuStringA(menu, 10, text, 3, MF_BYCOMMAND), 2) << "cut to the buffer";
  EXPECT_STREQ(text, "Op");

  // A lookup by command also searches submenus, so this empties sub and leaves the four items of
  // menu as they are.
  EXPECT_TRUE(DeleteMenu(menu, 20, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(sub), 0);
  EXPECT_FALSE(DeleteMenu(menu, 20, MF_BYCOMMAND)) << "already gone";
  // The four items have positions 0 to 3.
  EXPECT_FALSE(DeleteMenu(menu, 4, MF_BYPOSITION)) << "past the end";

  EXPECT_TRUE(RemoveMenu(menu, 2, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(sub)) << "RemoveMenu leaves the submenu to the caller";
  // Three items are left after the removal, so the submenu comes back at position 3, which the
  // next line deletes.
  ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Again"));
  EXPECT_TRUE(DeleteMenu(menu, 3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub)) << "DeleteMenu destroys it";

  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(menu));
  // A destroyed menu answers -1, which sets it apart from an empty one with 0.
  EXPECT_EQ(GetMenuItemCount(menu), -1);
}

// Takes the system menu through its life: asking for it gives the window a copy that can be
// changed, reverting throws that copy away, and a later request makes a full one again.
TEST_F(WindowTest, TheSystemMenuIsTheWindowsOwnUntilRevertedOrTheWindowGoes) {
  ASSERT_NE(RecordingClass("recording"), 0);
  const HWND window = CreateWindowExA(0, "recording", "", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 100, 100, nullptr,
                                      nullptr, Module(), nullptr);
  const HMENU menu = GetSystemMenu(window, FALSE);
  ASSERT_NE(menu, nullptr);
  // The 0 between SC_MAXIMIZE and SC_CLOSE is the separator. It counts as an item, which makes
  // seven in all.
  EXPECT_EQ(Ids(menu), (std::vector<UINT>{SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, SC_CLOSE}));

  ASSERT_TRUE(DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND));
  EXPECT_EQ(GetSystemMenu(window, FALSE), menu) << "the changed copy stays the window's";
  EXPECT_EQ(GetMenuItemCount(menu), 6);

  // With TRUE the call resets the menu and returns null. The old handle is dead from here on, so
  // the menu has to be asked for again.
  EXPECT_EQ(GetSystemMenu(window, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(menu));
  const HMENU fresh = GetSystemMenu(window, FALSE);
  EXPECT_EQ(GetMenuItemCount(fresh), 7);

  DestroyWindow(window);
  EXPECT_FALSE(IsMenu(fresh)) << "the system menu goes with its window";
  EXPECT_EQ(GetSystemMenu(window, FALSE), nullptr);
}

// Reads the same menu by command and by position, through the ANSI and the wide record, with and
// without a text buffer.
TEST_F(WindowTest, ItemFactsAreReadByPositionOrCommand) {
  const HMENU menu = CreatePopupMenu();
  const HMENU sub = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING | MF_CHECKED, 10, "Open");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
  MENUITEMINFOA info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_TYPE | MIIM_STATE | MIIM_ID;
  // Room for two characters and a null, which forces the title "Open" to be cut.
  char text[3] = {};
  info.dwTypeData = text;
  info.cch = sizeof(text);
  ASSERT_TRUE(GetMenuItemInfoA(menu, 10, FALSE, &info));
  EXPECT_EQ(info.fType, static_cast<UINT>(MFT_STRING));
  EXPECT_EQ(info.fState, static_cast<UINT>(MFS_CHECKED));
  EXPECT_EQ(info.wID, 10u);
  EXPECT_STREQ(text, "Op") << "cut to the room";
  // On return cch holds the number of characters copied, without the null: it went in as 3 and
  // comes back as 2.
  EXPECT_EQ(info.cch, 2u);
  // Without a buffer nothing is copied and cch reports the full length, 4 for "Open". That is how
  // a caller learns how much room to provide.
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
  // Positions run from 0 to 2, so 3 is past the end. A null record is refused as well.
  EXPECT_FALSE(GetMenuItemInfoA(menu, 3, TRUE, &info));
  EXPECT_FALSE(GetMenuItemInfoA(menu, 10, FALSE, nullptr));
  DestroyMenu(menu);
}

// Reads an item's text, up to 31 characters. The buffer starts zeroed, so an item that is not
// found gives an empty string.
std::string Text(HMENU menu, UINT item, UINT flags) {
  char text[32] = {};
  GetMenuStringA(menu, item, text, sizeof text, flags);
  return text;
}

// Inserts by command and by position, then modifies items in place, watching what happens to a
// submenu when its item is given another one.
TEST_F(WindowTest, ItemsAreInsertedBeforeTheItemNamedAndChangedInPlace) {
  const HMENU menu = CreatePopupMenu();
  const HMENU sub = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 10, "Open");
  AppendMenuA(menu, MF_STRING, 30, "Close");
  AppendMenuW(sub, MF_STRING, 40, u"Deep");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
  // The order grows step by step: 10, 30, pop-up; then 20 goes before 30; then the separator goes
  // to the front; then position -1 puts 50 at the end.
  ASSERT_TRUE(InsertMenuA(menu, 30, MF_BYCOMMAND | MF_STRING, 20, "Save"));
  ASSERT_TRUE(InsertMenuW(menu, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(InsertMenuA(menu, static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING, 50, "Last"));
  ASSERT_TRUE(InsertMenuA(menu, 40, MF_BYCOMMAND | MF_STRING, 45, "Deeper")) << "into the submenu that has 40";
  EXPECT_EQ(Ids(menu), (std::vector<UINT>{0, 10, 20, 30, static_cast<UINT>(-1), 50}));
  EXPECT_EQ(Ids(sub), (std::vector<UINT>{45, 40}));
  SetLastError(0);
  // No item in the menu or its submenu has id 99, so there is no place to insert before and the
  // call fails.
  EXPECT_FALSE(InsertMenuA(menu, 99, MF_BYCOMMAND | MF_STRING, 1, "x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));
  SetLastError(0);
  // Here menu already holds sub, so putting menu into sub would close a ring that a search through
  // submenus could never leave.
  EXPECT_FALSE(InsertMenuA(sub, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "Loop"))
      << "a menu cannot go into its own submenu";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));

  // Modifying replaces id, text and state together. The item stays at position 2, but from now on
  // it is found as 21 and no longer as 20.
  ASSERT_TRUE(ModifyMenuA(menu, 20, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 21, "Save As"));
  EXPECT_EQ(GetMenuItemID(menu, 2), 21u);
  EXPECT_EQ(Text(menu, 2, MF_BYPOSITION), "Save As");
  EXPECT_EQ(GetMenuState(menu, 21, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  const HMENU other = CreatePopupMenu();
  // Position 4 is the pop-up that opened sub. Giving it another submenu destroys sub, so that
  // handle must not be used afterwards.
  ASSERT_TRUE(ModifyMenuW(menu, 4, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(other), u"Other"));
  EXPECT_FALSE(IsMenu(sub)) << "the submenu the item no longer opens is destroyed";
  // Passing the submenu the item already has must not destroy it, or the item would be left with a
  // dead handle.
  ASSERT_TRUE(ModifyMenuA(menu, 4, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(other), "Renamed"));
  EXPECT_TRUE(IsMenu(other)) << "the submenu it still opens stays";
  EXPECT_EQ(Text(menu, 4, MF_BYPOSITION), "Renamed");
  EXPECT_FALSE(ModifyMenuA(menu, 99, MF_BYCOMMAND | MF_STRING, 1, "x"));

  // A bitmap item's handle is a value kept as it is, never read as a text.
  const auto picture = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(0x1234));
  ASSERT_TRUE(AppendMenuA(menu, MF_BITMAP, 70, picture));
  MENUITEMINFOA info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_TYPE;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 70, FALSE, &info));
  EXPECT_EQ(info.fType, static_cast<UINT>(MFT_BITMAP));
  // For a bitmap item dwTypeData carries the handle itself, so no buffer is supplied.
  EXPECT_EQ(info.dwTypeData, picture);
  DestroyMenu(menu);
}

// Positions in the main menu are A 0, B 1, separator 2, C 3 and Sub 4. The ids are 10, 11 and 12
// for A, B and C, and 20 for X in the submenu.
TEST_F(WindowTest, ChecksAndRadioChecksAreSetByPositionOrCommand) {
  const HMENU menu = CreatePopupMenu();
  const HMENU sub = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 10, "A");
  AppendMenuA(menu, MF_STRING, 11, "B");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, 12, "C");
  AppendMenuA(sub, MF_STRING, 20, "X");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Sub");
  // CheckMenuItem returns the state before the call, so the first check reports unchecked and a
  // repeat of it reports checked.
  EXPECT_EQ(CheckMenuItem(menu, 11, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 11, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_CHECKED)) << "the earlier state";
  EXPECT_EQ(CheckMenuItem(menu, 20, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED)) << "in the submenu";
  EXPECT_EQ(GetMenuState(sub, 0, MF_BYPOSITION), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 4, MF_BYPOSITION | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED)) << "a pop-up";
  EXPECT_EQ(CheckMenuItem(menu, 4, MF_BYPOSITION | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  // The value -1 means no such item, which no former state can be mistaken for.
  EXPECT_EQ(CheckMenuItem(menu, 99, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(-1));

  // Keeps just the radio and check bits of a state, so that other flags do not disturb the
  // comparisons. The menu is captured by value, as a handle.
  const auto radio = [menu](UINT position) {
    return GetMenuState(menu, position, MF_BYPOSITION) & static_cast<UINT>(MFT_RADIOCHECK | MF_CHECKED);
  };
  const UINT on = MFT_RADIOCHECK | MF_CHECKED;
  // Ids 10 to 12 cover positions 0, 1 and 3. B was checked above and loses its check, while C
  // gains both the check and the radio mark.
  ASSERT_TRUE(CheckMenuRadioItem(menu, 10, 12, 12, MF_BYCOMMAND));
  EXPECT_EQ(std::vector<UINT>({radio(0), radio(1), radio(3)}), std::vector<UINT>({0, 0, on}))
      << "the others of the group lose their check";
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR)) << "separators are left alone";
  // This group is positions 0 and 1. B gets the mark, and C at position 3 keeps the one from the
  // call before.
  ASSERT_TRUE(CheckMenuRadioItem(menu, 0, 1, 1, MF_BYPOSITION));
  EXPECT_EQ(std::vector<UINT>({radio(0), radio(1), radio(3)}), std::vector<UINT>({0, on, on})) << "C is not in it";
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_STATE;
  // The item info splits what GetMenuState gives as one value: the radio mark is part of the type
  // and the check is part of the state.
  ASSERT_TRUE(GetMenuItemInfoW(menu, 11, FALSE, &info));
  EXPECT_EQ(info.fType, static_cast<UINT>(MFT_RADIOCHECK));
  EXPECT_EQ(info.fState, static_cast<UINT>(MFS_CHECKED));

  EXPECT_FALSE(CheckMenuRadioItem(menu, 10, 11, 12, MF_BYCOMMAND)) << "the item to check is not in the group";
  EXPECT_FALSE(CheckMenuRadioItem(menu, 10, 20, 10, MF_BYCOMMAND)) << "first and last in two menus";
  // Position 9 is past the last item, 4, so the whole range is refused instead of being cut short.
  EXPECT_FALSE(CheckMenuRadioItem(menu, 0, 9, 0, MF_BYPOSITION));
  EXPECT_EQ(std::vector<UINT>({radio(0), radio(1), radio(3)}), std::vector<UINT>({0, on, on})) << "nothing changed";
  DestroyMenu(menu);
}

// The count is worked out when the state is asked for, so it follows changes made to the submenu
// after it was attached.
TEST_F(WindowTest, ThePopUpsStateHoldsItsSubmenusItemCountInTheHighByte) {
  const HMENU menu = CreatePopupMenu();
  const HMENU sub = CreatePopupMenu();
  for (UINT id = 1; id <= 3; ++id) AppendMenuA(sub, MF_STRING, id, "item");
  AppendMenuA(menu, MF_POPUP | MF_GRAYED, reinterpret_cast<UINT_PTR>(sub), "Sub");
  const UINT state = GetMenuState(menu, 0, MF_BYPOSITION);
  // Three items give 3 in the high byte, while the low byte keeps the flags of the pop-up item
  // itself.
  EXPECT_EQ(HIBYTE(LOWORD(state)), 3);
  EXPECT_EQ(LOBYTE(state), MF_POPUP | MF_GRAYED);
  DeleteMenu(sub, 0, MF_BYPOSITION);
  // With one item deleted the value is 0x211: a count of 2 in the high byte, then MF_POPUP 0x10
  // and MF_GRAYED 0x01.
  EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), static_cast<UINT>((2 << 8) | MF_POPUP | MF_GRAYED));
  DestroyMenu(menu);
}

// Makes, changes and reads items through the info records, where fMask decides which fields take
// part. The record named change is reused throughout, so fields set earlier stay in it and are
// ignored until the mask names them.
TEST_F(WindowTest, ItemInfoSetsWhatItsMaskNames) {
  const HMENU menu = CreatePopupMenu();
  const HMENU sub = CreatePopupMenu();
  MENUITEMINFOW made{};
  made.cbSize = sizeof(made);
  made.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_DATA;
  made.fType = MFT_STRING;
  made.fState = MFS_DEFAULT | MFS_GRAYED;
  made.wID = 7;
  // An array and not a literal, because dwTypeData points to characters that are not const.
  char16_t print[] = u"Print";
  made.dwTypeData = print;
  made.dwItemData = 0xABC;
  ASSERT_TRUE(InsertMenuItemW(menu, 0, TRUE, &made));
  AppendMenuA(menu, MF_STRING, 8, "Close");
  // The rest of the record is unchanged, so the second item has the same text, state and data as
  // the first. With FALSE, the 8 in the next call is a command id and not a position.
  made.wID = 6;
  ASSERT_TRUE(InsertMenuItemW(menu, 8, FALSE, &made)) << "before the item with id 8";
  EXPECT_EQ(Ids(menu), (std::vector<UINT>{7, 6, 8}));

  MENUITEMINFOA change{};
  change.cbSize = sizeof(change);
  change.fMask = MIIM_STRING;
  char text[] = "Print...";
  change.dwTypeData = text;
  ASSERT_TRUE(SetMenuItemInfoA(menu, 7, FALSE, &change));
  MENUITEMINFOA read{};
  read.cbSize = sizeof(read);
  // Reads back state, id and data as well as the text, to show that a change of the text alone
  // left them as they were.
  read.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_DATA;
  char got[16] = {};
  read.dwTypeData = got;
  read.cch = sizeof(got);
  ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &read));
  EXPECT_STREQ(got, "Print...");
  EXPECT_EQ(read.fState, static_cast<UINT>(MFS_DEFAULT | MFS_GRAYED)) << "what the mask leaves out stays";
  EXPECT_EQ(read.wID, 7u);
  EXPECT_EQ(read.dwItemData, 0xABCu);

  // These three masks attach a submenu and two bitmaps in one call. The bitmap handles are plain
  // numbers that are compared on reading and never drawn.
  change.fMask = MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_BITMAP;
  change.hSubMenu = sub;
  change.hbmpChecked = reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(0x10));
  change.hbmpItem = reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(0x20));
  ASSERT_TRUE(SetMenuItemInfoA(menu, 0, TRUE, &change));
  EXPECT_EQ(GetSubMenu(menu, 0), sub);
  EXPECT_TRUE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_POPUP);
  read.fMask = MIIM_CHECKMARKS | MIIM_BITMAP;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &read));
  EXPECT_EQ(read.hbmpChecked, change.hbmpChecked);
  EXPECT_EQ(read.hbmpItem, change.hbmpItem);
  // A null submenu turns the pop-up back into a plain item. Unlike ModifyMenu, this leaves the
  // detached menu alive and the caller has to destroy it.
  change.fMask = MIIM_SUBMENU;
  change.hSubMenu = nullptr;
  ASSERT_TRUE(SetMenuItemInfoA(menu, 0, TRUE, &change));
  EXPECT_FALSE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_POPUP);
  EXPECT_TRUE(IsMenu(sub)) << "not destroyed";
  change.hSubMenu = menu;
  EXPECT_FALSE(SetMenuItemInfoA(menu, 0, TRUE, &change)) << "a menu is not its own submenu";

  // The older record, which ends with cch, is taken without MIIM_BITMAP.
  change.cbSize = offsetof(MENUITEMINFOA, cch) + sizeof(UINT);
  change.fMask = MIIM_STRING;
  EXPECT_TRUE(SetMenuItemInfoA(menu, 0, TRUE, &change));
  // The bitmap field lies after cch, outside the shorter record, so a mask that asks for it cannot
  // be honoured.
  change.fMask = MIIM_BITMAP;
  SetLastError(0);
  EXPECT_FALSE(SetMenuItemInfoA(menu, 0, TRUE, &change));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  change.cbSize = 0;
  change.fMask = MIIM_STRING;
  EXPECT_FALSE(SetMenuItemInfoA(menu, 0, TRUE, &change));
  EXPECT_FALSE(InsertMenuItemA(menu, 0, TRUE, &change));
  // The refused insertion added nothing: the items are still 7, 6 and 8.
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  // Was detached above, so destroying menu would not reach it.
  DestroyMenu(sub);
  DestroyMenu(menu);
}

// Shows who has to destroy a menu bar: the window takes the attached one with it, while a bar that
// was replaced or taken off belongs to the caller again.
TEST_F(WindowTest, AWindowsMenuBarIsItsOwnUntilReplacedOrTheWindowGoes) {
  ASSERT_NE(RecordingClass("recording"), 0);
  const HMENU first = CreateMenu();
  const HWND window =
      CreateWindowExA(0, "recording", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, first, Module(), nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetMenu(window), first);
  const HMENU second = CreateMenu();
  ASSERT_TRUE(SetMenu(window, second));
  EXPECT_EQ(GetMenu(window), second);
  EXPECT_TRUE(IsMenu(first)) << "the menu replaced is not destroyed";
  // Null takes the bar off without destroying it, which is why second can be attached again below.
  ASSERT_TRUE(SetMenu(window, nullptr));
  EXPECT_EQ(GetMenu(window), nullptr);
  ASSERT_TRUE(SetMenu(window, second));

  const HWND child = CreateWindowExA(0, "recording", "", WS_CHILD, 0, 0, 10, 10, window,
                                     reinterpret_cast<HMENU>(static_cast<uintptr_t>(5)), Module(), nullptr);
  EXPECT_EQ(GetMenu(child), nullptr) << "a child's menu argument is its id";
  // Each row is wrong in one way: a child window, a bad menu and a bad window, each with its own
  // error.
  struct Case {
    HWND window;
    HMENU menu;
    DWORD error;
  } cases[] = {
      {child, first, ERROR_CHILD_WINDOW_MENU},
      {window, reinterpret_cast<HMENU>(static_cast<uintptr_t>(0x99)), ERROR_INVALID_MENU_HANDLE},
      {reinterpret_cast<HWND>(static_cast<uintptr_t>(0x99)), first, ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(SetMenu(c.window, c.menu));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // A bad menu handle makes the creation of a window without a parent fail as a whole, where for a
  // child the same argument would be an id.
  SetLastError(0);
  EXPECT_EQ(CreateWindowExA(0, "recording", "", WS_POPUP, 0, 0, 10, 10, nullptr,
                            reinterpret_cast<HMENU>(static_cast<uintptr_t>(0x99)), Module(), nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));

  DestroyWindow(window);
  EXPECT_FALSE(IsMenu(second)) << "the menu bar goes with its window";
  // Was replaced earlier and so outlived the window. It has to be destroyed by hand.
  EXPECT_TRUE(DestroyMenu(first));
}

// Nobody clicks in a test, so the picks are scripted beforehand and each menu shown takes the next
// one. The flags decide whether the pick is returned, posted to the owner or dropped.
TEST_F(WindowTest, PopUpMenusAnswerFromTheScript) {
  ASSERT_NE(RecordingClass("menuowner"), 0);
  const HWND owner = CreateWindowExA(0, "menuowner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, Module(), nullptr);
  const HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 7, "Seven");
  bool shown = false;
  // Three picks of item 7. The first also runs a callback, which refers to a local variable and so
  // must run before this test ends.
  platform::ScriptPopupMenus({{7, [&shown] { shown = true; }}, {7, {}}, {7, {}}});
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 5, 6, 0, owner, nullptr), 7);
  EXPECT_TRUE(shown);
  LastCommand() = 0;
  // Without TPM_RETURNCMD the result just tells success, and the pick arrives as a posted
  // WM_COMMAND. The loop below must dispatch it before the owner's procedure can record it.
  EXPECT_TRUE(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 5, 6, 0, owner, nullptr));
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  EXPECT_EQ(LastCommand(), 7u) << "the pick posted to the owner";
  // Cleared so that the 7 of the step before cannot be taken for a new command.
  LastCommand() = 0;
  // Uses up the third pick, but TPM_NONOTIFY keeps it from the owner, so the last command stays 0.
  EXPECT_TRUE(TrackPopupMenu(menu, TPM_NONOTIFY, 5, 6, 0, owner, nullptr));
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  EXPECT_EQ(LastCommand(), 0u);
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0) << "no answer left: dismissed";
  // The dismissed menu is logged too, which makes four. The call with a bad handle comes after
  // this count.
  EXPECT_EQ(platform::PopupMenuLog().size(), 4u);
  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(1), 0, 0, 0, 0, owner, nullptr));
  DestroyMenu(menu);
  DestroyWindow(owner);
}

}  // namespace
}  // namespace vqxtest
