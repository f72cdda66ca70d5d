// Window objects: the tables, creation and destruction.
#include <algorithm>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/tstring.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/threads.h"
#include "platform/user/display/display.h"
#include "platform/user/menu.h"
#include "platform/user/messages/thread_queue.h"
#include "platform/user/metrics.h"
#include "platform/user/windows/remote_windows.h"
#include "platform/user/windows/window_object.h"

// Set by Create both when no class is found and when the window's procedure refuses the creation.
#define ERROR_CANNOT_FIND_WND_CLASS 1407L

namespace platform {

// Made on the first call. C++ runs the initialisation of a local static once even when several
// threads arrive together, so the lock exists before anyone can take it.
WindowStateTables& WindowState() {
  static WindowStateTables* state = new WindowStateTables;  // outlives threads that end after exit
  return *state;
}

// The table keeps the window alive; the caller holds the lock.
Window* FindWindowObject(HWND window) { return HoldWindow(window).get(); }

// The shared pointer keeps the object alive after the lock is released, even if the window is
// destroyed meanwhile. It does not protect the fields: reading or writing those still needs the
// lock.
std::shared_ptr<Window> HoldWindow(HWND window) {
  WindowStateTables& state = WindowState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  auto found = state.windows.find(window);
  if (found == state.windows.end()) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return found->second;
}

// The frame is the same on all four sides, the caption is added at the top and the scroll bars at
// the right and bottom. With a caption 20 high and a vertical bar 16 wide, WS_CAPTION | WS_VSCROLL
// gives {3, 23, 19, 3}.
RECT FrameInsets(DWORD style, DWORD exStyle) {
  LONG frame = 0;
  if (style & WS_THICKFRAME) {
    frame = 4;
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    frame = 3;
  } else if (style & WS_BORDER) {
    frame = 1;
  }
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be compared: a plain test
  // would give a caption to a window that has only a border.
  const LONG caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
  const LONG vertical = (style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  const LONG horizontal = (style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  return RECT{frame, frame + caption, frame + vertical, frame + horizontal};
}

RECT ClientInWindow(const Window& w) {
  const RECT insets = FrameInsets(w.style, w.exStyle);
  const LONG width = w.rect.right - w.rect.left;
  const LONG height = w.rect.bottom - w.rect.top;
  RECT client{insets.left, insets.top, width - insets.right, height - insets.bottom};
  // A window smaller than its frame gets an empty client rectangle, not an inverted one. At width
  // 10 with insets of 4 and 20, the right edge would be -10 and is raised to 4.
  client.right = std::max(client.left, client.right);
  client.bottom = std::max(client.top, client.bottom);
  return client;
}

// A child's rectangle is relative to its parent's client area, so the parent's screen position is
// worked out first, recursing up to a top-level window. With a parent at (100, 50) whose client
// area starts at (4, 24), a child at (10, 10) lands at (114, 84). The caller holds the lock,
// because the parents are used through plain pointers.
RECT ScreenRectOf(const Window& w) {
  RECT rect = w.rect;
  if (!(w.style & WS_CHILD) || !w.parent) return rect;
  const Window* parent = FindWindowObject(w.parent);
  if (!parent) return rect;
  const RECT parentRect = ScreenRectOf(*parent);
  const RECT client = ClientInWindow(*parent);
  const LONG dx = parentRect.left + client.left;
  const LONG dy = parentRect.top + client.top;
  return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

namespace {

// The arguments of CreateWindowExA and CreateWindowExW in one form, with the texts as UTF-16.
// `menu` is a menu bar for a top-level window but the control id for a child.
struct NewWindow {
  DWORD exStyle;
  std::u16string cls;
  ATOM atom;
  std::u16string name;
  DWORD style;
  int x, y, width, height;
  HWND parent;
  HMENU menu;
  HINSTANCE instance;
  LPVOID param;
};

// CW_USEDEFAULT in x also replaces y, and in width also replaces height, whatever was passed
// there. A child falls back to zeros, while a top-level window gets half the screen each way, such
// as 960 by 540 on a screen of 1920 by 1080.
void DefaultPlacement(NewWindow* n) {
  if (n->style & WS_CHILD) {
    if (n->x == CW_USEDEFAULT) n->x = n->y = 0;
    if (n->width == CW_USEDEFAULT) n->width = n->height = 0;
    return;
  }
  if (n->x == CW_USEDEFAULT) n->x = n->y = 0;
  if (n->width == CW_USEDEFAULT) {
    n->width = GetSystemMetrics(SM_CXSCREEN) / 2;
    n->height = GetSystemMetrics(SM_CYSCREEN) / 2;
  }
}

// Makes the object and links it in; null with the last error set.
HWND Insert(const NewWindow& n, const std::shared_ptr<WindowClass>& cls) {
  WindowStateTables& state = WindowState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  HWND parent = nullptr;
  HWND owner = nullptr;
  if (n.parent) {
    Window* p = FindWindowObject(n.parent);
    if (!p) return nullptr;
    // `parent` means two things: the real parent of a WS_CHILD window, or the owner of any other
    // window. Only one of the two fields is ever set here.
    if (n.style & WS_CHILD) {
      parent = n.parent;
    } else {
      // The owner of a top-level window is always a top-level window.
      while (p->parent && (p->style & WS_CHILD)) p = FindWindowObject(p->parent);
      owner = p->handle;
    }
  } else if (n.style & WS_CHILD) {
    Fail(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  auto w = std::make_shared<Window>();
  w->handle = reinterpret_cast<HWND>(state.nextHandle);
  // Numbers of destroyed windows are not put back, so a stale handle does not come to name the
  // next window made.
  state.nextHandle += 4;
  w->cls = cls;
  w->proc = cls->proc;
  w->unicode = cls->unicode;
  w->threadId = GetCurrentThreadId();
  w->queue = ThreadQueue::OfCurrentThread();
  w->instance = n.instance;
  // Shown by ShowWindow below, so that WM_SHOWWINDOW is sent after WM_CREATE.
  w->style = n.style & ~WS_VISIBLE;
  // WS_CLIPSIBLINGS is forced on for windows with a full caption and for overlapped windows, which
  // have neither WS_POPUP nor WS_CHILD.
  if ((w->style & WS_CAPTION) == WS_CAPTION || !(w->style & (WS_POPUP | WS_CHILD))) w->style |= WS_CLIPSIBLINGS;
  w->exStyle = n.exStyle;
  w->rect = RECT{n.x, n.y, n.x + std::max(0, n.width), n.y + std::max(0, n.height)};
  w->restored = w->rect;
  w->text = n.name;
  // The extra bytes start as zeros. GetLong and SetLong take their bounds from this vector's size.
  w->extra.assign(static_cast<size_t>(cls->windowExtra), 0);
  w->id = (n.style & WS_CHILD) ? reinterpret_cast<UINT_PTR>(n.menu) : 0;
  w->parent = parent;
  w->owner = owner;
  // Paired with the decrement in Unlink. While the count is above zero, Unregister refuses to
  // remove the class.
  ++cls->windows;
  state.windows[w->handle] = w;
  // Children are kept in the order made, which is also their tab order;
  // a new top-level window comes to the top.
  if (parent) {
    FindWindowObject(parent)->children.push_back(w->handle);
  } else {
    state.topLevel.insert(state.topLevel.begin(), w->handle);
  }
  return w->handle;
}

// Runs a creation from the class lookup to the first showing. The lock is held only inside the
// helpers, never across the messages, since a procedure may create or destroy windows itself. The
// raw `className` and `windowName` are kept for the create record, which must carry text in the
// sender's form.
template <typename CreateRecord, typename Text>
HWND Create(NewWindow n, Text className, Text windowName, bool unicode) {
  std::shared_ptr<WindowClass> cls = FindClass(n.instance, n.cls, n.atom);
  if (!cls) {
    Fail(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  DefaultPlacement(&n);
  // A window that is not a child takes `menu` as its menu bar.
  const HMENU menuBar = (n.style & WS_CHILD) ? nullptr : n.menu;
  // Checked before Insert, so a bad menu leaves no window to undo.
  if (menuBar && !IsMenu(menuBar)) {
    Fail(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  const HWND window = Insert(n, cls);
  if (!window) return nullptr;
  if (menuBar) SetMenu(window, menuBar);
  // The fields follow the order of CREATESTRUCT, which puts height before width and y before x.
  // The style passed on still contains WS_VISIBLE, although the window's own style does not yet.
  CreateRecord create{
      n.param,    n.instance, n.menu,   n.parent, n.height, n.width, n.y, n.x, static_cast<LONG>(n.style),
      windowName, className,  n.exStyle};
  const LPARAM param = reinterpret_cast<LPARAM>(&create);
  // A zero from WM_NCCREATE ends the creation without WM_CREATE being sent; WM_CREATE refuses with
  // -1.
  if (!CallProcedure(window, WM_NCCREATE, 0, param, unicode) ||
      CallProcedure(window, WM_CREATE, 0, param, unicode) == -1) {
    DestroyWindow(window);
    // Set after DestroyWindow, whose messages can change the last error.
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // The procedure may have destroyed its own window while handling the messages above.
  if (!IsWindow(window)) return nullptr;
  // A child is shown without being activated.
  if (n.style & WS_VISIBLE) ShowWindow(window, (n.style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
  return window;
}

// Lists each window before its children, so reading the list backwards gives children before
// parents. The caller holds the lock.
void CollectTree(HWND window, std::vector<HWND>* out) {
  Window* w = FindWindowObject(window);
  if (!w) return;
  out->push_back(window);
  for (HWND child : w->children) CollectTree(child, out);
}

// Takes a window out of every table that refers to it. The caller holds the lock and a shared
// pointer of its own: `w` must not be the table's entry, which is erased at the end.
void Unlink(const std::shared_ptr<Window>& w) {
  WindowStateTables& state = WindowState();
  WithdrawWindow(w->handle);
  if (w->parent) {
    if (Window* p = FindWindowObject(w->parent)) std::erase(p->children, w->handle);
  } else {
    std::erase(state.topLevel, w->handle);
  }
  // Any window may still remember this one as its last active popup, so all are searched and no
  // handle to a dead window stays behind.
  for (auto& [handle, other] : state.windows) {
    if (other->lastActivePopup == w->handle) other->lastActivePopup = nullptr;
  }
  --w->cls->windows;
  state.windows.erase(w->handle);
}

// The windows of the tree and the windows they own, owned ones first.
std::vector<HWND> WindowsToDestroy(HWND window) {
  // The result holds only the top-level windows owned directly by `window`. Deeper ones are
  // reached because DestroyWindow asks again for each. It is a copy, so the destruction can change
  // topLevel while the caller walks it.
  WindowStateTables& state = WindowState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  std::vector<HWND> owned;
  for (HWND top : state.topLevel) {
    Window* w = FindWindowObject(top);
    if (w && w->owner == window && !w->destroying) owned.push_back(top);
  }
  return owned;
}

}  // namespace

void ForgetWindowsOfThread(DWORD threadId) {
  WindowStateTables& state = WindowState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  // Collected first, because Unlink erases from the map and would break a loop running over it.
  std::vector<std::shared_ptr<Window>> gone;
  for (auto& [handle, w] : state.windows) {
    if (w->threadId == threadId) gone.push_back(w);
  }
  for (const auto& w : gone) {
    Unlink(w);
    ForgetWindowMenus(w->handle);
    if (w->surface) DeleteObject(w->surface);
  }
}

}  // namespace platform

using namespace platform;

// A null name becomes an empty text for the window, while the original pointers go to Create for
// the create record.
HWND CreateWindowExA(DWORD exStyle, LPCSTR cls, LPCSTR name, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  NewWindow n{
      exStyle, {},       0,    name ? Utf16FromAnsi(name) : std::u16string(), style, x, y, width, height, parent,
      menu,    instance, param};
  ClassNameOf(cls, &n.cls, &n.atom);
  return Create<CREATESTRUCTA>(std::move(n), cls, name, false);
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR cls, LPCWSTR name, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  NewWindow n{
      exStyle, {},       0,    name ? std::u16string(name) : std::u16string(), style, x, y, width, height, parent,
      menu,    instance, param};
  ClassNameOf(cls, &n.cls, &n.atom);
  return Create<CREATESTRUCTW>(std::move(n), cls, name, true);
}

// Destroys the owned windows first, then the window and its children. WM_DESTROY goes from the
// parent down and WM_NCDESTROY from the children up, and each window stays in the table until its
// WM_NCDESTROY has returned, so its procedure can still use the handle.
BOOL DestroyWindow(HWND window) {
  std::vector<HWND> tree;
  std::shared_ptr<Window> held = HoldWindow(window);
  if (!held) return FALSE;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    if (held->threadId != GetCurrentThreadId()) return Fail(ERROR_ACCESS_DENIED);
    // A procedure that calls DestroyWindow again while handling WM_DESTROY ends here and does not
    // start a second round.
    if (held->destroying) return TRUE;
  }
  for (HWND owned : WindowsToDestroy(window)) DestroyWindow(owned);
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    CollectTree(window, &tree);
    // Collecting and marking share one hold of the lock, so every handle in the list is still in
    // the table. If destroying the owned windows already removed this one, the list is empty and
    // nothing more is sent.
    for (HWND w : tree) FindWindowObject(w)->destroying = true;
  }
  ForgetFocusAndActivation(tree);
  for (HWND w : tree) CallProcedure(w, WM_DESTROY, 0, 0, true);
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    // Looked up again because a procedure called since the list was made may have removed the
    // window.
    std::shared_ptr<Window> w = HoldWindow(*it);
    if (!w) continue;
    CallProcedure(*it, WM_NCDESTROY, 0, 0, true);
    DisplayForget(*it);
    if (std::shared_ptr<ThreadQueue> queue = w->queue.lock()) queue->KillTimersOf(*it);
    ForgetWindowMenus(*it);
    // Taken only after the messages of this window, and released at the end of each pass, before
    // the next procedure is called.
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Unlink(w);
    if (w->surface) DeleteObject(w->surface);
    w->surface = nullptr;
  }
  return TRUE;
}

// The lock is released before the remote check, so that call does not hold up other users of the
// tables.
BOOL IsWindow(HWND window) {
  {
    WindowStateTables& state = WindowState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (state.windows.count(window) != 0) return TRUE;
  }
  return IsRemoteWindow(window) && RemoteWindowExists(window);
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  if (!w) return 0;
  // The windows in the table belong to this process. On failure the caller's variable is left
  // untouched.
  if (processId) *processId = GetCurrentProcessId();
  return w->threadId;
}
