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

#include "platform/base/clock.h"
#include "platform/base/memory.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/user/clipboard.h"
#include "platform/user/display.h"
#include "platform/user/message_queue.h"
#include "platform/user/metrics.h"
#include "platform/user/painting.h"
#include "platform/user/system_parameters.h"
#include "tests/platform/user/window_fixture.h"

namespace vqxtest {
namespace {

// One message as the window procedure got it. The order in `received` is the order of arrival,
// which several tests compare.
struct Received {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Global because a window procedure has no access to the fixture. Tests clear it just before the
// step they check, so that exact counts can be asserted.
std::vector<Received> received;
COLORREF paintColour = RGB(200, 30, 30);
// Whether the non-client mouse messages, capture changes, paint, timers
// and WM_USER are recorded too.
bool recordMore = false;

// Limits the record to messages the tests reason about; anything else a window gets would upset
// the exact counts. The ranges rely on the numeric order of the message constants: WM_LBUTTONDOWN
// to WM_MOUSEWHEEL covers the buttons, their double clicks and the wheel.
bool Recorded(UINT message) {
  if (recordMore && ((message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK) || message == WM_CAPTURECHANGED ||
                     message == WM_PAINT || message == WM_TIMER || message == WM_USER)) {
    return true;
  }
  return message == WM_MOUSEMOVE || (message >= WM_LBUTTONDOWN && message <= WM_MOUSEWHEEL) ||
         (message >= WM_KEYDOWN && message <= WM_SYSCHAR) || message == WM_CLOSE || message == WM_ACTIVATE ||
         message == WM_SIZE || message == WM_MOVE;
}

LRESULT CALLBACK Painting(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Recorded before it is handled, so a message sent during the handling comes later in the list.
  if (Recorded(message)) received.push_back({window, message, wParam, lParam});
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    // BeginPaint validates the update region. Without it WM_PAINT would be due again at once and
    // the loop in Pump would not end.
    const HDC dc = BeginPaint(window, &paint);
    const HBRUSH brush = CreateSolidBrush(paintColour);
    // Filling only rcPaint is what lets a test tell repainted pixels from old ones after
    // paintColour changes.
    FillRect(dc, &paint.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Gives each test a top window with one child, both painted by Painting, and the means to push SDL
// events and read back what the desktop shows. A usual step is Push, then Pump, then a look at
// `received` or ShownAt.
class SdlDisplayTest : public WindowTest {
 protected:
  // Runs once, before the first test's SetUp and so before the first window. The final 1 replaces
  // values already in the environment.
  static void SetUpTestSuite() {
    setenv("VQX_DISPLAY", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }

  void SetUp() override {
    WindowTest::SetUp();
    // GTEST_SKIP leaves SetUp here and the test body is not run, but TearDown still is, with top_
    // and child_ null.
    if (!platform::DisplayActive()) GTEST_SKIP() << "SDL's offscreen video driver is not available";
    // These globals outlive a test, so what the last one left in them is reset here.
    received.clear();
    recordMore = false;
    paintColour = RGB(200, 30, 30);
    WNDCLASSW cls{};
    cls.lpfnWndProc = Painting;
    cls.hInstance = Module();
    cls.lpszClassName = u"painting";
    RegisterClassW(&cls);
    // The 240 by 160 size includes the frame. The child below is placed in client coordinates,
    // covering x 20 to 69 and y 10 to 49, and the points used in the tests build on that.
    top_ = CreateWindowExW(0, u"painting", u"Desktop", WS_OVERLAPPEDWINDOW, 40, 30, 240, 160, nullptr, nullptr,
                           Module(), nullptr);
    child_ =
        CreateWindowExW(0, u"painting", u"", WS_CHILD | WS_VISIBLE, 20, 10, 50, 40, top_, nullptr, Module(), nullptr);
    ShowWindow(top_, SW_SHOW);
    Pump();
    // Drops the activation, size and move messages that came from creating and showing the
    // windows.
    received.clear();
  }

  void TearDown() override {
    WindowTest::TearDown();
    // A class cannot be unregistered while a window of it exists, so this follows the base class's
    // teardown.
    UnregisterClassW(u"painting", Module());
  }

  // Handles what the desktop sent so far and every message it led to.
  void Pump() {
    // The display's thread handles the events pushed before this answer.
    platform::DisplayWindowId(top_);
    MSG message;
    // PeekMessageW does not wait, so the loop ends when the queue is empty, including messages
    // posted by the handlers meanwhile.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  // The desktop window's pixel at a point of the top window's client area.
  COLORREF ShownAt(int x, int y) {
    // The picture read back covers the whole window with its frame. The client point is therefore
    // taken to screen coordinates and then made relative to the window's corner.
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
    // Also catches a failed read back: width and height are still 0 then, so no index into the
    // empty vector is made.
    if (px < 0 || py < 0 || px >= width || py >= height) return CLR_INVALID;
    const DWORD p = pixels[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)];
    // The pixel has red in the high byte and a COLORREF has it in the low one, so the channels are
    // taken apart: 0x0A78F0 gives RGB(10, 120, 240).
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

  // SDL copies the event into its queue and returns 1; 0 means a filter dropped it. A failed
  // ASSERT leaves only Push, and the test goes on.
  void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  // Besides giving the number that SDL events must carry, the call waits for the display's thread,
  // so events pushed earlier have been handled when it returns. It gives 0 once the window is gone
  // from the desktop.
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
  // Right and bottom are exclusive: pixels 100 to 139 across and 50 to 89 down are repainted. The
  // four checks below take two opposite corners and the nearest pixels outside them.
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
  // The child's own (0, 0) is (20, 10) in the top window's client area.
  EXPECT_EQ(ShownAt(20, 10), RGB(0, 200, 0));
  // Hidden and destroyed windows leave the desktop.
  ShowWindow(top_, SW_HIDE);
  Pump();
  DestroyWindow(top_);
  EXPECT_EQ(Id(), 0u);
}

// x and y count from the desktop window's corner, frame included. The windowID is left 0 and has
// to be set by the caller, as only the fixture knows it.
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

// Only the key symbol is set, not the scancode, and repeat stays 0, so this is a fresh press or a
// release. The caller sets the windowID here too.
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
  // The x and y expected are in the client area of the window that is hit. The child sits at (20,
  // 10), so an event at client (25, 12) of the top window reaches it as (5, 2).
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
    // A copy, as the table is const and the windowID is still to be filled in.
    SDL_Event event = c.event;
    event.button.windowID = Id();
    Push(event);
    Pump();
    // Exactly one: a click must not bring a mouse move of its own along.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].window, c.window);
    EXPECT_EQ(received[0].message, c.message);
    // wParam says which buttons are down after the event, so the released right button is missing
    // from its own message. Bits other than the three buttons are masked out.
    EXPECT_EQ(received[0].wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON), c.wParam);
    EXPECT_EQ(received[0].lParam, MAKELONG(c.x, c.y));
  }
  // The frame is no client area: nothing arrives.
  received.clear();
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = Id();
  // Takes the column just left of the client area, or the window's last column when there is no
  // left frame.
  motion.motion.x = fx > 0 ? fx - 1 : rect.right - rect.left - 1;
  motion.motion.y = fy + 5;
  Push(motion);
  motion.motion.x = fx + 150;
  motion.motion.y = fy + 80;
  Push(motion);
  Pump();
  // recordMore is off here, so a WM_NCMOUSEMOVE for the first motion would not be listed. The
  // check shows that the frame gives no client message, and the one entry is the second motion.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(received[0].window, top_);
  EXPECT_EQ(received[0].lParam, MAKELONG(150, 80));
}

TEST_F(SdlDisplayTest, KeysGoToTheFocusWithTheirVirtualKeysAndCharacters) {
  // The keys are pushed with the top window's id, yet the child must get them because it has the
  // focus.
  SetFocus(child_);
  received.clear();
  // SDL reports a key press and the text it makes as two events. The press gives the virtual key
  // 'A', and the character comes from the text event alone.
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
  // Five events give four messages: the mute key has none. The UTF-8 bytes C3 84 arrive as the
  // single character 0x00C4, and F5 is four after F1.
  const std::vector<std::pair<UINT, WPARAM>> expected{
      {WM_KEYDOWN, 'A'}, {WM_CHAR, 0x00C4}, {WM_KEYUP, 'A'}, {WM_KEYDOWN, VK_F1 + 4}};
  EXPECT_EQ(seen, expected);
  // Text alone (an input method's) arrives as characters.
  received.clear();
  SDL_strlcpy(text.text.text, "ok", sizeof text.text.text);
  Push(text);
  Pump();
  // One text event gives a WM_CHAR for each character, here 'o' and then 'k'.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(received[1].wParam, static_cast<WPARAM>('k'));
}

TEST_F(SdlDisplayTest, TheDesktopMovesResizesActivatesAndClosesTheWindow) {
  // One event is reused for all the steps, so the windowID is set once. data1 and data2 mean x and
  // y for a move, but width and height for a size change.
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
  // The size SDL reports is taken for the whole window, frame included, not for the client area.
  EXPECT_EQ(rect.right - rect.left, 300);
  EXPECT_EQ(rect.bottom - rect.top, 200);
  // The bigger window is painted whole and shown.
  RECT client;
  GetClientRect(top_, &client);
  // The far corner lies outside the area the old 240 by 160 window covered, so its colour can only
  // come from a new paint.
  EXPECT_EQ(ShownAt(client.right - 1, client.bottom - 1), RGB(200, 30, 30));

  // The window is active since SetUp; without this the check after the focus event would pass even
  // if the event did nothing.
  SetActiveWindow(nullptr);
  received.clear();
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  Push(e);
  Pump();
  EXPECT_EQ(GetActiveWindow(), top_);
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  Push(e);
  Pump();
  // The close event becomes WM_CLOSE, which Painting hands to DefWindowProcW, and that destroys
  // the window.
  EXPECT_FALSE(IsWindow(top_));
  EXPECT_EQ(Id(), 0u);
}

// As with Button, the coordinates are the desktop window's and the caller sets the windowID. They
// may be negative, which stands for a point left of or above the window.
SDL_Event Motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// The top window's frame: where its client area starts in its window
// coordinates, and its screen rectangle.
struct Frame {
  int fx, fy;
  RECT rect;
};

// ClientToScreen on (0, 0) gives the client area's corner on the screen, and the window's own
// corner is subtracted to get the offset. The result holds only until the window moves.
Frame FrameOf(HWND top) {
  RECT rect;
  GetWindowRect(top, &rect);
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  return Frame{origin.x - rect.left, origin.y - rect.top, rect};
}

// Builds up one message of every kind first and takes none, then looks at the queue through
// filters, and at last empties it to see the full order.
TEST_F(SdlDisplayTest, InputComesAfterPostedMessagesBeforePaintAndTimersAndFiltersKeepItsOrder) {
  recordMore = true;
  const Frame f = FrameOf(top_);
  for (SDL_Event e : {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, f.fx + 5, f.fy + 5), Key(SDL_KEYDOWN, SDLK_b),
                      Key(SDL_KEYUP, SDLK_b), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, f.fx + 5, f.fy + 5)}) {
    e.window.windowID = Id();  // where every event of a window keeps it
    Push(e);
  }
  Id();  // the display has handed all of it to the window's thread
  PostMessageW(top_, WM_USER, 0, 0);
  RECT part{150, 80, 160, 90};
  InvalidateRect(top_, &part, FALSE);
  SetTimer(top_, 7, 0, nullptr);

  MSG m;
  // A range takes the key though the click came first.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('B'));
  // The first three rows pick out a single kind. The last two ask for two kinds and show which is
  // ranked first: posted messages before paint, and input before paint.
  struct Look {
    UINT flags;
    UINT message;
  } looks[] = {
      {PM_QS_INPUT, WM_LBUTTONDOWN},
      {PM_QS_PAINT, WM_PAINT},
      {PM_QS_POSTMESSAGE, WM_USER},
      {PM_QS_POSTMESSAGE | PM_QS_PAINT, WM_USER},
      {PM_QS_INPUT | PM_QS_PAINT, WM_LBUTTONDOWN},
  };
  for (const Look& look : looks) {
    // PM_NOREMOVE leaves the queue as it is, so every row looks at the same state.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | look.flags)) << std::hex << look.flags;
    EXPECT_EQ(m.message, look.message) << std::hex << look.flags;
  }
  // Input of one kind only: the key's release comes before the click.
  const UINT keysOnly = 0x0001 << 16;  // QS_KEY
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | keysOnly));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYUP));
  // No other thread has sent a message, so a look for sent ones alone finds nothing, though the
  // queue is not empty.
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE));

  // Unfiltered: posted, input in arrival order, paint, timers.
  received.clear();
  // Six is exactly what is left in the queue. GetMessageW waits when there is nothing to give, so
  // a lost message would make the test hang at this point.
  for (int i = 0; i < 6; ++i) {
    ASSERT_GT(GetMessageW(&m, nullptr, 0, 0), 0);
    // Dispatching is needed and not only taking: Painting makes the record, and its BeginPaint
    // ends the paint request that would otherwise come before the timer each time.
    DispatchMessageW(&m);
  }
  // The timer would go on firing if it were left set.
  KillTimer(top_, 7);
  std::vector<UINT> order;
  for (const Received& r : received) order.push_back(r.message);
  const std::vector<UINT> expected{WM_USER, WM_LBUTTONDOWN, WM_KEYUP, WM_LBUTTONUP, WM_PAINT, WM_TIMER};
  EXPECT_EQ(order, expected);
}

TEST_F(SdlDisplayTest, KeyStatesFollowTheTakenMessagesAndTheDesktopsKeys) {
  // Pushes a key and waits with Id() until the display's thread has handled it, but takes no
  // message. That is how the checks can see the gap between the two kinds of key state.
  auto press = [this](Uint32 type, SDL_Keycode key) {
    SDL_Event e = Key(type, key);
    e.key.windowID = Id();
    Push(e);
    Id();
  };
  // Bit 0 is the toggle state. Its value at the start is not assumed, so the later checks compare
  // with this one.
  const bool toggled = GetKeyState('Q') & 1;
  press(SDL_KEYDOWN, SDLK_LSHIFT);
  press(SDL_KEYDOWN, SDLK_q);
  // The desktop has them held at once; the thread once it took the keys.
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetAsyncKeyState('Q'), 0);
  // The high bit means held. GetKeyState changes only as this thread takes the key messages, and
  // Pump has not run yet.
  EXPECT_EQ(GetKeyState('Q') & 0x8000, 0);
  Pump();
  EXPECT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
  EXPECT_NE(GetKeyState('Q') & 0x8000, 0);
  EXPECT_EQ((GetKeyState('Q') & 1) != 0, !toggled);
  // A mouse button goes down with shift held: its message says so.
  received.clear();
  const Frame f = FrameOf(top_);
  SDL_Event down = Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, f.fx + 150, f.fy + 80);
  down.button.windowID = Id();
  Push(down);
  Pump();
  ASSERT_EQ(received.size(), 1u);
  // The whole wParam is compared here, so the shift state has to be in it along with the button.
  EXPECT_EQ(received[0].wParam, static_cast<WPARAM>(MK_RBUTTON | MK_SHIFT));
  EXPECT_NE(GetKeyState(VK_RBUTTON) & 0x8000, 0);
  EXPECT_LT(GetAsyncKeyState(VK_RBUTTON), 0);
  SDL_Event up = Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, f.fx + 150, f.fy + 80);
  up.button.windowID = Id();
  Push(up);
  press(SDL_KEYUP, SDLK_q);
  press(SDL_KEYUP, SDLK_LSHIFT);
  // The same gap on release: the desktop has already let go of Q, while the thread still sees it
  // held until the next Pump.
  EXPECT_EQ(GetAsyncKeyState('Q'), 0);
  EXPECT_NE(GetKeyState('Q') & 0x8000, 0);
  Pump();
  EXPECT_EQ(GetKeyState('Q') & 0x8000, 0);
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(VK_RBUTTON) & 0x8000, 0);
  // A key toggles on each press, not on its release or its repeats.
  EXPECT_EQ((GetKeyState('Q') & 1) != 0, !toggled);
  SDL_Event again = Key(SDL_KEYDOWN, SDLK_q);
  again.key.windowID = Id();
  Push(again);
  again.key.repeat = 1;
  // The new press brings the toggle back to where it started. Had the repeat counted as well, it
  // would end at !toggled.
  Push(again);
  press(SDL_KEYUP, SDLK_q);
  Pump();
  EXPECT_EQ((GetKeyState('Q') & 1) != 0, toggled);
}

TEST_F(SdlDisplayTest, TheCaptureTakesTheMouseAlsoOutsideTheWindow) {
  recordMore = true;
  const Frame f = FrameOf(top_);
  POINT childOrigin{0, 0};
  ClientToScreen(child_, &childOrigin);
  // SetCapture returns the window that had the capture before, here none.
  EXPECT_EQ(SetCapture(child_), nullptr);
  EXPECT_EQ(GetCapture(), child_);
  struct Case {
    const char* what;
    SDL_Event event;
    UINT message;
    int x, y;  // window coordinates of the top window
  } cases[] = {
      {"a move left of the window", Motion(-30, 200), WM_MOUSEMOVE, -30, 200},
      {"over the caption", Motion(f.fx + 50, 8), WM_MOUSEMOVE, f.fx + 50, 8},
      {"a release far right", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 400, 10), WM_LBUTTONUP, 400, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    received.clear();
    SDL_Event e = c.event;
    // Also right for the motion events: SDL keeps windowID at the same place in its mouse event
    // structures.
    e.button.windowID = Id();
    Push(e);
    Pump();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].window, child_);
    EXPECT_EQ(received[0].message, c.message);
    // From window coordinates to the screen by the top window's corner, then to the child's client
    // area. For the first case x is -30 - f.fx - 20, so well below 0.
    const LONG x = f.rect.left + c.x - childOrigin.x;
    const LONG y = f.rect.top + c.y - childOrigin.y;
    // LOWORD gives an unsigned value, so the cast to SHORT is needed to get negative coordinates
    // back.
    EXPECT_EQ(static_cast<SHORT>(LOWORD(received[0].lParam)), x);
    EXPECT_EQ(static_cast<SHORT>(HIWORD(received[0].lParam)), y);
  }
  // The window that loses the capture is told who has it now.
  received.clear();
  EXPECT_EQ(SetCapture(top_), child_);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  // One message for each change: the child hears that the top window took over, and the top window
  // gets 0 on release because nobody has the capture then.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].window, child_);
  EXPECT_EQ(received[0].message, static_cast<UINT>(WM_CAPTURECHANGED));
  EXPECT_EQ(received[0].lParam, reinterpret_cast<LPARAM>(top_));
  EXPECT_EQ(received[1].window, top_);
  EXPECT_EQ(received[1].lParam, 0);
  // Without it, moves outside the window go nowhere.
  received.clear();
  SDL_Event outside = Motion(-30, 200);
  outside.motion.windowID = Id();
  Push(outside);
  Pump();
  // recordMore is on, so this rules out non-client moves as well.
  EXPECT_TRUE(received.empty());
  // A destroyed window lets go of it.
  SetCapture(child_);
  DestroyWindow(child_);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SdlDisplayTest, TheFrameGetsNonClientMouseMessages) {
  recordMore = true;
  // WS_BORDER gives this child a frame of one pixel, which makes it possible to hit a child's
  // non-client area.
  const HWND framed = CreateWindowExW(0, u"painting", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 100, 60, 40, 30, top_,
                                      nullptr, Module(), nullptr);
  Pump();
  const Frame f = FrameOf(top_);
  // `hit` is compared only for frame hits, and cx and cy only for client hits; the unused ones are
  // 0. Inside the child, 110 - 100 less the one pixel of border gives 9.
  struct Case {
    const char* what;
    int x, y;  // window coordinates of the top window
    HWND window;
    UINT down;
    WPARAM hit;  // for the frame
    int cx, cy;  // client coordinates, for the client area
  } cases[] = {
      {"the caption", f.fx + 50, f.fy - 5, top_, WM_NCLBUTTONDOWN, HTCAPTION, 0, 0},
      {"the left border", 1, f.fy + 30, top_, WM_NCLBUTTONDOWN, HTBORDER, 0, 0},
      {"a child's border", f.fx + 100, f.fy + 60, framed, WM_NCLBUTTONDOWN, HTBORDER, 0, 0},
      {"inside that child", f.fx + 110, f.fy + 70, framed, WM_LBUTTONDOWN, 0, 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    received.clear();
    SDL_Event move = Motion(c.x, c.y);
    move.motion.windowID = Id();
    Push(move);
    SDL_Event down = Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, c.x, c.y);
    down.button.windowID = Id();
    Push(down);
    SDL_Event up = Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, c.x, c.y);
    up.button.windowID = Id();
    Push(up);
    Pump();
    ASSERT_EQ(received.size(), 3u);
    const bool client = c.down == WM_LBUTTONDOWN;
    const UINT move_message = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
    // The button-up message directly follows its button-down in number, both for the client and
    // the non-client ones, so down + 1 is the release.
    const UINT messages[] = {move_message, c.down, c.down + 1};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(received[i].window, c.window);
      EXPECT_EQ(received[i].message, messages[i]);
      if (client) {
        EXPECT_EQ(received[i].lParam, MAKELONG(c.cx, c.cy));
      } else {
        // Non-client messages carry the hit code in wParam instead of the button flags, and lParam
        // is not relative to any window.
        EXPECT_EQ(received[i].wParam, c.hit);
        EXPECT_EQ(received[i].lParam, MAKELONG(f.rect.left + c.x, f.rect.top + c.y));  // screen coordinates
      }
    }
  }
}

TEST_F(SdlDisplayTest, DoubleClicksNeedTheClassTheSameButtonPlaceAndTime) {
  recordMore = true;
  // With a clock that moves only when told to, the waits are exact to the millisecond and slow
  // runs cannot spoil them.
  platform::UseTestClock(SYSTEMTIME{2026, 12, 5, 18, 9, 0, 0, 0});
  WNDCLASSW cls{};
  cls.style = CS_DBLCLKS;
  cls.lpfnWndProc = Painting;
  cls.hInstance = Module();
  cls.lpszClassName = u"clicking";
  ASSERT_NE(RegisterClassW(&cls), 0);
  const HWND clicker =
      CreateWindowExW(0, u"clicking", u"", WS_CHILD | WS_VISIBLE, 100, 60, 60, 40, top_, nullptr, Module(), nullptr);
  Pump();
  const Frame f = FrameOf(top_);
  // Client point (110, 70) of the top window, which is (10, 10) in the clicking child.
  const int x = f.fx + 110;
  const int y = f.fy + 70;
  // The rows depend on their order, as each click is judged against the one before it; some are
  // there only to give the next row a first click. After a double click the count starts anew. The
  // limit itself still counts as in time. A click 3 pixels off is too far and becomes the new
  // first one, and the next, 2 pixels from that in both directions, is near enough.
  struct Click {
    const char* what;
    int x, y;
    Uint8 button;
    DWORD wait;  // ms on the clock before it
    HWND window;
    UINT message;
  } clicks[] = {
      {"first", x, y, SDL_BUTTON_LEFT, 0, clicker, WM_LBUTTONDOWN},
      {"second", x, y, SDL_BUTTON_LEFT, 0, clicker, WM_LBUTTONDBLCLK},
      {"third starts over", x, y, SDL_BUTTON_LEFT, 0, clicker, WM_LBUTTONDOWN},
      {"too late", x, y, SDL_BUTTON_LEFT, GetDoubleClickTime() + 1, clicker, WM_LBUTTONDOWN},
      {"just in time", x, y, SDL_BUTTON_LEFT, GetDoubleClickTime(), clicker, WM_LBUTTONDBLCLK},
      {"", x, y, SDL_BUTTON_LEFT, 0, clicker, WM_LBUTTONDOWN},
      {"too far", x + 3, y, SDL_BUTTON_LEFT, 0, clicker, WM_LBUTTONDOWN},
      {"near enough", x + 5, y + 2, SDL_BUTTON_LEFT, 0, clicker, WM_LBUTTONDBLCLK},
      {"", x, y, SDL_BUTTON_LEFT, 0, clicker, WM_LBUTTONDOWN},
      {"another button", x, y, SDL_BUTTON_RIGHT, 0, clicker, WM_RBUTTONDOWN},
      {"", x - 100, y - 40, SDL_BUTTON_LEFT, 0, top_, WM_LBUTTONDOWN},
      {"a class without double clicks", x - 100, y - 40, SDL_BUTTON_LEFT, 0, top_, WM_LBUTTONDOWN},
      {"", f.fx + 50, f.fy - 5, SDL_BUTTON_LEFT, 0, top_, WM_NCLBUTTONDOWN},
      {"the frame has them always", f.fx + 50, f.fy - 5, SDL_BUTTON_LEFT, 0, top_, WM_NCLBUTTONDBLCLK},
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.what);
    // Moves the clock before the press, so the wait is the time since the previous click.
    platform::AdvanceTestClock(c.wait);
    received.clear();
    SDL_Event down = Button(SDL_MOUSEBUTTONDOWN, c.button, c.x, c.y);
    down.button.windowID = Id();
    Push(down);
    SDL_Event up = Button(SDL_MOUSEBUTTONUP, c.button, c.x, c.y);
    up.button.windowID = Id();
    Push(up);
    Pump();
    // The press and its release; only the press is checked for being a double click.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].window, c.window);
    EXPECT_EQ(received[0].message, c.message);
  }
  // The window has to go first, or the class could not be unregistered.
  DestroyWindow(clicker);
  UnregisterClassW(u"clicking", Module());
}

// The clipboard must be open. The block stays the clipboard's, so it is unlocked but not freed,
// and the text is copied out before that. Without text the result is a marker that shows up
// plainly in a failed comparison.
std::u16string ClipboardText() {
  const HANDLE block = GetClipboardData(CF_UNICODETEXT);
  if (!block) return u"(none)";
  std::u16string text(static_cast<const char16_t*>(GlobalLock(block)));
  GlobalUnlock(block);
  return text;
}

TEST_F(SdlDisplayTest, ClipboardTextGoesBetweenTheDesktopAndTheProcess) {
  // Another program copies text on the desktop.
  ASSERT_EQ(SDL_SetClipboardText("from the desktop\nline \xC3\xA4"), 0);
  ASSERT_TRUE(OpenClipboard(top_));
  // Line ends are changed on the way in, from \n to \r\n.
  EXPECT_EQ(ClipboardText(), u"from the desktop\r\nline \u00E4");
  const HANDLE narrow = GetClipboardData(CF_TEXT);
  ASSERT_NE(narrow, nullptr);
  // The same text in the ANSI code page, where the last letter is the one byte E4.
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(narrow)), "from the desktop\r\nline \xE4");
  GlobalUnlock(narrow);
  // What the process puts there reaches the desktop as it closes.
  ASSERT_TRUE(EmptyClipboard());
  const std::u16string ours = u"ours\r\nend";
  // Counted in bytes: 9 characters and the NUL at 2 bytes each make 20.
  const HANDLE block = GlobalAlloc(GMEM_MOVEABLE, (ours.size() + 1) * 2);
  std::copy(ours.c_str(), ours.c_str() + ours.size() + 1, static_cast<char16_t*>(GlobalLock(block)));
  GlobalUnlock(block);
  // The block belongs to the clipboard from here on, so the test does not free it.
  SetClipboardData(CF_UNICODETEXT, block);
  ASSERT_TRUE(CloseClipboard());
  char* desktop = SDL_GetClipboardText();
  // On the way out \r\n becomes \n again. SDL hands over a copy that has to be given back with
  // SDL_free.
  EXPECT_STREQ(desktop, "ours\nend");
  SDL_free(desktop);
  // Its own text coming back from the desktop changes nothing.
  ASSERT_TRUE(OpenClipboard(top_));
  EXPECT_EQ(ClipboardText(), ours);
  // Text from the desktop was also there as CF_TEXT above. That it is missing now shows that the
  // process's own data was not replaced.
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  // A bitmap stays in the process: the desktop is left with no text.
  ASSERT_TRUE(EmptyClipboard());
  // The block's content is not read by this test; only the format matters.
  SetClipboardData(CF_DIB, GlobalAlloc(GMEM_MOVEABLE, 64));
  ASSERT_TRUE(CloseClipboard());
  EXPECT_FALSE(SDL_HasClipboardText());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  // Text copied on the desktop replaces it, without the clipboard open too.
  ASSERT_EQ(SDL_SetClipboardText("again"), 0);
  // Asking for a format does not need the clipboard open, and the change on the desktop is noticed
  // all the same.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  ASSERT_TRUE(OpenClipboard(top_));
  EXPECT_EQ(ClipboardText(), u"again");
  CloseClipboard();
}

TEST_F(SdlDisplayTest, TheScreenIsTheDesktops) {
  // A machine whose own screen differs from the desktop's.
  platform::MachineProfile profile = platform::Machine();
  // Values chosen to differ from the desktop's, so that a metric read from the profile would be
  // found out.
  profile.screenWidth = 640;
  profile.screenHeight = 480;
  profile.dpiX = profile.dpiY = 120;
  UseProfile(profile);
  SDL_Rect bounds{};
  SDL_Rect usable{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  // Guards the test itself: with a desktop 640 wide the checks below could not tell the two
  // sources apart.
  ASSERT_NE(bounds.w, 640);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), bounds.w);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), bounds.h);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  // The work area is relative to the display's corner. With bounds starting at x 100 and a usable
  // area from 110 that is 900 wide, left is 10 and right is 910.
  EXPECT_EQ(work.left, usable.x - bounds.x);
  EXPECT_EQ(work.top, usable.y - bounds.y);
  EXPECT_EQ(work.right, usable.x - bounds.x + usable.w);
  EXPECT_EQ(work.bottom, usable.y - bounds.y + usable.h);
  const HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), bounds.w);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), bounds.h);
  // The desktop's resolution, where SDL knows it; else the machine's.
  float horizontal = 0, vertical = 0;
  // Adding 0.5 rounds to the nearest whole number. The 120 is the dpiX set in the profile above
  // and has to stay equal to it.
  const int dpi =
      SDL_GetDisplayDPI(0, nullptr, &horizontal, &vertical) == 0 ? static_cast<int>(horizontal + 0.5f) : 120;
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), dpi);
  ReleaseDC(nullptr, screen);
}

}  // namespace
}  // namespace vqxtest
