// Windows of other processes: a top-level window that its program publishes
// can be found by FindWindow in every process of the machine, and receives
// their SendMessage and PostMessage.
//
// Each published window listens on a SOCK_SEQPACKET socket in the folder
// run/windows of the machine root (mode 0700), named after its class, its
// process and its handle, and put there only once it listens (a socket there
// that refuses a connection is one a dead process left, which a sender
// removes); a thread of the owning process takes each
// request and hands it to the window's thread as a message sent or posted
// from another thread, so the window procedure runs on the window's own
// thread. Both ends check the other's user as named pipes do (this user or
// root; see platform/kernel/pipes/unix_socket.h).
//
// What crosses: WM_COPYDATA, whose COPYDATASTRUCT and data (at most
// kMaxRemoteCopyData bytes) are copied (sent only; posting it fails with
// ERROR_MESSAGE_SYNC_ONLY); WM_NULL, WM_CLOSE, WM_QUIT, WM_COMMAND and the
// messages from WM_USER on, whose parameters are taken as numbers. Other
// messages carry pointers that mean nothing in another process and fail with
// ERROR_INVALID_PARAMETER. A send waits until the window's thread has
// handled it; it fails (0, ERROR_INVALID_WINDOW_HANDLE) when the window or
// its process is gone. While a thread waits for another process's window,
// messages sent to its own windows wait too, so two windows that send to
// each other across processes at the same time wait for ever.
//
// In this process another process's window is a handle that FindWindow
// gives out (the same one for the same window); IsWindow tells whether it
// still exists. Thread-safe.
#pragma once

#include <string>

#include "platform/base/types.h"
#include "platform/user/published_windows.h"

#ifndef ERROR_MESSAGE_SYNC_ONLY
#define ERROR_MESSAGE_SYNC_ONLY 1159L
#endif

namespace platform {

constexpr DWORD kMaxRemoteCopyData = 64 * 1024;

// Internal to platform/user.
// Undoes PublishWindow for a window that goes away (nothing when it was
// never published).
void WithdrawWindow(HWND window);
// A published window of another process of class `cls` (any case), made
// into a handle of this process; null when there is none.
HWND FindRemoteWindow(const std::u16string& cls);
// Whether `window` is a handle of another process's window.
bool IsRemoteWindow(HWND window);
// Whether that window still exists.
bool RemoteWindowExists(HWND window);
LRESULT SendToRemoteWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The same, waiting for the window's answer at most `timeout` ms (INFINITE:
// without limit): true with its result, or false with the last error set
// (ERROR_TIMEOUT when the answer did not come in time; the window may still
// handle the message later).
bool SendToRemoteWindowWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout, LRESULT* result);
BOOL PostToRemoteWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform
