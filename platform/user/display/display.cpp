// The display of top-level windows: headless, or windows of the desktop
// through SDL.
//
// One thread of the process owns SDL: it makes, moves and paints the
// desktop windows from what the window threads hand it (their window's
// place and the pixels they painted, copied into a frame of its own), and
// turns the desktop's events into input work for the window's thread, which
// that thread runs when it next looks at its queue (ThreadQueue::PostInput),
// so that focus, activation and the window under the mouse are looked up
// where they belong.
#include "platform/user/display/display.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/machine.h"
#include "platform/gdi/bitmaps/surface.h"
#include "platform/gdi/dc/window_dcs.h"
#include "platform/gdi/objects/gdi_objects.h"
#include "platform/user/cursor.h"
#include "platform/user/messages/thread_queue.h"
#include "platform/user/metrics.h"
#include "platform/user/painting.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// What the window threads ask of one desktop window; guarded by the
// display's mutex.
struct Shown {
  DWORD threadId = 0;
  bool visible = false;
  RECT rect{};
  std::string title;
  bool placeChanged = true;
  bool gone = false;
  // The window's pixels as last painted, and the part not shown yet.
  std::vector<Uint32> frame;
  int width = 0;
  int height = 0;
  RECT dirty{};
  bool dirtyPending = false;
  SDL_Window* sdl = nullptr;  // made, changed and used on the SDL thread only
};

void AddDirty(Shown& s, const RECT& area) {
  if (s.dirtyPending) {
    s.dirty = RECT{std::min(s.dirty.left, area.left), std::min(s.dirty.top, area.top),
                   std::max(s.dirty.right, area.right), std::max(s.dirty.bottom, area.bottom)};
  } else {
    s.dirty = area;
  }
  s.dirtyPending = true;
}

// The virtual-key code of an SDL key, 0 for keys the system has none for.
WORD VirtualKeyOf(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<WORD>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<WORD>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<WORD>(VK_F1 + (key - SDLK_F1));
  switch (key) {
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    case SDLK_PAUSE:
      return VK_PAUSE;
    case SDLK_CAPSLOCK:
      return VK_CAPITAL;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_END:
      return VK_END;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_INSERT:
      return VK_INSERT;
    case SDLK_DELETE:
      return VK_DELETE;
    default:
      return 0;
  }
}

bool Inside(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.y >= rect.top && point.x < rect.right && point.y < rect.bottom;
}

// The deepest visible, enabled window of `top` whose window rectangle holds
// `screen` (a child only where the point is in its parent's client area);
// null outside `top`.
HWND WindowAt(HWND top, POINT screen) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(top);
  if (!w || !Inside(ScreenRectOf(*w), screen)) return nullptr;
  for (bool deeper = true; deeper;) {
    deeper = false;
    const RECT rect = ScreenRectOf(*w);
    const RECT client = ClientInWindow(*w);
    if (!Inside(
            RECT{rect.left + client.left, rect.top + client.top, rect.left + client.right, rect.top + client.bottom},
            screen)) {
      break;
    }
    for (HWND handle : w->children) {
      Window* c = FindWindowObject(handle);
      if (!c || (c->style & (WS_VISIBLE | WS_DISABLED)) != WS_VISIBLE || !Inside(ScreenRectOf(*c), screen)) continue;
      w = c;
      deeper = true;
      break;
    }
  }
  return w->handle;
}

bool WantsDoubleClicks(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  return w && w->cls && (w->cls->style & CS_DBLCLKS);
}

// Coordinates as mouse messages carry them: two signed 16-bit halves.
LPARAM PointParam(int x, int y) {
  return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y))));
}

// Where keys go on the window's thread: the focus, else the active window,
// else the window itself.
HWND KeyTarget(HWND top) {
  if (HWND focus = GetFocus()) return focus;
  if (HWND active = GetActiveWindow()) return active;
  return top;
}

void PostInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD time, POINT point = {}) {
  ThreadQueue::OfCurrentThread()->PostInputMessage(MSG{window, message, wParam, lParam, time, point});
}

// A mouse event on a desktop window, as the display saw it.
struct MouseEvent {
  HWND top;
  int button;  // 0 left, 1 right, 2 middle; -1 for a move
  bool down;
  POINT point;  // window coordinates of `top`, outside it when captured
  WPARAM keys;  // MK_ flags
  DWORD time;
};

// The last click of the thread's windows, to tell double clicks.
struct LastClick {
  HWND window = nullptr;
  int button = -1;
  DWORD time = 0;
  POINT point{};
};
thread_local LastClick lastClick;

// Whether a button going down on `window` at `point` is the second click of
// a double click; the click is remembered either way, but the second click
// of a pair starts no new one.
bool SecondClick(HWND window, int button, DWORD time, POINT point) {
  const bool twice = lastClick.window == window && lastClick.button == button &&
                     time - lastClick.time <= GetDoubleClickTime() &&
                     std::abs(point.x - lastClick.point.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                     std::abs(point.y - lastClick.point.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  lastClick = twice ? LastClick{} : LastClick{window, button, time, point};
  return twice;
}

// On the window's thread: the message the event makes there. The capture
// takes every mouse message in its client coordinates; else the window
// under the pointer says what part of it is hit, and its frame gets
// non-client messages.
void DeliverMouse(const MouseEvent& e) {
  RECT topRect;
  if (!GetWindowRect(e.top, &topRect)) return;
  const POINT screen{topRect.left + e.point.x, topRect.top + e.point.y};
  SetCursorPos(screen.x, screen.y);
  HWND target = ThreadQueue::OfCurrentThread()->Capture();
  LRESULT hit = HTCLIENT;
  if (!target) {
    target = WindowAt(e.top, screen);
    if (!target) return;
    hit = SendMessageW(target, WM_NCHITTEST, 0, PointParam(screen.x, screen.y));
    if (hit == HTNOWHERE || hit == HTTRANSPARENT) return;
  }
  const bool client = hit == HTCLIENT;
  UINT message = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
  if (e.button >= 0) {
    message = (client ? WM_LBUTTONDOWN : WM_NCLBUTTONDOWN) + 3 * static_cast<UINT>(e.button) + (e.down ? 0 : 1);
    // Double clicks reach the frame always, the client area only of
    // classes that ask for them.
    if (e.down && SecondClick(target, e.button, e.time, screen) && (!client || WantsDoubleClicks(target))) {
      message += 2;
    }
  }
  if (!client) {
    PostInputMessage(target, message, static_cast<WPARAM>(hit), PointParam(screen.x, screen.y), e.time, screen);
    return;
  }
  POINT at = screen;
  ScreenToClient(target, &at);
  PostInputMessage(target, message, e.keys, PointParam(at.x, at.y), e.time, screen);
}

class SdlDisplay {
 public:
  // The display, or null (with its reason in *why) when SDL cannot open one.
  static std::unique_ptr<SdlDisplay> Open(std::string* why) {
    // Without a desktop to go to, SDL would settle for its offscreen
    // driver (after its Wayland library complains): only a driver asked
    // for by name goes without one.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool named = driver && *driver;
    if (!named && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
      *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
      return nullptr;
    }
    std::unique_ptr<SdlDisplay> display(new SdlDisplay);
    std::promise<std::string> opened;
    std::future<std::string> result = opened.get_future();
    display->thread_ = std::thread([d = display.get(), &opened] { d->Run(&opened); });
    *why = result.get();
    if (why->empty()) return display;
    display->thread_.join();
    return nullptr;
  }

  // The process ends with the display open: the thread is left to it.
  ~SdlDisplay() = default;

  // At exit: the SDL thread closes its windows and SDL and ends, so that
  // SDL's drivers are not torn down under it while the process unloads
  // its libraries. Calls made afterwards answer at once.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    Wake();
    if (thread_.joinable()) thread_.join();
  }

  void Sync(HWND top, bool visible, const RECT& rect, std::string title, DWORD threadId) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Shown& s = windows_[top];
      s.threadId = threadId;
      s.visible = visible;
      s.rect = rect;
      s.title = std::move(title);
      s.placeChanged = true;
    }
    Wake();
  }

  void Forget(HWND top) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = windows_.find(top);
      if (it == windows_.end()) return;
      it->second.gone = true;
    }
    Wake();
  }

  // Copies `area` (clipped to the surface) of a 32-bit surface into the
  // window's frame; the SDL thread shows it.
  void Present(HWND top, const Surface& surface, RECT area) {
    if (surface.BitsPerPixel() != 32) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = windows_.find(top);
      if (it == windows_.end() || it->second.gone) return;
      Shown& s = it->second;
      if (s.width != surface.Width() || s.height != surface.Height()) {
        s.width = surface.Width();
        s.height = surface.Height();
        s.frame.assign(static_cast<size_t>(s.width) * static_cast<size_t>(s.height), 0);
        area = RECT{0, 0, s.width, s.height};
      }
      area = RECT{std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0), std::min<LONG>(area.right, s.width),
                  std::min<LONG>(area.bottom, s.height)};
      if (area.right <= area.left || area.bottom <= area.top) return;
      const size_t bytes = static_cast<size_t>(area.right - area.left) * 4;
      for (LONG y = area.top; y < area.bottom; ++y) {
        std::memcpy(&s.frame[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(area.left)],
                    surface.Row(y) + static_cast<size_t>(area.left) * 4, bytes);
      }
      AddDirty(s, area);
    }
    Wake();
  }

  unsigned WindowId(HWND top) {
    unsigned id = 0;
    OnThread([&] {
      auto it = windows_.find(top);
      if (it != windows_.end() && it->second.sdl) id = SDL_GetWindowID(it->second.sdl);
    });
    return id;
  }

  bool ReadBack(HWND top, std::vector<DWORD>* pixels, int* width, int* height) {
    bool shown = false;
    OnThread([&] {
      auto it = windows_.find(top);
      if (it == windows_.end() || !it->second.sdl) return;
      SDL_Surface* target = SDL_GetWindowSurface(it->second.sdl);
      if (!target) return;
      *width = target->w;
      *height = target->h;
      pixels->assign(static_cast<size_t>(target->w) * static_cast<size_t>(target->h), 0);
      shown = SDL_ConvertPixels(target->w, target->h, target->format->format, target->pixels, target->pitch,
                                SDL_PIXELFORMAT_RGB888, pixels->data(), target->w * 4) == 0;
    });
    return shown;
  }

  bool KeyHeld(int key) const { return key >= 0 && key < 256 && held_[key]; }

  void CaptureMouse(bool captured) {
    OnThread([captured] { SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE); });
  }

  void Screen(ScreenFacts* screen) {
    std::lock_guard<std::mutex> lock(mutex_);
    *screen = screen_;
  }

  bool ClipboardChanged(std::u16string* text) {
    std::string now;
    OnThread([&] {
      if (SDL_HasClipboardText()) {
        char* held = SDL_GetClipboardText();
        now = held ? held : "";
        SDL_free(held);
      }
    });
    std::lock_guard<std::mutex> lock(mutex_);
    if (now == clipboard_) return false;
    clipboard_ = now;
    *text = WindowsLines(Utf16FromUtf8(now));
    return true;
  }

  void SetClipboardText(const std::u16string& text) {
    const std::string desktop = Utf8FromUtf16(DesktopLines(text));
    // Runs with the mutex held (Answer).
    OnThread([&] {
      if (SDL_SetClipboardText(desktop.c_str()) == 0) clipboard_ = desktop;
    });
  }

 private:
  SdlDisplay() = default;

  // Text on the desktop ends its lines with LF, Windows text with CR LF.
  static std::u16string WindowsLines(const std::u16string& text) {
    std::u16string lines;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) lines += u'\r';
      lines += text[i];
    }
    return lines;
  }
  static std::u16string DesktopLines(const std::u16string& text) {
    std::u16string lines;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
      lines += text[i];
    }
    return lines;
  }

  // The primary display's size, work area and resolution (0 where SDL
  // knows none).
  void ReadScreen() {
    ScreenFacts facts;
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) != 0) return;
    SDL_Rect usable = bounds;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = bounds;
    facts.width = bounds.w;
    facts.height = bounds.h;
    facts.workArea =
        RECT{usable.x - bounds.x, usable.y - bounds.y, usable.x - bounds.x + usable.w, usable.y - bounds.y + usable.h};
    float horizontal = 0, vertical = 0;
    if (SDL_GetDisplayDPI(0, nullptr, &horizontal, &vertical) == 0 && horizontal >= 1 && vertical >= 1) {
      facts.dpiX = static_cast<int>(horizontal + 0.5f);
      facts.dpiY = static_cast<int>(vertical + 0.5f);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    screen_ = facts;
  }

  void Run(std::promise<std::string>* opened) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      opened->set_value(SDL_GetError()[0] ? SDL_GetError() : "SDL could not start its video");
      return;
    }
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (!(asked && *asked) && (driver == "offscreen" || driver == "dummy")) {
      SDL_Quit();
      opened->set_value("SDL found no desktop");
      return;
    }
    wakeEvent_ = SDL_RegisterEvents(1);
    ReadScreen();
    opened->set_value("");
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
      if (event.type == wakeEvent_) {
        Reconcile();
        Answer(event.user.code);
        if (Close()) return;
      } else {
        Handle(event);
      }
    }
  }

  // `call`: the call this wake answers, 0 for none.
  // Pushed under the lock, so that the SDL thread cannot close SDL
  // (Close, at exit) between the check and the push.
  void Wake(Sint32 call = 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return;
    SDL_Event event{};
    event.type = wakeEvent_;
    event.user.code = call;
    SDL_PushEvent(&event);
  }

  void OnThread(std::function<void()> work) {
    bool done = false;
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopped_) return;
    const Sint32 call = ++lastCall_;
    calls_.emplace_back(call, [&] {
      work();
      done = true;
    });
    lock.unlock();
    Wake(call);
    lock.lock();
    called_.wait(lock, [&] { return done || stopped_; });
  }

  // When the process is ending: closes the desktop windows and SDL, and
  // answers every call still waiting; true then.
  bool Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping_) return false;
    for (auto& [handle, shown] : windows_) {
      if (shown.sdl) SDL_DestroyWindow(shown.sdl);
      shown.sdl = nullptr;
    }
    SDL_Quit();
    stopped_ = true;
    calls_.clear();
    called_.notify_all();
    return true;
  }

  // Brings the desktop windows to what the window threads asked.
  void Reconcile() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = windows_.begin(); it != windows_.end();) {
      Shown& s = it->second;
      if (s.gone) {
        if (s.sdl) SDL_DestroyWindow(s.sdl);
        it = windows_.erase(it);
        continue;
      }
      if (s.placeChanged) Place(s);
      if (s.dirtyPending && s.sdl && s.visible) Blit(s);
      ++it;
    }
  }

  // Runs the calls up to `call` when its wake comes, so that the events
  // queued before a call are handled before it is answered.
  void Answer(Sint32 call) {
    std::lock_guard<std::mutex> lock(mutex_);
    while (!calls_.empty() && calls_.front().first <= call) {
      calls_.front().second();
      calls_.pop_front();
    }
    called_.notify_all();
  }

  static void Place(Shown& s) {
    s.placeChanged = false;
    const int width = std::max<int>(1, s.rect.right - s.rect.left);
    const int height = std::max<int>(1, s.rect.bottom - s.rect.top);
    if (!s.sdl) {
      if (!s.visible) return;
      s.sdl = SDL_CreateWindow(s.title.c_str(), s.rect.left, s.rect.top, width, height, SDL_WINDOW_RESIZABLE);
      if (!s.sdl) return;
      if (s.width) AddDirty(s, RECT{0, 0, s.width, s.height});
      return;
    }
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(s.sdl, &x, &y);
    SDL_GetWindowSize(s.sdl, &w, &h);
    if (x != s.rect.left || y != s.rect.top) SDL_SetWindowPosition(s.sdl, s.rect.left, s.rect.top);
    if (w != width || h != height) {
      SDL_SetWindowSize(s.sdl, width, height);
      if (s.width) AddDirty(s, RECT{0, 0, s.width, s.height});
    }
    if (s.title != SDL_GetWindowTitle(s.sdl)) SDL_SetWindowTitle(s.sdl, s.title.c_str());
    const bool shown = (SDL_GetWindowFlags(s.sdl) & SDL_WINDOW_SHOWN) != 0;
    if (s.visible && !shown) {
      SDL_ShowWindow(s.sdl);
      if (s.width) AddDirty(s, RECT{0, 0, s.width, s.height});
    } else if (!s.visible && shown) {
      SDL_HideWindow(s.sdl);
    }
  }

  // Shows the changed part of the frame.
  static void Blit(Shown& s) {
    s.dirtyPending = false;
    SDL_Surface* target = SDL_GetWindowSurface(s.sdl);
    if (!target || s.frame.empty()) return;
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(s.frame.data(), s.width, s.height, 32, s.width * 4, SDL_PIXELFORMAT_RGB888);
    if (!source) return;
    SDL_Rect rect{s.dirty.left, s.dirty.top, s.dirty.right - s.dirty.left, s.dirty.bottom - s.dirty.top};
    SDL_Rect at = rect;
    if (SDL_BlitSurface(source, &rect, target, &at) == 0 && at.w > 0 && at.h > 0) {
      SDL_UpdateWindowSurfaceRects(s.sdl, &at, 1);
    }
    SDL_FreeSurface(source);
  }

  // The platform window of a desktop window and its thread's queue.
  HWND WindowOf(Uint32 sdlId, std::shared_ptr<ThreadQueue>* queue) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [handle, s] : windows_) {
      if (s.sdl && SDL_GetWindowID(s.sdl) == sdlId && !s.gone) {
        *queue = ThreadQueue::OfThread(s.threadId);
        return *queue ? handle : nullptr;
      }
    }
    return nullptr;
  }

  void Repaint(Uint32 sdlId) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& [handle, s] : windows_) {
        if (s.sdl && SDL_GetWindowID(s.sdl) == sdlId && s.width) AddDirty(s, RECT{0, 0, s.width, s.height});
      }
    }
    Reconcile();
  }

  void Handle(const SDL_Event& event) {
    std::shared_ptr<ThreadQueue> queue;
    switch (event.type) {
      case SDL_DISPLAYEVENT:
        ReadScreen();
        return;
      case SDL_WINDOWEVENT: {
        const HWND top = WindowOf(event.window.windowID, &queue);
        if (!top) return;
        const int a = event.window.data1;
        const int b = event.window.data2;
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            queue->PostInput([top] { PostMessageW(top, WM_CLOSE, 0, 0); });
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            queue->PostInput([top] { SetActiveWindow(top); });
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            queue->PostInput([top] {
              if (GetActiveWindow() == top) SetActiveWindow(nullptr);
            });
            break;
          case SDL_WINDOWEVENT_MOVED:
            queue->PostInput(
                [top, a, b] { SetWindowPos(top, nullptr, a, b, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); });
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            queue->PostInput(
                [top, a, b] { SetWindowPos(top, nullptr, 0, 0, a, b, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); });
            Repaint(event.window.windowID);
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            Repaint(event.window.windowID);
            break;
          default:
            break;
        }
        return;
      }
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const bool moved = event.type == SDL_MOUSEMOTION;
        const HWND top = WindowOf(moved ? event.motion.windowID : event.button.windowID, &queue);
        if (!top) return;
        MouseEvent e{top, -1, false, POINT{event.motion.x, event.motion.y}, 0, GetTickCount()};
        if (!moved) {
          switch (event.button.button) {
            case SDL_BUTTON_LEFT:
              e.button = 0;
              break;
            case SDL_BUTTON_RIGHT:
              e.button = 1;
              break;
            case SDL_BUTTON_MIDDLE:
              e.button = 2;
              break;
            default:
              return;
          }
          e.down = event.type == SDL_MOUSEBUTTONDOWN;
          e.point = POINT{event.button.x, event.button.y};
          held_[kButtonKeys[e.button]] = e.down;
          // A button's own message tells it held when it goes down, not when it comes up.
          const Uint32 mask = SDL_BUTTON(event.button.button);
          const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
          e.keys = MouseKeys(e.down ? (buttons | mask) : (buttons & ~mask));
        } else {
          e.keys = MouseKeys(event.motion.state);
        }
        queue->PostInput([e] { DeliverMouse(e); });
        return;
      }
      case SDL_MOUSEWHEEL: {
        const HWND top = WindowOf(event.wheel.windowID, &queue);
        if (!top) return;
        int x = 0, y = 0;
        const WPARAM keys = MouseKeys(SDL_GetGlobalMouseState(&x, &y));
        const short delta = static_cast<short>(event.wheel.y * WHEEL_DELTA);
        const DWORD time = GetTickCount();
        queue->PostInput([top, keys, delta, x, y, time] {
          const WPARAM data = static_cast<DWORD>(MAKELONG(static_cast<WORD>(keys), static_cast<WORD>(delta)));
          PostInputMessage(KeyTarget(top), WM_MOUSEWHEEL, data, PointParam(x, y), time, POINT{x, y});
        });
        return;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const HWND top = WindowOf(event.key.windowID, &queue);
        const WORD key = VirtualKeyOf(event.key.keysym.sym);
        if (!key) return;
        held_[key] = event.type == SDL_KEYDOWN;
        if (!top) return;
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        const DWORD time = GetTickCount();
        if (event.type == SDL_KEYUP) {
          queue->PostInput([top, key, alt, time] {
            PostInputMessage(KeyTarget(top), alt ? WM_SYSKEYUP : WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u), time);
          });
          return;
        }
        // The characters the key made follow it at once as text input.
        std::u16string text;
        SDL_Event typed;
        if (SDL_PeepEvents(&typed, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) {
          text = Utf16FromUtf8(typed.text.text);
        }
        const LPARAM data = event.key.repeat ? static_cast<LPARAM>(0x40000001) : 1;
        queue->PostInput([top, key, alt, data, text, time, q = queue.get()] {
          q->SetTypedText(key, text);
          PostInputMessage(KeyTarget(top), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, data, time);
        });
        return;
      }
      case SDL_TEXTINPUT: {
        // Text without a key of its own (an input method's).
        const HWND top = WindowOf(event.text.windowID, &queue);
        if (!top) return;
        const std::u16string text = Utf16FromUtf8(event.text.text);
        const DWORD time = GetTickCount();
        queue->PostInput([top, text, time] {
          const HWND target = KeyTarget(top);
          for (char16_t c : text) PostInputMessage(target, WM_CHAR, c, 1, time);
        });
        return;
      }
      default:
        return;
    }
  }

  // The keys and buttons held as the desktop reported them (by virtual
  // key); written on the SDL thread, read on any.
  static constexpr int kButtonKeys[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  std::atomic<bool> held_[256] = {};

  // The MK_ flags of the mouse buttons in SDL's `buttons` and of the
  // modifiers held.
  WPARAM MouseKeys(Uint32 buttons) const {
    WPARAM keys = 0;
    if (buttons & SDL_BUTTON_LMASK) keys |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) keys |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) keys |= MK_MBUTTON;
    const SDL_Keymod mod = SDL_GetModState();
    if ((mod & KMOD_SHIFT) || held_[VK_SHIFT]) keys |= MK_SHIFT;
    if ((mod & KMOD_CTRL) || held_[VK_CONTROL]) keys |= MK_CONTROL;
    return keys;
  }

  std::mutex mutex_;
  std::unordered_map<HWND, Shown> windows_;
  ScreenFacts screen_;     // guarded by mutex_
  std::string clipboard_;  // the desktop's text as last exchanged; guarded by mutex_
  std::deque<std::pair<Sint32, std::function<void()>>> calls_;
  Sint32 lastCall_ = 0;
  std::condition_variable called_;
  Uint32 wakeEvent_ = 0;
  bool stopping_ = false;  // guarded by mutex_
  bool stopped_ = false;   // guarded by mutex_
  std::thread thread_;
};

struct DisplayChoice {
  std::once_flag decided;
  std::unique_ptr<SdlDisplay> sdl;
};

DisplayChoice& Choice() {
  static DisplayChoice* choice = new DisplayChoice;  // lives as long as its thread
  return *choice;
}

SdlDisplay* Display() {
  DisplayChoice& choice = Choice();
  std::call_once(choice.decided, [&] {
    const char* asked = std::getenv("VQX_DISPLAY");
    const std::string name = asked && *asked ? asked : Machine().display;
    if (name == "headless" || name.empty()) return;
    if (name != "sdl") {
      std::fprintf(stderr, "vqx: unknown display \"%s\"; windows stay headless\n", name.c_str());
      return;
    }
    std::string why;
    choice.sdl = SdlDisplay::Open(&why);
    if (!choice.sdl) {
      std::fprintf(stderr, "vqx: no display (%s); windows stay headless\n", why.c_str());
      return;
    }
    std::atexit([] { Choice().sdl->Stop(); });
  });
  return choice.sdl.get();
}

// The top-level window of `window` and the place of `area` on its surface.
Window* TopOf(Window* w) {
  while (w && (w->style & WS_CHILD) && w->parent) w = FindWindowObject(w->parent);
  return w;
}

// GDI asks the display for the screen.
bool DesktopScreen(ScreenFacts* screen) {
  SdlDisplay* display = Display();
  if (!display) return false;
  display->Screen(screen);
  if (screen->dpiX <= 0 || screen->dpiY <= 0) {
    screen->dpiX = Machine().dpiX;
    screen->dpiY = Machine().dpiY;
  }
  return screen->width > 0;
}
[[maybe_unused]] const bool screenHooked = (SetScreenSource(&DesktopScreen), true);

}  // namespace

bool DisplayActive() { return Display() != nullptr; }

void DisplaySync(HWND top) {
  SdlDisplay* display = Display();
  if (!display) return;
  bool visible = false;
  RECT rect{};
  std::u16string title;
  DWORD threadId = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
    Window* w = FindWindowObject(top);
    if (!w || (w->style & WS_CHILD)) return;
    visible = (w->style & WS_VISIBLE) && !(w->style & WS_MINIMIZE);
    rect = w->rect;
    title = w->text;
    threadId = w->threadId;
  }
  display->Sync(top, visible, rect, Utf8FromUtf16(title), threadId);
}

void DisplayForget(HWND top) {
  if (SdlDisplay* display = Display()) display->Forget(top);
}

void DisplayPresent(HWND window, const RECT& area, bool client) {
  SdlDisplay* display = Display();
  if (!display) return;
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  Window* w = FindWindowObject(window);
  Window* top = TopOf(w);
  if (!top || !top->surface) return;
  std::shared_ptr<BitmapObject> bitmap = LookupBitmap(top->surface);
  if (!bitmap || !bitmap->surface) return;
  const RECT topRect = ScreenRectOf(*top);
  const RECT rect = ScreenRectOf(*w);
  POINT origin{rect.left - topRect.left, rect.top - topRect.top};
  if (client) {
    const RECT c = ClientInWindow(*w);
    origin.x += c.left;
    origin.y += c.top;
  }
  display->Present(top->handle, *bitmap->surface,
                   RECT{area.left + origin.x, area.top + origin.y, area.right + origin.x, area.bottom + origin.y});
}

unsigned DisplayWindowId(HWND top) {
  SdlDisplay* display = Display();
  return display ? display->WindowId(top) : 0;
}

bool DisplayReadBack(HWND top, std::vector<DWORD>* pixels, int* width, int* height) {
  SdlDisplay* display = Display();
  return display && display->ReadBack(top, pixels, width, height);
}

bool DisplayKeyHeld(int key) {
  SdlDisplay* display = Display();
  return display && display->KeyHeld(key);
}

void DisplayCaptureMouse(bool captured) {
  if (SdlDisplay* display = Display()) display->CaptureMouse(captured);
}

bool DisplayClipboardChanged(std::u16string* text) {
  SdlDisplay* display = Display();
  return display && display->ClipboardChanged(text);
}

void DisplaySetClipboardText(const std::u16string& text) {
  if (SdlDisplay* display = Display()) display->SetClipboardText(text);
}

}  // namespace platform
