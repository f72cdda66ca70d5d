/*
 * Turns a static control into a clickable link by taking over its window procedure. The control's
 * user data points to the object, so Procedure can find it and pass each message to Handle, which
 * paints, hit-tests, sets the cursor or opens the target, and gives the rest to the previous
 * procedure. Painting and clicking meet in the colour member: a successful open changes it and
 * invalidates the control, and the next paint picks it up. WM_NCDESTROY undoes the hook and ends
 * the object's use of the window.
 */
#include "support/ui/dialogs/CStaticLink.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_extent.h"
#include "platform/gdi/text_out.h"
#include "platform/mfc/cstring.h"
#include "platform/user/controls.h"
#include "platform/user/cursor.h"
#include "platform/user/painting.h"
#include "platform/user/text_drawing.h"
#include "support/base/ProductInfo.h"
#include "support/ui/WindowPlacement.h"

namespace {

// Loaded by the first link that needs it and kept for the process.
HCURSOR g_handCursor = nullptr;

// The largest static type that holds text (SS_LEFT, SS_CENTER, SS_RIGHT).
constexpr DWORD kLastTextStatic = SS_RIGHT;
constexpr UINT kCtlColorStatic = 6;  // CTLCOLOR_STATIC

CString WindowText(HWND window) {
  const int length = GetWindowTextLength(window);
  CString text;
  GetWindowText(window, text.GetBuffer(length + 1), length + 1);
  text.ReleaseBuffer();
  return text;
}

HFONT ControlFont(HWND window) {
  const HFONT font = reinterpret_cast<HFONT>(SendMessage(window, WM_GETFONT, 0, 0));
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace

CStaticLink::CStaticLink(LPCTSTR targetText, BOOL autoDelete) : autoDelete_(autoDelete) { target.SetText(targetText); }

// After WM_NCDESTROY window_ is null, so this acts only when the object goes first; the control
// then carries on with its previous procedure.
CStaticLink::~CStaticLink() {
  if (window_ && IsWindow(window_)) {
    SetWindowLongPtr(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    SetWindowLongPtr(window_, GWLP_USERDATA, 0);
  }
}

BOOL CStaticLink::SubclassDlgItem(UINT id, HWND dialog) {
  return SubclassWindow(GetDlgItem(dialog, static_cast<int>(id)));
}

BOOL CStaticLink::SubclassWindow(HWND control) {
  if (window_ || !control || !IsWindow(control)) return FALSE;
  window_ = control;
  // The user data must be set before the procedure is swapped: while the pointer is null,
  // Procedure sends messages to DefWindowProc, past the control's own procedure.
  SetWindowLongPtr(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  previous_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CStaticLink::Procedure)));
  return TRUE;
}

bool CStaticLink::IsTextStatic() const {
  return (static_cast<DWORD>(GetWindowLong(window_, GWL_STYLE)) & 0xFF) <= kLastTextStatic;
}

HBRUSH CStaticLink::CtlColor(HDC dc, UINT) {
  if (!IsTextStatic()) return nullptr;
  // The underlined copy is made once and kept, so a later font change of the control does not
  // reach it. When GetObject or CreateFontIndirect fails, font_ stays empty, the DC keeps its font
  // and the next call tries again.
  if (!font_) {
    LOGFONT description{};
    if (GetObject(ControlFont(window_), sizeof(description), &description)) {
      description.lfUnderline = 1;
      font_.reset(CreateFontIndirect(&description));
    }
  }
  if (font_) SelectObject(dc, font_.get());
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  return brush_ ? brush_.get() : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void CStaticLink::OnLButtonDown() {
  // The control's text becomes the target at the first click and stays it, so text set on the
  // control later is not opened.
  if (target.GetText().IsEmpty()) {
    const CString text = WindowText(window_);
    if (text.IsEmpty()) return;
    target.SetText(text);
  }
  if (reinterpret_cast<ULONG_PTR>(target.Open()) <= 32) return;
  colour = kVisitedLinkColour;
  InvalidateRect(window_, nullptr, TRUE);
}

LRESULT CStaticLink::OnNcHitTest(POINT) { return HTCLIENT; }

BOOL CStaticLink::OnSetCursor() {
  if (!g_handCursor) g_handCursor = LoadCursor(ProductInfo.ResourceInstance, MAKEINTRESOURCE(kLinkCursorId));
  if (!g_handCursor) return FALSE;
  SetCursor(g_handCursor);
  return TRUE;
}

void CStaticLink::SizeToText() {
  if (!window_) return;
  const CString text = WindowText(window_);
  const HDC dc = GetDC(window_);
  const HGDIOBJ previous = SelectObject(dc, ControlFont(window_));
  SIZE extent{0, 0};
  GetTextExtentPoint32(dc, text.GetString(), text.GetLength(), &extent);
  SelectObject(dc, previous);
  ReleaseDC(window_, dc);
  RECT rect;
  GetWindowRectInParent(GetParent(window_), window_, &rect);
  const DWORD style = static_cast<DWORD>(GetWindowLong(window_, GWL_STYLE)) & SS_TYPEMASK;
  int left = rect.left;
  // With a control from 10 to 110 and a text 40 wide, centring gives 60 - 20 = 40 and right
  // alignment 110 - 40 = 70.
  if (style == SS_CENTER) left = (rect.left + rect.right) / 2 - extent.cx / 2;
  if (style == SS_RIGHT) left = rect.right - extent.cx;
  SetWindowPos(window_, nullptr, left, rect.top, extent.cx, rect.bottom - rect.top, SWP_NOZORDER);
}

void CStaticLink::SetBackgroundColor(COLORREF background) {
  brush_.reset();
  brush_.reset(CreateSolidBrush(background));
}

void CStaticLink::SetLinkFont(HFONT font) { font_.reset(font); }

void CStaticLink::PostNcDestroy() {
  if (autoDelete_) delete this;
}

void CStaticLink::Paint() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window_, &paint);
  if (!dc) return;
  const int saved = SaveDC(dc);
  const HBRUSH brush = CtlColor(dc, kCtlColorStatic);
  RECT client;
  GetClientRect(window_, &client);
  if (brush != GetStockObject(NULL_BRUSH)) FillRect(dc, &client, brush);
  const DWORD style = static_cast<DWORD>(GetWindowLong(window_, GWL_STYLE)) & SS_TYPEMASK;
  const UINT align = style == SS_CENTER ? DT_CENTER : style == SS_RIGHT ? DT_RIGHT : DT_LEFT;
  const CString text = WindowText(window_);
  DrawText(dc, text.GetString(), text.GetLength(), &client, align);
  // Takes the link font out of the DC again, so that font_ can be deleted later by SetLinkFont or
  // the destructor.
  RestoreDC(dc, saved);
  EndPaint(window_, &paint);
}

LRESULT CStaticLink::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      if (!IsTextStatic()) break;
      Paint();
      return 0;
    case WM_NCHITTEST:
      // The casts to SHORT keep the sign of screen coordinates: 0xFFF6 is -10, a point on a
      // monitor left of the primary one.
      return OnNcHitTest(POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
    case WM_SETCURSOR:
      if (OnSetCursor()) return TRUE;
      break;
    case WM_LBUTTONDOWN:
      OnLButtonDown();
      return 0;
    case WM_NCDESTROY: {
      // Copied to locals because PostNcDestroy may delete the object, after which no member may be
      // read. window_ is cleared before that, so that the destructor leaves the dying window
      // alone.
      const HWND window = window_;
      const WNDPROC previous = previous_;
      SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      SetWindowLongPtr(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      const LRESULT result = CallWindowProc(previous, window, message, wParam, lParam);
      PostNcDestroy();
      return result;
    }
    default:
      break;
  }
  return CallWindowProc(previous_, window_, message, wParam, lParam);
}

LRESULT CStaticLink::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CStaticLink* link = reinterpret_cast<CStaticLink*>(GetWindowLongPtr(window, GWLP_USERDATA));
  if (!link) return DefWindowProc(window, message, wParam, lParam);
  return link->Handle(message, wParam, lParam);
}
