// Building and showing the viewer's context menus: items from resource
// strings with their keys, separators that never lead or double, the place
// below a button where a menu opens, and the count of pop-up menus open.
// Menus are used on the thread of their window.
#pragma once

#include "platform/base/types.h"
#include "platform/user/menu.h"
#include "resources/StringId.h"

// An MF_STRING item; AppendMenu's result.
[[nodiscard]] BOOL AppendMenuString(HMENU menu, UINT id, LPCTSTR text);
// The item's text is resource string `textId`, followed by a tab and `key`
// when a key is given (null or empty: none), so the key shows right-aligned.
void AppendMenuItemWithKey(HMENU menu, UINT id, StringId textId, LPCTSTR key);
// A separator, unless the menu is empty or its last item is one already.
void AppendMenuSeparator(HMENU menu);
// An MF_POPUP item: the menu then owns `submenu`.
void AppendMenuPopup(HMENU menu, HMENU submenu, LPCTSTR title);
void AppendMenuPopupString(HMENU menu, HMENU submenu, StringId titleId);
// Enables the command, or grays and disables it.
void EnableMenuCommand(HMENU menu, UINT id, BOOL enable);
// The menu's height in pixels as it will show: items x (the menu font's
// tmHeight + 5), measured on the screen.
[[nodiscard]] int EstimateMenuHeight(HMENU menu);
// Where a menu for `window` (a button) opens: below its bottom edge when it
// fits above the screen's bottom there, else upwards from its top edge
// (*flags gains TPM_BOTTOMALIGN). x is the window's left edge.
void GetMenuPositionBelow(HWND window, HMENU menu, POINT* point, UINT* flags);
// TrackPopupMenu, counted in OpenPopupMenuCount while it runs.
[[nodiscard]] BOOL TrackPopupMenuCounted(HMENU menu, UINT flags, int x, int y, HWND window, const RECT* rect);
// The pop-up menus open now in the process (any thread may ask).
[[nodiscard]] int OpenPopupMenuCount();
// Shows or hides the tips of the tool-tip control that the class library
// keeps for the calling thread (TTM_ACTIVATE); nothing when it has none.
void ActivateThreadToolTips(BOOL activate);
