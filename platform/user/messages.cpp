// Messages sent with a time-out, to the windows of the machine.
#include "platform/user/messages.h"

#include "platform/base/error.h"
#include "platform/user/window.h"

namespace {

// Every window answers its own thread's sends at once; the time-out is not
// applied to a window of another thread, whose owner is waited for.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, PDWORD_PTR result, bool unicode) {
  if (result) *result = 0;
  if (window != HWND_BROADCAST && !IsWindow(window)) return platform::Fail(ERROR_INVALID_WINDOW_HANDLE);
  const LRESULT answer =
      unicode ? SendMessageW(window, message, wParam, lParam) : SendMessageA(window, message, wParam, lParam);
  if (window == HWND_BROADCAST) return 1;
  if (result) *result = static_cast<DWORD_PTR>(answer);
  return 1;
}

}  // namespace

LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT, PDWORD_PTR result) {
  return Send(window, message, wParam, lParam, result, false);
}

LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT, PDWORD_PTR result) {
  return Send(window, message, wParam, lParam, result, true);
}
