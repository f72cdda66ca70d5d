/*
 * Builds context menus item by item, works out where they open and tracks them. The append helpers
 * all end in AppendMenu, with texts loaded from string resources where an id is given.
 * GetMenuPositionBelow relies on EstimateMenuHeight, because the menu's real size is not known
 * before it is shown; its point and flags are meant for the tracking call that follows. The only
 * state kept here is the count of open pop-up menus.
 */
#include "support/ui/MenuUtilities.h"

#include <atomic>

#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/thread_state.h"
#include "platform/user/metrics.h"
#include "platform/user/system_parameters.h"
#include "platform/user/tooltips.h"
#include "support/base/text/ResourceStrings.h"
#include "support/gdi/CScreenDC.h"
#include "support/gdi/OwnedGdi.h"

namespace {

// A resource text holds at most 1023 characters.
constexpr int kMenuTextSize = 1024;
// What a menu item adds to its font's height.
constexpr int kMenuItemPadding = 5;

// Atomic because menus may open on one thread while another asks for the count.
std::atomic<int> g_openPopupMenus{0};

CString ResourceText(StringId id) {
  TCHAR text[kMenuTextSize];
  return LoadStringArgs(text, kMenuTextSize, id);
}

}  // namespace

BOOL AppendMenuString(HMENU menu, UINT id, LPCTSTR text) { return AppendMenu(menu, MF_STRING, id, text); }

void AppendMenuItemWithKey(HMENU menu, UINT id, StringId textId, LPCTSTR key) {
  CString text = ResourceText(textId);
  if (key && *key) {
    text += TEXT("\t");
    text += key;
  }
  (void)AppendMenuString(menu, id, text);  // as the other items: one that cannot be added is left out
}

void AppendMenuSeparator(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  if (count <= 0) return;
  MENUITEMINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_TYPE;
  // The last item is looked up by position (TRUE), since a separator has no useful command id.
  if (GetMenuItemInfo(menu, static_cast<UINT>(count - 1), TRUE, &info) && (info.fType & MFT_SEPARATOR)) return;
  AppendMenu(menu, MF_SEPARATOR, 0, static_cast<LPCTSTR>(nullptr));
}

void AppendMenuPopup(HMENU menu, HMENU submenu, LPCTSTR title) {
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), title);
}

void AppendMenuPopupString(HMENU menu, HMENU submenu, StringId titleId) {
  AppendMenuPopup(menu, submenu, ResourceText(titleId));
}

void EnableMenuCommand(HMENU menu, UINT id, BOOL enable) {
  EnableMenuItem(menu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
}

int EstimateMenuHeight(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  if (count <= 0) return 0;
  NONCLIENTMETRICS metrics{};
  metrics.cbSize = sizeof(metrics);
  // Callers see a failure as height 0, the same as for an empty menu.
  if (!SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return 0;
  const OwnedFont font(CreateFontIndirect(&metrics.lfMenuFont));
  CScreenDC screen;
  const HGDIOBJ previous = screen.SelectObject(font.get());
  // Ten items in a font 15 pixels high give 10 * (15 + 5) = 200; separators count as full items.
  const int height = count * (screen.textMetrics.tmHeight + kMenuItemPadding);
  if (previous) screen.SelectObject(previous);
  return height;
}

void GetMenuPositionBelow(HWND window, HMENU menu, POINT* point, UINT* flags) {
  RECT rect{};
  GetWindowRect(window, &rect);
  *point = POINT{rect.left, rect.top};
  // The sum comes to the window's bottom plus the menu height: 700 + 200 = 900 fits on a screen
  // 1080 high. Otherwise y stays at the window's top and the menu's bottom edge is aligned to it.
  if ((rect.bottom - rect.top) + rect.top + EstimateMenuHeight(menu) < GetSystemMetrics(SM_CYSCREEN)) {
    point->y = rect.bottom;
  } else {
    *flags |= TPM_BOTTOMALIGN;
  }
}

BOOL TrackPopupMenuCounted(HMENU menu, UINT flags, int x, int y, HWND window, const RECT* rect) {
  ++g_openPopupMenus;
  // Does not return until the menu has closed, so the count covers the whole time it is open.
  const BOOL result = TrackPopupMenu(menu, flags, x, y, 0, window, rect);
  --g_openPopupMenus;
  return result;
}

int OpenPopupMenuCount() { return g_openPopupMenus.load(); }

void ActivateThreadToolTips(BOOL activate) {
  // The stored handle may outlive its window, hence the IsWindow test.
  const HWND toolTip = AfxGetThreadToolTip();
  if (toolTip && IsWindow(toolTip)) SendMessage(toolTip, TTM_ACTIVATE, activate, 0);
}
