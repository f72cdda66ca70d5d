// The page view's window behaviour: scroll geometry and scrolling, zooming,
// hit testing, the mouse, the keys, the commands and the undo stack.
#include <algorithm>
#include <cstdio>

#include "platform/gdi/dc.h"
#include "platform/user/painting.h"
#include "platform/user/scroll_bars.h"
#include "platform/user/window.h"
#include "support/ui/CTipWnd.h"
#include "support/ui/WindowPlacement.h"
#include "support/ui/WindowUtilities.h"
#include "viewer/CPageView.h"
#include "viewer/CSpoolFileList.h"

namespace {

// The level proper is the low 16 bits of zoomLevel_. Every comparison with kZoomNormal or kZoom100
// masks the value first; only SetZoom's early exit compares it whole.
constexpr int kLevelMask = 0xFFFF;
constexpr int kUnitMicrometres = 4000;  // a scroll unit is 4 mm of paper

// Inverted rectangles count as empty too. An empty zoomRect_ means that the view has nowhere to
// enlarge to, so SetZoom and ShowOtherWindows do nothing.
bool IsEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// The right and bottom edges are outside, as usual for a RECT, so two rectangles that touch never
// both contain a point.
bool Contains(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// UpdateScrollBars gives an axis that cannot scroll the range 0 to 0, so a result above 0 means
// that the axis scrolls.
int RangeMaximum(HWND window, int bar) {
  int low = 0, high = 0;
  GetScrollRange(window, bar, &low, &high);
  return high;
}

}  // namespace

// Computed anew on each call from the paper, the zoom level, the client area and the screen's
// resolution; nothing is cached. Without a window or a device context 96 dpi is assumed.
SheetGeometry CPageView::ScreenGeometry() const {
  int dpiX = 96, dpiY = 96;
  if (window_) {
    HDC dc = GetDC(window_);
    if (dc) {
      dpiX = GetDeviceCaps(dc, LOGPIXELSX);
      dpiY = GetDeviceCaps(dc, LOGPIXELSY);
      ReleaseDC(window_, dc);
    }
  }
  return ComputeSheetGeometry(paper_, zoomLevel_, GetClient(), !popup_, dpiX, dpiY);
}

// The current sheet is not stored but follows from the vertical scroll position: with 75 units to
// a sheet, position 160 is on sheet 2, counted from 0. Below 100% a sheet is one unit, so the
// position is the sheet's index itself.
int CPageView::GetCurrentSheet() const {
  if (!window_ || unitsPerSheetY_ == 0) return 0;
  return GetScrollPos(window_, SB_VERT) / unitsPerSheetY_;
}

// Derives the scroll units, both ranges and the centring offsets from the zoom level and the
// client size. The offsets start again from zero here, so SetZoom calls ScrollToSheet afterwards
// to fit them to the scroll position.
void CPageView::UpdateScrollBars() {
  if (!window_) return;
  const int sheets = CountSheets();
  const RECT client = GetClient();
  int horizontalMax = 0, verticalMax = 0;
  offsetX_ = offsetY_ = 0;
  if ((zoomLevel_ & kLevelMask) >= kZoom100) {
    const SheetGeometry geometry = ScreenGeometry();
    const int shownWidth = geometry.sheet.right - geometry.sheet.left;
    const int shownHeight = geometry.sheet.bottom - geometry.sheet.top;
    // The paper's extent along each axis of the sheet as it lies.
    const bool portrait = paper_.orientation == 1;
    // Width and height may come in either order; the orientation decides. A landscape sheet of
    // 210000 by 297000 micrometres is 297000 across.
    const LONG across = portrait ? std::min(paper_.width, paper_.height) : std::max(paper_.width, paper_.height);
    const LONG down = portrait ? std::max(paper_.width, paper_.height) : std::min(paper_.width, paper_.height);
    // Pixels per scroll unit: a sheet 794 pixels wide on 210000 micrometres gives 794 * 4000 /
    // 210000 = 15. The minimum of 1 keeps the divisions below from dividing by zero.
    unitWidth_ = std::max(1, static_cast<int>(static_cast<long long>(shownWidth) * kUnitMicrometres / across));
    unitHeight_ = std::max(1, static_cast<int>(static_cast<long long>(shownHeight) * kUnitMicrometres / down));
    const int clientWidth = client.right - client.left, clientHeight = client.bottom - client.top;
    visibleUnitsX_ = clientWidth / unitWidth_;
    visibleUnitsY_ = clientHeight / unitHeight_;
    // Rounded up, so that a partial unit at the sheet's edge can still be reached: 794 pixels at
    // 15 a unit make 53 units.
    unitsPerSheetX_ = (shownWidth + unitWidth_ - 1) / unitWidth_;
    unitsPerSheetY_ = (shownHeight + unitHeight_ - 1) / unitHeight_;
    // The last position shows the last unit of the sheet (of the last
    // sheet vertically) at the window's far edge.
    horizontalMax = unitsPerSheetX_ - visibleUnitsX_;
    // With three sheets of 75 units and 40 units visible the last position is 225 - 40 = 185.
    verticalMax = sheets * unitsPerSheetY_ - visibleUnitsY_;
    if (clientWidth >= shownWidth) offsetX_ = (clientWidth - shownWidth) / 2;
    if (clientHeight >= shownHeight) offsetY_ = (clientHeight - shownHeight) / 2;
  } else {
    // Zero pixels per unit marks the levels below 100%, where ScrollToSheet must not place a
    // point. One position then stands for one whole sheet.
    unitWidth_ = unitHeight_ = 0;
    visibleUnitsX_ = visibleUnitsY_ = 1;
    unitsPerSheetX_ = unitsPerSheetY_ = 1;
    verticalMax = sheets - 1;
  }
  const struct { int bar, maximum; } bars[] = {{SB_HORZ, horizontalMax}, {SB_VERT, verticalMax}};
  for (const auto& b : bars) {
    if (b.maximum > 0) {
      SetScrollRange(window_, b.bar, 0, b.maximum, TRUE);
      ShowScrollBar(window_, b.bar, TRUE);
    } else {
      SetScrollRange(window_, b.bar, 0, 0, TRUE);
      SetScrollPos(window_, b.bar, 0, TRUE);
      ShowScrollBar(window_, b.bar, FALSE);
    }
  }
  // After pages went away the old position can name a sheet that no longer exists.
  if (GetCurrentSheet() >= sheets) SetScrollPos(window_, SB_VERT, verticalMax, TRUE);
  OnViewChanged();
}

// Works in two steps: the code gives a target position, then a vertical target is adjusted at the
// sheet's edges, so that the line and page steps do not stop with the view across two sheets. Only
// a changed position redraws.
void CPageView::OnScroll(int bar, int code, int thumbPosition) {
  if (!window_) return;
  const int position = GetScrollPos(window_, bar);
  int low = 0, high = 0;
  GetScrollRange(window_, bar, &low, &high);
  const int visible = bar == SB_HORZ ? visibleUnitsX_ : visibleUnitsY_;
  int next = position;
  switch (code) {
    case SB_LINEUP:
      next = position - 1;
      break;
    case SB_LINEDOWN:
      next = position + 1;
      break;
    case SB_PAGEUP:
      next = position - visible;
      break;
    case SB_PAGEDOWN:
      next = position + visible;
      break;
    case SB_THUMBPOSITION:
      tip_.reset();
      next = thumbPosition;
      break;
    case SB_THUMBTRACK:
      // The box is only dragged: the tip says where it would land.
      if (bar == SB_VERT && high > low) ShowPageTip(thumbPosition);
      return;
    case SB_TOP:
      next = low;
      break;
    case SB_BOTTOM:
      next = high;
      break;
    default:
      return;
  }
  if (bar == SB_VERT) {
    const int u = unitsPerSheetY_;
    const int sheet = u > 0 ? position / u : 0;
    // The sheet's first position, the next sheet's first position, and the last one that still
    // fills the view from this sheet. With 75 units a sheet, 40 visible and position 100 these are
    // 75, 150 and 110.
    const int first = sheet * u, following = (sheet + 1) * u, last = following - visibleUnitsY_;
    switch (code) {
      // A step above the sheet's top goes to the end of the sheet before: from 75 to 35, not to
      // 74.
      case SB_LINEUP:
        if (next < first) next = first - visibleUnitsY_;
        break;
      // A step past the sheet's end goes to the top of the next: from 110 to 150.
      case SB_LINEDOWN:
        if (next > last) next = following;
        break;
      // A page step stops at the sheet's edge before it leaves the sheet: Page Up goes from 100 to
      // 75 and then to 35, Page Down from 80 to 110 and then to 150.
      case SB_PAGEUP:
        next = position > first ? first : first - visibleUnitsY_;
        break;
      case SB_PAGEDOWN:
        next = position < last ? last : following;
        break;
      case SB_THUMBPOSITION:
      case SB_BOTTOM:
        // Landing in another sheet shows that sheet from its top: 185 becomes 150 when coming from
        // sheet 0. A second SB_BOTTOM, now on the same sheet, goes on to 185.
        if (u > 0 && next / u != sheet) next = next / u * u;
        break;
      default:
        break;
    }
  }
  // The steps above may leave the range at either end: Page Up at position 0 asks for -40.
  // std::clamp needs an upper bound that is not below the lower one.
  next = std::clamp(next, low, std::max(low, high));
  if (next == position) return;
  StopRedraw();
  SetScrollPos(window_, bar, next, TRUE);
  OnViewChanged();
  if ((zoomLevel_ & kLevelMask) >= kZoom100) {
    if (bar == SB_HORZ) {
      offsetX_ = -next * unitWidth_;
    } else {
      // The offset counts from the current sheet's top, not from the first sheet's: position 160
      // with 75 units a sheet and 15 pixels a unit gives -(10 * 15) = -150.
      offsetY_ = -(next % unitsPerSheetY_) * unitHeight_;
    }
  }
  InvalidateRect(window_, nullptr, TRUE);
}

// Without percentPoint the sheet is shown from its top. With it, that point of the sheet, in
// percent of its width and height, is brought under screenPoint, or to the client area's corner
// when there is none. A sheet number out of range is ignored, which lets the Up and Down keys run
// against the ends.
void CPageView::ScrollToSheet(int sheet, const POINT* screenPoint, const int* percentPoint) {
  if (!window_ || sheet < 0 || sheet >= CountSheets()) return;
  StopRedraw();
  const int u = unitsPerSheetY_;
  if (percentPoint && unitWidth_ > 0 && unitHeight_ > 0) {
    // The point in scroll units: 50 percent of 53 units is unit 26. Vertically the units of the
    // sheets before are added.
    const int tx = unitsPerSheetX_ * percentPoint[0] / 100;
    const int ty = sheet * u + u * percentPoint[1] / 100;
    POINT anchor{0, 0};
    if (screenPoint) {
      anchor = *screenPoint;
      ScreenToClient(window_, &anchor);
    }
    const RECT client = GetClient();
    if (RangeMaximum(window_, SB_HORZ) > 0) {
      // Unit 26 at 15 pixels under a point 300 pixels in gives -390 + 300 = -90, which is position
      // 6. The division and multiplication round to whole units, as the bar cannot hold less; the
      // limit of 0 keeps the sheet's left edge from moving into the window.
      const int offset = std::min(0, (-tx * unitWidth_ + anchor.x - client.left) / unitWidth_ * unitWidth_);
      SetScrollPos(window_, SB_HORZ, -offset / unitWidth_, TRUE);
      // The offset follows the position the range allowed.
      offsetX_ = -GetScrollPos(window_, SB_HORZ) * unitWidth_;
    }
    if (RangeMaximum(window_, SB_VERT) > 0) {
      const int offset = std::min(0, (-(ty % u) * unitHeight_ + anchor.y - client.top) / unitHeight_ * unitHeight_);
      SetScrollPos(window_, SB_VERT, sheet * u - offset / unitHeight_, TRUE);
      offsetY_ = -(GetScrollPos(window_, SB_VERT) % u) * unitHeight_;
    }
  } else {
    SetScrollPos(window_, SB_VERT, sheet * u, TRUE);
    // With nothing to scroll, the centring offset set by UpdateScrollBars stays.
    if ((zoomLevel_ & kLevelMask) >= kZoom100 && RangeMaximum(window_, SB_VERT) > 0) offsetY_ = 0;
  }
  OnViewChanged();
  InvalidateRect(window_, nullptr, TRUE);
}

// Goes between the normal size, where the view lies among its neighbours, and the enlarged levels,
// where it fills zoomRect_ or the work area. A negative page is resolved before anything changes,
// because UpdateScrollBars gives the scroll position new units.
void CPageView::SetZoom(int page, int level, const POINT* screenPoint, const int* percentPoint) {
  if (!window_ || IsEmpty(zoomRect_) || level == zoomLevel_) return;
  // The current sheet's page; with no visible page the sample sheet's, so
  // that a view whose last page went away can still return to normal.
  if (page < 0) page = GetCurrentSheet();
  const int current = zoomLevel_ & kLevelMask, requested = level & kLevelMask;
  if (current == kZoomNormal && requested != kZoomNormal) {
    StopRedraw();
    // At its normal size the view is a child (WS_CHILD), so the rectangle
    // is in its parent's coordinates and the call cannot fail here.
    (void)GetChildWindowRect(window_, &windowRect_);
    zoomLevel_ = level;
    // Full screen builds the window anew; if the enlarged kind cannot be made, the ordinary kind
    // is tried, so that the view still gets a window.
    if (fullScreen_) {
      GetWorkArea(&zoomRect_);
      if (!CreateViewWindow(true)) (void)CreateViewWindow(false);
    } else {
      MoveWindowToRect(window_, zoomRect_, nullptr);
    }
    // The level OnLeftClick goes to next: a click in the enlarged view leads back to the normal
    // size, and a click after the return enlarges again by clickLevel_.
    returnLevel_ = kZoomBySelf;
    ShowOtherWindows(0);
  } else if (requested == kZoomNormal && current != kZoomNormal) {
    StopRedraw();
    ShowOtherWindows(1);
    zoomLevel_ = level;
    if (fullScreen_) {
      (void)CreateViewWindow(false);
    } else {
      MoveWindowToRect(window_, windowRect_, nullptr);
    }
    returnLevel_ = clickLevel_;
  } else {
    // Both levels are on the same side of the normal size, so the window and its neighbours stay
    // as they are.
    StopRedraw();
    zoomLevel_ = level;
  }
  // Must come before ScrollToSheet, which counts in the units and ranges set here.
  UpdateScrollBars();
  ScrollToSheet(page, screenPoint, percentPoint);
  SetZoomCursor();
  StartCursorTimer();
  OnViewChanged();
}

// In full screen the whole top-level window around the view is shown or hidden; otherwise the
// view's siblings are, as the enlarged view covers their place.
void CPageView::ShowOtherWindows(int show) {
  if (!parent_ || IsEmpty(zoomRect_)) return;
  if (fullScreen_) {
    HWND top = parent_;
    while ((GetWindowLongA(top, GWL_STYLE) & WS_CHILD) && GetParent(top)) top = GetParent(top);
    ShowAndEnableWindow(top, show, -1);
    return;
  }
  for (HWND child = GetWindow(parent_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (child == window_) continue;
    RECT client{};
    GetClientRect(child, &client);
    // A child without a client area is left as it is, both on hiding and on showing.
    if (!IsEmpty(client)) ShowWindow(child, show ? SW_SHOW : SW_HIDE);
  }
}

// The page area moved by the scroll or centring offset, so that it can be compared with mouse
// positions in client coordinates.
RECT CPageView::PageRect() const {
  RECT area = ScreenGeometry().pageArea;
  area.left += offsetX_;
  area.right += offsetX_;
  area.top += offsetY_;
  area.bottom += offsetY_;
  return area;
}

// One sheet is shown at a time, so a hit can only be the current sheet. On a miss the result is -1
// and pageRect is all zeros.
int CPageView::HitTest(int x, int y, RECT* pageRect) const {
  if (pageRect) *pageRect = RECT{};
  if (!window_ || visiblePages_ <= 0) return -1;
  const RECT area = PageRect();
  if (!Contains(area, POINT{x, y})) return -1;
  if (pageRect) *pageRect = area;
  return GetCurrentSheet();
}

// Turns a file and its raw page into the index counted over all visible pages: with 3 visible
// pages in the file before, visible page 2 of this file is index 5. A page that is hidden as
// deleted has no index; the result is then false and *index is untouched.
bool CPageView::GetPageIndex(const CPageRef& ref, int* index) const {
  if (!document_ || !ref.file || ref.page < 0) return false;
  int before = 0;
  for (int position = 0; CSpoolFile* file = document_->GetFile(position); ++position) {
    if (!showDeleted_ && file->IsFileDeleted()) continue;
    if (file == ref.file) {
      const int visible = file->RawToVisible(ref.page, showDeleted_);
      if (visible < 0) return false;
      *index = before + visible;
      return true;
    }
    before += file->GetNumPages(showDeleted_);
  }
  return false;
}

CString CPageView::GetZoomText() const {
  char text[32];
  const int level = zoomLevel_ & kLevelMask;
  if (level >= kZoom100 && level <= kZoom400) {
    std::snprintf(text, sizeof text, "zoom: %d%%", level == kZoom100 ? 100 : level == kZoom200 ? 200 : 400);
  } else {
    const SheetGeometry geometry = ScreenGeometry();
    // Rounded down: a sheet 1123 pixels high shown at 561 gives 49 percent.
    const int percent = geometry.sheetHeight > 0 ? geometry.displayedHeight * 100 / geometry.sheetHeight : 0;
    std::snprintf(text, sizeof text, "zoom: %d%%", percent);
  }
  return CString(text);
}

// Deletes or restores pages while deleted pages are shown; otherwise it zooms in on the clicked
// point or back out.
void CPageView::OnLeftClick(POINT client, bool shift) {
  if (!showDeleted_ && IsEmpty(zoomRect_)) return;
  RECT pageRect{};
  const int page = HitTest(client.x, client.y, &pageRect);
  if (page < 0) return;
  if (showDeleted_) {
    CPageRef ref;
    if (!GetPageRef(page, &ref)) return;
    // A plain click sets the anchor and picks the action from that page's state: a deleted page is
    // restored, another one deleted. A Shift click repeats this action over the range, whatever
    // the states of its pages.
    if (!shift || selectionAnchor_ < 0) {
      selectionAnchor_ = page;
      selectionAction_ = ref.file->IsDeletedPage(ref.page) ? 0 : 1;
    }
    // The range runs either way: anchor 5 and a click on 2 edit pages 2 to 5.
    EditRange(std::min(selectionAnchor_, page), std::max(selectionAnchor_, page), selectionAction_ != 0);
    return;
  }
  // SetZoom may move or rebuild the window, so the point is passed on in screen coordinates and as
  // a percentage of the page. A click 100 pixels into a page 400 wide is 25 percent.
  POINT screen = client;
  ClientToScreen(window_, &screen);
  const LONG width = std::max<LONG>(1, pageRect.right - pageRect.left);
  const LONG height = std::max<LONG>(1, pageRect.bottom - pageRect.top);
  const int percent[2] = {static_cast<int>((client.x - pageRect.left) * 100 / width),
                          static_cast<int>((client.y - pageRect.top) * 100 / height)};
  SetZoom(page, (zoomLevel_ & kLevelMask) != kZoomNormal ? returnLevel_ : clickLevel_, &screen, percent);
}

// The whole range is one command with one document change, reported as 2000 whether it deletes or
// restores.
void CPageView::EditRange(int first, int last, bool remove) {
  OnBeforeCommand(2000, nullptr);
  // The references first: deleting renumbers the visible pages.
  for (int index = first; index <= last; ++index) {
    CPageRef ref;
    if (!GetPageRef(index, &ref)) continue;
    if (remove) {
      (void)ref.file->DeletePage(ref.page);
    } else {
      (void)ref.file->UndeletePage(ref.page);
    }
  }
  OnDocumentChanged();
  OnAfterCommand(2000, nullptr);
}

// Handles keys only while the view is enlarged; the result tells whether the key was used. The
// high word of the key data is passed on as the flags KeyCommand tests.
bool CPageView::OnPopupKey(UINT message, int key, LPARAM data) {
  if ((zoomLevel_ & kLevelMask) == kZoomNormal) return false;
  if (message == WM_KEYDOWN) return KeyCommand(key, LOWORD(data), HIWORD(data)) != 0;
  const bool menuKey = (message == WM_KEYUP && key == VK_APPS) ||
                       (message == WM_SYSKEYDOWN && key == VK_F10 && GetKeyState(VK_SHIFT) < 0);
  if (menuKey) OpenMenuForSheet();
  return menuKey;
}

int CPageView::KeyCommand(int key, int repeat, UINT flags) {
  (void)repeat;
  // An auto-repeated scroll key (bit 14 of the key data: the key was down
  // already) is dropped while a pass draws, so that scrolling does not pile
  // up behind a slow page.
  if (key >= VK_PRIOR && key <= VK_DOWN && (flags & 0x4000) && IsRedrawing()) return 1;
  const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
  const int sheet = GetCurrentSheet();
  // Without visible pages the commands get -1.
  const int page = visiblePages_ > 0 ? sheet : -1;
  switch (key) {
    case VK_ESCAPE:
      SetZoom(-1, kZoomBySelf);
      return 1;
    case VK_PRIOR:
      OnScroll(SB_VERT, SB_PAGEUP, 0);
      return 1;
    case VK_NEXT:
      OnScroll(SB_VERT, SB_PAGEDOWN, 0);
      return 1;
    case VK_END:
      OnScroll(SB_VERT, SB_BOTTOM, 0);
      return 1;
    case VK_HOME:
      OnScroll(SB_VERT, SB_TOP, 0);
      return 1;
    // SB_LINELEFT and SB_LINERIGHT have the same values as SB_LINEUP and SB_LINEDOWN, so OnScroll
    // serves both bars with one switch.
    case VK_LEFT:
      OnScroll(SB_HORZ, SB_LINELEFT, 0);
      return 1;
    case VK_RIGHT:
      OnScroll(SB_HORZ, SB_LINERIGHT, 0);
      return 1;
    case VK_UP:
      ScrollToSheet(sheet - 1);
      return 1;
    case VK_DOWN:
      ScrollToSheet(sheet + 1);
      return 1;
    case VK_INSERT:
      CarryOutCommand(control ? 2008 : 2007, page);
      return 1;
    case VK_DELETE:
      CarryOutCommand(shift ? 2001 : 2000, page);
      return 1;
    case VK_F10:
      if (!shift) return 0;
      OpenMenuForSheet();
      return 1;
    case 'B':
      if (!control) return 0;
      CarryOutCommand(2030, page);
      return 1;
    default:
      return 0;
  }
}

void CPageView::CarryOutCommand(int command, int page, const POINT* clickPoint, const int* percentPoint) {
  CPageRef ref;
  const bool hasPage = GetPageRef(page, &ref);
  // The frame around an edit: notice before, the change, the document's update, notice after. If a
  // deletion leaves no visible page, an enlarged view returns to its normal size.
  auto edit = [&](int code, auto operation, bool backToNormal) {
    if (!hasPage) return;
    OnBeforeCommand(code, nullptr);
    operation();
    OnDocumentChanged();
    OnAfterCommand(code, nullptr);
    if (backToNormal && (zoomLevel_ & kLevelMask) != kZoomNormal && visiblePages_ == 0) SetZoom(-1, kZoomBySelf);
  };
  switch (command) {
    case 2000:
      edit(
          2000, [&] { (void)ref.file->DeletePage(ref.page); }, true);
      break;
    case 2001:
      edit(
          2001, [&] { (void)ref.file->UndeletePage(ref.page); }, false);
      break;
    case 2002:
      edit(
          2002, [&] { (void)ref.file->DeleteAllPages(); }, true);
      break;
    case 2003:
      edit(
          2003, [&] { (void)ref.file->UndeleteAllPages(); }, false);
      break;
    case 2004:
      // Needs no page: when all pages are deleted and hidden there is none to refer to. Clearing
      // the anchor makes the next Shift click start a new range.
      if (!document_) break;
      OnBeforeCommand(2004, nullptr);
      document_->UndeleteAll();
      OnDocumentChanged();
      OnAfterCommand(2004, nullptr);
      selectionAnchor_ = -1;
      break;
    case 2005:
    case 2006:
      SetShowDeleted(command == 2005 ? 1 : 0);
      break;
    case 2007:
    // 2007 inserts before the page, 2008 behind it: for page 4 at position 4 or 5.
    case 2008:
      if (!hasPage) break;
      OnBeforeCommand(command, &ref);
      (void)ref.file->InsertPage(ref.page + (command == 2008 ? 1 : 0));
      OnDocumentChanged();
      OnAfterCommand(command, &ref);
      break;
    case 2009: {
      TextCopyOptions options;
      CopySheetToClipboard(GetCurrentSheet(), kSheetToText, &options);
      break;
    }
    case 2010:
      CopySheetToClipboard(GetCurrentSheet(), kSheetToMetafile, nullptr);
      break;
    case 2011:
      if (hasPage) SetZoom(page, kZoomBySelf);
      break;
    case 2012:
    case 2013:
    case 2014:
    case 2015:
      // The level is computed from the command, 2012 giving 1 and 2015 giving 4, so the command
      // numbers and the zoom levels must keep the same order.
      if (hasPage) SetZoom(page, command - 2011, clickPoint, percentPoint);
      break;
    case 2030:
      if (!hasPage) break;
      // The two notices are the whole command; nothing changes between them here.
      OnBeforeCommand(2030, &ref);
      OnAfterCommand(2030, &ref);
      break;
    default:
      break;
  }
}

void CPageView::PushSettings(int flags) {
  // A push on a full stack saves nothing, and so its pop restores nothing:
  // the pop must not take the entry of an earlier push.
  if (undoCount_ >= 8) {
    // Ten pushes leave eight entries and a count of two, so the first two pops restore nothing.
    ++undoOverflow_;
    return;
  }
  undo_[undoCount_++] = SavedSettings{flags, zoomLevel_, coloredTextType_};
}

// Pushes and pops must pair up. The unsaved pushes are the latest ones, so they are taken back
// first.
void CPageView::PopSettings() {
  if (undoOverflow_ > 0) {
    --undoOverflow_;
    return;
  }
  if (undoCount_ == 0) return;
  const SavedSettings& saved = undo_[--undoCount_];
  // All values are saved on each push; the flags given then decide what comes back: 0x40 the zoom
  // level, 0x80 the coloured text type.
  if (saved.flags & 0x40) zoomLevel_ = saved.zoomLevel;
  if (saved.flags & 0x80) coloredTextType_ = saved.coloredTextType;
}
