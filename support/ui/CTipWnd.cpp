/*
 * Shows a text in a small popup that takes no activation when it appears. The constructor prepares
 * the font and the window class, and Create or CreateAt then makes the window and stores the
 * object's pointer in its user data, through which the static window procedure reaches Paint.
 * ShowText keeps the text as the window's own title and Paint reads it back from there, so the
 * object holds no copy. Until one of the create calls has succeeded, ShowText does nothing.
 */
#include "support/ui/CTipWnd.h"

#include <algorithm>

#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_extent.h"
#include "platform/gdi/text_metrics.h"
#include "platform/gdi/text_out.h"
#include "platform/mfc/cstringarray.h"
#include "platform/user/metrics.h"
#include "platform/user/painting.h"
#include "platform/user/show_commands.h"
#include "platform/user/system_parameters.h"
#include "platform/user/text_drawing.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/ListText.h"
#include "support/ui/WindowPlacement.h"

namespace {

const TCHAR kTipClassName[] = TEXT("VqxTipWnd");

// Made with the class and never deleted: the class paints every tip's
// background with it for as long as the process runs.
HBRUSH TipBrush() {
  static const HBRUSH brush = CreateSolidBrush(kTipColour);
  return brush;
}

void RegisterTipClass(WNDPROC procedure) {
  WNDCLASS cls{};
  // GetClassInfo succeeds once the class is registered, so later tips reuse it together with its
  // brush.
  if (GetClassInfo(ProductInfo.ModuleInstance, kTipClassName, &cls)) return;
  // The system keeps the screen image under the tip and puts it back on hiding, which spares the
  // windows below a repaint.
  cls.style = CS_SAVEBITS;
  cls.lpfnWndProc = procedure;
  cls.hInstance = ProductInfo.ModuleInstance;
  cls.hbrBackground = TipBrush();
  cls.lpszClassName = kTipClassName;
  RegisterClass(&cls);
}

HFONT StatusFont() {
  NONCLIENTMETRICS metrics{};
  metrics.cbSize = sizeof(metrics);
  // With a null font the SelectObject calls fail and the device context keeps its default font.
  if (!SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return nullptr;
  return CreateFontIndirect(&metrics.lfStatusFont);
}

bool HasLineBreak(const CString& text) { return text.Find(TEXT('\r')) >= 0 || text.Find(TEXT('\n')) >= 0; }

}  // namespace

CTipWnd::CTipWnd() : font_(StatusFont()) { RegisterTipClass(&CTipWnd::Procedure); }

CTipWnd::~CTipWnd() {
  if (window_ && IsWindow(window_)) {
    // DestroyWindow sends messages to Procedure; with the pointer cleared first, none of them
    // reaches an object that is being destroyed.
    SetWindowLongPtr(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

BOOL CTipWnd::CreateWindowAt(const RECT& rect) {
  window_ = CreateWindowEx(WS_EX_TOOLWINDOW, kTipClassName, TEXT(""), WS_POPUP | WS_BORDER, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, ProductInfo.ModuleInstance,
                           nullptr);
  if (!window_) return FALSE;
  // Messages sent during CreateWindowEx arrive before this pointer is set, so Procedure has to
  // cope with a null one.
  SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return TRUE;
}

BOOL CTipWnd::Create(int x, int y, int alignment) {
  if (window_) return TRUE;
  if (!CreateWindowAt(RECT{x, y, x, y})) return FALSE;
  autoSize_ = TRUE;
  anchorX_ = x;
  alignment_ = alignment;
  const HDC dc = GetDC(window_);
  const HGDIOBJ previous = SelectObject(dc, font_.get());
  TEXTMETRIC metrics{};
  const BOOL measured = GetTextMetrics(dc, &metrics);
  SelectObject(dc, previous);
  ReleaseDC(window_, dc);
  // A failed measurement counts as zeros, which leaves a line height of 0 and a margin of the
  // borders alone.
  if (!measured) metrics = TEXTMETRIC{};
  lineHeight_ = metrics.tmHeight + metrics.tmExternalLeading;
  // A line height of 15 with 1-pixel borders gives 15 / 5 + 2 = 5.
  margin_ = lineHeight_ / 5 + 2 * GetSystemMetrics(SM_CYBORDER);
  return TRUE;
}

BOOL CTipWnd::CreateAt(const RECT& rect) {
  if (window_) return TRUE;
  if (!CreateWindowAt(rect)) return FALSE;
  // ShowText now skips all measuring, so lineHeight_ and margin_ stay 0 for a fixed tip.
  autoSize_ = FALSE;
  anchorX_ = rect.left;
  alignment_ = kAlignLeft;
  return TRUE;
}

void CTipWnd::ShowText(LPCTSTR text) {
  if (!window_) return;
  if (autoSize_) {
    RECT work;
    GetWorkArea(&work);
    CStringArray lines;
    const int count = SplitTextLines(text, ProductInfo.DbcsUiFont, lines);
    const HDC dc = GetDC(window_);
    const HGDIOBJ previous = SelectObject(dc, font_.get());
    int width = 0;
    for (int i = 0; i < count; ++i) {
      SIZE extent{0, 0};
      GetTextExtentPoint32(dc, lines[i], lines[i].GetLength(), &extent);
      width = std::max(width, static_cast<int>(extent.cx));
    }
    SelectObject(dc, previous);
    ReleaseDC(window_, dc);
    // Multiplying before dividing keeps the 5% in integer arithmetic: a widest line of 100 with
    // 1-pixel borders gives 102 * 105 / 100 = 107.
    width = (width + 2 * GetSystemMetrics(SM_CXBORDER)) * 105 / 100;
    const int height = lineHeight_ * count + margin_;
    int left = anchorX_;
    // For anchor 200 and width 107, centring starts the tip at 200 - 53 = 147 and right alignment
    // at 93.
    if (alignment_ == kAlignCentre) left -= width / 2;
    if (alignment_ == kAlignRight) left -= width;
    if (left + width > work.right) left = std::max(static_cast<int>(work.right) - width, static_cast<int>(work.left));
    RECT now;
    // Only the x anchor is stored, so the top is read back from the window itself.
    GetWindowRect(window_, &now);
    SetWindowPos(window_, nullptr, left, now.top, width, height, SWP_NOACTIVATE | SWP_NOZORDER);
  }
  SetWindowText(window_, text);
  InvalidateRect(window_, nullptr, TRUE);
  ShowWindow(window_, SW_SHOWNOACTIVATE);
  // Paints at once instead of waiting for the message loop to get to WM_PAINT.
  UpdateWindow(window_);
}

void CTipWnd::Paint() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window_, &paint);
  if (!dc) return;
  const HGDIOBJ previousFont = SelectObject(dc, font_.get());
  const COLORREF previousBack = SetBkColor(dc, kTipColour);
  const int length = GetWindowTextLength(window_);
  CString text;
  GetWindowText(window_, text.GetBuffer(length + 1), length + 1);
  text.ReleaseBuffer();
  RECT client;
  GetClientRect(window_, &client);
  if (!HasLineBreak(text)) {
    // DT_VCENTER works only together with DT_SINGLELINE, hence the separate branch for texts with
    // line breaks.
    DrawText(dc, text, text.GetLength(), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  } else {
    client.left += 2 * GetSystemMetrics(SM_CXBORDER);
    client.top += GetSystemMetrics(SM_CYBORDER);
    DrawText(dc, text, text.GetLength(), &client, 0);
  }
  SetBkColor(dc, previousBack);
  SelectObject(dc, previousFont);
  EndPaint(window_, &paint);
}

LRESULT CTipWnd::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CTipWnd* tip = reinterpret_cast<CTipWnd*>(GetWindowLongPtr(window, GWLP_USERDATA));
  if (message == WM_PAINT && tip) {
    tip->Paint();
    return 0;
  }
  // WM_NCDESTROY is the last message a window gets. Dropping the handle here lets Create make a
  // new window and keeps the destructor off a dead one.
  if (message == WM_NCDESTROY && tip) tip->window_ = nullptr;
  return DefWindowProc(window, message, wParam, lParam);
}
