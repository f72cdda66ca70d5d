// Menus as lists of items, the windows' menu bars and system menus.
#include "platform/user/menu.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/user/dialogs/scripted_answers.h"

namespace platform {
namespace {

// An item's type (MFT_ and MF_POPUP) and state (MFS_) are kept in one word,
// as GetMenuState gives them: their bits do not overlap.
constexpr UINT kTypeFlags = MFT_BITMAP | MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_OWNERDRAW | MFT_RADIOCHECK |
                            MFT_SEPARATOR | MFT_RIGHTORDER | MFT_RIGHTJUSTIFY;
// MFS_GRAYED is 3 and so covers both MF_GRAYED and MF_DISABLED.
constexpr UINT kStateFlags = MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT;
// What AppendMenu, InsertMenu and ModifyMenu take of their flags.
constexpr UINT kItemFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_BITMAP | MF_OWNERDRAW | MF_POPUP | MF_SEPARATOR |
                            MF_MENUBARBREAK | MF_MENUBREAK;
// Items whose dwTypeData is a value of the program's, not a text.
constexpr UINT kValueTypes = MFT_BITMAP | MFT_OWNERDRAW;

// Texts are kept in UTF-16 whichever function gave them; the ANSI functions convert on the way in
// and out. Bitmap handles are only stored, so dropping an item frees no bitmap. `submenu` is a
// handle to look up in the tables, not a pointer, and may name a menu that has since been
// destroyed.
struct MenuItem {
  UINT flags = 0;  // kTypeFlags, kStateFlags and MF_POPUP
  UINT id = 0;
  HMENU submenu = nullptr;
  std::u16string text;
  ULONG_PTR typeData = 0;  // kValueTypes: the bitmap's handle or the program's value
  ULONG_PTR data = 0;
  HBITMAP checkedMark = nullptr;
  HBITMAP uncheckedMark = nullptr;
  HBITMAP bitmap = nullptr;
};

struct Menu {
  std::vector<MenuItem> items;
};

// One lock guards all the tables. It is recursive because calls nest: GetSystemMenu holds it while
// StandardSystemMenu calls NewMenu and InsertItem, which take it again.
struct MenuTables {
  std::recursive_mutex mutex;
  std::map<HMENU, Menu> menus;
  std::map<HWND, HMENU> systemMenus;
  std::map<HWND, HMENU> menuBars;
  uintptr_t nextHandle = 0x20010;
};

// The tables are allocated once and not deleted, so menus can still be used while other static
// objects are destroyed at exit.
MenuTables& Tables() {
  static auto* tables = new MenuTables;
  return *tables;
}

// Caller holds the lock. The pointer is good only until the lock is released or the menu is
// destroyed; an unknown handle sets the last error.
Menu* FindMenu(HMENU menu) {
  const auto found = Tables().menus.find(menu);
  if (found == Tables().menus.end()) {
    Fail(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return &found->second;
}

HMENU NewMenu() {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  const HMENU menu = reinterpret_cast<HMENU>(t.nextHandle);
  // Handles run 0x20010, 0x20014 and so on, and a destroyed menu's number is not given out again.
  // A stale handle is therefore not found, rather than naming some newer menu.
  t.nextHandle += 4;
  // Indexing the map is what creates the empty menu.
  t.menus[menu];
  return menu;
}

// The menu and index of an item by position or, searching submenus, by
// command id; false when there is none. Caller holds the lock.
bool Locate(HMENU menu, UINT item, UINT flags, HMENU* owner, size_t* index) {
  Menu* m = FindMenu(menu);
  if (!m) return false;
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    *owner = menu;
    *index = item;
    return true;
  }
  // Goes depth first in item order. If two items share an id, the one in an earlier item's submenu
  // wins over a later item of this menu.
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    // Pop-ups and separators are not commands. They usually keep id 0, so a search for 0 would
    // otherwise stop at one of them.
    if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == item) {
      *owner = menu;
      *index = i;
      return true;
    }
    // The recursion ends because SubmenuFits keeps a menu from being put inside itself.
    if ((it.flags & MF_POPUP) && Locate(it.submenu, item, flags, owner, index)) return true;
  }
  return Fail(ERROR_MENU_ITEM_NOT_FOUND);
}

// Runs `use(owner, items, index)` on the item named, found by Locate in
// the menu `owner` whose items are `items`, under the lock; false when
// there is no such item, else what `use` returns.
template <typename Use>
bool WithItem(HMENU menu, UINT item, UINT flags, Use use) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  HMENU owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, item, flags, &owner, &index)) return false;
  // With a search by command, `owner` may be a submenu of `menu`, so the items must be taken from
  // `owner`. Locate has just found it, hence the indexing adds no new entry.
  return use(owner, t.menus[owner].items, index);
}

// Where a new item goes: before the item named, or by position at the end
// for any position past the last item. Caller holds the lock.
bool InsertionPoint(HMENU menu, UINT item, bool byPosition, HMENU* owner, size_t* index) {
  // An unknown command id makes the insertion fail, whereas a position too large is cut to the
  // item count: with 3 items, (UINT)-1 gives index 3, the end.
  if (!byPosition) return Locate(menu, item, MF_BYCOMMAND, owner, index);
  const Menu* m = FindMenu(menu);
  if (!m) return false;
  *owner = menu;
  *index = std::min<size_t>(item, m->items.size());
  return true;
}

// Whether `target` is `menu` or one of its submenus, at any depth.
bool Reaches(HMENU menu, HMENU target) {
  if (menu == target) return true;
  // Looks in the map directly instead of through FindMenu, so that a submenu already destroyed
  // counts as a dead end and sets no error.
  const auto found = Tables().menus.find(menu);
  if (found == Tables().menus.end()) return false;
  for (const MenuItem& item : found->second.items) {
    if ((item.flags & MF_POPUP) && Reaches(item.submenu, target)) return true;
  }
  return false;
}

// A pop-up item going into `owner` must open a menu that does not hold
// `owner`, so that no menu ends up inside itself.
bool SubmenuFits(HMENU owner, const MenuItem& item) {
  if (!(item.flags & MF_POPUP)) return true;
  if (!FindMenu(item.submenu)) return false;
  // If A holds B, putting A into B is refused, since A reaches B; so is putting A into A. A loop
  // would send Locate and Reaches into endless recursion.
  return !Reaches(item.submenu, owner) || Fail(ERROR_INVALID_MENU_HANDLE);
}

// Caller holds the lock. Unknown handles are passed over without an error, since a submenu may
// have been destroyed through its own handle before its parent.
void DestroyTree(HMENU menu) {
  MenuTables& t = Tables();
  const auto found = t.menus.find(menu);
  if (found == t.menus.end()) return;
  // The items are moved out and the entry erased before the submenus are visited, so a menu held
  // by two items is destroyed at the first and simply not found at the second.
  const std::vector<MenuItem> items = std::move(found->second.items);
  t.menus.erase(found);
  for (const MenuItem& item : items) {
    if (item.flags & MF_POPUP) DestroyTree(item.submenu);
  }
}

// The size of the character type tells ANSI from UTF-16. The choice is made at compile time
// because neither branch compiles for the other type. A null pointer gives an empty text.
template <typename Char>
std::u16string TextFrom(const Char* text) {
  if (!text) return {};
  if constexpr (sizeof(Char) == 1) {
    return Utf16FromAnsi(text);
  } else {
    return std::u16string(text);
  }
}

// The item that AppendMenu, InsertMenu and ModifyMenu describe.
template <typename Char>
MenuItem ItemFromFlags(UINT flags, UINT_PTR id, const Char* text) {
  MenuItem item;
  // Bits such as MF_BYPOSITION describe the call, not the item, and are dropped here so that they
  // don't end up in the item's state.
  item.flags = flags & kItemFlags;
  // A separator has neither id nor text, so both arguments are ignored.
  if (flags & MF_SEPARATOR) return item;
  if (flags & MF_POPUP) {
    // For a pop-up the id argument carries the submenu's handle, which is why it is as wide as a
    // pointer. The item's own id stays 0.
    item.submenu = reinterpret_cast<HMENU>(id);
  } else {
    item.id = static_cast<UINT>(id);
  }
  if (flags & kValueTypes) {
    // Here the pointer is a bitmap's handle or a value of the program's and must not be read as a
    // string.
    item.typeData = reinterpret_cast<ULONG_PTR>(text);
  } else {
    item.text = TextFrom(text);  // a pop-up's title, or the command's text
  }
  return item;
}

// Both checks come before the insertion, so a refusal leaves the menu as it was. The submenu is
// tested against `owner`, the menu that really receives the item, which may lie below `menu` when
// the place is given by command.
BOOL InsertItem(HMENU menu, UINT position, bool byPosition, const MenuItem& item) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  HMENU owner = nullptr;
  size_t index = 0;
  if (!InsertionPoint(menu, position, byPosition, &owner, &index) || !SubmenuFits(owner, item)) return FALSE;
  std::vector<MenuItem>& items = t.menus[owner].items;
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), item);
  return TRUE;
}

BOOL ModifyItem(HMENU menu, UINT position, UINT flags, MenuItem item) {
  return WithItem(menu, position, flags, [&item](HMENU owner, std::vector<MenuItem>& items, size_t index) {
    MenuItem& old = items[index];
    // The item in place may open this very submenu, which then stays.
    const HMENU dropped = (old.flags & MF_POPUP) && old.submenu != item.submenu ? old.submenu : nullptr;
    // Has to come before anything in the old item changes, so that a refused submenu leaves it
    // whole.
    if (item.submenu != old.submenu && !SubmenuFits(owner, item)) return false;
    // The program's data and the bitmaps have no argument in ModifyMenu, so they are carried over
    // from the old item.
    item.data = old.data;
    item.checkedMark = old.checkedMark;
    item.uncheckedMark = old.uncheckedMark;
    item.bitmap = old.bitmap;
    old = std::move(item);
    // Runs after the item is replaced, when it no longer refers to the submenu being destroyed.
    // The handle was saved above because the assignment overwrites it.
    if (dropped) DestroyTree(dropped);
    return true;
  });
}

// Serves DeleteMenu and RemoveMenu, which differ only in `destroySubmenu`. When it is false, the
// submenu stays in the tables and its handle can be used again.
BOOL Remove(HMENU menu, UINT item, UINT flags, bool destroySubmenu) {
  return WithItem(menu, item, flags, [destroySubmenu](HMENU, std::vector<MenuItem>& items, size_t index) {
    // A copy, as erasing the item would end a reference to it before the submenu's handle is read.
    const MenuItem removed = items[index];
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    if (destroySubmenu && (removed.flags & MF_POPUP)) DestroyTree(removed.submenu);
    return true;
  });
}

// Sets the item's flags `kind` to their value in `flags`: their earlier
// value, (UINT)-1 when there is no such item.
UINT ChangeItemFlags(HMENU menu, UINT item, UINT flags, UINT kind) {
  // Stays (UINT)-1 if the item isn't found, because the function below is then not run.
  UINT earlier = static_cast<UINT>(-1);
  WithItem(menu, item, flags, [&](HMENU, std::vector<MenuItem>& items, size_t index) {
    MenuItem& it = items[index];
    earlier = it.flags & kind;
    // Only the bits in `kind` change. For an item with MF_CHECKED (8), a kind of 3 and MF_GRAYED
    // (1), the result is (8 & ~3) | 1 = 9, and 0 is the earlier value.
    it.flags = (it.flags & ~kind) | (flags & kind);
    return true;
  });
  return earlier;
}

bool ItemText(HMENU menu, UINT item, UINT flags, std::u16string* text) {
  return WithItem(menu, item, flags, [text](HMENU, std::vector<MenuItem>& items, size_t index) {
    *text = items[index].text;
    return true;
  });
}

HMENU StandardSystemMenu() {
  const HMENU menu = NewMenu();
  static const struct {
    UINT id;
    const char16_t* text;
  } kItems[] = {{SC_RESTORE, u"&Restore"},    {SC_MOVE, u"&Move"},         {SC_SIZE, u"&Size"},
                {SC_MINIMIZE, u"Mi&nimize"},  {SC_MAXIMIZE, u"Ma&ximize"}, {0, nullptr},
                {SC_CLOSE, u"&Close\tAlt+F4"}};
  // The entry without a text becomes the separator. Each item goes in at the end, so the order of
  // the table is the order of the menu. The character type is spelled out for the separator
  // because nullptr gives nothing to deduce it from.
  for (const auto& item : kItems) {
    InsertItem(
        menu, static_cast<UINT>(-1), true,
        item.text ? ItemFromFlags(MF_STRING, item.id, item.text) : ItemFromFlags<char16_t>(MF_SEPARATOR, 0, nullptr));
  }
  return menu;
}

// Without a buffer or room, returns the full length; otherwise the number of characters copied,
// the ending null not counted. "Restore" with a size of 4 gives "Res" and 3.
template <typename Char>
int CopyText(const std::basic_string<Char>& text, Char* buffer, int size) {
  if (!buffer || size <= 0) return static_cast<int>(text.size());
  const size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy_n(text.data(), count, buffer);
  buffer[count] = 0;
  return static_cast<int>(count);
}

// A MENUITEMINFO's cbSize: the whole record, or the older one that ends
// with cch.
template <typename Char>
bool SizeFits(const MenuItemInfoT<Char>* info) {
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  if (info->cbSize == sizeof(*info)) return true;
  constexpr size_t kOlderSize = offsetof(MenuItemInfoT<Char>, cch) + sizeof(UINT);
  // The older record has no hbmpItem, so a request for MIIM_BITMAP is refused with it: the field
  // would lie past the end of the caller's memory.
  const bool older = info->cbSize == kOlderSize && !(info->fMask & MIIM_BITMAP);
  return older || Fail(ERROR_INVALID_PARAMETER);
}

// Fills only the fields named in fMask and leaves the others as the caller had them. `cch` works
// both ways: it comes in as the buffer's size in characters and goes out as the length of the
// text.
template <typename Char>
void ReadInfo(const MenuItem& it, MenuItemInfoT<Char>* info) {
  const UINT mask = info->fMask;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it.flags & kTypeFlags;
  // With MIIM_TYPE, a bitmap or owner-drawn item replaces the caller's dwTypeData pointer with its
  // value. MIIM_STRING alone doesn't come here and asks for the text instead.
  if ((mask & MIIM_TYPE) && (it.flags & kValueTypes)) {
    info->dwTypeData = reinterpret_cast<Char*>(it.typeData);
    info->cch = 0;
  } else if ((mask & (MIIM_TYPE | MIIM_STRING)) && !(it.flags & MF_SEPARATOR)) {
    std::basic_string<Char> text;
    if constexpr (sizeof(Char) == 1) {
      text = AnsiFromUtf16(it.text);
    } else {
      text.assign(it.text.begin(), it.text.end());
    }
    // For "&Close" and a `cch` of 5, "&Clo" is copied and `cch` becomes 4. A null dwTypeData asks
    // for the length alone, here 6.
    info->cch = static_cast<UINT>(info->dwTypeData ? CopyText(text, info->dwTypeData, static_cast<int>(info->cch))
                                                   : static_cast<int>(text.size()));
  }
  if (mask & MIIM_STATE) info->fState = it.flags & kStateFlags;
  if (mask & MIIM_ID) info->wID = it.id;
  if (mask & MIIM_SUBMENU) info->hSubMenu = it.submenu;
  if (mask & MIIM_CHECKMARKS) {
    info->hbmpChecked = it.checkedMark;
    info->hbmpUnchecked = it.uncheckedMark;
  }
  if (mask & MIIM_DATA) info->dwItemData = it.data;
  if (mask & MIIM_BITMAP) info->hbmpItem = it.bitmap;
}

// The counterpart of ReadInfo: what fMask doesn't name keeps its value. For SetInfo that is the
// existing item's value, for InsertInfo the default of a new one.
template <typename Char>
void WriteInfo(const MenuItemInfoT<Char>& info, MenuItem* it) {
  const UINT mask = info.fMask;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) it->flags = (it->flags & ~kTypeFlags) | (info.fType & kTypeFlags);
  if (mask & MIIM_TYPE) {
    // MIIM_TYPE replaces type and content together, so the old content is cleared first. A text
    // item turned into a bitmap keeps no text, and the reverse keeps no handle.
    it->text.clear();
    it->typeData = 0;
    if (info.fType & kValueTypes) {
      it->typeData = reinterpret_cast<ULONG_PTR>(info.dwTypeData);
    } else if (!(info.fType & MFT_SEPARATOR)) {
      it->text = TextFrom(info.dwTypeData);
    }
  }
  if (mask & MIIM_STRING) it->text = TextFrom(info.dwTypeData);
  if (mask & MIIM_STATE) it->flags = (it->flags & ~kStateFlags) | (info.fState & kStateFlags);
  if (mask & MIIM_ID) it->id = info.wID;
  if (mask & MIIM_SUBMENU) {
    it->submenu = info.hSubMenu;
    // MF_POPUP follows the handle, as the tree functions look at a submenu only where the flag is
    // set. A null handle turns a pop-up back into a plain item.
    it->flags = info.hSubMenu ? (it->flags | MF_POPUP) : (it->flags & ~MF_POPUP);
  }
  if (mask & MIIM_CHECKMARKS) {
    it->checkedMark = info.hbmpChecked;
    it->uncheckedMark = info.hbmpUnchecked;
  }
  if (mask & MIIM_DATA) it->data = info.dwItemData;
  if (mask & MIIM_BITMAP) it->bitmap = info.hbmpItem;
}

template <typename Char>
BOOL GetInfo(HMENU menu, UINT item, BOOL byPosition, MenuItemInfoT<Char>* info) {
  // The size is checked before any other field is used, as it tells how much of the record the
  // caller really has.
  if (!SizeFits(info)) return FALSE;
  return WithItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND,
                  [info](HMENU, std::vector<MenuItem>& items, size_t index) {
                    ReadInfo(items[index], info);
                    return true;
                  });
}

template <typename Char>
BOOL SetInfo(HMENU menu, UINT item, BOOL byPosition, const MenuItemInfoT<Char>* info) {
  if (!SizeFits(info)) return FALSE;
  return WithItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND,
                  [info](HMENU owner, std::vector<MenuItem>& items, size_t index) {
                    // The changes are made on a copy, so a refused submenu leaves the item
                    // untouched. Unlike ModifyItem, this doesn't destroy a submenu that is
                    // replaced; it stays in the tables under its handle.
                    MenuItem changed = items[index];
                    WriteInfo(*info, &changed);
                    if (changed.submenu != items[index].submenu && !SubmenuFits(owner, changed)) return false;
                    items[index] = std::move(changed);
                    return true;
                  });
}

template <typename Char>
BOOL InsertInfo(HMENU menu, UINT item, BOOL byPosition, const MenuItemInfoT<Char>* info) {
  if (!SizeFits(info)) return FALSE;
  MenuItem made;
  // Without MIIM_TYPE, MIIM_FTYPE or other fields in the mask, the new item is a plain one with id
  // 0 and no text.
  WriteInfo(*info, &made);
  return InsertItem(menu, item, byPosition != FALSE, made);
}

// Destroys the menu the table keeps for the window. Caller holds the lock.
void DropMenuOf(std::map<HWND, HMENU>& table, HWND window) {
  const auto found = table.find(window);
  if (found == table.end()) return;
  // Does nothing if the program has already destroyed the menu itself; the window's entry is
  // removed either way.
  DestroyTree(found->second);
  table.erase(found);
}

using PopupMenuScript = ScriptedAnswers<PopupMenuAnswer, PopupMenuRecord>;

}  // namespace

// TrackPopupMenu takes one of these answers for each call that names an existing menu.
void ScriptPopupMenus(std::initializer_list<PopupMenuAnswer> answers) { PopupMenuScript::Instance().Script(answers); }

std::vector<PopupMenuRecord> PopupMenuLog() { return PopupMenuScript::Instance().LogCopy(); }

// Destroys the window's system menu and menu bar along with their submenus. The tables are keyed
// by window handle, so an entry left behind would pass to a later window that got the same handle.
void ForgetWindowMenus(HWND window) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  DropMenuOf(t.systemMenus, window);
  DropMenuOf(t.menuBars, window);
}

}  // namespace platform

using namespace platform;

// A menu bar and a pop-up are the same kind of object here. What a menu is depends on its use, by
// SetMenu or as an item's submenu.
HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

BOOL DestroyMenu(HMENU menu) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  // DestroyTree ignores an unknown handle, so the check that reports one has to come first.
  if (!FindMenu(menu)) return FALSE;
  DestroyTree(menu);
  // A window whose menu bar it was has none now.
  std::erase_if(t.menuBars, [menu](const auto& bar) { return bar.second == menu; });
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  // Asks the map rather than FindMenu, so a false answer leaves the last error alone.
  return t.menus.count(menu) != 0;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
  return InsertItem(menu, static_cast<UINT>(-1), true, ItemFromFlags(flags, id, text));
}
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  return InsertItem(menu, static_cast<UINT>(-1), true, ItemFromFlags(flags, id, text));
}

// `position` is a command id unless MF_BYPOSITION is given. The id is searched in submenus too,
// and the new item then goes into the submenu that holds it.
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  return InsertItem(menu, position, (flags & MF_BYPOSITION) != 0, ItemFromFlags(flags, id, text));
}
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
  return InsertItem(menu, position, (flags & MF_BYPOSITION) != 0, ItemFromFlags(flags, id, text));
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  return ModifyItem(menu, position, flags, ItemFromFlags(flags, id, text));
}
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
  return ModifyItem(menu, position, flags, ItemFromFlags(flags, id, text));
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return Remove(menu, item, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return Remove(menu, item, flags, false); }

int GetMenuItemCount(HMENU menu) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  const Menu* m = FindMenu(menu);
  // An unknown menu gives -1, which keeps it apart from an empty one with 0.
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  const Menu* m = FindMenu(menu);
  // The sign is tested before the cast, which would turn a negative position into a huge one.
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
  const MenuItem& item = m->items[static_cast<size_t>(position)];
  return (item.flags & MF_POPUP) ? static_cast<UINT>(-1) : item.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  UINT state = static_cast<UINT>(-1);
  WithItem(menu, item, flags, [&state](HMENU, std::vector<MenuItem>& items, size_t index) {
    const MenuItem& it = items[index];
    state = it.flags;
    if (!(it.flags & MF_POPUP)) return true;
    const auto submenu = Tables().menus.find(it.submenu);
    const UINT count = submenu == Tables().menus.end() ? 0 : static_cast<UINT>(submenu->second.items.size());
    // A pop-up gives its item count in the second byte and its flags in the lowest: MF_POPUP
    // (0x10) with 3 items is 0x310. Flags above the low byte must be cut off, or they would mix
    // with the count.
    state = ((count & 0xFF) << 8) | (it.flags & 0xFF);
    return true;
  });
  return state;
}

HMENU GetSubMenu(HMENU menu, int position) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  const Menu* m = FindMenu(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  // A plain command has no submenu, so it gives null just as a bad position does.
  return m->items[static_cast<size_t>(position)].submenu;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags) {
  std::u16string text;
  if (!ItemText(menu, item, flags, &text)) return 0;
  return CopyText(text, reinterpret_cast<char16_t*>(buffer), size);
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  std::u16string text;
  if (!ItemText(menu, item, flags, &text)) return 0;
  // Converted before copying, so that `size` and the result count ANSI bytes.
  return CopyText(AnsiFromUtf16(text), buffer, size);
}

// Returns the item's earlier state, not success: 0 means it was enabled, -1 that there is no such
// item. MF_ENABLED is 0, so passing it just clears both bits. CheckMenuItem works alike, with
// MF_UNCHECKED as 0.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  return static_cast<BOOL>(ChangeItemFlags(menu, item, flags, MF_GRAYED | MF_DISABLED));
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) { return ChangeItemFlags(menu, item, flags, MF_CHECKED); }

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  HMENU owner = nullptr;
  HMENU lastOwner = nullptr;
  size_t from = 0;
  size_t to = 0;
  if (!Locate(menu, first, flags, &owner, &from) || !Locate(menu, last, flags, &lastOwner, &to)) return FALSE;
  // By command, the two ends may be found in different submenus. The indexes form a range only if
  // both belong to one menu.
  if (owner != lastOwner) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
  if (from > to) std::swap(from, to);
  std::vector<MenuItem>& items = t.menus[owner].items;
  const bool byPosition = (flags & MF_BYPOSITION) != 0;
  // The item count stands for "not found yet", as no index can equal it.
  size_t chosen = items.size();
  for (size_t i = from; i <= to && chosen == items.size(); ++i) {
    const bool command = !(items[i].flags & (MF_POPUP | MF_SEPARATOR));
    if (byPosition ? i == check : command && items[i].id == check) chosen = i;
  }
  // The chosen item is looked up before any mark changes, so a failure leaves the group as it was.
  if (chosen == items.size()) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
  for (size_t i = from; i <= to; ++i) {
    if (items[i].flags & MF_SEPARATOR) continue;
    // Every item in the range but separators loses the mark first, and the chosen one gets it
    // back. With ids 10, 11 and 12 and a `check` of 11, only the middle one ends up marked.
    items[i].flags &= ~static_cast<UINT>(MFT_RADIOCHECK | MF_CHECKED);
    if (i == chosen) items[i].flags |= MFT_RADIOCHECK | MF_CHECKED;
  }
  return TRUE;
}

HMENU GetSystemMenu(HWND window, BOOL revert) {
  if (!IsWindow(window)) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  if (revert) {
    // The changed menu is destroyed and null returned; the next call without `revert` builds a
    // standard one afresh.
    DropMenuOf(t.systemMenus, window);
    return nullptr;
  }
  // The first call for a window adds a null entry, which is filled at once. Each window gets a
  // menu of its own, so changes to one don't show in another.
  HMENU& menu = t.systemMenus[window];
  if (!menu) menu = StandardSystemMenu();
  return menu;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info) {
  return GetInfo(menu, item, byPosition, info);
}
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info) {
  return GetInfo(menu, item, byPosition, info);
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
  return SetInfo(menu, item, byPosition, info);
}
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  return SetInfo(menu, item, byPosition, info);
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
  return InsertInfo(menu, item, byPosition, info);
}
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  return InsertInfo(menu, item, byPosition, info);
}

HMENU GetMenu(HWND window) {
  if (!IsWindow(window)) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A child window has no menu bar; in Win32 the menu argument of its creation holds its control
  // id instead.
  if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) return nullptr;
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  const auto found = t.menuBars.find(window);
  return found == t.menuBars.end() ? nullptr : found->second;
}

BOOL SetMenu(HWND window, HMENU menu) {
  if (!IsWindow(window)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) return Fail(ERROR_CHILD_WINDOW_MENU);
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  if (!menu) {
    // Only the link is removed. The menu itself lives on, as does one replaced below, and
    // ForgetWindowMenus will no longer destroy it with this window.
    t.menuBars.erase(window);
    return TRUE;
  }
  if (!FindMenu(menu)) return FALSE;
  t.menuBars[window] = menu;
  return TRUE;
}

// Shows nothing on the screen: the user's choice comes from the answers set by ScriptPopupMenus.
// The two unnamed parameters are not used.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!IsMenu(menu)) return Fail(ERROR_INVALID_MENU_HANDLE);
  PopupMenuScript& script = PopupMenuScript::Instance();
  script.Log({menu, flags, x, y, owner});
  const PopupMenuAnswer answer = script.Next();
  // Runs after the call is logged but before the command is returned or posted, as if it happened
  // while the menu was open. No menu lock is held by this function here, so other threads can use
  // menus in the meantime.
  if (answer.meanwhile) answer.meanwhile();
  // The command itself is the result, 0 meaning that nothing was chosen, and the owner gets no
  // message.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(answer.command);
  // Posted rather than sent, so the owner handles the command from its message queue and not
  // inside this call. TRUE is returned even if nothing was chosen.
  if (answer.command && !(flags & TPM_NONOTIFY) && owner) PostMessageW(owner, WM_COMMAND, answer.command, 0);
  return TRUE;
}
