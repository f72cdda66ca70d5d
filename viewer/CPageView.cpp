// The page view: construction, the document's page numbering, sheet
// geometry and the window.
#include "viewer/CPageView.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/muldiv.h"
#include "platform/gdi/dc.h"
#include "platform/user/cursor.h"
#include "platform/user/menu.h"
#include "platform/user/painting.h"
#include "platform/user/scroll_bars.h"
#include "platform/user/system_parameters.h"
#include "platform/user/window.h"
#include "resources/vqxr132_ids.h"
#include "support/base/PlaneGeometry.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/ResourceStrings.h"
#include "support/system/MessagePump.h"
#include "support/system/paper/CStdPaperForms.h"
#include "support/ui/CTipWnd.h"
#include "viewer/CRedrawThread.h"
#include "viewer/CSpoolFileList.h"

namespace {

constexpr char kViewClass[] = "VqPageView";
constexpr int kViewControlId = 0x10000;

CString NoJobText() {
  char text[128];
  return CString(LoadStringArgs(text, sizeof text, kStrNoJobShown));
}

}  // namespace

SheetGeometry ComputeSheetGeometry(const ViewPaper& paper, int level, const RECT& client, bool child, int dpiX,
                                   int dpiY) {
  SheetGeometry geometry;
  // Paper sizes are in thousandths of a millimetre and an inch has 25400 of them: a width of
  // 210000 at 96 dpi gives 794 pixels.
  const int across = MulDiv(paper.width, dpiX, 25400);
  const int down = MulDiv(paper.height, dpiY, 25400);
  const bool portrait = paper.orientation == 1;
  // The orientation alone decides which side is the width, whichever way round the paper's two
  // sizes are stored.
  const int realWidth = portrait ? std::min(across, down) : std::max(across, down);
  const int realHeight = portrait ? std::max(across, down) : std::min(across, down);
  RECT sheet{0, 0, realWidth, realHeight};
  const int zoom = level & 0xFFFF;
  // From 100 % up the sheet keeps its origin at 0,0 and ignores the client area. The lower levels
  // fit it into the client rectangle.
  if (zoom >= kZoom100) {
    const int factor = zoom == kZoom100 ? 1 : zoom == kZoom200 ? 2 : 4;
    sheet.right *= factor;
    sheet.bottom *= factor;
  } else {
    RECT bounds = client;
    if (child) {
      bounds.left += 4;
      bounds.top += 4;
      bounds.right -= 4;
      bounds.bottom -= 4;
    }
    FitRectInRect(bounds, &sheet);
  }
  const int shownWidth = sheet.right - sheet.left;
  // An eighth of an inch shrinks or grows with the sheet: at 96 dpi it is 12 pixels at real size
  // and 24 at 200 %. Both margins use the ratio of the widths, and a paper without width gets
  // none.
  const int dx = realWidth > 0 ? MulDiv(dpiX / 8, shownWidth, realWidth) : 0;
  const int dy = realWidth > 0 ? MulDiv(dpiY / 8, shownWidth, realWidth) : 0;
  geometry.sheet = sheet;
  geometry.pageArea = RECT{sheet.left + dx, sheet.top + dy, sheet.right - dx, sheet.bottom - dy};
  geometry.displayedHeight = sheet.bottom - sheet.top;
  geometry.sheetHeight = realHeight;
  return geometry;
}

CPageView::CPageView() : statusText_(NoJobText()) {
  (void)RedrawDoneMessage();
  // Without a default form the paper stays at size 0, a case for which ComputeSheetGeometry has
  // its width tests.
  if (const PaperForm* form = StdPaperForms.GetDefaultForm()) {
    paper_.id = form->id;
    paper_.width = form->width;
    paper_.height = form->height;
  }
}

// The order matters: stopping the redraw needs both the thread object and the window, and the
// thread object goes before the window it draws in. Clearing the user data keeps the messages of
// DestroyWindow from reaching a view that is being destroyed.
CPageView::~CPageView() {
  StopRedraw();
  redraw_.reset();
  if (window_ && IsWindow(window_)) {
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

bool CPageView::Create(HWND parent, const RECT& windowRect, int scrollStyle, const RECT* zoomRect, int menuEnabled,
                       int fullScreen) {
  parent_ = parent;
  windowRect_ = windowRect;
  scrollStyle_ = scrollStyle;
  zoomRect_ = zoomRect ? *zoomRect : RECT{};
  menuEnabled_ = (ProductInfo.Compatibility & 0x800) ? 0 : menuEnabled;
  fullScreen_ = fullScreen ? 1 : 0;
  clickLevel_ = kZoomBySelf | (fullScreen_ ? kZoomFit : kZoom100);
  // A view that is enlarged when it is moved to another parent keeps its return level.
  if ((zoomLevel_ & 0xFFFF) == kZoomNormal) returnLevel_ = clickLevel_;
  if (!CreateViewWindow(false)) return false;
  // Made once and kept when Create is called again; CreateViewWindow has already stopped any pass
  // on the old window.
  if (!redraw_) redraw_ = std::make_unique<CRedrawThread>(this);
  UpdateScrollBars();
  return true;
}

bool CPageView::CreateViewWindow(bool popup) {
  // The class is registered on the first call only, and the result, success or failure, holds for
  // every later view of the process.
  static const ATOM registered = [] {
    WNDCLASSA cls{};
    cls.style = CS_HREDRAW | CS_VREDRAW;
    cls.lpfnWndProc = &CPageView::WindowProcedure;
    cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    cls.lpszClassName = kViewClass;
    return RegisterClassA(&cls);
  }();
  if (!registered) return false;
  // The running pass must end before its window is destroyed. WM_NCDESTROY clears window_ as well,
  // but a handle that is no longer valid is cleared only below.
  if (window_ && IsWindow(window_)) {
    StopRedraw();
    DestroyWindow(window_);
  }
  window_ = nullptr;
  popup_ = popup;
  if (popup) {
    // The popup window style: popup, border and system menu.
    const DWORD style = WS_POPUP | WS_BORDER | WS_SYSMENU | WS_VISIBLE | WS_DLGFRAME | WS_VSCROLL | WS_HSCROLL;
    // The last argument carries the view to WM_NCCREATE. window_ is set only when this call
    // returns, so handlers that run during creation still find it null.
    window_ = CreateWindowExA(0, kViewClass, "", style, zoomRect_.left, zoomRect_.top, zoomRect_.right - zoomRect_.left,
                              zoomRect_.bottom - zoomRect_.top, nullptr, nullptr, nullptr, this);
    if (window_) ShowScrollBar(window_, SB_BOTH, FALSE);
  } else {
    const DWORD style = WS_CHILD | WS_VISIBLE | (scrollStyle_ ? WS_VSCROLL : 0);
    // For a child window the menu argument is the control's id.
    window_ = CreateWindowExA(0, kViewClass, "", style, windowRect_.left, windowRect_.top,
                              windowRect_.right - windowRect_.left, windowRect_.bottom - windowRect_.top, parent_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kViewControlId)), nullptr, this);
  }
  return window_ != nullptr;
}

void CPageView::UpdatePopupTitle() {
  if (!popup_ || !window_) return;
  char sheet[16], sheets[16], title[256];
  std::snprintf(sheet, sizeof sheet, "%d", GetCurrentSheet() + 1);
  // CountSheets gives at least 1, so an empty document does not show a total of 0.
  std::snprintf(sheets, sizeof sheets, "%d", CountSheets());
  SetWindowTextA(window_,
                 LoadStringArgs(title, sizeof title, kStrPageViewTitle, {ProductInfo.AppTitle, sheet, sheets}));
}

void CPageView::SetDocument(CSpoolFileList* document) {
  document_ = document;
  OnDocumentChanged();
}

void CPageView::StopRedraw() {
  if (!redraw_ || !window_) return;
  redraw_->Stop(FALSE);
  // The completion waiting in the queue is handled now, so that the thread
  // is idle before the view changes; while stopping, what it collected
  // goes back to the window's update region instead of a new pass.
  stopping_ = true;
  const UINT done = RedrawDoneMessage();
  // The message range starts and ends at the completion message, so queued input and paints wait
  // until the change is over.
  DispatchPendingMessages(window_, done, done);
  stopping_ = false;
}

bool CPageView::IsRedrawing() const { return redraw_ && !redraw_->IsIdle(); }

// Reached through the posted completion message, either in the normal message loop or from
// StopRedraw, which stopping_ tells apart. OnAfterPaint thus follows threaded passes as well as
// direct paints.
void CPageView::OnRedrawDone() {
  redraw_->OnDone(stopping_);
  OnAfterPaint();
}

void CPageView::OnPaintView() {
  // Set here, on the window's thread: from the redraw thread it would wait
  // for this thread, which may be waiting for that pass to stop.
  UpdatePopupTitle();
  if (redraw_) {
    redraw_->Invalidate();
    return;
  }
  OnPaint();
}

// Showing or hiding deleted pages shifts the visible indices, so the count, status text and scroll
// ranges are all worked out again.
void CPageView::SetShowDeleted(int show) {
  showDeleted_ = show ? 1 : 0;
  OnDocumentChanged();
}

void CPageView::OnDocumentChanged() {
  // Comes first because a pass under way may still be reading the page count and document that
  // change below.
  StopRedraw();
  statusText_ = NoJobText();
  visiblePages_ = document_ ? document_->GetPageCount(showDeleted_) : 0;
  // Stops at the first page that is not blank: if pages 0 and 1 are blank, page 2 gives the job
  // name and orientation. If every page is blank, the text stays that of no job and the paper
  // keeps its former orientation.
  for (int index = 0; index < visiblePages_; ++index) {
    CPageRef ref;
    if (!GetPageRef(index, &ref)) break;
    const int visible = ref.file->RawToVisible(ref.page, showDeleted_);
    if (ref.file->IsBlankPage(visible, showDeleted_)) continue;
    statusText_ = ref.file->GetJobName();
    paper_.orientation = ref.file->GetOrientation(visible, showDeleted_) == 1 ? 1 : 2;
    break;
  }
  if (document_) document_->SetShown(1);
  if (window_ && IsWindow(window_)) {
    UpdateScrollBars();
    InvalidateRect(window_, nullptr, TRUE);
    if (parent_) InvalidateRect(parent_, nullptr, TRUE);
  }
}

bool CPageView::GetPageRef(int index, CPageRef* out) const {
  *out = CPageRef{};
  return document_ && index >= 0 && document_->LocatePage(index, showDeleted_, out) == 1;
}

RECT CPageView::GetClient() const {
  RECT client{};
  if (window_) GetClientRect(window_, &client);
  return client;
}

LRESULT CPageView::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The view pointer is stored here, from the argument given to CreateWindowExA. Messages that
  // arrive earlier find no view and go to the default handling.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* view = reinterpret_cast<CPageView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // In this switch a return ends the message, while a break passes it on to DefWindowProcA.
  if (view) {
    switch (message) {
      case WM_PAINT:
        view->OnPaintView();
        return 0;
      case WM_ERASEBKGND:
        // Reports the background as erased, so that it is not wiped from under a pass that is
        // still drawing.
        if (view->IsRedrawing()) return 1;
        break;
      case WM_NCPAINT:
        if (view->IsRedrawing()) {
          // The frame is left to the redraw object while a pass is under way, instead of being
          // drawn here at the same time.
          view->redraw_->RequestFrame();
          return 0;
        }
        break;
      case WM_HSCROLL:
      case WM_VSCROLL:
        view->OnScroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
      case WM_MOUSEWHEEL:
        // Any turn scrolls one unit, whatever its size.
        view->OnScroll(SB_VERT, static_cast<short>(HIWORD(wParam)) > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        return 0;
      case WM_CONTEXTMENU:
        // The casts to short keep the sign, since screen points can be negative on a monitor left
        // of or above the main one.
        if (view->OnContextMenu(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))})) {
          return 0;
        }
        break;
      case WM_MOUSEMOVE:
        // An empty zoom rectangle means that the view cannot zoom, so the cursor is left alone.
        if (view->zoomRect_.right > view->zoomRect_.left) {
          SetCursor(view->CursorAt(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}));
        }
        return 0;
      case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && view->zoomRect_.right > view->zoomRect_.left) {
          view->SetZoomCursor();
          return TRUE;
        }
        break;
      case WM_TIMER:
        if (wParam != 1) break;
        // A window timer repeats until it is killed; this one is meant to fire once.
        KillTimer(window, wParam);
        view->SetZoomCursor();
        return 0;
      case WM_SHOWWINDOW:
        if (wParam) {
          view->StartCursorTimer();
          view->OnDocumentChanged();
        }
        break;
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_SYSKEYDOWN:
        if (view->popup_ && view->OnPopupKey(message, static_cast<int>(wParam), lParam)) return 0;
        break;
      case WM_SYSCOMMAND:
        // Closing the enlarged view returns it to normal.
        if ((wParam & 0xFFF0) == SC_CLOSE && (view->zoomLevel_ & 0xFFFF) != kZoomNormal) {
          view->SetZoom(-1, kZoomBySelf);
          return 0;
        }
        break;
      case WM_LBUTTONDOWN:
        view->OnLeftClick(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))},
                          (wParam & MK_SHIFT) != 0);
        return 0;
      default:
        // The message number comes from a function call, so it is tested here rather than in a
        // case label.
        if (message == RedrawDoneMessage() && view->redraw_) {
          view->OnRedrawDone();
          return 0;
        }
        // WM_NCDESTROY is kept from derived classes' OnOtherMessage and handled below.
        if (message != WM_NCDESTROY) {
          bool handled = false;
          const LRESULT result = view->OnOtherMessage(message, wParam, lParam, &handled);
          if (handled) return result;
        }
        break;
    }
  }
  // After this the handle is gone, and methods that test window_ do nothing instead of using it.
  if (view && message == WM_NCDESTROY) view->window_ = nullptr;
  return DefWindowProcA(window, message, wParam, lParam);
}

void CPageView::OnPaint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_, &paint);
  if (!dc) return;
  // A null region draws all pages of the sheet; the DC from BeginPaint already clips to the part
  // that needs painting.
  DrawSheet(dc, nullptr);
  EndPaint(window_, &paint);
  OnAfterPaint();
}
