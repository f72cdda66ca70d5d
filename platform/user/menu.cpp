// Menus as lists of items, and the windows' system menus.
#include "platform/user/menu.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/user/scripted_answers.h"

#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_MENU_ITEM_NOT_FOUND 1456L

namespace platform {
namespace {

// The item flags a menu keeps.
constexpr UINT kKeptFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP;

struct MenuItem {
  UINT flags = 0;
  UINT id = 0;
  HMENU submenu = nullptr;
  std::u16string text;
};

struct Menu {
  std::vector<MenuItem> items;
};

// One lock guards all menus and the window-to-system-menu map. It is recursive because
// GetSystemMenu holds it while calling ForgetSystemMenu or, through StandardSystemMenu, NewMenu
// and Append, which lock again.
struct MenuTables {
  std::recursive_mutex mutex;
  std::map<HMENU, Menu> menus;
  std::map<HWND, HMENU> systemMenus;
  uintptr_t nextHandle = 0x20010;
};

MenuTables& Tables() {
  static auto* tables = new MenuTables;
  return *tables;
}

// The caller holds the lock. The pointer stays good while other menus are added or removed, since
// map nodes do not move, but not once this menu is destroyed.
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
  // Handles count up (0x20010, 0x20014, ...) and are not given out again after a menu is
  // destroyed, so a stale handle fails the lookup instead of naming a newer menu.
  t.nextHandle += 4;
  t.menus[menu];
  return menu;
}

// The menu and index of an item by position or, searching submenus, by
// command id; false when there is none. Caller holds the lock.
bool Locate(HMENU menu, UINT item, UINT flags, HMENU* owner, size_t* index) {
  Menu* m = FindMenu(menu);
  if (!m) return false;
  // A position counts within this menu alone, separators included; submenus are searched for
  // command ids only.
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    *owner = menu;
    *index = item;
    return true;
  }
  // Depth first in item order: a submenu's items are tried before the items that follow it, and
  // the first match wins when ids repeat. Separators and pop-up items are passed over because
  // their id field stays 0, which would otherwise match a search for command 0.
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == item) {
      *owner = menu;
      *index = i;
      return true;
    }
    if ((it.flags & MF_POPUP) && Locate(it.submenu, item, flags, owner, index)) return true;
  }
  return Fail(ERROR_MENU_ITEM_NOT_FOUND);
}

void DestroyTree(HMENU menu) {
  MenuTables& t = Tables();
  const auto found = t.menus.find(menu);
  if (found == t.menus.end()) return;
  // The items are taken out and the entry erased before descending, so a menu reached a second
  // time, through a shared or circular submenu, is no longer found and the recursion ends.
  const std::vector<MenuItem> items = std::move(found->second.items);
  t.menus.erase(found);
  for (const MenuItem& item : items) {
    if (item.flags & MF_POPUP) DestroyTree(item.submenu);
  }
}

BOOL Append(HMENU menu, UINT flags, UINT_PTR id, std::u16string text) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  Menu* m = FindMenu(menu);
  if (!m) return FALSE;
  MenuItem item;
  item.flags = flags & kKeptFlags;
  // With MF_POPUP the id argument carries the submenu's handle, and the item's own id stays 0. The
  // submenu must already exist and may not be the menu itself.
  if (flags & MF_POPUP) {
    item.submenu = reinterpret_cast<HMENU>(id);
    if (item.submenu == menu || !FindMenu(item.submenu)) return Fail(ERROR_INVALID_MENU_HANDLE);
    item.text = std::move(text);  // the pop-up's title
  } else if (!(flags & MF_SEPARATOR)) {
    // A separator gets neither id nor text, whatever the caller passed.
    item.id = static_cast<UINT>(id);
    item.text = std::move(text);
  }
  m->items.push_back(std::move(item));
  return TRUE;
}

BOOL Remove(HMENU menu, UINT item, UINT flags, bool destroySubmenu) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  HMENU owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, item, flags, &owner, &index)) return FALSE;
  // When found by command id, the item may belong to a submenu, so the erase goes to the owner
  // Locate reported and not to the menu passed in.
  std::vector<MenuItem>& items = t.menus[owner].items;
  // Copied, because the erase below invalidates references into the vector while the submenu
  // handle is still needed.
  const MenuItem removed = items[index];
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
  // DeleteMenu takes the submenu's whole tree along; RemoveMenu leaves it alive under its handle,
  // for the caller to attach elsewhere or destroy.
  if (destroySubmenu && (removed.flags & MF_POPUP)) DestroyTree(removed.submenu);
  return TRUE;
}

// Copies the text out under the lock, so callers convert and truncate it after the lock is
// released.
bool ItemText(HMENU menu, UINT item, UINT flags, std::u16string* text) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  HMENU owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, item, flags, &owner, &index)) return false;
  *text = t.menus[owner].items[index].text;
  return true;
}

HMENU StandardSystemMenu() {
  const HMENU menu = NewMenu();
  static const struct {
    UINT id;
    const char16_t* text;
  } kItems[] = {{SC_RESTORE, u"&Restore"},    {SC_MOVE, u"&Move"},         {SC_SIZE, u"&Size"},
                {SC_MINIMIZE, u"Mi&nimize"},  {SC_MAXIMIZE, u"Ma&ximize"}, {0, nullptr},
                {SC_CLOSE, u"&Close\tAlt+F4"}};
  // The entry with null text becomes the separator before Close.
  for (const auto& item : kItems) {
    if (item.text) {
      Append(menu, MF_STRING, item.id, item.text);
    } else {
      Append(menu, MF_SEPARATOR, 0, {});
    }
  }
  return menu;
}

// Without a buffer or with a size of 0 or less, returns the full length, NUL not counted.
// Otherwise at most size - 1 characters are copied and a NUL is added: "&Move" with size 4 gives
// "&Mo" and returns 3.
template <typename Char>
int CopyText(const std::basic_string<Char>& text, Char* buffer, int size) {
  if (!buffer || size <= 0) return static_cast<int>(text.size());
  const size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy_n(text.data(), count, buffer);
  buffer[count] = 0;
  return static_cast<int>(count);
}

template <typename Char>
BOOL ItemInfo(HMENU menu, UINT item, BOOL byPosition, MenuItemInfoT<Char>* info) {
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  HMENU owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &owner, &index)) return FALSE;
  const MenuItem& it = t.menus[owner].items[index];
  // On entry cch is the buffer's size; on return it is the number of characters copied, or the
  // full length when dwTypeData is null. A caller can thus ask first and then pass a buffer of cch
  // + 1. For a separator cch and the buffer are left as they were.
  if (info->fMask & MIIM_TYPE) {
    info->fType = it.flags & MF_SEPARATOR;
    if (!(it.flags & MF_SEPARATOR)) {
      std::basic_string<Char> text;
      if constexpr (sizeof(Char) == 1) {
        text = AnsiFromUtf16(it.text);
      } else {
        text.assign(it.text.begin(), it.text.end());
      }
      info->cch = static_cast<UINT>(info->dwTypeData ? CopyText(text, info->dwTypeData, static_cast<int>(info->cch))
                                                     : static_cast<int>(text.size()));
    }
  }
  if (info->fMask & MIIM_STATE) info->fState = it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  if (info->fMask & MIIM_ID) info->wID = it.id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it.submenu;
  return TRUE;
}

using PopupMenuScript = ScriptedAnswers<PopupMenuAnswer, PopupMenuRecord>;

}  // namespace

void ScriptPopupMenus(std::initializer_list<PopupMenuAnswer> answers) { PopupMenuScript::Instance().Script(answers); }

std::vector<PopupMenuRecord> PopupMenuLog() { return PopupMenuScript::Instance().LogCopy(); }

// Handles GetSystemMenu returned for this window stop working here, submenus included; the next
// GetSystemMenu builds a fresh standard menu.
void ForgetSystemMenu(HWND window) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  const auto found = t.systemMenus.find(window);
  if (found == t.systemMenus.end()) return;
  DestroyTree(found->second);
  t.systemMenus.erase(found);
}

}  // namespace platform

using namespace platform;

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

BOOL DestroyMenu(HMENU menu) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  // DestroyTree ignores unknown handles silently, so this check is what reports the error.
  if (!FindMenu(menu)) return FALSE;
  DestroyTree(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  // Looks the handle up directly instead of through FindMenu, so that asking does not set the last
  // error.
  return t.menus.count(menu) != 0;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
  return Append(menu, flags, id, text ? Utf16FromAnsi(text) : std::u16string());
}
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  return Append(menu, flags, id, text ? std::u16string(text) : std::u16string());
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return Remove(menu, item, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return Remove(menu, item, flags, false); }

int GetMenuItemCount(HMENU menu) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  const Menu* m = FindMenu(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  const Menu* m = FindMenu(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
  const MenuItem& item = m->items[static_cast<size_t>(position)];
  // A pop-up item answers -1, like a bad position; a separator answers 0.
  return (item.flags & MF_POPUP) ? static_cast<UINT>(-1) : item.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  HMENU owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, item, flags, &owner, &index)) return static_cast<UINT>(-1);
  // Just the kept flags, so a plain enabled item answers 0, distinct from the -1 of a missing one.
  return t.menus[owner].items[index].flags;
}

HMENU GetSubMenu(HMENU menu, int position) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  const Menu* m = FindMenu(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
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
  // Converted before being cut, so size and result count ANSI bytes, not UTF-16 units.
  return CopyText(AnsiFromUtf16(text), buffer, size);
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  HMENU owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, item, flags, &owner, &index)) return -1;
  MenuItem& it = t.menus[owner].items[index];
  // Returns the earlier enabled state and replaces both bits together. Graying an enabled item
  // returns 0; enabling it afterwards returns MF_GRAYED. The check mark and the other flags stay.
  const UINT earlier = it.flags & (MF_GRAYED | MF_DISABLED);
  it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(earlier);
}

HMENU GetSystemMenu(HWND window, BOOL revert) {
  if (!IsWindow(window)) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  MenuTables& t = Tables();
  std::lock_guard<std::recursive_mutex> lock(t.mutex);
  if (revert) {
    ForgetSystemMenu(window);
    return nullptr;
  }
  // The first request inserts a null entry, filled in on the next line; later requests return the
  // same handle, so a program's changes to the menu last until a revert.
  HMENU& menu = t.systemMenus[window];
  if (!menu) menu = StandardSystemMenu();
  return menu;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info) {
  return ItemInfo(menu, item, byPosition, info);
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info) {
  return ItemInfo(menu, item, byPosition, info);
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!IsMenu(menu)) return Fail(ERROR_INVALID_MENU_HANDLE);
  PopupMenuScript& script = PopupMenuScript::Instance();
  script.Log({menu, flags, x, y, owner});
  const PopupMenuAnswer answer = script.Next();
  // Runs after the request is logged and before its command is delivered. No menu lock is held
  // here, so the callback may use menus, from other threads too.
  if (answer.meanwhile) answer.meanwhile();
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(answer.command);
  // Posted, not sent: the owner sees the command when it next takes messages, after this call has
  // returned. The result is TRUE whether or not a command was chosen; only TPM_RETURNCMD reports
  // the choice, with 0 for none.
  if (answer.command && !(flags & TPM_NONOTIFY) && owner) PostMessageW(owner, WM_COMMAND, answer.command, 0);
  return TRUE;
}
