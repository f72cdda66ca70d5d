// Windows: classes, creation and destruction, window data, geometry, the
// order in which messages come out, timers, dialog keys and painting.
#include "platform/user/window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_message.h"
#include "platform/user/messagebox.h"
#include "platform/user/metrics.h"
#include "platform/user/painting.h"
#include "platform/user/system_parameters.h"
#include "tests/platform/user/window_fixture.h"

namespace vqxtest {
namespace {

// For a WS_CHILD window the menu parameter of CreateWindowEx carries the control id, so the number
// travels as a handle. Going through uintptr_t first widens the int to pointer size before the
// cast.
HMENU Id(int id) { return reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)); }

// Filters a message log down to the given kinds, keeping the log's order and its repeats. The
// order of kinds itself does not matter. A test can so pin down a sequence without depending on
// the other messages a window gets in between.
std::vector<UINT> Only(const std::vector<UINT>& log, std::initializer_list<UINT> kinds) {
  std::vector<UINT> out;
  for (UINT m : log) {
    if (std::find(kinds.begin(), kinds.end(), m) != kinds.end()) out.push_back(m);
  }
  return out;
}

TEST_F(WindowTest, ClassesBelongToTheirModule) {
  ASSERT_NE(RecordingClass("recording", 8), 0);
  // The result is the class atom, and 0 means that registration failed.
  EXPECT_EQ(RecordingClass("RECORDING"), 0) << "names are compared without case";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

  WNDCLASSW info{};
  ASSERT_TRUE(GetClassInfoW(Module(), u"Recording", &info));
  EXPECT_EQ(info.cbWndExtra, 8);
  // A registered class is found by its module as well as its name. The same foreign module handle
  // misses "recording" here but finds "button" below, which belongs to the system.
  EXPECT_FALSE(GetClassInfoW(reinterpret_cast<HINSTANCE>(0x6000), u"recording", &info)) << "another module";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
  EXPECT_TRUE(GetClassInfoW(reinterpret_cast<HINSTANCE>(0x6000), u"button", &info)) << "system classes are everywhere";

  const HWND window = CreateWindowExA(0, "recording", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, Module(), nullptr);
  ASSERT_NE(window, nullptr);
  // A class cannot go while a window of it exists, so the same call fails here and succeeds after
  // DestroyWindow.
  EXPECT_FALSE(UnregisterClassA("recording", Module()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(window);
  EXPECT_TRUE(UnregisterClassA("recording", Module()));
  EXPECT_EQ(CreateWindowExA(0, "recording", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, Module(), nullptr), nullptr);
}

TEST_F(WindowTest, CreationSendsItsMessagesAndKeepsTheWindowsData) {
  ASSERT_NE(RecordingClass("recording", 8), 0);
  const HWND window = CreateWindowExA(0, "recording", "Title", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 20, 200, 100,
                                      nullptr, nullptr, Module(), nullptr);
  ASSERT_NE(window, nullptr);
  const std::vector<UINT> expected = {WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW, WM_ACTIVATE};
  // WS_VISIBLE in the creation style is what brings WM_SHOWWINDOW and WM_ACTIVATE; both come
  // before CreateWindowExA returns, with no message loop running.
  EXPECT_EQ(Only(Log(), {WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW, WM_ACTIVATE}), expected);
  EXPECT_EQ(GetActiveWindow(), window);
  EXPECT_EQ(GetFocus(), window) << "the default activation focuses the window";

  WCHAR text[16];
  EXPECT_EQ(GetWindowTextW(window, text, 16), 5);
  EXPECT_EQ(std::u16string(text), u"Title");
  // The size counts the terminating zero, so a buffer of 3 holds "Ti" and the result is 2. The
  // WCHAR array serves only as raw space here.
  EXPECT_EQ(GetWindowTextA(window, reinterpret_cast<LPSTR>(text), 3), 2) << "cut to the buffer";

  // The class has 8 extra bytes, which start as zero. A LONG at offset 4 fills bytes 4 to 7 and
  // just fits; at offset 5 it would end at byte 9 and is refused.
  EXPECT_EQ(SetWindowLongA(window, 4, 77), 0);
  EXPECT_EQ(GetWindowLongA(window, 4), 77);
  // A result of 0 is also a legal stored value, so the error is cleared first to show that the
  // code read below comes from this call.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongA(window, 5), 0) << "past the extra bytes";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  // On a little-endian machine the LONG stored at offset 4 is the high half of the 64-bit value at
  // offset 0, so shifting down by 32 gives 77 back.
  EXPECT_EQ(GetWindowLongPtrA(window, 0) >> 32, 77) << "the upper half of 8 bytes";

  RECT rect, client;
  ASSERT_TRUE(GetWindowRect(window, &rect));
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.bottom, 120);
  // The frame takes 3 pixels on each side, which leaves 200 - 6 = 194 across. The height loses the
  // caption bar as well.
  EXPECT_EQ(client.right, 200 - 2 * 3) << "the dialog frame";
  EXPECT_EQ(client.bottom, 100 - 2 * 3 - GetSystemMetrics(SM_CYCAPTION));
}

// Lets WM_NCCREATE go through to the default handling and fails only at WM_CREATE, where -1 tells
// the system to destroy the new window and return null to the creator.
LRESULT RefuseCreation(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) return -1;
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(WindowTest, AWindowThatRefusesItsCreationIsGone) {
  WNDCLASSW cls{};
  cls.lpfnWndProc = RefuseCreation;
  cls.hInstance = Module();
  cls.lpszClassName = u"second";
  ASSERT_NE(RegisterClassW(&cls), 0);
  EXPECT_EQ(CreateWindowExW(0, u"second", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, Module(), nullptr), nullptr);
  // With a null parent this asks for the topmost top-level window, so the check also needs that no
  // earlier window is still alive.
  EXPECT_EQ(GetTopWindow(nullptr), nullptr);
  EXPECT_TRUE(UnregisterClassW(u"second", Module())) << "no window of the class is left";
}

TEST_F(WindowTest, ChildrenArePlacedInTheirParentsClientArea) {
  ASSERT_NE(RecordingClass("recording"), 0);
  // The parent is left without WS_VISIBLE on purpose for the visibility check below: a child
  // counts as visible only if its whole chain of parents is.
  const HWND parent = CreateWindowExA(0, "recording", "", WS_POPUP | WS_CAPTION, 100, 100, 300, 200, nullptr, nullptr,
                                      Module(), nullptr);
  const HWND first =
      CreateWindowExA(0, "button", "A", WS_CHILD | WS_VISIBLE, 10, 20, 50, 30, parent, Id(7), nullptr, nullptr);
  const HWND second = CreateWindowExA(0, "static", "B", WS_CHILD, 0, 0, 5, 5, parent, Id(8), nullptr, nullptr);
  ASSERT_TRUE(first && second);
  // A WS_CHILD window needs a parent, so this creation fails and id 9 stays unused for the
  // GetDlgItem check that follows.
  EXPECT_EQ(CreateWindowExA(0, "static", "", WS_CHILD, 0, 0, 5, 5, nullptr, Id(9), nullptr, nullptr), nullptr);

  EXPECT_EQ(GetDlgItem(parent, 7), first);
  EXPECT_EQ(GetDlgItem(parent, 9), nullptr);
  EXPECT_EQ(GetDlgCtrlID(second), 8);
  EXPECT_EQ(GetParent(first), parent);
  EXPECT_TRUE(IsChild(parent, second));
  EXPECT_EQ(GetWindow(parent, GW_CHILD), first) << "children in the order made";
  EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
  EXPECT_TRUE(IsWindowVisible(first) == FALSE) << "the parent is hidden";

  RECT rect;
  ASSERT_TRUE(GetWindowRect(first, &rect));
  // A child is placed from the corner of the parent's client area, not of its window: 100 for the
  // parent, 3 for its frame and 10 for the child give 113 on the screen.
  EXPECT_EQ(rect.left, 100 + 3 + 10);
  EXPECT_EQ(rect.top, 100 + 3 + GetSystemMetrics(SM_CYCAPTION) + 20);
  // ScreenToClient takes the same offset away again: 113 - 103 = 10.
  POINT corner{rect.left, rect.top};
  ASSERT_TRUE(ScreenToClient(parent, &corner));
  EXPECT_EQ(corner.x, 10);
  EXPECT_EQ(corner.y, 20);

  // SWP_NOSIZE makes the two zeros for width and height count for nothing, and SWP_NOZORDER does
  // the same for the null insert-after window. The position 5, 6 is again in the parent's client
  // area.
  ASSERT_TRUE(SetWindowPos(first, nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  ASSERT_TRUE(GetWindowRect(first, &rect));
  EXPECT_EQ(rect.right - rect.left, 50) << "size kept";
  EXPECT_EQ(rect.left, 100 + 3 + 5);
}

TEST_F(WindowTest, DestroyingATreeTellsParentsFirstAndFreesChildrenFirst) {
  ASSERT_NE(RecordingClass("recording"), 0);
  const HWND parent =
      CreateWindowExA(0, "recording", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, Module(), nullptr);
  const HWND child = CreateWindowExA(0, "recording", "", WS_CHILD, 0, 0, 10, 10, parent, Id(1), Module(), nullptr);
  // The owner named here is a child window. Ownership moves up to its top-level window, which is
  // why destroying the parent takes this pop-up along too.
  const HWND owned = CreateWindowExA(0, "recording", "", WS_POPUP, 0, 0, 10, 10, child, nullptr, Module(), nullptr);
  ASSERT_TRUE(parent && child && owned);
  EXPECT_EQ(GetParent(owned), parent) << "owned by the top-level window";
  ASSERT_NE(SetTimer(parent, 3, 10, nullptr), 0u);
  // From here on the log holds only what DestroyWindow causes.
  Log().clear();
  ASSERT_TRUE(DestroyWindow(parent));
  // The first pair belongs to the owned window. Then WM_DESTROY goes down from parent to child,
  // and WM_NCDESTROY comes back up from child to parent. The log has message numbers without their
  // windows, so the nesting is what the sequence can show.
  const std::vector<UINT> expected = {WM_DESTROY, WM_NCDESTROY, WM_DESTROY, WM_DESTROY, WM_NCDESTROY, WM_NCDESTROY};
  EXPECT_EQ(Only(Log(), {WM_DESTROY, WM_NCDESTROY}), expected) << "the owned window first, then the tree";
  EXPECT_FALSE(IsWindow(parent) || IsWindow(child) || IsWindow(owned));
  EXPECT_FALSE(KillTimer(parent, 3)) << "its timers went with it";
  // A destroyed handle is refused rather than reaching a window procedure: the send gives 0 and
  // sets the error.
  EXPECT_EQ(SendMessageA(parent, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, SetWindowLongLeavesTheLastErrorAsItWasWhenItSucceeds) {
  ASSERT_NE(RecordingClass("recording", 8), 0);
  const HWND window = CreateWindowExA(0, "recording", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, Module(), nullptr);
  // A caller tells an old value of 0 from a failure by clearing the error
  // first; a stale error stays when the call succeeds.
  struct Case {
    int index;
    DWORD errorBefore, errorAfter;
    LONG result;
  } cases[] = {
      {0, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, 0},
      {GWL_USERDATA, ERROR_SUCCESS, ERROR_SUCCESS, 0},
      {GWL_USERDATA, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, 5},
      {6, ERROR_SUCCESS, ERROR_INVALID_INDEX, 0},
  };
  // The rows run in order on one window and build on each other. The first GWL_USERDATA row finds
  // 0 and stores 5, so the next one gets 5 back. Index 6 fails because 6 + 4 = 10 is past the 8
  // extra bytes.
  for (const Case& c : cases) {
    SetLastError(c.errorBefore);
    EXPECT_EQ(SetWindowLongW(window, c.index, 5), c.result) << c.index;
    EXPECT_EQ(GetLastError(), c.errorAfter) << c.index;
  }
  SetLastError(ERROR_SUCCESS);
  // The window was made without a menu or id, so the old value really is 0, and the untouched
  // ERROR_SUCCESS is what tells this from a failure.
  EXPECT_EQ(SetWindowLongPtrA(window, GWL_ID, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(SetWindowLongA(nullptr, GWL_USERDATA, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, GetParentGivesAChildsParentAndAPopupsOwnerOnly) {
  ASSERT_NE(RecordingClass("recording"), 0);
  const HWND owner =
      CreateWindowExA(0, "recording", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, Module(), nullptr);
  // The same argument of CreateWindowExA means the parent for a WS_CHILD window and the owner for
  // the others, so all three windows below name one handle but are tied to it differently.
  const HWND child = CreateWindowExA(0, "recording", "", WS_CHILD, 0, 0, 10, 10, owner, Id(1), Module(), nullptr);
  const HWND popup = CreateWindowExA(0, "recording", "", WS_POPUP, 0, 0, 10, 10, owner, nullptr, Module(), nullptr);
  const HWND overlapped =
      CreateWindowExA(0, "recording", "", WS_OVERLAPPED, 0, 0, 10, 10, owner, nullptr, Module(), nullptr);
  ASSERT_TRUE(child && popup && overlapped);
  EXPECT_EQ(GetParent(child), owner);
  EXPECT_EQ(GetParent(popup), owner);
  EXPECT_EQ(GetParent(overlapped), nullptr) << "owned, but not a pop-up";
  // The tie to the owner exists even though GetParent hides it; GW_OWNER is the way to ask for it
  // whatever the style.
  EXPECT_EQ(GetWindow(overlapped, GW_OWNER), owner);
  EXPECT_EQ(GetParent(owner), nullptr);
}

TEST_F(WindowTest, PostedMessagesComeBeforePaintingAndPaintingBeforeTimers) {
  // The clock has to be replaced before SetTimer, so that the timer is due by test time and moves
  // only when the test says so.
  platform::UseTestClock(SYSTEMTIME{2026, 12, 4, 17, 12, 0, 0, 0});
  ASSERT_NE(RecordingClass("recording"), 0);
  const HWND window =
      CreateWindowExA(0, "recording", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, Module(), nullptr);
  // The timer is set before the message is posted, and the window has needed painting since it was
  // shown. Once the clock moves on by 100 all three wait together, so the order they come out in
  // is their priority and not their age.
  ASSERT_EQ(SetTimer(window, 5, 100, nullptr), 5u);
  ASSERT_TRUE(PostMessageA(window, WM_USER, 1, 2));
  platform::AdvanceTestClock(100);

  MSG message{};
  std::vector<UINT> order;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(message.message);
    DispatchMessageA(&message);  // painting validates the window
    // WM_PAINT is made afresh as long as a window has an invalid area. If dispatching did not
    // validate it, the loop would never end, so ten messages are the limit.
    ASSERT_LT(order.size(), 10u);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_PAINT, WM_TIMER}));
  EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));

  // Time stands still: GetMessage waits for the timer, and the wait moves
  // the test clock to it.
  const DWORD before = GetTickCount();
  // GetMessage gives 1 for a message other than WM_QUIT.
  ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), 1);
  EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(message.wParam, 5u);
  // The last WM_TIMER was taken without time moving, so the next one is a full period of 100 away.
  EXPECT_EQ(GetTickCount() - before, 100u);
  EXPECT_TRUE(KillTimer(window, 5));
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, AWindowFilterTakesTheWindowAndItsDescendants) {
  ASSERT_NE(RecordingClass("recording"), 0);
  const HWND a = CreateWindowExA(0, "recording", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, Module(), nullptr);
  const HWND child = CreateWindowExA(0, "recording", "", WS_CHILD, 0, 0, 5, 5, a, Id(1), Module(), nullptr);
  const HWND b = CreateWindowExA(0, "recording", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, Module(), nullptr);
  // The message for b is posted first and would come out first without a filter. Getting the
  // child's message below shows that the filter skipped it.
  ASSERT_TRUE(PostMessageA(b, WM_USER, 0, 0));
  ASSERT_TRUE(PostMessageA(child, WM_USER + 1, 0, 0));
  MSG message{};
  ASSERT_TRUE(PeekMessageA(&message, a, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.hwnd, child);
  // The message for b is still in the queue; the filter on a hides it without removing it, and the
  // peek with no window then finds it.
  EXPECT_FALSE(PeekMessageA(&message, a, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.hwnd, b);
}

TEST_F(WindowTest, TextIsConvertedBetweenTheTwoForms) {
  ASSERT_NE(RecordingClass("recording"), 0);
  const HWND window =
      CreateWindowExW(0, u"recording", u"Gr\u00fc\u00dfe", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, Module(), nullptr);
  char ansi[16];
  ASSERT_EQ(GetWindowTextA(window, ansi, 16), 5);
  // The literal is split because a hex escape takes every hex digit that follows: with the final e
  // joined on, the compiler would read it as part of the escape for the third letter.
  EXPECT_STREQ(ansi,
               "Gr\xfc\xdf"
               "e");
  // The other direction: the single byte 0xE9 becomes the one unit U+00E9, so four bytes give a
  // length of 4.
  ASSERT_TRUE(SetWindowTextA(window, "caf\xe9"));
  WCHAR wide[16];
  ASSERT_EQ(GetWindowTextW(window, wide, 16), 4);
  EXPECT_EQ(std::u16string(wide), u"caf\u00e9");
  EXPECT_EQ(GetWindowTextLengthW(window), 4);
}

TEST_F(WindowTest, DialogKeysBecomeCommands) {
  ASSERT_NE(RecordingClass("recording"), 0);
  // An ordinary window of the recording class does as the dialog, since IsDialogMessage works on
  // any window with child controls.
  const HWND dialog =
      CreateWindowExA(0, "recording", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, Module(), nullptr);
  // WS_TABSTOP on both buttons is needed for the Tab check further down, which moves from this
  // button to the next one.
  const HWND ok = CreateWindowExA(0, "button", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 50,
                                  20, dialog, Id(IDOK), nullptr, nullptr);
  const HWND cancel = CreateWindowExA(0, "button", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 60, 0, 50, 20, dialog,
                                      Id(IDCANCEL), nullptr, nullptr);
  ASSERT_TRUE(ok && cancel);
  // A click reaches the parent as WM_COMMAND with the id in the low word and the notification in
  // the high word. BN_CLICKED is 0, so the values are plainly 1 for IDOK and 2 for IDCANCEL, and 0
  // can mean that no command came.
  const struct {
    HWND focus;
    WORD key;
    WPARAM command;
  } cases[] = {
      {cancel, VK_ESCAPE, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
      {ok, VK_RETURN, MAKEWPARAM(IDOK, BN_CLICKED)},
      {cancel, VK_RETURN, MAKEWPARAM(IDCANCEL, BN_CLICKED)},  // the focused push button
      {cancel, VK_SPACE, MAKEWPARAM(IDCANCEL, BN_CLICKED)},   // the button's own key
  };
  for (const auto& c : cases) {
    SetFocus(c.focus);
    // The last three rows include two with the same expected command. Without the reset the second
    // could pass on what the first left behind.
    LastCommand() = 0;
    // The press only goes into the queue. The loop below runs until nothing for the dialog or its
    // children is left, so the command is checked after all of it has been handled.
    ASSERT_TRUE(platform::PostKeyPress(c.key));
    MSG message;
    while (PeekMessageA(&message, dialog, 0, 0, PM_REMOVE)) EXPECT_TRUE(IsDialogMessageA(dialog, &message));
    EXPECT_EQ(LastCommand(), c.command) << "key " << c.key;
  }
  SetFocus(ok);
  // Built by hand and given straight to IsDialogMessageA, so the queue plays no part. The 1 in
  // lParam is the key's repeat count.
  MSG tab{ok, WM_KEYDOWN, VK_TAB, 1, 0, POINT{}};
  EXPECT_TRUE(IsDialogMessageA(dialog, &tab));
  EXPECT_EQ(GetFocus(), cancel);
  // A message without a window belongs neither to the dialog nor to a child of it, so it is left
  // to the caller to dispatch.
  MSG other{nullptr, WM_KEYDOWN, VK_ESCAPE, 1, 0, POINT{}};
  EXPECT_FALSE(IsDialogMessageA(dialog, &other)) << "not for the dialog";

  EnableWindow(cancel, FALSE);
  LastCommand() = 0;
  MSG escape{dialog, WM_KEYDOWN, VK_ESCAPE, 1, 0, POINT{}};
  // The key still counts as handled, so the caller must not dispatch it again; only the command is
  // held back.
  EXPECT_TRUE(IsDialogMessageA(dialog, &escape));
  EXPECT_EQ(LastCommand(), 0u) << "a disabled Cancel button cancels nothing";
}

TEST_F(WindowTest, ControlsKeepTheirState) {
  ASSERT_NE(RecordingClass("recording"), 0);
  const HWND parent =
      CreateWindowExA(0, "recording", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, Module(), nullptr);
  const HWND bar =
      CreateWindowExA(0, "msctls_progress32", "", WS_CHILD, 0, 0, 100, 10, parent, nullptr, nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, 0, 0), 100) << "0..100 at first";
  // The answer is the range before the change, packed with the low limit in the low word and the
  // high limit in the high word.
  EXPECT_EQ(SendMessageA(bar, PBM_SETRANGE32, 0, 1000), MAKELONG(0, 100));
  // The previous step comes back, and 10 is the default.
  EXPECT_EQ(SendMessageA(bar, PBM_SETSTEP, 300, 0), 10);
  // The rows run on one bar with range 0 to 1000 and step 300. From 900 a step would reach 1200,
  // which wraps to 200. Setting a position clamps instead: 5000 becomes 1000, and 1000 - 1500
  // becomes 0.
  const struct {
    UINT message;
    WPARAM wParam;
    int position;
  } steps[] = {
      {PBM_STEPIT, 0, 300},     {PBM_STEPIT, 0, 600},
      {PBM_STEPIT, 0, 900},     {PBM_STEPIT, 0, 200},  // past the end it starts over
      {PBM_SETPOS, 5000, 1000}, {PBM_DELTAPOS, static_cast<WPARAM>(-1500), 0},
  };
  for (const auto& s : steps) {
    SendMessageA(bar, s.message, s.wParam, 0);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), s.position) << s.message;
  }
  PBRANGE range{};
  // With TRUE the result is the low limit and with FALSE the high one; the structure, when given,
  // receives both.
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
  EXPECT_EQ(range.iHigh, 1000);

  const HWND check =
      CreateWindowExA(0, "button", "x", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 10, 10, parent, Id(12), nullptr, nullptr);
  // An automatic check box toggles itself when clicked and then tells its parent, so both the
  // state and the command are checked.
  SendMessageA(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(LastCommand(), MAKEWPARAM(12, BN_CLICKED));
  EnableWindow(check, FALSE);
  LastCommand() = 0;
  SendMessageA(check, BM_CLICK, 0, 0);
  EXPECT_EQ(LastCommand(), 0u) << "a disabled button does not click";
  // A click that got through would have toggled the box back to unchecked.
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(WindowTest, AWindowIsPaintedOnItsSurface) {
  ASSERT_NE(RecordingClass("recording"), 0);
  const HWND parent = CreateWindowExA(0, "recording", "Bar", WS_POPUP | WS_CAPTION, 0, 0, 200, 100, nullptr, nullptr,
                                      Module(), nullptr);
  const HWND bar = CreateWindowExA(0, "msctls_progress32", "", WS_CHILD | WS_VISIBLE, 10, 10, 101, 20, parent, nullptr,
                                   nullptr, nullptr);
  SendMessageA(bar, PBM_SETPOS, 50, 0);
  const std::string png = ::testing::TempDir() + "/painted_window.png";
  // No message loop runs in this test, so the painting has to happen inside the calls made here
  // before the pixels are read.
  ASSERT_TRUE(platform::WriteWindowPng(parent, png.c_str()));
  const HDC hdc = GetWindowDC(bar);
  ASSERT_NE(hdc, nullptr);
  // Position 50 of 0 to 100 on a bar 101 wide ends the fill near x = 50, so 20 and 90 lie well to
  // either side. The coordinates start at the bar's own corner.
  EXPECT_EQ(GetPixel(hdc, 20, 10), GetSysColor(COLOR_HIGHLIGHT)) << "the done half";
  EXPECT_EQ(GetPixel(hdc, 90, 10), GetSysColor(COLOR_BTNFACE)) << "the rest";
  ReleaseWindowDC(bar, hdc);
  const HDC frame = GetWindowDC(parent);
  // A window DC covers the frame and caption too: y = 8 is below the 3-pixel frame and inside the
  // caption. The window was never shown or activated, hence the inactive colour.
  EXPECT_EQ(GetPixel(frame, 100, 8), GetSysColor(COLOR_INACTIVECAPTION)) << "the caption bar";
  EXPECT_EQ(GetPixel(frame, 5, 90), GetSysColor(COLOR_BTNFACE)) << "the background";
  ReleaseWindowDC(parent, frame);
}

// A parent with WS_CLIPCHILDREN draws around its visible children, which
// share its surface; without the style it draws over them.
TEST_F(WindowTest, ClipChildrenKeepsAParentsDrawingOffItsChildren) {
  ASSERT_NE(RecordingClass("recording"), 0);
  // inChild is the colour expected inside the visible child after the parent has filled itself
  // with black: red if the child was spared, black if it was drawn over.
  const struct {
    DWORD style;
    COLORREF inChild;
  } cases[] = {{WS_CLIPCHILDREN, RGB(255, 0, 0)}, {0, RGB(0, 0, 0)}};
  for (const auto& c : cases) {
    const HWND parent = CreateWindowExA(0, "recording", "", WS_POPUP | WS_VISIBLE | c.style, 0, 0, 200, 100, nullptr,
                                        nullptr, Module(), nullptr);
    const HWND child =
        CreateWindowExA(0, "recording", "", WS_CHILD | WS_VISIBLE, 20, 10, 50, 40, parent, nullptr, Module(), nullptr);
    // Lies at x 100 to 150, so the pixel read at 120, 20 falls inside it. Clipping leaves out
    // visible children only.
    const HWND hidden =
        CreateWindowExA(0, "recording", "", WS_CHILD, 100, 10, 50, 40, parent, nullptr, Module(), nullptr);
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The child is painted red before the parent draws; the other way round its red would stay
    // under either style.
    HDC dc = GetDC(child);
    const RECT all{0, 0, 50, 40};
    FillRect(dc, &all, red);
    ReleaseDC(child, dc);
    dc = GetDC(parent);
    const RECT whole{0, 0, 200, 100};
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(dc, 120, 20), RGB(0, 0, 0)) << "a hidden child is drawn over";
    // This point is outside both children and shows that the fill took place at all.
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
    ReleaseDC(parent, dc);
    dc = GetDC(child);
    // The child's point 10, 10 is 30, 20 in the parent, well inside the area that was filled.
    EXPECT_EQ(GetPixel(dc, 10, 10), c.inChild) << "style " << c.style;
    ReleaseDC(child, dc);
    DeleteObject(red);
    DestroyWindow(hidden);
    // The visible child goes with its parent, so each row works on windows of its own.
    DestroyWindow(parent);
  }
}

// The DCs of one top-level window share its surface: one held open (a
// worker thread drawing) does not keep another from drawing, nor does
// releasing it take the surface from the other.
TEST_F(WindowTest, DcsOfOneWindowHeldTogetherBothDrawOnItsSurface) {
  ASSERT_NE(RecordingClass("recording"), 0);
  const HWND parent =
      CreateWindowExA(0, "recording", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, Module(), nullptr);
  const HWND child =
      CreateWindowExA(0, "recording", "", WS_CHILD | WS_VISIBLE, 20, 10, 50, 40, parent, nullptr, Module(), nullptr);
  // Both DCs stay open across the first two fills, one on the child and one on its parent.
  const HDC held = GetDC(child);
  const HDC other = GetDC(parent);
  const RECT cell{0, 0, 10, 10};
  FillRect(held, &cell, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  FillRect(other, &cell, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  // Released while the parent's DC is still in use; the fill that follows shows that the surface
  // is still there for it.
  ReleaseDC(child, held);
  const RECT next{100, 0, 110, 10};
  FillRect(other, &next, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(parent, other);
  // A fresh DC reads the result, so the colours come from the shared surface. The child starts at
  // 20, 10, which puts its 10 x 10 cell at 20 to 30 across and 10 to 20 down, around the point 25,
  // 15.
  const HDC check = GetDC(parent);
  EXPECT_EQ(GetPixel(check, 25, 15), RGB(0, 0, 0)) << "drawn through the child's DC";
  EXPECT_EQ(GetPixel(check, 5, 5), RGB(128, 128, 128)) << "drawn while the child's DC was held";
  EXPECT_EQ(GetPixel(check, 105, 5), RGB(0, 0, 0)) << "drawn after the child's DC went";
  ReleaseDC(parent, check);
  DestroyWindow(parent);
}

}  // namespace
}  // namespace vqxtest
