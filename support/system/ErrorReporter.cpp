// The error reporter: message boxes by resource id and by format, and the
// texts of system error codes.
#include "support/system/ErrorReporter.h"

#include <cstdarg>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/user/cursor.h"
#include "platform/user/messagebox.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/ResourceStrings.h"
#include "support/system/COwnerWindowStack.h"

namespace {

constexpr UINT kErrorStyle = MB_ICONERROR | MB_SETFOREGROUND;
constexpr UINT kInfoStyle = MB_ICONINFORMATION | MB_SETFOREGROUND;
constexpr UINT kOkCancelStyle = MB_ICONINFORMATION | MB_OKCANCEL | MB_SETFOREGROUND;
constexpr UINT kWarningStyle = MB_ICONWARNING | MB_SETFOREGROUND;
constexpr UINT kYesNoStyle = MB_ICONQUESTION | MB_YESNO | MB_SETFOREGROUND;
constexpr UINT kYesNoCancelStyle = MB_ICONQUESTION | MB_YESNOCANCEL | MB_SETFOREGROUND;

// One buffer per thread: the conversion thread and the window thread both
// report errors, and a shared buffer would be a data race between them.
thread_local TCHAR errorText[kErrorTextSize];

int ShowById(UINT style, StringId id, std::initializer_list<LPCTSTR> arguments) {
  TCHAR text[kMessageTextSize];
  LoadStringArgsV(text, kMessageTextSize, id, arguments.begin(), static_cast<int>(arguments.size()));
  return ShowMessageBox(text, style);
}

int ShowFormattedV(UINT style, LPCTSTR format, va_list arguments) {
  // Formatted at full length first, so that the cut to the message buffer
  // goes through CopyStringBounded and never splits a double-byte character.
  TCHAR whole[1024];
  wvnsprintf(whole, 1024, format, arguments);
  TCHAR text[kMessageTextSize];
  CopyStringBounded(text, kMessageTextSize, whole);
  return ShowMessageBox(text, style);
}

TCHAR LastChar(LPCTSTR text, int* index) {
#ifdef UNICODE
  return GetLastTextCharW(text, -1, index);
#else
  // A double-byte character is never a line break or a full stop, so its
  // value needs no narrowing care: it simply matches none of them.
  const WORD c = GetLastTextChar(text, -1, ProductInfo.DbcsUiFont, index);
  return c > 0xFF ? TCHAR(0) : static_cast<TCHAR>(c);
#endif
}

// FormatMessage of the system's text into a buffer of kErrorTextSize units.
// A code without a text must not change the caller's last error, which may
// be read again after the report.
bool SystemText(DWORD code, LPTSTR out) {
  const DWORD lastError = GetLastError();
  const DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, out,
                                     kErrorTextSize, nullptr);
  SetLastError(lastError);
  return length != 0;
}

}  // namespace

// The by-format functions differ only in their style; C varargs cannot be
// passed on, so each needs its own body.
#define FORMATTED_BOX(name, style)                                 \
  int name(LPCTSTR format, ...) {                                  \
    va_list arguments;                                             \
    va_start(arguments, format);                                   \
    const int answer = ShowFormattedV((style), format, arguments); \
    va_end(arguments);                                             \
    return answer;                                                 \
  }

int ShowMessageBox(LPCTSTR text, UINT style) {
  const UINT type = style & MB_TYPEMASK;
  if (ProductInfo.Silent || !text || !text[0]) return type == MB_YESNO || type == MB_YESNOCANCEL ? IDYES : IDOK;
  // A reporting function returns its failure right after the box; its
  // caller may still want to read the reason.
  const DWORD lastError = GetLastError();
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  MessageBeep(MB_OK);
  const int answer = MessageBox(OwnerWindows.GetOwner(), text, ProductInfo.AppTitle, style);
  SetLastError(lastError);
  return answer;
}

int ShowMessageById(StringId id, std::initializer_list<LPCTSTR> arguments) {
  return ShowById(kErrorStyle, id, arguments);
}

FORMATTED_BOX(ShowMessageFmt, kErrorStyle)

int ShowInternalError(LPCTSTR detail) { return ShowById(kErrorStyle, kStrInternalError, {detail}); }

int ShowApiError(LPCTSTR callName) {
  TCHAR reason[kErrorTextSize];
  CopyLastErrorText(reason, kErrorTextSize);
  return ShowById(kErrorStyle, kStrSystemCallFailed, {callName, reason});
}

int ShowGenericError() { return ShowById(kErrorStyle, kStrGenericError, {}); }

int ShowNumbersError(int first, int second) {
  TCHAR a[16], b[16];
  wsprintf(a, TEXT("%d"), first);
  wsprintf(b, TEXT("%d"), second);
  return ShowById(kErrorStyle, kStrUnexpectedValues, {a, b});
}

int ShowInfoById(StringId id, std::initializer_list<LPCTSTR> arguments) { return ShowById(kInfoStyle, id, arguments); }

FORMATTED_BOX(ShowInfoFmt, kInfoStyle)

int AskOkCancelById(StringId id, std::initializer_list<LPCTSTR> arguments) {
  return ShowById(kOkCancelStyle, id, arguments);
}

FORMATTED_BOX(AskOkCancelFmt, kOkCancelStyle)

int ShowWarningById(StringId id, std::initializer_list<LPCTSTR> arguments) {
  return ShowById(kWarningStyle, id, arguments);
}

FORMATTED_BOX(ShowWarningFmt, kWarningStyle)

int AskYesNoById(StringId id, std::initializer_list<LPCTSTR> arguments) { return ShowById(kYesNoStyle, id, arguments); }

FORMATTED_BOX(AskYesNoFmt, kYesNoStyle)

int AskYesNoCancelById(StringId id, std::initializer_list<LPCTSTR> arguments) {
  return ShowById(kYesNoCancelStyle, id, arguments);
}

FORMATTED_BOX(AskYesNoCancelFmt, kYesNoCancelStyle)

LPCTSTR FormatErrorRawText(DWORD code) {
  errorText[0] = 0;
  if (code != 0 && !SystemText(code, errorText)) errorText[0] = 0;
  return errorText;
}

LPCTSTR GetLastErrorRawText() { return FormatErrorRawText(GetLastError()); }

LPCTSTR FormatErrorText(DWORD code) {
  errorText[0] = 0;
  TCHAR system[kErrorTextSize] = {};
  if (code == 0 || !SystemText(code, system) || !system[0]) return errorText;
  LPTSTR write = errorText;
  int remaining = kErrorTextSize;
  AppendStringBounded(write, remaining, TEXT(".\n\n"));
  AppendStringBounded(write, remaining, system);
  int last = 0;
  for (;;) {
    const TCHAR c = LastChar(errorText, &last);
    if (c != TEXT('\r') && c != TEXT('\n')) break;
    errorText[last] = 0;
  }
  if (LastChar(errorText, &last) == TEXT('.')) errorText[last] = 0;
  return errorText;
}

LPCTSTR GetLastErrorText() { return FormatErrorText(GetLastError()); }

LPTSTR CopyLastErrorText(LPTSTR out, int size) {
  CopyStringBounded(out, size, GetLastErrorText());
  return out;
}
