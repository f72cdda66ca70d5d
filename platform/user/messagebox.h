// Message boxes.
//
// This machine has no screen: a message box is recorded (owner, text,
// caption, style) and answered at once. The answer comes from the script a
// test has set, else it is the box's default: OK for MB_OK and MB_OKCANCEL,
// Yes for MB_YESNO and MB_YESNOCANCEL, Retry-less answers elsewhere (Cancel
// for MB_RETRYCANCEL, Ignore for MB_ABORTRETRYIGNORE), so that an unattended
// run never loops on a question. With VQX_MESSAGEBOX=console in the
// environment every box is also printed on standard error, for runs by hand.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/base/types.h"

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define MB_SERVICE_NOTIFICATION 0x00200000L

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style);
inline int MessageBox(HWND o, LPCSTR t, LPCSTR c, UINT s) { return MessageBoxA(o, t, c, s); }
inline int MessageBox(HWND o, LPCWSTR t, LPCWSTR c, UINT s) { return MessageBoxW(o, t, c, s); }
BOOL MessageBeep(UINT type);

namespace platform {

struct MessageBoxRecord {
  HWND owner;
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  UINT style;
  int answer;
};

// The boxes shown since the log was last cleared, oldest first.
std::vector<MessageBoxRecord> MessageBoxLog();
// The MessageBeep types played since the log was last cleared.
std::vector<UINT> MessageBeepLog();
void ClearMessageBoxLog();

// The answers of the next boxes, in order; later boxes get their default.
void ScriptMessageBoxAnswers(std::initializer_list<int> answers);

// The answer an unattended box of this style gives.
int DefaultMessageBoxAnswer(UINT style);

}  // namespace platform
