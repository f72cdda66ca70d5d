// The thread-message functions over the calling thread's ThreadQueue.
#include "platform/user/message_queue.h"

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/kernel/waits.h"
#include "platform/user/messages/thread_queue.h"
#include "platform/user/windows/window_object.h"

namespace {

// Carries the message loop over the calling thread's ThreadQueue. Get alternates between Take and
// a wait; Take marks input as seen before it looks, so a message that arrives between the two
// still ends the wait. TranslateMessage posts characters back into the queue, where a later Take
// finds them before the key's release. The A and W forms share their code, and just dispatching
// tells them apart.
BOOL PostToThread(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<platform::ThreadQueue> queue = platform::ThreadQueue::OfThread(threadId);
  // A thread that has not used its queue yet has none, so posting to it fails too.
  if (!queue) return platform::Fail(ERROR_INVALID_THREAD_ID);
  return queue->Post(MSG{nullptr, message, wParam, lParam, GetTickCount(), POINT{0, 0}});
}

BOOL Peek(LPMSG message, HWND window, UINT first, UINT last, UINT flags) {
  if (!message) return platform::Fail(ERROR_INVALID_PARAMETER);
  // The high word of the flags narrows the kinds, and 0 there means all. With QS_PAINT alone in
  // it, Take looks just for a window to paint and leaves sent messages unhandled.
  const UINT kinds = flags >> 16 ? flags >> 16 : QS_ALLINPUT;
  return platform::ThreadQueue::OfCurrentThread()->Take(message, window, first, last, (flags & PM_REMOVE) != 0, kinds);
}

BOOL Get(LPMSG message, HWND window, UINT first, UINT last) {
  if (!message) {
    platform::Fail(ERROR_INVALID_PARAMETER);
    // -1 is non-zero, so a loop that tests the result just for zero does not stop on a failure.
    return -1;
  }
  std::shared_ptr<platform::ThreadQueue> queue = platform::ThreadQueue::OfCurrentThread();
  for (;;) {
    // The message number decides, so a WM_QUIT posted with PostThreadMessage gives 0 as well.
    if (queue->Take(message, window, first, last, true, QS_ALLINPUT)) return message->message == WM_QUIT ? 0 : 1;
    // Only input that arrives after the look above wakes this wait.
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT) == WAIT_FAILED) return -1;
  }
}

LRESULT Dispatch(const MSG* message, bool unicode) {
  if (!message) return platform::Fail(ERROR_INVALID_PARAMETER);
  // A thread message has no window procedure to go to, unless it is a
  // thread timer's.
  if (!message->hwnd && !(message->message == WM_TIMER && message->lParam)) return 0;
  return platform::DispatchToWindow(*message, unicode);
}

// The character a key makes, 0 for none (the keys a dialog reacts to, and
// letters and digits as typed without shift).
WCHAR CharacterOfKey(WPARAM key) {
  if (key == VK_BACK || key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE) {
    return static_cast<WCHAR>(key);
  }
  // Digit and letter keys have their ASCII codes as key numbers: 'A' (0x41) becomes 'a' (0x61).
  if (key >= '0' && key <= '9') return static_cast<WCHAR>(key);
  if (key >= 'A' && key <= 'Z') return static_cast<WCHAR>(key - 'A' + 'a');
  return 0;
}

}  // namespace

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostToThread(threadId, message, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostToThread(threadId, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) { platform::ThreadQueue::OfCurrentThread()->PostQuit(exitCode); }

BOOL PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT flags) {
  return Peek(message, window, first, last, flags);
}

BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT flags) {
  return Peek(message, window, first, last, flags);
}

BOOL GetMessageA(LPMSG message, HWND window, UINT first, UINT last) { return Get(message, window, first, last); }

BOOL GetMessageW(LPMSG message, HWND window, UINT first, UINT last) { return Get(message, window, first, last); }

BOOL TranslateMessage(const MSG* message) {
  if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) return FALSE;
  const UINT kind = message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  // A key typed on the desktop brings the characters its layout made.
  std::u16string typed;
  // When the display supplied text, CharacterOfKey is not asked, even if the text is empty.
  if (platform::ThreadQueue::OfCurrentThread()->TakeTypedText(message->wParam, &typed)) {
    BOOL posted = FALSE;
    // The post stands left of the ||, so every UTF-16 unit is posted even after one has succeeded.
    // The result is TRUE when at least one was.
    for (char16_t c : typed) posted = PostMessageW(message->hwnd, kind, c, message->lParam) || posted;
    return posted;
  }
  const WCHAR character = CharacterOfKey(message->wParam);
  if (!character) return FALSE;
  return PostMessageW(message->hwnd, kind, character, message->lParam);
}

LRESULT DispatchMessageA(const MSG* message) { return Dispatch(message, false); }

LRESULT DispatchMessageW(const MSG* message) { return Dispatch(message, true); }
