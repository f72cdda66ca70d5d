// Thread message queues: PostThreadMessage, PostQuitMessage, PeekMessage,
// GetMessage, TranslateMessage and DispatchMessage.
//
// Every thread has one queue, made on the thread's first call of PeekMessage,
// GetMessage or PostQuitMessage (as Windows makes it on a thread's first call
// of the window functions) and gone with the thread. PostThreadMessage to a
// thread that has no queue (not made yet, or the thread has ended) fails
// with ERROR_INVALID_THREAD_ID; a queue holds at most kMaxPostedMessages
// messages, beyond which posting fails with ERROR_NOT_ENOUGH_QUOTA.
//
// Order: posted messages come out in the order they were posted, each
// message by the first retrieval whose filter it passes. A quit request
// (PostQuitMessage) is not a posted message: it is handed out as WM_QUIT,
// with the exit code in wParam, once no posted message passes the filter,
// and PM_REMOVE takes it away. A later PostQuitMessage replaces the exit
// code of one not yet taken.
//
// Filters: the window filter null takes every message of the thread, the
// value (HWND)-1 only thread messages (hwnd null), another value the
// messages of that window. The range first..last (both 0: every message)
// applies to every message. WM_QUIT passes any window filter, as a quit
// request belongs to the thread, and only the range is checked for it.
// Input from the desktop (platform/user/display.h) comes after the posted
// messages and the quit request, in the order it came; then a window to
// paint, then a due timer.
//
// What windows add later: there are no windows on this machine yet, so no
// message for a window can reach a queue; DispatchMessage of one fails with
// ERROR_INVALID_WINDOW_HANDLE, and of a thread message (which has no window
// procedure) does nothing and returns 0. TranslateMessage makes character
// messages from keyboard messages; no keyboard input reaches a queue here,
// so it translates nothing and returns FALSE.
//
// Waking: posting to a queue posts QS_POSTMESSAGE | QS_ALLPOSTMESSAGE to its
// thread's platform::ThreadInput, which wakes MsgWaitForMultipleObjects;
// PeekMessage and GetMessage mark the thread's input seen before they look.
//
// The A and W forms are the same for thread messages. PostThreadMessage may
// be called from any thread; the others work on the calling thread's queue.
#pragma once

#include "platform/base/types.h"

#define WM_QUIT 0x0012
#define WM_TIMER 0x0113
#define WM_USER 0x0400
#define WM_APP 0x8000

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
// What a PeekMessage looks at (the QS_ kinds shifted up): none of them for
// everything.
#define PM_QS_INPUT (0x0407 << 16)
#define PM_QS_POSTMESSAGE ((0x0008 | 0x0080 | 0x0010) << 16)
#define PM_QS_PAINT (0x0020 << 16)
#define PM_QS_SENDMESSAGE (0x0040 << 16)

#ifndef ERROR_NOT_ENOUGH_QUOTA
#define ERROR_NOT_ENOUGH_QUOTA 1816L
#endif
#ifndef ERROR_INVALID_THREAD_ID
#define ERROR_INVALID_THREAD_ID 1444L
#endif

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;  // GetTickCount when posted
  POINT pt;    // the cursor's position: (0, 0) on this machine
};
typedef MSG* LPMSG;

namespace platform {
// The most messages one queue holds, as on Windows.
constexpr size_t kMaxPostedMessages = 10000;
}  // namespace platform

// Non-zero when posted; a message is posted with hwnd null.
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Asks the calling thread's message loop to end with `exitCode`.
void PostQuitMessage(int exitCode);

// Non-zero with *message filled when a message passed the filter; `flags`
// PM_REMOVE takes it out of the queue, PM_NOREMOVE leaves it (PM_NOYIELD is
// accepted and means nothing here). PM_QS_ flags limit the look to those
// kinds: sent messages are handled only with PM_QS_SENDMESSAGE, timers come
// with PM_QS_POSTMESSAGE.
BOOL PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT flags);
BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT flags);
// Waits until a message passes the filter and takes it: 0 for WM_QUIT,
// non-zero for any other, -1 when the wait fails.
BOOL GetMessageA(LPMSG message, HWND window, UINT first, UINT last);
BOOL GetMessageW(LPMSG message, HWND window, UINT first, UINT last);

BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);

#ifdef UNICODE
inline BOOL PostThreadMessage(DWORD t, UINT m, WPARAM w, LPARAM l) { return PostThreadMessageW(t, m, w, l); }
inline BOOL PeekMessage(LPMSG m, HWND h, UINT f, UINT l, UINT r) { return PeekMessageW(m, h, f, l, r); }
inline BOOL GetMessage(LPMSG m, HWND h, UINT f, UINT l) { return GetMessageW(m, h, f, l); }
inline LRESULT DispatchMessage(const MSG* m) { return DispatchMessageW(m); }
#else
inline BOOL PostThreadMessage(DWORD t, UINT m, WPARAM w, LPARAM l) { return PostThreadMessageA(t, m, w, l); }
inline BOOL PeekMessage(LPMSG m, HWND h, UINT f, UINT l, UINT r) { return PeekMessageA(m, h, f, l, r); }
inline BOOL GetMessage(LPMSG m, HWND h, UINT f, UINT l) { return GetMessageA(m, h, f, l); }
inline LRESULT DispatchMessage(const MSG* m) { return DispatchMessageA(m); }
#endif
