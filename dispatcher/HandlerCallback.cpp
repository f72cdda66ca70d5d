// The dispatcher's services to handler libraries.
#include "dispatcher/HandlerCallback.h"

#include <atomic>

#include "dispatcher/CJobCleanupThread.h"
#include "dispatcher/CJobQueue.h"
#include "platform/user/window.h"

namespace {

// Atomic, because a library may call on one thread while the window is set or cleared on another.
std::atomic<HWND> callbackWindow{nullptr};

}  // namespace

void SetHandlerCallbackWindow(HWND window) { callbackWindow.store(window); }

ULONG_PTR WINAPI HandlerCallback(DWORD code, ULONG_PTR parameter) {
  if (code == kHandlerCallbackCleanupFactory) {
    // The typed variable lets the compiler check the function's signature before the cast to an
    // integer drops it.
    CreateJobCleanupProc factory = CreateJobCleanupThread;
    return reinterpret_cast<ULONG_PTR>(factory);
  }
  if (code == kHandlerCallbackDeleteHandler) {
    // Loaded once, so that the window tested is the window posted to.
    if (HWND window = callbackWindow.load()) {
      PostMessageA(window, DeleteHandlerMessage(), static_cast<WPARAM>(parameter), 0);
    }
    return 0;
  }
  return 0;
}
