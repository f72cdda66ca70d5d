// Windows on a desktop, through SDL's offscreen video driver: what a window
// paints reaches the desktop window (the changed part only), and the
// desktop's input comes back as the window's messages.
//
// The display is chosen once per process, so this program has no headless
// tests; it opens the "sdl" display before its first window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/user/display.h"
#include "platform/user/message_queue.h"
#include "platform/user/painting.h"
#include "tests/platform/user/window_fixture.h"

namespace vqxtest {
namespace {

struct Received {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

std::vector<Received> received;
COLORREF paintColour = RGB(200, 30, 30);

bool Recorded(UINT message) {
  return message == WM_MOUSEMOVE || (message >= WM_LBUTTONDOWN && message <= WM_MOUSEWHEEL) ||
         (message >= WM_KEYDOWN && message <= WM_SYSCHAR) || message == WM_CLOSE || message == WM_ACTIVATE ||
         message == WM_SIZE || message == WM_MOVE;
}

LRESULT CALLBACK Painting(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (Recorded(message)) received.push_back({window, message, wParam, lParam});
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    const HBRUSH brush = CreateSolidBrush(paintColour);
    FillRect(dc, &paint.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class SdlDisplayTest : public WindowTest {
 protected:
  static void SetUpTestSuite() {
    setenv("VQX_DISPLAY", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }

  void SetUp() override {
    WindowTest::SetUp();
    if (!platform::DisplayActive()) GTEST_SKIP() << "SDL's offscreen video driver is not available";
    received.clear();
    paintColour = RGB(200, 30, 30);
    WNDCLASSW cls{};
    cls.lpfnWndProc = Painting;
    cls.hInstance = Module();
    cls.lpszClassName = u"painting";
    RegisterClassW(&cls);
    top_ = CreateWindowExW(0, u"painting", u"Desktop", WS_OVERLAPPEDWINDOW, 40, 30, 240, 160, nullptr, nullptr,
                           Module(), nullptr);
    child_ =
        CreateWindowExW(0, u"painting", u"", WS_CHILD | WS_VISIBLE, 20, 10, 50, 40, top_, nullptr, Module(), nullptr);
    ShowWindow(top_, SW_SHOW);
    Pump();
    received.clear();
  }

  void TearDown() override {
    WindowTest::TearDown();
    UnregisterClassW(u"painting", Module());
  }

  // Handles what the desktop sent so far and every message it led to.
  void Pump() {
    // The display's thread handles the events pushed before this answer.
    platform::DisplayWindowId(top_);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  // The desktop window's pixel at a point of the top window's client area.
  COLORREF ShownAt(int x, int y) {
    std::vector<DWORD> pixels;
    int width = 0;
    int height = 0;
    EXPECT_TRUE(platform::DisplayReadBack(top_, &pixels, &width, &height));
    POINT client{x, y};
    ClientToScreen(top_, &client);
    RECT rect;
    GetWindowRect(top_, &rect);
    const int px = client.x - rect.left;
    const int py = client.y - rect.top;
    if (px < 0 || py < 0 || px >= width || py >= height) return CLR_INVALID;
    const DWORD p = pixels[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

  void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  Uint32 Id() { return platform::DisplayWindowId(top_); }

  HWND top_ = nullptr;
  HWND child_ = nullptr;
};

TEST_F(SdlDisplayTest, ShowsWhatWasPaintedAndThenOnlyTheChangedPart) {
  ASSERT_NE(Id(), 0u);
  EXPECT_EQ(ShownAt(5, 5), RGB(200, 30, 30));
  EXPECT_EQ(ShownAt(30, 20), RGB(200, 30, 30));  // the child
  // Only the invalidated part is painted again, and only it changes.
  paintColour = RGB(10, 120, 240);
  RECT part{100, 50, 140, 90};
  InvalidateRect(top_, &part, TRUE);
  Pump();
  EXPECT_EQ(ShownAt(100, 50), RGB(10, 120, 240));
  EXPECT_EQ(ShownAt(139, 89), RGB(10, 120, 240));
  EXPECT_EQ(ShownAt(99, 50), RGB(200, 30, 30));
  EXPECT_EQ(ShownAt(140, 89), RGB(200, 30, 30));
  // Drawing through GetDC reaches the desktop when the DC is released.
  const HDC dc = GetDC(child_);
  const HBRUSH brush = CreateSolidBrush(RGB(0, 200, 0));
  RECT corner{0, 0, 4, 4};
  FillRect(dc, &corner, brush);
  DeleteObject(brush);
  ReleaseDC(child_, dc);
  Pump();
  EXPECT_EQ(ShownAt(20, 10), RGB(0, 200, 0));
  // Hidden and destroyed windows leave the desktop.
  ShowWindow(top_, SW_HIDE);
  Pump();
  DestroyWindow(top_);
  EXPECT_EQ(Id(), 0u);
}

SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint8 clicks = 1) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

TEST_F(SdlDisplayTest, MouseInputGoesToTheWindowUnderItInClientCoordinates) {
  RECT rect;
  GetWindowRect(top_, &rect);
  POINT origin{0, 0};
  ClientToScreen(top_, &origin);
  // Desktop coordinates are the window's: the client area starts at the frame.
  const int fx = origin.x - rect.left;
  const int fy = origin.y - rect.top;
  struct Case {
    const char* what;
    SDL_Event event;
    HWND window;
    UINT message;
    WPARAM wParam;
    int x, y;
  } cases[] = {
      {"left down on the child", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, fx + 25, fy + 12), child_, WM_LBUTTONDOWN,
       MK_LBUTTON, 5, 2},
      {"right up beside it", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, fx + 100, fy + 70), top_, WM_RBUTTONUP, 0, 100,
       70},
      {"middle down", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, fx + 1, fy + 2), top_, WM_MBUTTONDOWN, MK_MBUTTON,
       1, 2},
      // The class does not ask for double clicks.
      {"second click", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, fx + 3, fy + 4, 2), top_, WM_LBUTTONDOWN,
       MK_LBUTTON, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    received.clear();
    SDL_Event event = c.event;
    event.button.windowID = Id();
    Push(event);
    Pump();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].window, c.window);
    EXPECT_EQ(received[0].message, c.message);
    EXPECT_EQ(received[0].wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON), c.wParam);
    EXPECT_EQ(received[0].lParam, MAKELONG(c.x, c.y));
  }
  // The frame is no client area: nothing arrives.
  received.clear();
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = Id();
  motion.motion.x = fx > 0 ? fx - 1 : rect.right - rect.left - 1;
  motion.motion.y = fy + 5;
  Push(motion);
  motion.motion.x = fx + 150;
  motion.motion.y = fy + 80;
  Push(motion);
  Pump();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(received[0].window, top_);
  EXPECT_EQ(received[0].lParam, MAKELONG(150, 80));
}

TEST_F(SdlDisplayTest, KeysGoToTheFocusWithTheirVirtualKeysAndCharacters) {
  SetFocus(child_);
  received.clear();
  SDL_Event down = Key(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT);
  down.key.windowID = Id();
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = Id();
  SDL_strlcpy(text.text.text, "\xC3\x84", sizeof text.text.text);  // what the layout made of it
  SDL_Event up = Key(SDL_KEYUP, SDLK_a);
  up.key.windowID = Id();
  SDL_Event function = Key(SDL_KEYDOWN, SDLK_F5);
  function.key.windowID = Id();
  SDL_Event unknown = Key(SDL_KEYDOWN, SDLK_MUTE);
  unknown.key.windowID = Id();
  for (const SDL_Event& e : {down, text, up, function, unknown}) Push(e);
  Pump();
  std::vector<std::pair<UINT, WPARAM>> seen;
  for (const Received& r : received) {
    EXPECT_EQ(r.window, child_);
    seen.emplace_back(r.message, r.wParam);
  }
  const std::vector<std::pair<UINT, WPARAM>> expected{
      {WM_KEYDOWN, 'A'}, {WM_CHAR, 0x00C4}, {WM_KEYUP, 'A'}, {WM_KEYDOWN, VK_F1 + 4}};
  EXPECT_EQ(seen, expected);
  // Text alone (an input method's) arrives as characters.
  received.clear();
  SDL_strlcpy(text.text.text, "ok", sizeof text.text.text);
  Push(text);
  Pump();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(received[1].wParam, static_cast<WPARAM>('k'));
}

TEST_F(SdlDisplayTest, TheDesktopMovesResizesActivatesAndClosesTheWindow) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = Id();
  e.window.event = SDL_WINDOWEVENT_MOVED;
  e.window.data1 = 70;
  e.window.data2 = 80;
  Push(e);
  e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  e.window.data1 = 300;
  e.window.data2 = 200;
  Push(e);
  Pump();
  RECT rect;
  GetWindowRect(top_, &rect);
  EXPECT_EQ(rect.left, 70);
  EXPECT_EQ(rect.top, 80);
  EXPECT_EQ(rect.right - rect.left, 300);
  EXPECT_EQ(rect.bottom - rect.top, 200);
  // The bigger window is painted whole and shown.
  RECT client;
  GetClientRect(top_, &client);
  EXPECT_EQ(ShownAt(client.right - 1, client.bottom - 1), RGB(200, 30, 30));

  SetActiveWindow(nullptr);
  received.clear();
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  Push(e);
  Pump();
  EXPECT_EQ(GetActiveWindow(), top_);
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  Push(e);
  Pump();
  EXPECT_FALSE(IsWindow(top_));
  EXPECT_EQ(Id(), 0u);
}

}  // namespace
}  // namespace vqxtest
