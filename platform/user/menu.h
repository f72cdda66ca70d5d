// Menus: menus and pop-up menus as lists of items, and a window's system
// menu.
//
// A menu is an object of the process with its items in order: each a
// command (an id and a text), a separator, or a pop-up (a submenu, owned by
// the item and destroyed with it), with its state (grayed, disabled,
// checked). Nothing is shown: tests read the items back through the same
// calls a program uses.
//
// The system menu of a window is made on the first GetSystemMenu(window,
// FALSE) with the standard items (Restore, Move, Size, Minimize, Maximize, a
// separator, Close); it belongs to the window and goes with it. With
// revert TRUE the window's changed copy is dropped (the next call makes a
// fresh one) and the result is null. Thread-safe.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/base/types.h"
#include "platform/user/window.h"

#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_STRING 0x00000000L
#define MF_POPUP 0x00000010L

#define MFT_STRING MF_STRING
#define MFT_SEPARATOR MF_SEPARATOR
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_ENABLED MF_ENABLED

#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

// What GetMenuItemInfo reads (fMask).
#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_TYPE 0x00000010

template <typename Char>
struct MenuItemInfoT {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  Char* dwTypeData;
  UINT cch;
};
typedef MenuItemInfoT<CHAR> MENUITEMINFOA;
typedef MenuItemInfoT<WCHAR> MENUITEMINFOW;
#ifdef UNICODE
typedef MENUITEMINFOW MENUITEMINFO;
#else
typedef MENUITEMINFOA MENUITEMINFO;
#endif

// TrackPopupMenu's flags.
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

[[nodiscard]] HMENU CreateMenu();
[[nodiscard]] HMENU CreatePopupMenu();
// Destroys the menu and its submenus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// Appends an item: MF_SEPARATOR, MF_POPUP (`id` is the submenu, which the
// menu then owns) or a command with its id and text; MF_GRAYED,
// MF_DISABLED and MF_CHECKED give its state.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
inline BOOL AppendMenu(HMENU m, UINT f, UINT_PTR i, LPCSTR t) { return AppendMenuA(m, f, i, t); }
inline BOOL AppendMenu(HMENU m, UINT f, UINT_PTR i, LPCWSTR t) { return AppendMenuW(m, f, i, t); }
// Removes the item by position (MF_BYPOSITION) or by command id (searched
// in submenus too); DeleteMenu destroys a removed item's submenu,
// RemoveMenu leaves it to the caller. FALSE when there is no such item.
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
// -1 for a menu that does not exist.
int GetMenuItemCount(HMENU menu);
// The command id of the item at `position`: 0 for a separator, -1 for a
// pop-up or a position past the end.
UINT GetMenuItemID(HMENU menu, int position);
// The item's flags (MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR,
// MF_POPUP); -1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
// The item's text, at most size - 1 characters, always terminated; its
// length.
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags);
inline int GetMenuString(HMENU m, UINT i, LPSTR b, int n, UINT f) { return GetMenuStringA(m, i, b, n, f); }
inline int GetMenuString(HMENU m, UINT i, LPWSTR b, int n, UINT f) { return GetMenuStringW(m, i, b, n, f); }
// MF_ENABLED, MF_GRAYED or MF_DISABLED; the item's earlier state, -1 when
// there is no such item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
HMENU GetSystemMenu(HWND window, BOOL revert);
// The item's facts that fMask asks for, by position or by command: its
// type (MFT_SEPARATOR, or MFT_STRING with the text copied into dwTypeData
// when given, cch characters of room, cch set to the length), state, id and
// submenu. FALSE when there is no such item.
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info);
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info);
inline BOOL GetMenuItemInfo(HMENU m, UINT i, BOOL p, MENUITEMINFOA* info) { return GetMenuItemInfoA(m, i, p, info); }
inline BOOL GetMenuItemInfo(HMENU m, UINT i, BOOL p, MENUITEMINFOW* info) { return GetMenuItemInfoW(m, i, p, info); }

// Shows the pop-up menu at (x, y) of the screen for `owner` until the user
// picks an item or dismisses it. Headless, the pick is a test's script
// (platform::ScriptPopupMenus): with TPM_RETURNCMD the result is the
// command picked (0 for none); otherwise the pick is posted to the owner as
// WM_COMMAND (unless TPM_NONOTIFY) and the result is TRUE. FALSE, with
// ERROR_INVALID_MENU_HANDLE, for a menu that does not exist.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

namespace platform {
// The window is gone: its system menu goes with it.
void ForgetSystemMenu(HWND window);

// What the user does with the next pop-up menu: the command picked (0:
// dismissed), and what else happens while it is open.
struct PopupMenuAnswer {
  UINT command = 0;
  std::function<void()> meanwhile;
};
// The answers of the pop-up menus to come, one a menu in order; without one
// a menu is dismissed.
void ScriptPopupMenus(std::initializer_list<PopupMenuAnswer> answers);
struct PopupMenuRecord {
  HMENU menu;
  UINT flags;
  int x;
  int y;
  HWND owner;
};
// The pop-up menus shown since the machine changed, oldest first.
std::vector<PopupMenuRecord> PopupMenuLog();
}  // namespace platform
