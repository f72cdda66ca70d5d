// The error reporter and message boxes: the one way a failure reaches the
// user or a question is asked, and the texts of system error codes.
//
// Library code reports a failure where it happens, then returns its failure
// value; callers do not report it again.
//
// Every box function returns the MessageBox answer (IDOK 1, IDCANCEL 2,
// IDYES 6, IDNO 7). Nothing is shown, and the answer is IDYES for Yes/No and
// Yes/No/Cancel boxes and IDOK for every other box, when
// ProductInfo.Silent is set (silent mode: every question answers yes, so
// the action it guards is carried out) or when the text is empty, which is
// the case for every by-id box while no resource library is loaded or when
// it lacks the string. The caption is ProductInfo.AppTitle; the owner is
// OwnerWindows.GetOwner().
//
// Texts are composed in a buffer of kMessageTextSize units and cut to fit
// (never in half a double-byte character).
// - By id: the resource string with ^1..^8 replaced by the arguments, in
//   order (LoadStringArgsV); missing arguments insert nothing.
// - By format: the printf-style format of the wsprintf family (no floating
//   point) and its arguments. The format is always a literal of the code:
//   a name, path or any other outside text goes in as the argument of "%s",
//   never as the format.
//
// Any thread may call these functions; the boxes are modal on the caller.
#pragma once

#include <initializer_list>

#include "platform/base/types.h"
#include "resources/StringId.h"

// The size of a composed message text, terminator included.
constexpr int kMessageTextSize = 512;
// The size of an error text, terminator included.
constexpr int kErrorTextSize = 256;

// Shows `text` with `style` as it stands (see above for silent mode and the
// empty text); sets the arrow cursor and beeps first.
int ShowMessageBox(LPCTSTR text, UINT style);

// Error boxes (MB_ICONERROR).
int ShowMessageById(StringId id, std::initializer_list<LPCTSTR> arguments = {});
int ShowMessageFmt(LPCTSTR format, ...);
// String kStrInternalError with ^1 = a short English text naming what failed
// ("malloc failed", "could not create CFileList").
int ShowInternalError(LPCTSTR detail);
// String kStrSystemCallFailed with ^1 = the name of the system call that failed and ^2 =
// GetLastErrorText() of the calling thread's last error.
int ShowApiError(LPCTSTR callName);
// String kStrGenericError, no arguments.
int ShowGenericError();
// String kStrUnexpectedValues with the two numbers as decimal text.
int ShowNumbersError(int first, int second);

// Notices (MB_ICONINFORMATION).
int ShowInfoById(StringId id, std::initializer_list<LPCTSTR> arguments = {});
int ShowInfoFmt(LPCTSTR format, ...);
// MB_ICONINFORMATION | MB_OKCANCEL.
int AskOkCancelById(StringId id, std::initializer_list<LPCTSTR> arguments = {});
int AskOkCancelFmt(LPCTSTR format, ...);
// Warnings (MB_ICONWARNING).
int ShowWarningById(StringId id, std::initializer_list<LPCTSTR> arguments = {});
int ShowWarningFmt(LPCTSTR format, ...);
// Questions (MB_ICONQUESTION | MB_YESNO); go on only when the result is IDYES.
int AskYesNoById(StringId id, std::initializer_list<LPCTSTR> arguments = {});
int AskYesNoFmt(LPCTSTR format, ...);
// MB_ICONQUESTION | MB_YESNOCANCEL.
int AskYesNoCancelById(StringId id, std::initializer_list<LPCTSTR> arguments = {});
int AskYesNoCancelFmt(LPCTSTR format, ...);

// System error texts. The returned text lives in a buffer of the calling
// thread (kErrorTextSize units) that the next call of any of these four
// functions on the same thread overwrites; use it at once.
//
// FormatErrorText: empty for code 0 or a code without a system text;
// otherwise ".\n\n" and the system's text without its trailing line breaks
// and without one final full stop, so that it can follow a message's own
// sentence ("... failed.^2" shows the system sentence after an empty line).
LPCTSTR FormatErrorText(DWORD code);
LPCTSTR GetLastErrorText();
// The system's text as FormatMessage gives it (line break included); empty
// for code 0 or a code without a text.
LPCTSTR FormatErrorRawText(DWORD code);
LPCTSTR GetLastErrorRawText();
// Copies GetLastErrorText() into `out` of `size` units (cut to fit) and
// returns `out`.
LPTSTR CopyLastErrorText(LPTSTR out, int size);
