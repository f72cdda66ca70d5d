// CProgressWnd: making the window, showing it, its texts and bar, and its
// window procedure.
#include "support/ui/CProgressWnd.h"

#include "platform/base/format.h"
#include "platform/base/muldiv.h"
#include "platform/base/tstring.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_extent.h"
#include "platform/gdi/text_metrics.h"
#include "platform/user/controls.h"
#include "platform/user/cursor.h"
#include "platform/user/dialog_message.h"
#include "platform/user/icons.h"
#include "platform/user/menu.h"
#include "platform/user/metrics.h"
#include "platform/user/painting.h"
#include "platform/user/resources.h"
#include "platform/user/system_parameters.h"
#include "platform/user/window.h"
#include "resources/vqxr132_ids.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/ResourceStrings.h"
#include "support/system/COwnerWindowStack.h"
#include "support/system/MessagePump.h"
#include "support/ui/WindowPlacement.h"

namespace {

// Extra bytes start as zero, so the result is null until WM_CREATE has stored the object; callers
// test for that.
CProgressWnd* ObjectOf(HWND window) { return reinterpret_cast<CProgressWnd*>(GetWindowLongPtr(window, 0)); }

}  // namespace

LRESULT ProgressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      // `lpCreateParams` is the `this` that Create passes to CreateWindowEx. It is stored before
      // that call returns, so the messages that follow find the object.
      const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
      SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_ACTIVE || LOWORD(wParam) == WA_CLICKACTIVE) {
        SetFocus(GetDlgItem(window, kProgressCancelId));
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      if (BeginPaint(window, &paint)) EndPaint(window, &paint);
      return 0;
    }
    // Not passed on to DefWindowProc, which would destroy the window while the worker still uses
    // it. Only the flag is set, and the next PumpMessages reports it.
    case WM_CLOSE:
      if (CProgressWnd* object = ObjectOf(window)) object->Cancel();
      return 0;
    case WM_COMMAND:
      // The id equals IDCANCEL, which dialog message handling also sends for Escape, so the key
      // and the button arrive here alike.
      if (LOWORD(wParam) == kProgressCancelId) {
        if (CProgressWnd* object = ObjectOf(window)) object->Cancel();
      }
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

CProgressWnd::CProgressWnd(HINSTANCE classInstance, HINSTANCE resourceInstance, LPCTSTR className, LPCTSTR caption,
                           UINT windowIconId, UINT staticIconId, BOOL cancelButton, LPCTSTR buttonText)
    : classInstance_(classInstance), resourceInstance_(resourceInstance) {
  Create(className, caption, windowIconId, staticIconId, cancelButton, buttonText);
}

CProgressWnd::CProgressWnd(HINSTANCE classInstance, HINSTANCE resourceInstance, LPCTSTR className, StringId captionId,
                           UINT windowIconId, UINT staticIconId, BOOL cancelButton, LPCTSTR buttonText)
    : classInstance_(classInstance), resourceInstance_(resourceInstance) {
  // Zeroed so that a string that cannot be loaded gives an empty caption.
  TCHAR caption[kProgressCaptionSize] = {};
  (void)LoadString(resourceInstance, captionId.Value(), caption, kProgressCaptionSize);
  Create(className, caption, windowIconId, staticIconId, cancelButton, buttonText);
}

CProgressWnd::~CProgressWnd() { Destroy(); }

bool CProgressWnd::RegisterWindowClass(LPCTSTR className) {
  WNDCLASS cls{};
  // A class already registered under this name is taken as it stands, so `className` must not
  // belong to a class with another window procedure or without the extra bytes. The call may write
  // to `cls`, hence the reset after it.
  if (GetClassInfo(classInstance_, className, &cls)) return true;
  cls = WNDCLASS{};
  cls.lpfnWndProc = ProgressWndProc;
  // The object's address; a pointer is wider than the 4 bytes of a 32-bit build.
  cls.cbWndExtra = sizeof(LONG_PTR);
  cls.hInstance = classInstance_;
  // A system colour stands in for a class brush as its index plus one; no brush object is made or
  // needs freeing.
  cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
  cls.lpszClassName = className;
  return RegisterClass(&cls) != 0;
}

// Each early return leaves `window_` null, the state the other methods test for. The screen DC
// serves both for the resolution and for measuring text in CreateControls, so it is released only
// after that.
void CProgressWnd::Create(LPCTSTR className, LPCTSTR caption, UINT windowIconId, UINT staticIconId, BOOL cancelButton,
                          LPCTSTR buttonText) {
  InitCommonControls();
  if (!RegisterWindowClass(className)) return;
  const HDC screen = GetDC(nullptr);
  pixelsX_ = GetDeviceCaps(screen, LOGPIXELSX);
  pixelsY_ = GetDeviceCaps(screen, LOGPIXELSY);
  // At 96 pixels per inch this gives 96 * 7 / 2 = 336 wide and 96 high, the frame and caption
  // included. Show later adds the button's height and the room for a bar.
  width_ = pixelsX_ * 7 / 2;
  height_ = pixelsY_;
  // Without WS_VISIBLE the window stays hidden until Show. `this` reaches WM_CREATE as the
  // creation parameter.
  window_ = CreateWindowEx(0, className, caption, WS_POPUP | WS_CAPTION, 0, 0, width_, height_, OwnerWindows.GetOwner(),
                           nullptr, classInstance_, this);
  if (!window_) {
    ReleaseDC(nullptr, screen);
    return;
  }
  // A window whose icon cannot be loaded works without it.
  if (windowIconId) (void)SetWindowIcons(window_, resourceInstance_, windowIconId);
  CenterWindow(window_, TRUE);
  CreateControls(screen, staticIconId, cancelButton, buttonText);
  ReleaseDC(nullptr, screen);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  PumpMessages();
}

void CProgressWnd::CreateControls(HDC screen, UINT staticIconId, BOOL cancelButton, LPCTSTR buttonText) {
  const int x = pixelsX_;
  const int y = pixelsY_;
  RECT frame{};
  GetWindowRectInParent(window_, window_, &frame);
  // The left edge of the window in its own client coordinates is minus the border width, so adding
  // it twice takes off both borders: 336 with a left edge of -3 gives 330.
  const int clientWidth = width_ + 2 * frame.left;
  const int iconWidth = GetSystemMetrics(SM_CXICON);
  const int iconHeight = GetSystemMetrics(SM_CYICON);
  if (staticIconId) {
    iconControl_ = CreateWindowEx(0, TEXT("static"), TEXT(""), WS_CHILD | WS_VISIBLE | SS_ICON, x / 8, y / 8, iconWidth,
                                  iconHeight, window_, nullptr, classInstance_, nullptr);
    SetIcon(staticIconId);
  }
  NONCLIENTMETRICS metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    // If the metrics cannot be read `font_` stays empty, and WM_SETFONT with a null handle makes
    // the controls draw in the system font.
    font_.reset(CreateFontIndirect(&metrics.lfMessageFont));
  }
  // The font is selected only to measure the line height, and the previous one goes back before
  // the caller releases the DC.
  const HGDIOBJ previous = SelectObject(screen, font_.get());
  TEXTMETRIC text{};
  (void)GetTextMetrics(screen, &text);
  SelectObject(screen, previous);
  const int line = text.tmHeight + text.tmExternalLeading;
  SIZE extent{};
  // Declared at function level because `buttonText` may point into it until the button is made at
  // the end.
  TCHAR defaultText[kProgressButtonTextSize];
  if (cancelButton) {
    if (!buttonText) buttonText = LoadStringArgs(defaultText, kProgressButtonTextSize, kStrCancel);
    (void)GetTextExtentPoint32(screen, buttonText, static_cast<int>(_tcslen(buttonText)), &extent);
  }
  int textX = 0;
  int textY = y / 4;
  int textWidth = clientWidth;
  DWORD textStyle = WS_CHILD | WS_VISIBLE | SS_CENTER;
  if (iconControl_) {
    // Places the text right of the icon, with its first line centred on the icon's height. At 96
    // pixels per inch, with a 32-pixel icon, a line of 16 and a client width of 330: x is 12 + 32
    // + 18 = 62, y is 16 + 12 - 8 = 20 and the width is 330 - 62 - 12 = 256.
    textX = x / 8 + iconWidth + x * 3 / 16;
    textY = iconHeight / 2 + y / 8 - line / 2;
    textWidth = clientWidth - textX - x / 8;
    textStyle = WS_CHILD | WS_VISIBLE;
  }
  textControl_ = CreateWindowEx(0, TEXT("static"), TEXT(""), textStyle, textX, textY, textWidth, 2 * line, window_,
                                nullptr, classInstance_, nullptr);
  // Made without WS_VISIBLE: SetRange or SetRangeStep shows it. The text control is two lines
  // high, so starting three lines below its top leaves one line free between them.
  bar_ = CreateWindowEx(0, TEXT("msctls_progress32"), TEXT(""), WS_CHILD | PBS_SMOOTH, x / 8, textY + 3 * line,
                        clientWidth - x / 4, line * 5 / 4, window_, nullptr, classInstance_, nullptr);
  if (textControl_) SendMessage(textControl_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
  if (!cancelButton) return;
  const int buttonWidth = extent.cx * 3 / 2;
  const int buttonHeight = extent.cy * 3 / 2;
  // This position is provisional. Show adds the button's height to the window's, so the first Show
  // finds a different size and places the button anew.
  const HWND button =
      CreateWindowEx(0, TEXT("button"), buttonText, WS_CHILD | WS_VISIBLE, (width_ - buttonWidth) / 2,
                     height_ - buttonHeight * 3 / 2, buttonWidth, buttonHeight, window_,
                     reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kProgressCancelId)), classInstance_, nullptr);
  if (button) SendMessage(button, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
}

// The handles are cleared at the end, so a second call, such as the destructor's after an explicit
// Destroy, does nothing. The static control does not own the icon it shows, so the icon needs its
// own DestroyIcon.
void CProgressWnd::Destroy() {
  font_.reset();
  if (window_) DestroyWindow(window_);
  if (icon_) DestroyIcon(icon_);
  window_ = iconControl_ = textControl_ = bar_ = nullptr;
  icon_ = nullptr;
}

// The caller takes over the window and the icon it shows. The controls still draw with the font
// this object owns, and the window still holds the object's address for Cancel, so the object must
// outlive the window.
HWND CProgressWnd::Detach() {
  const HWND window = window_;
  window_ = iconControl_ = textControl_ = bar_ = nullptr;
  icon_ = nullptr;
  return window;
}

void CProgressWnd::Show(BOOL show) {
  if (!window_) return;
  const HWND button = GetDlgItem(window_, kProgressCancelId);
  if (show) {
    // Stays all zero without a button, which makes the button height below 0.
    RECT buttonRect{};
    if (button) GetWindowRect(button, &buttonRect);
    const int buttonHeight = buttonRect.bottom - buttonRect.top;
    // At 96 pixels per inch, with a bar and a button 24 high: 96 * 11 / 8 + 24 = 156.
    height_ = (barPresent_ ? pixelsY_ * 11 / 8 : pixelsY_) + buttonHeight;
    RECT now{};
    GetWindowRect(window_, &now);
    // SetPos and StepIt come through here on every step, so the window is resized only when its
    // size really changes, as after the first range is set.
    if (now.right - now.left != width_ || now.bottom - now.top != height_) {
      SetWindowPos(window_, nullptr, 0, 0, width_, height_, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (button) {
        RECT client{};
        GetClientRect(window_, &client);
        const int buttonWidth = buttonRect.right - buttonRect.left;
        // One and a half button heights up from the client area's bottom leaves half a button
        // height free below it.
        SetWindowPos(button, nullptr, (client.right - buttonWidth) / 2, client.bottom - buttonHeight * 3 / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
    // Only the change from hidden to visible sets the focus; later steps of the bar leave it where
    // it is.
    if (!IsWindowVisible(window_)) {
      ShowWindow(window_, SW_SHOWNOACTIVATE);
      UpdateWindow(window_);
      SetFocus(button);
    }
  } else {
    ShowWindow(window_, SW_HIDE);
  }
  // The result is dropped here, but a cancel stays recorded in `cancelled_` and a later pump
  // returns it.
  PumpMessages();
}

int CProgressWnd::SetText(LPCTSTR text) {
  TCHAR line[kProgressTextSize];
  CopyStringBounded(line, kProgressTextSize, text ? text : TEXT(""));
  if (textControl_) {
    SetWindowText(textControl_, line);
    // Paints at once, since the worker may be busy for a long time before it pumps again.
    UpdateWindow(textControl_);
  }
  return PumpMessages();
}

int CProgressWnd::SetTextId(StringId id, std::initializer_list<LPCTSTR> arguments) {
  TCHAR line[kProgressTextSize];
  LoadStringArgs(line, kProgressTextSize, id, arguments);
  return SetText(line);
}

// The image is loaded without LR_SHARED, so this object owns it and destroys it on replacement.
// With sizes of 0, LR_DEFAULTSIZE takes the system's icon size, the same that CreateControls gave
// the control. A failed load leaves the control without an image.
void CProgressWnd::SetIcon(UINT iconId) {
  if (!iconControl_) return;
  if (icon_) DestroyIcon(icon_);
  icon_ = static_cast<HICON>(LoadImage(resourceInstance_, MAKEINTRESOURCE(iconId), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  SendMessage(iconControl_, STM_SETICON, reinterpret_cast<WPARAM>(icon_), 0);
}

void CProgressWnd::SetRange(int low, int high) {
  if (!bar_) return;
  SendMessage(bar_, PBM_SETRANGE32, static_cast<WPARAM>(low), high);
  ShowWindow(bar_, low == 0 && high == 0 ? SW_HIDE : SW_SHOWNOACTIVATE);
  // Set even when the range 0 to 0 hides the bar, so the window keeps its greater height.
  barPresent_ = 1;
}

void CProgressWnd::SetRangeStep(int low, int high, int step) {
  if (!bar_) return;
  SendMessage(bar_, PBM_SETRANGE32, static_cast<WPARAM>(low), high);
  SendMessage(bar_, PBM_SETSTEP, static_cast<WPARAM>(step), 0);
  // Comes after the new range, because the control limits a position to the range it has at that
  // moment.
  SendMessage(bar_, PBM_SETPOS, static_cast<WPARAM>(low), 0);
  ShowWindow(bar_, low == 0 && high == 0 && step == 0 ? SW_HIDE : SW_SHOWNOACTIVATE);
  barPresent_ = 1;
}

void CProgressWnd::SetPos(int position) {
  if (!bar_) return;
  SendMessage(bar_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  // Show also pumps, so every step gives the user a chance to cancel. Nothing is returned here:
  // the worker has to ask IsCancelled or PumpMessages.
  Show(TRUE);
  if (window_ && IsIconic(window_)) ShowPercentage();
}

// Needs a bar and a window; SetPos checks both before calling.
void CProgressWnd::ShowPercentage() {
  const long long position = static_cast<int>(SendMessage(bar_, PBM_GETPOS, 0, 0));
  PBRANGE range{};
  SendMessage(bar_, PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&range));
  // 64-bit: a copy's range is its length in bytes. An empty range is done.
  const long long span = static_cast<long long>(range.iHigh) - range.iLow;
  // Counted from the low end: position 50,000,000 in a range of 0 to 200,000,000 gives 25,
  // although the product of 5,000,000,000 exceeds 32 bits.
  const long long percent = span > 0 ? (position - range.iLow) * 100 / span : 100;
  // The control keeps its position within the range, so the longest text is " 100%", well inside
  // the buffer.
  TCHAR caption[16];
  wsprintf(caption, TEXT(" %d%%"), static_cast<int>(percent));
  SetWindowText(window_, caption);
}

void CProgressWnd::StepIt() {
  if (!bar_) return;
  SendMessage(bar_, PBM_STEPIT, 0, 0);
  Show(TRUE);
}

int CProgressWnd::GetPos() const { return bar_ ? static_cast<int>(SendMessage(bar_, PBM_GETPOS, 0, 0)) : 0; }

BOOL CProgressWnd::GetRange(int* low, int* high) const {
  if (low) *low = 0;
  if (high) *high = 0;
  if (!bar_) return FALSE;
  // With this message a wParam of 1 asks for the low limit and 0 for the high one.
  if (low) *low = static_cast<int>(SendMessage(bar_, PBM_GETRANGE, 1, 0));
  if (high) *high = static_cast<int>(SendMessage(bar_, PBM_GETRANGE, 0, 0));
  return TRUE;
}

void CProgressWnd::TrimSystemMenu() {
  if (!window_) return;
  // FALSE gives the window's own copy of the menu, which may be changed; TRUE would restore the
  // default menu.
  const HMENU menu = GetSystemMenu(window_, FALSE);
  if (!menu) return;
  // From the end, so that deleting keeps the positions still to visit.
  for (int position = GetMenuItemCount(menu) - 1; position >= 0; --position) {
    switch (GetMenuItemID(menu, position)) {
      case SC_MOVE:
      case SC_MINIMIZE:
      case SC_CLOSE:
      case SC_RESTORE:
        break;
      // Separators end up here too, since GetMenuItemID gives 0 for them.
      default:
        DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
    }
  }
}

int CProgressWnd::PumpMessages() {
  if (!window_) return DispatchPendingMessages(nullptr, 0, 0);
  // Messages are dispatched before the flag is read, so a click on Cancel that was waiting in the
  // queue already counts in this call.
  if (!DispatchPendingMessages(window_, 0, 0) || cancelled_) return 0;
  UpdateWindow(window_);
  return 1;
}
