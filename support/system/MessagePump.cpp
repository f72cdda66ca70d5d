// DispatchPendingMessages.
#include "support/system/MessagePump.h"

#include "platform/user/dialog_message.h"
#include "platform/user/message_queue.h"

int DispatchPendingMessages(HWND window, UINT first, UINT last) {
  MSG message;
  while (PeekMessage(&message, window, first, last, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return 0;
    }
    // Keyboard input reaches a window's controls the way a dialog's does
    // (Escape cancels).
    if (window && IsDialogMessage(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  return 1;
}
