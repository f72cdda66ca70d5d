/*
 * Works on dialog controls found by id. The range functions share ForEachInRange, which walks the
 * siblings in window order and runs a small action on each, so the order of the controls in the
 * dialog decides what a range holds. The two hide-and-shift functions build on this: they measure
 * the first control of each range, hide one range and move the other by the difference. The rest
 * reads and checks fields, places windows and sets the orientation icon.
 */
#include "support/ui/dialogs/DialogControls.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/base/tstring.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/icons.h"
#include "platform/user/metrics.h"
#include "platform/user/painting.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/NumberText.h"
#include "support/system/ErrorReporter.h"
#include "support/ui/WindowPlacement.h"

namespace {

// The orientation radio buttons, the icon they show and where.
constexpr int kOrientationIconControl = 81;
// Both arrays run in step: entry i of the second is the icon for radio button i of the first.
constexpr int kOrientationRadios[] = {82, 83, 84};
constexpr UINT kOrientationIcons[] = {14, 15, 16};

// The next sibling is looked up after the action has run on the current one, so an action must
// neither destroy the control nor change its place in the window order.
void ForEachInRange(HWND window, int first, int last, const std::function<void(HWND)>& action) {
  for (HWND control = GetDlgItem(window, first); control; control = GetWindow(control, GW_HWNDNEXT)) {
    action(control);
    if (GetDlgCtrlID(control) == last) break;
  }
}

RECT RectInDialog(HWND window, int id) {
  RECT rect{};
  if (const HWND control = GetDlgItem(window, id)) GetWindowRectInParent(window, control, &rect);
  return rect;
}

bool IsButtonOfType(HWND control, DWORD type) {
  // A longer class name is cut to 15 characters and then cannot equal "button".
  TCHAR name[16];
  if (!control || !GetClassName(control, name, 16) || _tcsicmp(name, TEXT("button")) != 0) return false;
  return (static_cast<DWORD>(GetWindowLong(control, GWL_STYLE)) & BS_TYPEMASK) == type;
}

}  // namespace

void EnableDlgItem(HWND window, int id, BOOL enable) { EnableWindow(GetDlgItem(window, id), enable); }

void EnableDlgItemRange(HWND window, int first, int last, BOOL enable) {
  ShowDlgItemRange(window, first, last, -1, enable);
}

void ShowDlgItem(HWND window, int id, int show, int enable) {
  const HWND control = GetDlgItem(window, id);
  if (!control) return;
  ShowWindow(control, show ? SW_SHOW : SW_HIDE);
  EnableWindow(control, enable < 0 ? show : enable);
}

void ShowDlgItemRange(HWND window, int first, int last, int show, int enable) {
  if (enable < 0) enable = show;
  ForEachInRange(window, first, last, [show, enable](HWND control) {
    if (show > 0) ShowWindow(control, SW_SHOW);
    if (show == 0) ShowWindow(control, SW_HIDE);
    if (enable >= 0) EnableWindow(control, enable);
  });
}

bool SetDlgItemVisible(HWND window, int id, BOOL show) {
  ShowWindow(GetDlgItem(window, id), show ? 1 : 0);
  return true;
}

HDWP MoveDlgItem(HWND window, int id, int dx, int dy, HDWP batch) {
  const HWND control = GetDlgItem(window, id);
  // The batch goes back unchanged, so a missing control does not break a chain of deferred moves.
  if (!control) return batch;
  return MoveChildBy(control, dx, dy, batch);
}

HDWP MoveDlgItemRange(HWND window, int first, int last, int dx, int dy, HDWP batch) {
  // Tells a null batch given by the caller, where each control moves at once, from one lost on the
  // way, where the remaining controls stay put.
  const bool deferred = batch != nullptr;
  ForEachInRange(window, first, last, [&](HWND control) {
    // A failed deferral frees the batch: the moves after it go at once.
    if (deferred && !batch) return;
    batch = MoveChildBy(control, dx, dy, batch);
  });
  return batch;
}

int GetDlgItemRangeExtent(HWND window, int first, int last, LPRECT rect) {
  *rect = RECT{};
  bool found = false;
  ForEachInRange(window, first, last, [&](HWND control) {
    if (!(GetWindowLong(control, GWL_STYLE) & WS_VISIBLE)) return;  // itself, whether the dialog shows or not
    RECT own;
    GetWindowRectInParent(window, control, &own);
    // Taken in window order, not as minimum and maximum: visible controls at 10 to 50 and then 60
    // to 90 give left 10, right 90 and width 80.
    if (!found) rect->left = own.left;
    rect->right = own.right;
    found = true;
  });
  return rect->right - rect->left;
}

void HideDlgItemRangeShiftLeft(HWND window, int firstHidden, int lastHidden, int firstMoved, int lastMoved) {
  const RECT hidden = RectInDialog(window, firstHidden);
  const RECT moved = RectInDialog(window, firstMoved);
  ShowDlgItemRange(window, firstHidden, lastHidden, 0, 0);
  MoveDlgItemRange(window, firstMoved, lastMoved, hidden.left - moved.left, 0, nullptr);
}

void HideDlgItemRangeShiftUp(HWND window, int firstHidden, int lastHidden, int firstMoved, int lastMoved) {
  const RECT hidden = RectInDialog(window, firstHidden);
  const RECT moved = RectInDialog(window, firstMoved);
  int dy = hidden.top - moved.top;
  const HWND first = GetDlgItem(window, firstHidden);
  // With tops 40 and 100 and SM_CYEDGE 2, dy is -60; a check box makes it -54 and a group box -50.
  if (IsButtonOfType(first, BS_AUTOCHECKBOX)) dy += 3 * GetSystemMetrics(SM_CYEDGE);
  if (IsButtonOfType(first, BS_GROUPBOX)) dy += 5 * GetSystemMetrics(SM_CYEDGE);
  ShowDlgItemRange(window, firstHidden, lastHidden, 0, 0);
  MoveDlgItemRange(window, firstMoved, lastMoved, 0, dy, nullptr);
}

int FocusDlgItem(HWND window, int id, BOOL selectAll) {
  const HWND control = GetDlgItem(window, id);
  SetFocus(control);
  if (selectAll) SendMessage(control, EM_SETSEL, 0, 0x7FFF);
  return 0;
}

double GetDlgItemDouble(HWND window, int id, BOOL* ok) {
  const HWND control = GetDlgItem(window, id);
  // A longer text would be read cut, as another number.
  if (GetWindowTextLength(control) >= 80) {
    if (ok) *ok = FALSE;
    return 0;
  }
  TCHAR text[80];
  const int length = GetWindowText(control, text, 80);
  // strtod reads 8-bit text; a character outside ASCII is no part of a
  // number, so it stands in as one that ends the conversion.
  std::string ascii;
  for (int i = 0; i < length; ++i) {
    // Made unsigned because a negative 8-bit TCHAR would otherwise pass the test against 0x80.
    const auto unit = static_cast<std::make_unsigned_t<TCHAR>>(text[i]);
    ascii.push_back(unit < 0x80 ? static_cast<char>(unit) : '\x7f');
  }
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an old ERANGE would spoil the
  // test below.
  errno = 0;
  const double value = std::strtod(ascii.c_str(), &end);
  // An empty text leaves end on the terminator and counts as 0, while blanks alone convert nothing
  // and leave end on a blank, so they fail. isfinite turns away the words inf and nan, which
  // strtod accepts.
  const bool valid = *end == 0 && errno != ERANGE && std::isfinite(value);
  if (ok) *ok = valid;
  return valid ? value : 0;
}

BOOL SetDlgItemDouble(HWND window, int id, double value, int precision) {
  TCHAR text[32];
  FormatPdfNumberPrecision(value, precision, text, 32);
  return SetWindowText(GetDlgItem(window, id), text);
}

void FormatDlgItemText(HWND window, int id, std::initializer_list<LPCTSTR> arguments) {
  if (const HWND control = GetDlgItem(window, id)) FormatWindowText(control, arguments);
}

bool ValidateDlgFields(HWND window, const std::map<int, BOOL>& fields) {
  HWND invalid = nullptr;
  for (HWND control = GetWindow(window, GW_CHILD); control && !invalid; control = GetWindow(control, GW_HWNDNEXT)) {
    const auto found = fields.find(GetDlgCtrlID(control));
    if (found != fields.end() && !found->second) invalid = control;
  }
  bool valid = invalid == nullptr;
  // Catches false flags whose id has no control here; these fail the check too, but leave the
  // focus where it is.
  for (const auto& [id, flag] : fields) valid = valid && flag;
  if (valid) return true;
  if (invalid) FocusDlgItem(window, GetDlgCtrlID(invalid), TRUE);
  ShowMessageById(kStrFieldNotValid);
  return false;
}

BOOL CenterIconInRect(HWND window, LPCRECT rect) {
  const int width = GetSystemMetrics(SM_CXICON);
  const int height = GetSystemMetrics(SM_CYICON);
  return SetWindowPos(window, nullptr, rect->left + (rect->right - rect->left - width) / 2,
                      rect->top + (rect->bottom - rect->top - height) / 2, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CenterWindowInRect(HWND window, LPCRECT own, LPCRECT bounds) {
  // Bounds from 0 to 800 and a width of 300 give x 250. For a window wider than the bounds the
  // offset is negative, so it sticks out on both sides.
  const int x = bounds->left + ((bounds->right - bounds->left) - (own->right - own->left)) / 2;
  const int y = bounds->top + ((bounds->bottom - bounds->top) - (own->bottom - own->top)) / 2;
  return SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Multiplied before the halving: a low word of 7 gives 21 / 2 = 10.
int GetDialogMargin() { return LOWORD(GetDialogBaseUnits()) * 3 / 2; }

void ShowOrientationIcon(HWND window) {
  HICON icon = nullptr;
  for (size_t i = 0; i < std::size(kOrientationRadios); ++i) {
    if (SendMessage(GetDlgItem(window, kOrientationRadios[i]), BM_GETCHECK, 0, 0) == BST_CHECKED) {
      icon = LoadIcon(ProductInfo.ResourceInstance, MAKEINTRESOURCE(kOrientationIcons[i]));
      break;
    }
  }
  // Sent with a null icon too, which clears one shown earlier. Icons from LoadIcon are shared, so
  // none has to be destroyed.
  SendMessage(GetDlgItem(window, kOrientationIconControl), STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}
