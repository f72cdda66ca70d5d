// Message-filter hooks: SetWindowsHookEx(WH_MSGFILTER) for the calling
// thread, CallMsgFilter, CallNextHookEx and UnhookWindowsHookEx.
//
// A modal loop of the system (a dialog's, DialogBoxParam) hands each
// message it takes to CallMsgFilter(MSGF_DIALOGBOX) before anything else;
// a hook that returns non-zero has processed the message, and the loop
// drops it. This is how the owner of a modal window sees the window's
// messages before the dialog's keyboard handling does.
//
// Hooks are the calling thread's: the newest is called first, and passes
// the message on with CallNextHookEx. Only WH_MSGFILTER is stood in for,
// and only for the calling thread (thread id 0 or its own): other kinds
// and other threads fail with ERROR_INVALID_PARAMETER.
#pragma once

#include "platform/base/types.h"
#include "platform/user/message_queue.h"

VQX_DECLARE_HANDLE(HHOOK);
typedef LRESULT (*HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

#define WH_MSGFILTER (-1)
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2

HHOOK SetWindowsHookExA(int kind, HOOKPROC procedure, HINSTANCE module, DWORD threadId);
HHOOK SetWindowsHookExW(int kind, HOOKPROC procedure, HINSTANCE module, DWORD threadId);
// FALSE for a hook that is not the calling thread's.
BOOL UnhookWindowsHookEx(HHOOK hook);
// The answer of the hook after `hook` in the chain; 0 at its end.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// The first hook's answer for the message (lParam: the MSG): TRUE when a
// hook processed it; FALSE without hooks.
BOOL CallMsgFilterA(LPMSG message, int code);
BOOL CallMsgFilterW(LPMSG message, int code);
inline HHOOK SetWindowsHookEx(int k, HOOKPROC p, HINSTANCE m, DWORD t) { return SetWindowsHookExA(k, p, m, t); }
inline BOOL CallMsgFilter(LPMSG m, int c) { return CallMsgFilterA(m, c); }
