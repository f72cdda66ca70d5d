// The keyboard's and the mouse's state as threads see it: key states and
// mouse capture.
#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/kernel/threads.h"
#include "platform/user/display/display.h"
#include "platform/user/messages/thread_queue.h"
#include "platform/user/windows/window_object.h"

using platform::ThreadQueue;

// Answers key-state and mouse-capture calls from the calling thread's ThreadQueue, except
// GetAsyncKeyState, which asks the display. The queue's key state changes as the thread takes
// input messages out, so GetKeyState reports a key as of the last message taken. Capture is kept
// per queue; changing it also tells the display and sends WM_CAPTURECHANGED to the window that
// lost it. keybd_event queues its key for the calling thread's own focus or active window.
SHORT GetKeyState(int key) {
  const BYTE state = ThreadQueue::OfCurrentThread()->KeyState(key);
  // A held and toggled key, 0x81, becomes 0xFF81: negative as a SHORT, with bit 0 still set.
  return static_cast<SHORT>(((state & 0x80) ? 0xFF80 : 0) | (state & 0x01));
}

SHORT GetAsyncKeyState(int key) { return static_cast<SHORT>(platform::DisplayKeyHeld(key) ? 0x8000 : 0); }

HWND SetCapture(HWND window) {
  {
    std::lock_guard<std::recursive_mutex> lock(platform::WindowState().mutex);
    platform::Window* w = platform::FindWindowObject(window);
    if (!w) return nullptr;
    if (w->threadId != GetCurrentThreadId()) return platform::Fail(ERROR_ACCESS_DENIED), nullptr;
  }
  const HWND old = ThreadQueue::OfCurrentThread()->SetCapture(window);
  // Capturing the same window again sends no WM_CAPTURECHANGED.
  if (old != window) {
    platform::DisplayCaptureMouse(true);
    if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  }
  return old;
}

BOOL ReleaseCapture() {
  const HWND old = ThreadQueue::OfCurrentThread()->SetCapture(nullptr);
  if (old) {
    platform::DisplayCaptureMouse(false);
    if (IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  }
  return TRUE;
}

HWND GetCapture() { return ThreadQueue::OfCurrentThread()->Capture(); }

void keybd_event(BYTE key, BYTE scan, DWORD flags, ULONG_PTR) {
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  if (!target) return;
  const bool up = (flags & KEYEVENTF_KEYUP) != 0;
  // Repeat count 1 and the scan code; a release carries the previous-state
  // and transition bits.
  const LPARAM data = static_cast<LPARAM>(1u | (static_cast<DWORD>(scan) << 16) | (up ? 0xC0000000u : 0u));
  // Releasing a key with scan code 0x1E gives lParam 0xC01E0001.
  ThreadQueue::OfCurrentThread()->PostInputMessage(
      MSG{target, static_cast<UINT>(up ? WM_KEYUP : WM_KEYDOWN), key, data, GetTickCount(), {}});
}
