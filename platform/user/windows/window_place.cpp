// Placement, showing, enabling, focus and activation of windows, and timers.
#include <algorithm>

#include "platform/base/error.h"
#include "platform/kernel/threads.h"
#include "platform/user/display/display.h"
#include "platform/user/messages/thread_queue.h"
#include "platform/user/painting.h"
#include "platform/user/system_parameters.h"
#include "platform/user/windows/window_object.h"

// Changes the geometry, stacking, visibility, enabled state, focus and activation of windows. The
// window records are shared and edited under the mutex of WindowState(), which is released before
// the window procedures are told through SendMessageW. SetWindowPos, MoveWindow and a deferred
// batch all end in Apply, which uses ShowWindow for the show and hide flags. Showing may lead on
// to SetActiveWindow, while hiding drops the focus and hands activation on. Timers are passed to
// the message queue of a thread.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

namespace platform {
namespace {

// Focus and activation belong to a thread, as on Windows.
thread_local HWND focusWindow = nullptr;
thread_local HWND activeWindow = nullptr;

// Climbs through the parents while WS_CHILD is set, so a button in a group box in a dialog gives
// the dialog. A handle or parent that is not found gives null.
HWND TopLevelOf(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  while (w && (w->style & WS_CHILD) && w->parent) w = FindWindowObject(w->parent);
  return w ? w->handle : nullptr;
}

POINT ClientOrigin(const Window& w) {
  const RECT screen = ScreenRectOf(w);
  const RECT client = ClientInWindow(w);
  return POINT{screen.left + client.left, screen.top + client.top};
}

void Invalidate(HWND window) { InvalidateRect(window, nullptr, TRUE); }

struct Move {
  HWND window;
  HWND after;
  int x, y, width, height;
  UINT flags;
};

// Expects the mutex to be held. The sibling list runs from top to bottom, and a window whose
// parent is not found is left where it is.
void Restack(Window* w, HWND after) {
  std::vector<HWND>* siblings = nullptr;
  if (w->parent) {
    if (Window* p = FindWindowObject(w->parent)) siblings = &p->children;
  } else {
    siblings = &WindowState().topLevel;
  }
  if (!siblings) return;
  // Taken out first so that the handle is not listed twice and the search below sees the final
  // positions. With A, B, C, putting A after B gives B, C and then B, A, C.
  std::erase(*siblings, w->handle);
  if (after == HWND_TOP) {
    siblings->insert(siblings->begin(), w->handle);
  } else if (after == HWND_BOTTOM) {
    siblings->push_back(w->handle);
  } else {
    auto at = std::find(siblings->begin(), siblings->end(), after);
    siblings->insert(at == siblings->end() ? siblings->begin() : at + 1, w->handle);
  }
}

// Updates the record under the mutex and sends messages after releasing it, because a procedure
// may call back or destroy the window. From then on only the copied rectangles are used, not the
// Window pointer.
BOOL Apply(const Move& m) {
  bool sized = false;
  bool moved = false;
  RECT client{};
  RECT rect{};
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(m.window);
    if (!w) return FALSE;
    RECT r = w->rect;
    if (!(m.flags & SWP_NOMOVE)) {
      moved = r.left != m.x || r.top != m.y;
      r = RECT{m.x, m.y, m.x + (r.right - r.left), m.y + (r.bottom - r.top)};
    }
    if (!(m.flags & SWP_NOSIZE)) {
      const int width = std::max(0, m.width);
      const int height = std::max(0, m.height);
      sized = r.right - r.left != width || r.bottom - r.top != height;
      r.right = r.left + width;
      r.bottom = r.top + height;
    }
    // Stored before ClientInWindow is asked, so that the client size sent with WM_SIZE is the new
    // one.
    w->rect = r;
    if (!(m.flags & SWP_NOZORDER)) Restack(w, m.after);
    client = ClientInWindow(*w);
    rect = r;
  }
  if (moved) SendMessageW(m.window, WM_MOVE, 0, MAKELONG(rect.left, rect.top));
  if (sized) {
    SendMessageW(m.window, WM_SIZE, SIZE_RESTORED, MAKELONG(client.right - client.left, client.bottom - client.top));
  }
  if (m.flags & SWP_SHOWWINDOW) ShowWindow(m.window, (m.flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (m.flags & SWP_HIDEWINDOW) ShowWindow(m.window, SW_HIDE);
  if ((sized || moved || (m.flags & SWP_FRAMECHANGED)) && !(m.flags & SWP_NOREDRAW)) Invalidate(m.window);
  if (sized || moved) DisplaySync(m.window);
  return TRUE;
}

struct DeferBatch {
  static constexpr DWORD kMagic = 0x50574444;  // "DDWP"
  DWORD magic = kMagic;
  std::vector<Move> moves;
};

bool Activatable(const Window& w) { return !(w.style & WS_CHILD) && (w.style & WS_VISIBLE); }

// Null means that no window is active. activeWindow is set before the messages go out, so a
// handler that asks sees the new window, and one that activates it again returns at once.
void Activate(HWND window) {
  if (window == activeWindow) return;
  const HWND old = activeWindow;
  activeWindow = window;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(window);
    if (w && w->owner) {
      if (Window* owner = FindWindowObject(w->owner)) owner->lastActivePopup = window;
    }
  }
  if (old && IsWindow(old)) SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
  if (window) SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
}

// After a window is hidden or disabled: its owner, or nothing, is active.
void HandOnActivation(HWND window) {
  if (activeWindow != window) return;
  HWND owner = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(window);
    if (w) owner = w->owner;
  }
  // Only the direct owner is tried; if it is hidden, the thread is left with no active window.
  Activate(owner && IsWindowVisible(owner) ? owner : nullptr);
}

// A focused descendant counts too, so hiding or disabling a dialog also takes the focus from a
// field inside it.
bool FocusWithin(HWND window) { return focusWindow && (focusWindow == window || IsChild(window, focusWindow)); }

void SetShowState(Window* w, int command) {
  const bool minimise = command == SW_SHOWMINIMIZED || command == SW_MINIMIZE || command == SW_SHOWMINNOACTIVE;
  const bool maximise = command == SW_SHOWMAXIMIZED;
  const bool restore = command == SW_SHOWNORMAL || command == SW_RESTORE || command == SW_SHOWDEFAULT;
  const bool wasPlain = !(w->style & (WS_MINIMIZE | WS_MAXIMIZE));
  // Saved only when leaving the plain state. A window maximised and then minimised keeps its first
  // rectangle here, and restoring goes back to that one, not to the work area.
  if ((minimise || maximise) && wasPlain) w->restored = w->rect;
  if (minimise) {
    w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
  } else if (maximise) {
    w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
    RECT work;
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) w->rect = work;
  } else if (restore && !wasPlain) {
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    w->rect = w->restored;
  }
  // ShowWindow handles SW_HIDE itself, so each command that gets here makes the window visible,
  // minimising included.
  w->style |= WS_VISIBLE;
}

}  // namespace

// Clears the state without sending WM_KILLFOCUS or WM_ACTIVATE. It reaches only the calling
// thread's variables and queue.
void ForgetFocusAndActivation(const std::vector<HWND>& tree) {
  const std::shared_ptr<ThreadQueue> queue = ThreadQueue::OfCurrentThread();
  const HWND capture = queue->Capture();
  for (HWND window : tree) {
    if (focusWindow == window) focusWindow = nullptr;
    if (activeWindow == window) activeWindow = nullptr;
    if (capture && capture == window) {
      queue->SetCapture(nullptr);
      DisplayCaptureMouse(false);
    }
  }
}

}  // namespace platform

using namespace platform;

BOOL GetWindowRect(HWND window, LPRECT rect) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w || !rect) return FALSE;
  *rect = ScreenRectOf(*w);
  return TRUE;
}

// The result starts at 0, 0: a client area from 8, 31 to 308, 231 gives (0, 0, 300, 200). A
// minimised window gives an empty rectangle.
BOOL GetClientRect(HWND window, LPRECT rect) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w || !rect) return FALSE;
  const RECT client = ClientInWindow(*w);
  *rect = (w->style & WS_MINIMIZE) ? RECT{} : RECT{0, 0, client.right - client.left, client.bottom - client.top};
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w || !point) return FALSE;
  const POINT origin = ClientOrigin(*w);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w || !point) return FALSE;
  const POINT origin = ClientOrigin(*w);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

// Null and the desktop stand for screen coordinates. Sending the point 0, 0 through both windows
// gives one offset for the whole array: client origins (100, 50) and (30, 20) give (70, 30), so
// (5, 5) becomes (75, 35). On failure the points are untouched.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT delta{0, 0};
  if (from && from != GetDesktopWindow() && !ClientToScreen(from, &delta)) return 0;
  if (to && to != GetDesktopWindow() && !ScreenToClient(to, &delta)) return 0;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += delta.x;
    points[i].y += delta.y;
  }
  return MAKELONG(delta.x, delta.y);
}

BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags) {
  return Apply(Move{window, after, x, y, width, height, flags});
}

// The null handle passed on equals HWND_TOP, so SWP_NOZORDER is needed to keep the stacking order.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return Apply(
      Move{window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW)});
}

HDWP BeginDeferWindowPos(int count) {
  if (count < 0) return Fail(ERROR_INVALID_PARAMETER), nullptr;
  auto* batch = new DeferBatch;
  batch->moves.reserve(static_cast<size_t>(count));
  return batch;
}

HDWP DeferWindowPos(HDWP batch, HWND window, HWND after, int x, int y, int width, int height, UINT flags) {
  auto* b = static_cast<DeferBatch*>(batch);
  if (!b || b->magic != DeferBatch::kMagic) return Fail(ERROR_INVALID_HANDLE), nullptr;
  if (!IsWindow(window)) return nullptr;
  b->moves.push_back(Move{window, after, x, y, width, height, flags});
  return batch;
}

BOOL EndDeferWindowPos(HDWP batch) {
  auto* b = static_cast<DeferBatch*>(batch);
  if (!b || b->magic != DeferBatch::kMagic) return Fail(ERROR_INVALID_HANDLE);
  BOOL all = TRUE;
  // Apply stands first so that it runs even after a failure; one lost window does not stop the
  // rest. Moves run in the order they were added.
  for (const Move& m : b->moves) all = Apply(m) && all;
  b->magic = 0;
  delete b;
  return all;
}

// Returns whether the window was visible before, not whether the call worked.
BOOL ShowWindow(HWND window, int command) {
  bool wasVisible = false;
  bool activate = false;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(window);
    if (!w) return FALSE;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
      if (!wasVisible) return FALSE;
      w->style &= ~WS_VISIBLE;
    } else {
      SetShowState(w, command);
      activate = !(w->style & WS_CHILD) && command != SW_SHOWNOACTIVATE && command != SW_SHOWNA &&
                 command != SW_SHOWMINNOACTIVE && command != SW_MINIMIZE;
    }
  }
  if (command == SW_HIDE) {
    SendMessageW(window, WM_SHOWWINDOW, FALSE, 0);
    if (FocusWithin(window)) SetFocus(nullptr);
    HandOnActivation(window);
    DisplaySync(window);
    return TRUE;
  }
  if (!wasVisible) SendMessageW(window, WM_SHOWWINDOW, TRUE, 0);
  Invalidate(window);
  DisplaySync(window);
  // Comes after the style change because SetActiveWindow refuses a window without WS_VISIBLE.
  if (activate) SetActiveWindow(window);
  return wasVisible;
}

// A child is visible only if each window up to its top-level one has WS_VISIBLE, so its own bit is
// not enough.
BOOL IsWindowVisible(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD) || !w->parent) return TRUE;
    w = FindWindowObject(w->parent);
  }
  return FALSE;
}

BOOL IsIconic(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_MINIMIZE) != 0; }
BOOL IsZoomed(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_MAXIMIZE) != 0; }

BOOL EnableWindow(HWND window, BOOL enable) {
  bool wasDisabled = false;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(window);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !enable) return wasDisabled;
    w->style = enable ? (w->style & ~WS_DISABLED) : (w->style | WS_DISABLED);
  }
  if (!enable && FocusWithin(window)) SetFocus(nullptr);
  SendMessageW(window, WM_ENABLE, enable, 0);
  Invalidate(window);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  return w && !(w->style & WS_DISABLED);
}

// Returns the previous focus window. Null also comes back when there was none, or when the handle
// is not a window, which leaves the focus as it was.
HWND SetFocus(HWND window) {
  if (window && !IsWindow(window)) return nullptr;
  const HWND old = focusWindow;
  if (window == old) return old;
  focusWindow = window;
  if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (window) SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() { return focusWindow; }

HWND SetActiveWindow(HWND window) {
  const HWND old = activeWindow;
  if (window) {
    // A child stands for its top-level window. The lock taken next ends with this block, before
    // Activate sends messages.
    window = TopLevelOf(window);
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(window);
    if (!w || !Activatable(*w)) return nullptr;
  }
  Activate(window);
  return old;
}

HWND GetActiveWindow() { return activeWindow; }
BOOL SetForegroundWindow(HWND window) { return IsWindow(window) && (SetActiveWindow(window), TRUE); }
HWND GetForegroundWindow() { return activeWindow; }

// A timer without a window ignores the id passed in and gets a new one from the queue; the caller
// needs the returned id to kill it.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC proc) {
  std::shared_ptr<ThreadQueue> queue;
  if (window) {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(window);
    if (!w) return 0;
    if (w->threadId != GetCurrentThreadId()) return Fail(ERROR_ACCESS_DENIED);
    queue = w->queue.lock();
  } else {
    queue = ThreadQueue::OfCurrentThread();
    id = queue->NewThreadTimerId();
  }
  if (!queue) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  queue->SetTimer(window, id, interval, proc);
  // A window timer with id 0 returns 1, since 0 means failure; the queue still receives it as 0.
  return window && id == 0 ? 1 : id;
}

// Without a window it searches the calling thread's queue, so it must run on the thread that set
// the timer.
BOOL KillTimer(HWND window, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> queue;
  if (window) {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(window);
    if (!w) return FALSE;
    queue = w->queue.lock();
  } else {
    queue = ThreadQueue::OfCurrentThread();
  }
  if (!queue || !queue->KillTimer(window, id)) return Fail(ERROR_INVALID_PARAMETER);
  return TRUE;
}
