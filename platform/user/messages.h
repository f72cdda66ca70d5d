// Sending messages with a time-out: SendMessageTimeout; registered
// messages: RegisterWindowMessage.
//
// A broadcast reaches every top-level window of the process (it succeeds at
// once when there is none); a message to a window that does not exist fails
// with ERROR_INVALID_WINDOW_HANDLE. The time-out (in real time) applies to
// the windows of other processes: one that has not answered within it fails
// the call with ERROR_TIMEOUT (and may still handle the message later). A
// window of another thread of this process is waited for until its owner
// answers or ends (window.h); the flags are taken as SMTO_NORMAL.
// Thread-safe.
#pragma once

#include "platform/base/types.h"

#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0xFFFF)))

#define WM_NULL 0x0000
#define WM_WININICHANGE 0x001A
#define WM_SETTINGCHANGE WM_WININICHANGE
#define WM_DEVMODECHANGE 0x001B

#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008

typedef DWORD_PTR* PDWORD_PTR;

// Non-zero when the message was delivered (for a broadcast: to every
// top-level window) within `timeout` milliseconds; *result (optional)
// receives the result, 0 for a broadcast.
LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result);
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result);
inline LRESULT SendMessageTimeout(HWND w, UINT m, WPARAM wp, LPARAM lp, UINT f, UINT t, PDWORD_PTR r) {
#ifdef UNICODE
  return SendMessageTimeoutW(w, m, wp, lp, f, t, r);
#else
  return SendMessageTimeoutA(w, m, wp, lp, f, t, r);
#endif
}

// The number of the message named `name` (compared without regard to
// case), from 0xC000 to 0xFFFF; the same name gives the same number for the
// life of the process. The number is found from the name itself (the next
// free one after a clash), so processes that register the same names agree
// on their numbers unless two names clash. 0 with ERROR_INVALID_PARAMETER
// for a null or empty name, ERROR_NOT_ENOUGH_MEMORY when every number is
// taken.
UINT RegisterWindowMessageA(LPCSTR name);
UINT RegisterWindowMessageW(LPCWSTR name);
#ifdef UNICODE
inline UINT RegisterWindowMessage(LPCWSTR n) { return RegisterWindowMessageW(n); }
#else
inline UINT RegisterWindowMessage(LPCSTR n) { return RegisterWindowMessageA(n); }
#endif
