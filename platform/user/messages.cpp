// Messages sent with a time-out, to the windows of the machine.
#include "platform/user/messages.h"

#include "platform/base/error.h"

namespace {

LRESULT Send(HWND window, PDWORD_PTR result) {
  if (result) *result = 0;
  // No top-level window exists to receive a broadcast, so it is done.
  if (window == HWND_BROADCAST) return 1;
  return platform::Fail(ERROR_INVALID_WINDOW_HANDLE);
}

}  // namespace

LRESULT SendMessageTimeoutA(HWND window, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR result) {
  return Send(window, result);
}

LRESULT SendMessageTimeoutW(HWND window, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR result) {
  return Send(window, result);
}
