// Menus: menus and pop-up menus as lists of items, a window's menu bar and
// its system menu.
//
// A menu is an object of the process with its items in order: each a
// command (an id and a text), a separator, or a pop-up (a submenu, owned by
// the item and destroyed with it), with its type (MFT_: a text, or a
// bitmap's handle or an owner-drawn item's value kept as given, a radio
// check mark, breaks), its state (MFS_: grayed, disabled, checked,
// highlighted, default) and the values MENUITEMINFO sets (item data, check
// mark bitmaps, the item's bitmap). Nothing is shown or drawn: tests read
// the items back through the same calls a program uses.
//
// Items are named by position (MF_BYPOSITION, or byPosition TRUE) or by
// command id (MF_BYCOMMAND), which is searched in submenus too, depth
// first; a function that changes an item works in the menu where the item
// was found. No item is found: the function fails with
// ERROR_MENU_ITEM_NOT_FOUND; a menu that does not exist gives
// ERROR_INVALID_MENU_HANDLE. A pop-up's submenu must be a menu that does
// not hold the menu it goes into (ERROR_INVALID_MENU_HANDLE).
//
// A window that is not a child may have a menu bar: the menu given to
// CreateWindowEx (which fails with ERROR_INVALID_MENU_HANDLE when it is not
// a menu) or SetMenu. It is destroyed with the window; a menu replaced by
// SetMenu is not. The menu bar takes no room from the client area, since
// nothing draws it.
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
#define MF_BITMAP 0x00000004L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_HILITE 0x00000080L
#define MF_OWNERDRAW 0x00000100L
#define MF_DEFAULT 0x00001000L

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY 0x00004000L
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE 0x00000000L
#define MFS_DEFAULT MF_DEFAULT

#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_CHILD_WINDOW_MENU 1436L
#define ERROR_MENU_ITEM_NOT_FOUND 1456L

#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

// What GetMenuItemInfo reads and SetMenuItemInfo and InsertMenuItem set
// (fMask): MIIM_TYPE the type and dwTypeData; MIIM_FTYPE the type alone,
// MIIM_STRING the text alone.
#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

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
  HBITMAP hbmpItem;  // not in the older record that ends with cch, whose cbSize is taken too
};
typedef MenuItemInfoT<CHAR> MENUITEMINFOA;
typedef MenuItemInfoT<WCHAR> MENUITEMINFOW;
typedef const MENUITEMINFOA* LPCMENUITEMINFOA;
typedef const MENUITEMINFOW* LPCMENUITEMINFOW;
#ifdef UNICODE
typedef MENUITEMINFOW MENUITEMINFO;
#else
typedef MENUITEMINFOA MENUITEMINFO;
#endif
typedef MENUITEMINFO* LPMENUITEMINFO;
typedef const MENUITEMINFO* LPCMENUITEMINFO;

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
// menu then owns, `text` its title) or a command with its id and text;
// with MF_BITMAP or MF_OWNERDRAW `text` is a bitmap's handle or the
// program's value, kept as it is. MF_GRAYED, MF_DISABLED and MF_CHECKED
// give its state; MF_MENUBREAK and MF_MENUBARBREAK are kept.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
inline BOOL AppendMenu(HMENU m, UINT f, UINT_PTR i, LPCSTR t) { return AppendMenuA(m, f, i, t); }
inline BOOL AppendMenu(HMENU m, UINT f, UINT_PTR i, LPCWSTR t) { return AppendMenuW(m, f, i, t); }
// Inserts the item AppendMenu would append before the item `position`
// names (MF_BYPOSITION in `flags`: at that position, at the end for -1 or
// any position past the last item).
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text);
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text);
inline BOOL InsertMenu(HMENU m, UINT p, UINT f, UINT_PTR i, LPCSTR t) { return InsertMenuA(m, p, f, i, t); }
inline BOOL InsertMenu(HMENU m, UINT p, UINT f, UINT_PTR i, LPCWSTR t) { return InsertMenuW(m, p, f, i, t); }
// Makes the item `position` names the item AppendMenu would append, in its
// place; its item data and check mark bitmaps stay. A submenu that the
// item no longer opens is destroyed.
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text);
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text);
inline BOOL ModifyMenu(HMENU m, UINT p, UINT f, UINT_PTR i, LPCSTR t) { return ModifyMenuA(m, p, f, i, t); }
inline BOOL ModifyMenu(HMENU m, UINT p, UINT f, UINT_PTR i, LPCWSTR t) { return ModifyMenuW(m, p, f, i, t); }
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
// The item's type and state flags (MF_GRAYED, MF_DISABLED, MF_CHECKED,
// MF_SEPARATOR, MFT_RADIOCHECK ...); for an item that opens a submenu, its
// flags in the low byte (MF_POPUP among them) and the submenu's item count
// in the high byte of the low word. -1 when there is no such item.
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
// MF_CHECKED or MF_UNCHECKED (with MF_BYPOSITION or MF_BYCOMMAND); the
// item's earlier check state (MF_CHECKED or MF_UNCHECKED), (DWORD)-1 when
// there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Checks the item `check` with a radio mark (MFT_RADIOCHECK and
// MFS_CHECKED) and takes both from the other items of the group `first` to
// `last`, separators left alone. By command, `first` and `last` must be
// found in one menu, and `check` is the id of an item between them; by
// position all three are positions in `menu`. FALSE, with nothing changed,
// when an item is not found or `check` is not in the group.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
HMENU GetSystemMenu(HWND window, BOOL revert);
// The item's facts that fMask asks for, by position or by command: its
// type (with MIIM_TYPE or MIIM_STRING the text copied into dwTypeData
// when given, cch characters of room, cch set to the length; with MIIM_TYPE
// a bitmap's handle or owner-drawn value in dwTypeData), state, id,
// submenu, check mark bitmaps, item data and bitmap. FALSE when there is no
// such item, and with ERROR_INVALID_PARAMETER for a null record or a
// cbSize that is neither the record's size nor its size up to cch (which
// cannot ask for MIIM_BITMAP).
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info);
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info);
inline BOOL GetMenuItemInfo(HMENU m, UINT i, BOOL p, MENUITEMINFOA* info) { return GetMenuItemInfoA(m, i, p, info); }
inline BOOL GetMenuItemInfo(HMENU m, UINT i, BOOL p, MENUITEMINFOW* info) { return GetMenuItemInfoW(m, i, p, info); }
// Sets what fMask names of the item, as GetMenuItemInfo reads it: a
// submenu given (MIIM_SUBMENU) makes the item a pop-up that owns it, a null
// one makes it a command; the submenu it opened before is not destroyed.
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
inline BOOL SetMenuItemInfo(HMENU m, UINT i, BOOL p, LPCMENUITEMINFOA info) { return SetMenuItemInfoA(m, i, p, info); }
inline BOOL SetMenuItemInfo(HMENU m, UINT i, BOOL p, LPCMENUITEMINFOW info) { return SetMenuItemInfoW(m, i, p, info); }
// Inserts a new item, with what fMask names, before the item `item` names
// (by position: at the end for -1 or any position past the last item).
BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
inline BOOL InsertMenuItem(HMENU m, UINT i, BOOL p, LPCMENUITEMINFOA info) { return InsertMenuItemA(m, i, p, info); }
inline BOOL InsertMenuItem(HMENU m, UINT i, BOOL p, LPCMENUITEMINFOW info) { return InsertMenuItemW(m, i, p, info); }

// The window's menu bar; null for none and for a child window.
HMENU GetMenu(HWND window);
// Gives the window `menu` as its menu bar (null: none), in place of the one
// it had, which is not destroyed. FALSE with ERROR_INVALID_WINDOW_HANDLE,
// ERROR_CHILD_WINDOW_MENU for a child window, or ERROR_INVALID_MENU_HANDLE.
BOOL SetMenu(HWND window, HMENU menu);

// Shows the pop-up menu at (x, y) of the screen for `owner` until the user
// picks an item or dismisses it. Headless, the pick is a test's script
// (platform::ScriptPopupMenus): with TPM_RETURNCMD the result is the
// command picked (0 for none); otherwise the pick is posted to the owner as
// WM_COMMAND (unless TPM_NONOTIFY) and the result is TRUE. FALSE, with
// ERROR_INVALID_MENU_HANDLE, for a menu that does not exist.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

namespace platform {
// The window is gone: its menu bar and system menu go with it.
void ForgetWindowMenus(HWND window);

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
