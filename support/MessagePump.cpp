// DispatchPendingMessages.
#include "support/MessagePump.h"

#include "platform/user/message_queue.h"

int DispatchPendingMessages(HWND window, UINT first, UINT last) {
  MSG message;
  while (PeekMessage(&message, window, first, last, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // PeekMessage has taken the WM_QUIT off the queue; posting it again with its exit code lets
      // the outer loop end too.
      PostQuitMessage(static_cast<int>(message.wParam));
      return 0;
    }
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  return 1;
}
