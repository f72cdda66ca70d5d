// The window system's state: classes and window objects, and the one lock
// that guards them.
//
// Internal to platform/user. Every field of a Window and the tables are read
// and written under WindowState().mutex (recursive, so that the functions
// built on each other may nest); no window procedure is ever called with it
// held.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/types.h"
#include "platform/user/resources.h"
#include "platform/user/window.h"

namespace platform {

class ThreadQueue;

struct WindowClass {
  std::u16string name;  // "#<atom>" for a class known only by atom
  ATOM atom = 0;
  HINSTANCE module = nullptr;  // null for the system classes
  WNDPROC proc = nullptr;
  bool unicode = false;
  UINT style = 0;
  int classExtra = 0;
  int windowExtra = 0;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  int windows = 0;  // windows of the class that exist
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  bool unicode = false;
  DWORD threadId = 0;
  std::weak_ptr<ThreadQueue> queue;
  HINSTANCE instance = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};      // screen coordinates, or the parent's client coordinates
  RECT restored{};  // the rectangle before it was minimised or maximised
  std::u16string text;
  std::vector<BYTE> extra;
  LONG_PTR userData = 0;
  UINT_PTR id = 0;
  HWND parent = nullptr;
  HWND owner = nullptr;
  std::vector<HWND> children;  // topmost first
  HWND lastActivePopup = nullptr;
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  HFONT font = nullptr;
  bool destroying = false;
  // Painting: the update region is kept as its bounding rectangle.
  bool updatePending = false;
  bool eraseBackground = false;
  RECT update{};
  bool redraw = true;
  HBITMAP surface = nullptr;  // top-level windows: what they look like
  // The standard scroll bars (shown by the WS_HSCROLL and WS_VSCROLL
  // styles).
  struct ScrollBar {
    int minimum = 0;
    int maximum = 0;
    int position = 0;
  };
  ScrollBar horizontal;
  ScrollBar vertical;
  // State of the standard controls (unused by other windows).
  LONG_PTR controlState[6] = {};
};

struct WindowStateTables {
  std::recursive_mutex mutex;
  std::unordered_map<HWND, std::shared_ptr<Window>> windows;
  std::vector<HWND> topLevel;  // topmost first
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;
  uintptr_t nextHandle = 0x10010;
};

WindowStateTables& WindowState();

// The window of a handle, null (with ERROR_INVALID_WINDOW_HANDLE set) when
// there is none. Caller holds the lock or copies what it needs.
Window* FindWindowObject(HWND window);
std::shared_ptr<Window> HoldWindow(HWND window);

// The class of `name` (a string or an atom) under `module`, falling back to
// the system classes; null when there is none.
std::shared_ptr<WindowClass> FindClass(HINSTANCE module, std::u16string_view name, ATOM atom);
// The name argument of the class functions as a name and/or an atom.
void ClassNameOf(LPCSTR name, std::u16string* text, ATOM* atom);
void ClassNameOf(LPCWSTR name, std::u16string* text, ATOM* atom);

// Non-client insets (left, top, right, bottom) of a window of `style`.
RECT FrameInsets(DWORD style, DWORD exStyle);
// The client rectangle of a window, in its own window coordinates.
RECT ClientInWindow(const Window& w);
// The window rectangle in screen coordinates.
RECT ScreenRectOf(const Window& w);

// Calls the window's procedure on the calling thread, converting text
// messages when `unicodeSender` differs from the procedure's form.
LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool unicodeSender);

// Removes a window from the tables without sending anything: for the
// windows of a thread that has ended.
void ForgetWindowsOfThread(DWORD threadId);

// The system classes, registered on first use of the window system.
void RegisterSystemClasses();

// The first visible window of the thread (passing the window filter of
// PeekMessage) with an update region pending, or null.
HWND FindWindowToPaint(DWORD threadId, HWND filter);

// Dispatches a message taken from the calling thread's queue: WM_TIMER
// with a timer procedure to that procedure, others to the window's.
LRESULT DispatchToWindow(const MSG& message, bool unicodeSender);

// Focus and activation leave the windows of a tree that is being destroyed.
void ForgetFocusAndActivation(const std::vector<HWND>& tree);

// The default handling of both forms (DefWindowProcA/W).
LRESULT DefaultProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool unicode);

// The standard controls' state slots (0 to 5): read, and set (the old value
// returned); 0 for a window that does not exist.
LONG_PTR ControlState(HWND window, int slot);
LONG_PTR SetControlState(HWND window, int slot, LONG_PTR value);

// Marks the window's thread as having paint work and wakes it.
void WakeForPaint(const Window& w);

}  // namespace platform
