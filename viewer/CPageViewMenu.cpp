// The page view's context menu, its page-number tip while the scroll box is
// dragged, and its cursors.
#include <algorithm>

#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_extent.h"
#include "platform/gdi/text_metrics.h"
#include "platform/user/cursor.h"
#include "platform/user/menu.h"
#include "platform/user/metrics.h"
#include "platform/user/painting.h"
#include "platform/user/scroll_bars.h"
#include "platform/user/window.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/ResourceStrings.h"
#include "support/ui/CTipWnd.h"
#include "support/ui/MenuUtilities.h"
#include "viewer/CPageView.h"
#include "viewer/CSpoolFileList.h"

namespace {

constexpr int kLevelMask = 0xFFFF;
constexpr UINT_PTR kCursorTimer = 1;
constexpr UINT kCursorDelay = 100;
constexpr int kTextSize = 256;

// The resource library's cursors and the stock cursors that stand in for
// them while the library holds none.
constexpr WORD kZoomInCursor = 7, kZoomOutCursor = 8, kToggleCursor = 9;

// Tries the resource library first. Any id other than the two zoom cursors falls back to the hand.
HCURSOR ViewCursor(WORD id) {
  if (HCURSOR cursor = LoadCursorA(ProductInfo.ResourceInstance, MAKEINTRESOURCEA(id))) return cursor;
  LPCSTR stand_in = id == kZoomInCursor ? IDC_CROSS : id == kZoomOutCursor ? IDC_UPARROW : IDC_HAND;
  return LoadCursorA(nullptr, stand_in);
}

CString Number(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

CString PageOfPages(int page, int pages) {
  char text[kTextSize];
  return CString(LoadStringArgs(text, kTextSize, kStrPageOfPages, {Number(page), Number(pages)}));
}

bool IsEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

}  // namespace

// Builds the menu for a page index that may match no page, as after a click beside the sheet. Null
// means that there is neither a page nor a deletion to undo, or that the menu could not be
// created. The caller destroys the menu.
HMENU CPageView::BuildContextMenu(int page) const {
  CPageRef ref;
  const bool hasPage = GetPageRef(page, &ref);
  const bool deletions = document_ && document_->HasDeletions();
  if (!hasPage && !deletions) return nullptr;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  const int level = zoomLevel_ & kLevelMask;
  if (hasPage && !IsEmpty(zoomRect_)) {
    if (level != kZoomNormal) AppendMenuItemWithKey(menu, 2011, kStrBackToNormalView, nullptr);
    HMENU zoom = CreatePopupMenu();
    AppendMenuItemWithKey(zoom, 2011, kStrZoomNormal, nullptr);
    if (fullScreen_) AppendMenuItemWithKey(zoom, 2012, kStrZoomFit, nullptr);
    AppendMenuItemWithKey(zoom, 2013, kStrZoom100, nullptr);
    AppendMenuItemWithKey(zoom, 2014, kStrZoom200, nullptr);
    AppendMenuItemWithKey(zoom, 2015, kStrZoom400, nullptr);
    // The fit a click chose in the full-screen window is not one the menu
    // chooses, and so carries no mark.
    if (zoomLevel_ != (kZoomBySelf | kZoomFit)) CheckMenuItem(zoom, 2011 + level, MF_BYCOMMAND | MF_CHECKED);
    // Once attached, the submenu is destroyed together with its parent and needs no DestroyMenu of
    // its own.
    AppendMenuPopupString(menu, zoom, kStrZoomMenu);
  }
  if (hasPage) {
    AppendMenuSeparator(menu);
    // The state picks the command number along with the label, so the command itself says whether
    // to delete or restore.
    const bool pageDeleted = ref.file->IsDeletedPage(ref.page) != 0;
    AppendMenuItemWithKey(menu, pageDeleted ? 2001 : 2000, pageDeleted ? kStrRestorePage : kStrDeletePage, nullptr);
    const bool fileDeleted = ref.file->IsFileDeleted() != 0;
    AppendMenuItemWithKey(menu, fileDeleted ? 2003 : 2002, fileDeleted ? kStrRestoreJob : kStrDeleteJob, nullptr);
  }
  AppendMenuItemWithKey(menu, showDeleted_ ? 2006 : 2005, showDeleted_ ? kStrHideDeletedPages : kStrShowDeletedPages,
                        nullptr);
  if (deletions) AppendMenuItemWithKey(menu, 2004, kStrRestoreEverything, nullptr);
  if (hasPage) {
    AppendMenuSeparator(menu);
    HMENU insert = CreatePopupMenu();
    AppendMenuItemWithKey(insert, 2007, kStrInsertBefore, nullptr);
    AppendMenuItemWithKey(insert, 2008, kStrInsertAfter, nullptr);
    AppendMenuPopupString(menu, insert, kStrInsertBlankPage);
    // The copies would be out of the user's reach without an entry.
    AppendMenuItemWithKey(menu, 2009, kStrCopyPageText, nullptr);
    AppendMenuSeparator(menu);
    AppendMenuItemWithKey(menu, 2030, kStrAddPageBookmark, nullptr);
  }
  return menu;
}

// True means that a menu was shown, even if the user dismissed it without a choice. A chosen
// command goes to CarryOutCommand with the page, the screen point and the point's place on the
// page in per cent.
bool CPageView::TrackContextMenu(int page, POINT screen) {
  if (!menuEnabled_ || !window_) return false;
  HMENU menu = BuildContextMenu(page);
  if (!menu) return false;
  // The pass would draw under the menu; the window is drawn again after.
  const bool wasDrawing = IsRedrawing();
  if (wasDrawing) StopRedraw();
  // TPM_RETURNCMD makes the choice the return value instead of a WM_COMMAND message; 0 stands for
  // no choice.
  const UINT command = static_cast<UINT>(
      TrackPopupMenuCounted(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, window_, nullptr));
  DestroyMenu(menu);
  // Must come before the test for an empty choice, or a dismissed menu would leave the interrupted
  // drawing unfinished.
  if (wasDrawing) InvalidateRect(window_, nullptr, FALSE);
  if (command == 0) return true;
  POINT client = screen;
  ScreenToClient(window_, &client);
  const RECT rect = PageRect();
  // At least 1, as both sizes are divisors below. With the page starting at 40 and 400 wide, a
  // click at 140 gives 25 per cent; clicks outside the page are clamped to 0 or 100.
  const LONG width = std::max<LONG>(1, rect.right - rect.left);
  const LONG height = std::max<LONG>(1, rect.bottom - rect.top);
  const int percent[2] = {static_cast<int>(std::clamp<LONG>((client.x - rect.left) * 100 / width, 0, 100)),
                          static_cast<int>(std::clamp<LONG>((client.y - rect.top) * 100 / height, 0, 100))};
  CarryOutCommand(static_cast<int>(command), page, &screen, percent);
  return true;
}

bool CPageView::OnContextMenu(POINT screen) {
  if (!menuEnabled_) return false;
  // From the keyboard the menu belongs to the current sheet's page.
  if (screen.x == -1 && screen.y == -1) {
    OpenMenuForSheet();
    return true;
  }
  POINT client = screen;
  ScreenToClient(window_, &client);
  return TrackContextMenu(HitTest(client.x, client.y, nullptr), screen);
}

void CPageView::OpenMenuForSheet() {
  CPageRef ref;
  const int page = GetCurrentSheet();
  if (!menuEnabled_ || !window_ || visiblePages_ <= 0 || !GetPageRef(page, &ref)) return;
  const RECT rect = PageRect();
  // A page scrolled past the window's left or top edge would put the menu outside, so the corner
  // is held at 0: a page at (-120, 30) opens it at (0, 30).
  POINT corner{std::max<LONG>(0, rect.left), std::max<LONG>(0, rect.top)};
  ClientToScreen(window_, &corner);
  (void)TrackContextMenu(page, corner);
}

// The tip window is made on the first call and kept; later calls only change its text.
void CPageView::ShowPageTip(int position) {
  const int sheets = CountSheets();
  if (!tip_) {
    auto tip = std::make_unique<CTipWnd>();
    // The highest page number serves as the widest text, so the window need not be resized while
    // the numbers change.
    const CString widest = PageOfPages(sheets, sheets);
    HDC dc = GetDC(window_);
    if (!dc) return;
    // The text is measured in the tip's own font. The former font goes back before the DC is
    // released.
    const HGDIOBJ previous = SelectObject(dc, tip->GetFont());
    SIZE extent{};
    GetTextExtentPoint32A(dc, widest.GetString(), widest.GetLength(), &extent);
    TEXTMETRICA metrics{};
    if (!GetTextMetricsA(dc, &metrics)) metrics = TEXTMETRICA{};
    SelectObject(dc, previous);
    ReleaseDC(window_, dc);
    // Adds a tenth to the text and its borders: 80 plus two borders of 1 is 82, which gives 90.
    const int width = (extent.cx + 2 * GetSystemMetrics(SM_CXBORDER)) * 110 / 100;
    const int height = (metrics.tmHeight + metrics.tmExternalLeading + 2 * GetSystemMetrics(SM_CYBORDER)) * 110 / 100;
    POINT cursor{};
    GetCursorPos(&cursor);
    // Ends a scroll bar's width to the left of the cursor, which keeps the tip off the scroll box
    // being dragged.
    const int right = cursor.x - GetSystemMetrics(SM_CXVSCROLL);
    const RECT place{right - width, cursor.y - height / 2, right, cursor.y - height / 2 + height};
    // The tip is stored only once its window exists, so after a failure the next call tries again.
    if (!tip->CreateAt(place)) return;
    tip_ = std::move(tip);
  }
  // Guards the division. With 10 units per sheet, position 25 gives 25 / 10 + 1 = page 3.
  const int u = std::max(1, unitsPerSheetY_);
  tip_->ShowText(PageOfPages(position / u + 1, sheets).GetString());
}

// Showing deleted pages takes precedence over zooming. Otherwise a level at or above the one to
// return to gives the zoom-out cursor.
HCURSOR CPageView::CursorAt(POINT client) const {
  if (HitTest(client.x, client.y, nullptr) < 0) return LoadCursorA(nullptr, IDC_ARROW);
  if (showDeleted_) return ViewCursor(kToggleCursor);
  const bool zoomOut = (zoomLevel_ & kLevelMask) >= (returnLevel_ & kLevelMask);
  return ViewCursor(zoomOut ? kZoomOutCursor : kZoomInCursor);
}

// Sets the cursor for the place where the mouse already is, without waiting for it to move.
void CPageView::SetZoomCursor() {
  if (!window_ || IsEmpty(zoomRect_)) return;
  POINT at{};
  GetCursorPos(&at);
  ScreenToClient(window_, &at);
  SetCursor(CursorAt(at));
}

void CPageView::StartCursorTimer() {
  if (!window_ || IsEmpty(zoomRect_)) return;
  POINT at{};
  GetCursorPos(&at);
  ScreenToClient(window_, &at);
  const RECT client = GetClient();
  // The right and bottom edges lie outside the client area, hence >= on those two sides.
  if (at.x < client.left || at.x >= client.right || at.y < client.top || at.y >= client.bottom) return;
  // A second call while the timer runs replaces it, as the id is the same, and the delay starts
  // afresh. The timer goes on firing until it is killed.
  SetTimer(window_, kCursorTimer, kCursorDelay, nullptr);
}
