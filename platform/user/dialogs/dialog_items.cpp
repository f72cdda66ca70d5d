// The dialog item helpers: a dialog's controls read and set by id.
#include <climits>
#include <string>

#include "platform/user/controls.h"
#include "platform/user/dialog.h"

namespace {

// The number at the start of `text`, as GetDlgItemInt reads it; false when
// there is none or it does not fit.
bool ParseDialogNumber(std::u16string_view text, bool isSigned, UINT* value) {
  // Only spaces are skipped, and text that is empty or all spaces has no number.
  size_t at = text.find_first_not_of(u' ');
  if (at == std::u16string_view::npos) return false;
  const bool negative = isSigned && text[at] == u'-';
  if (negative) ++at;
  // The negative range reaches one further: -2147483648 is accepted, 2147483648 is not.
  const unsigned long long limit = isSigned ? (negative ? 1ULL + INT_MAX : INT_MAX) : UINT_MAX;
  unsigned long long magnitude = 0;
  const size_t digits = at;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    magnitude = magnitude * 10 + static_cast<unsigned>(text[at] - u'0');
    // Tested after each digit, so the 64-bit magnitude cannot overflow however long the text is.
    if (magnitude > limit) return false;
  }
  // No digit was read, as for "-" alone or for "-5" read as unsigned. Text after the digits is
  // ignored: "12abc" gives 12.
  if (at == digits) return false;
  *value = static_cast<UINT>(negative ? 0ULL - magnitude : magnitude);
  return true;
}

}  // namespace

UINT IsDlgButtonChecked(HWND dialog, int id) {
  const HWND button = GetDlgItem(dialog, id);
  // A missing control gives 0, the same as an unchecked button.
  return button ? static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  const HWND button = GetDlgItem(dialog, id);
  if (!button) return FALSE;
  SendMessageW(button, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  // Emptied first, so the caller gets an empty string when the control does not exist.
  if (buffer && size > 0) buffer[0] = 0;
  const HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(GetWindowTextA(item, buffer, size)) : 0;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  const HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(GetWindowTextW(item, buffer, size)) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  const HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextA(item, text) : FALSE;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  const HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

// Returns 0 both for a real zero and on failure; only `translated` tells them apart. A negative
// number comes back as its two's complement, -5 as 0xFFFFFFFB.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  const HWND item = GetDlgItem(dialog, id);
  if (!item) return 0;
  // One more than the length makes room for the terminator; the resize then cuts the string to the
  // characters copied.
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(item)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
  UINT value = 0;
  if (!ParseDialogNumber(text, isSigned != FALSE, &value)) return 0;
  if (translated) *translated = TRUE;
  return value;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The same bits read two ways: 0xFFFFFFFF is written as "-1" when signed and as "4294967295"
  // when not.
  const std::string digits = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemTextW(dialog, id, std::u16string(digits.begin(), digits.end()).c_str());
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND item = GetDlgItem(dialog, id);
  // 0 may be the control's own answer or mean that there is no such control.
  return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageW(item, message, wParam, lParam) : 0;
}
