// Dialogs from the templates of a resource module: their windows and
// controls in dialog units, the dialog procedure and its defaults, the
// modal loop, templates that cannot be made, and the dialog item helpers.
#include "platform/user/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/module.h"
#include "platform/kernel/threads.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_message.h"
#include "platform/user/hooks.h"
#include "platform/user/messagebox.h"
#include "platform/user/metrics.h"
#include "platform/user/system_parameters.h"
#include "tests/platform/user/window_fixture.h"

namespace vqxtest {
namespace {

// Makes dialogs from resource templates, modal and modeless, and checks their windows, results and
// error codes. A test steers TestProc through the Script that Current returns: it sets what should
// happen before it makes the dialog, and on WM_INITDIALOG the procedure records its arguments and
// posts whatever is to end the dialog. This has to be arranged beforehand, because a modal call
// returns only when its loop is over. DialogItemsTest needs no template: it builds a plain window
// with three controls and drives the item helpers by id.
constexpr UINT kTestDialog = 100;
constexpr UINT kCentredDialog = 101;
constexpr UINT kUnknownClassDialog = 102;
// Posted by TestProc to its own dialog with the key to press in wParam, which delays the key until
// the loop runs.
constexpr UINT kPostClose = WM_USER + 40;

// What the dialog procedure saw, and what it is to do.
struct Script {
  HWND dialog = nullptr;
  // The control that is about to get the focus, or 0 when the dialog has none.
  WPARAM initFocus = 0;
  LPARAM initParam = 0;
  // Set by a test that wants the owner's state looked at during the loop; null skips the look.
  HWND owner = nullptr;
  // Starts as TRUE, so a FALSE can only have been read while the dialog was up.
  BOOL ownerEnabledInLoop = TRUE;
  HWND other = nullptr;  // a window of the thread that gets a message during the loop
  // kNothing suits modeless dialogs and those that fail to open; a modal one opened with it would
  // wait until something else ended it.
  enum Start { kNothing, kClickOk, kEscape, kClose, kQuit } start = kNothing;
  // The whole wParam of each WM_COMMAND: the control's id in the low word, the notification code
  // in the high word.
  std::vector<WPARAM> commands;
};

// The dialog procedure is a plain function, so it and the tests meet in this one object. It lives
// for the whole process and is reset by assigning Script{}.
Script& Current() {
  static Script script;
  return script;
}

// TRUE marks a message as handled and FALSE leaves it to the dialog's defaults. WM_CLOSE and the
// Escape key are not handled here, so they come back as an IDCANCEL command made by those
// defaults.
INT_PTR TestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Script& s = Current();
  switch (message) {
    case WM_INITDIALOG:
      s.dialog = dialog;
      s.initFocus = wParam;
      s.initParam = lParam;
      // Looked at here because the owner is enabled again by the time the modal call returns.
      if (s.owner) s.ownerEnabledInLoop = IsWindowEnabled(s.owner);
      // Posted and not sent: a sent message would arrive at once and prove nothing about the loop.
      if (s.other) PostMessageA(s.other, WM_USER + 5, 0, 0);
      switch (s.start) {
        case Script::kClickOk:
          // Posting lets the initialisation finish first, so the click is handled by the running
          // loop.
          PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
          break;
        case Script::kEscape:
          PostMessageA(dialog, kPostClose, VK_ESCAPE, 0);
          break;
        case Script::kClose:
          PostMessageA(dialog, WM_CLOSE, 0, 0);
          break;
        case Script::kQuit:
          PostQuitMessage(5);
          break;
        case Script::kNothing:
          break;
      }
      // TRUE asks the dialog manager to give the focus to the control named in wParam.
      return TRUE;
    case kPostClose:
      // The focus is set once WM_INITDIALOG has returned: the key goes to it.
      platform::PostKeyPress(static_cast<WORD>(wParam));
      return TRUE;
    case WM_COMMAND:
      s.commands.push_back(wParam);
      // 77 is no command's id, so getting it back shows that the result is EndDialog's value and
      // not the id of the button. The 2 for Cancel equals IDCANCEL.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam) == IDOK ? 77 : 2);
      return TRUE;
    default:
      return FALSE;
  }
}

class DialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The script outlives a test, so one left from before could close a dialog that should stay
    // open.
    Current() = Script{};
    module_ = LoadLibraryA("vqxtest_dialogs.dll");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    WindowTest::TearDown();
    FreeLibrary(module_);
  }

  static RECT RectInParent(HWND child) {
    RECT rect;
    GetWindowRect(child, &rect);
    // Turns screen coordinates, meant by the null source, into the parent's client coordinates.
    // The count of 2 treats the rectangle as its two corner points.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
  }

  HMODULE module_ = nullptr;
};

TEST_F(DialogTest, TheTemplateMakesTheDialogAndItsControlsInDialogUnits) {
  const HWND dialog = CreateDialogParamA(module_, MAKEINTRESOURCEA(kTestDialog), nullptr, TestProc, 42);
  ASSERT_NE(dialog, nullptr);
  char text[64];
  GetClassNameA(dialog, text, 64);
  // The class name the system gives to its dialogs.
  EXPECT_STREQ(text, "#32770");
  GetWindowTextA(dialog, text, 64);
  EXPECT_STREQ(text, "Test dialog");
  EXPECT_FALSE(IsWindowVisible(dialog)) << "the template has no WS_VISIBLE";

  // The dialog font is the template's: 8 points of Arial at 96 dpi.
  const HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  LOGFONTA logFont{};
  ASSERT_NE(GetObjectA(font, sizeof logFont, &logFont), 0);
  // 8 * 96 / 72 is 10.67, which MulDiv rounds to 11, so the height is -11. The minus sign makes it
  // a character height.
  EXPECT_EQ(logFont.lfHeight, -MulDiv(8, 96, 72));
  EXPECT_STREQ(logFont.lfFaceName, "Arial");

  // Horizontal dialog units are quarters of the base width and vertical ones eighths of the base
  // height, so mapping 4 by 8 units gives the base units themselves in pixels.
  RECT units{0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(dialog, &units));
  const int bx = units.right, by = units.bottom;
  EXPECT_GT(bx, 3);
  EXPECT_GT(by, 8);
  RECT client;
  GetClientRect(dialog, &client);
  // The template's 200 by 80 units are the size of the client area; the window with its frame may
  // be larger.
  EXPECT_EQ(client.right, MulDiv(200, bx, 4));
  EXPECT_EQ(client.bottom, MulDiv(80, by, 8));

  const struct {
    int id;
    const char* cls;
    const char* text;
    int x, y, cx, cy;
  } kControls[] = {
      // a progress bar keeps no font
      {IDOK, "button", "OK", 40, 55, 50, 14},
      {IDCANCEL, "button", "Cancel", 110, 55, 50, 14},
      {300, "msctls_progress32", "", 10, 35, 180, 10},
  };
  for (const auto& c : kControls) {
    SCOPED_TRACE(c.id);
    const HWND control = GetDlgItem(dialog, c.id);
    ASSERT_NE(control, nullptr);
    GetClassNameA(control, text, 64);
    EXPECT_STREQ(text, c.cls);
    GetWindowTextA(control, text, 64);
    EXPECT_STREQ(text, c.text);
    const RECT rect = RectInParent(control);
    // With a bx of 6, for instance, an x of 40 units lies at 40 * 6 / 4 = 60 pixels.
    EXPECT_EQ(rect.left, MulDiv(c.x, bx, 4));
    EXPECT_EQ(rect.top, MulDiv(c.y, by, 8));
    EXPECT_EQ(rect.right - rect.left, MulDiv(c.cx, bx, 4));
    EXPECT_EQ(rect.bottom - rect.top, MulDiv(c.cy, by, 8));
    if (c.id != 300) {
      EXPECT_EQ(SendMessageA(control, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
    }
    EXPECT_TRUE(GetWindowLongA(control, GWL_STYLE) & WS_CHILD);
  }
  // The button type is a number in the low style bits, not a flag, so it is masked out and
  // compared as a whole.
  EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetDlgItem(GetDlgItem(dialog, 300), 0), nullptr);

  // WM_INITDIALOG came with the first tab stop and the caller's value, and
  // the focus went there since the procedure returned TRUE.
  EXPECT_EQ(Current().dialog, dialog);
  EXPECT_EQ(Current().initFocus, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDOK)));
  EXPECT_EQ(Current().initParam, 42);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));

  // The window's own bytes: the procedure and a value for its user.
  EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(TestProc));
  SetWindowLongPtrA(dialog, DWLP_USER, 1234);
  EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_USER), 1234);
  EXPECT_TRUE(DestroyWindow(dialog));
  EXPECT_FALSE(MapDialogRect(dialog, &units)) << "gone with its window";
}

TEST_F(DialogTest, AVisibleCentredTemplateShowsTheDialogInTheMiddleOfTheWorkArea) {
  const HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(kCentredDialog), nullptr, TestProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));
  RECT area, rect;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
  GetWindowRect(dialog, &rect);
  // Each half is cut to a whole number on its own. With a work area from 0 to 1024 and a width of
  // 301, the left edge is 512 - 150 = 362.
  EXPECT_EQ(rect.left, (area.left + area.right) / 2 - (rect.right - rect.left) / 2);
  EXPECT_EQ(rect.top, (area.top + area.bottom) / 2 - (rect.bottom - rect.top) / 2);
  EXPECT_EQ(Current().initFocus, 0u) << "no control to focus";
}

TEST_F(DialogTest, TheModalLoopRunsTheThreadsWindowsUntilEndDialog) {
  ASSERT_NE(RecordingClass("recording"), 0);
  const HWND owner = CreateWindowExA(0, "recording", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                     Module(), nullptr);
  const HWND other =
      CreateWindowExA(0, "recording", "other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, Module(), nullptr);
  ASSERT_TRUE(owner && other);
  // The script has to be complete before the modal call, which does not return until the dialog
  // has ended.
  Current().owner = owner;
  Current().other = other;
  Current().start = Script::kClickOk;

  // The posted click makes the OK button send WM_COMMAND with IDOK, and TestProc then ends the
  // dialog with 77.
  EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(kTestDialog), owner, TestProc, 0), 77);
  EXPECT_FALSE(Current().ownerEnabledInLoop) << "the owner is disabled while the dialog runs";
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(Current().dialog)) << "the dialog is destroyed when its loop ends";
  // One click gives one command, with BN_CLICKED in its high word.
  EXPECT_EQ(Current().commands, (std::vector<WPARAM>{MAKEWPARAM(IDOK, BN_CLICKED)}));
  EXPECT_NE(std::find(Log().begin(), Log().end(), WM_USER + 5), Log().end())
      << "other windows of the thread get their messages during the loop";
}

TEST_F(DialogTest, EscapeAndClosingCancelThroughTheDialogsCancelCommand) {
  for (const Script::Start start : {Script::kEscape, Script::kClose}) {
    SCOPED_TRACE(start);
    // Each pass needs an empty command list, or the second would count the first one's command as
    // well.
    Current() = Script{};
    Current().start = start;
    // Neither start sends a command itself. The result of 2 shows that the defaults turned the key
    // or WM_CLOSE into IDCANCEL and that TestProc ended the dialog on it.
    EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(kTestDialog), nullptr, TestProc, 0), IDCANCEL);
    ASSERT_EQ(Current().commands.size(), 1u);
    EXPECT_EQ(LOWORD(Current().commands[0]), IDCANCEL);
  }
}

// Tab goes from tab stop to tab stop in their order, into the controls of
// a visible control parent (a property sheet's page) where it stands, and
// round to the first.
TEST_F(DialogTest, TabVisitsTheTabStopsOfControlParentsWhereTheyStand) {
  // A plain static window serves as the dialog, since IsDialogMessageA works on any window with
  // child controls.
  const HWND dialog =
      CreateWindowExA(0, "static", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  auto child = [](HWND parent, const char* cls, DWORD style, DWORD exStyle = 0) {
    return CreateWindowExA(exStyle, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 20, 20, parent, nullptr, nullptr,
                           nullptr);
  };
  const HWND first = child(dialog, "button", WS_TABSTOP);
  // The page is no tab stop itself, but WS_EX_CONTROLPARENT makes the search go into it, so its
  // edit comes between the first and the last button.
  const HWND page = child(dialog, "static", 0, WS_EX_CONTROLPARENT);
  const HWND inPage = child(page, "edit", WS_TABSTOP);
  child(page, "static", 0);
  // Created without WS_VISIBLE. Its edit has the visible style and a tab stop of its own, but must
  // be passed over because the page is hidden.
  const HWND hiddenPage =
      CreateWindowExA(WS_EX_CONTROLPARENT, "static", "", WS_CHILD, 0, 0, 20, 20, dialog, nullptr, nullptr, nullptr);
  child(hiddenPage, "edit", WS_TABSTOP);
  // Without WS_TABSTOP this button must be passed over too.
  child(dialog, "button", 0);
  const HWND last = child(dialog, "button", WS_TABSTOP);
  SetFocus(first);
  std::vector<HWND> visited;
  for (int i = 0; i < 3; ++i) {
    // Built by hand for the window that has the focus, so each Tab starts where the one before
    // ended. The message goes straight to IsDialogMessageA and never through the queue.
    MSG tab = {GetFocus(), WM_KEYDOWN, VK_TAB, 1, 0, {}};
    EXPECT_TRUE(IsDialogMessageA(dialog, &tab));
    visited.push_back(GetFocus());
  }
  EXPECT_EQ(visited, (std::vector<HWND>{inPage, last, first}));
  DestroyWindow(dialog);
}

// The message-filter hooks of the thread see each message of the modal
// loop first, newest first; one that a hook takes never reaches the
// dialog.
std::vector<std::string>& FilterLog() {
  static std::vector<std::string> log;
  return log;
}
// The hook handles are global because each filter hands its own handle to CallNextHookEx and gets
// none as an argument.
HHOOK olderHook = nullptr;
HHOOK newerHook = nullptr;

// Takes key presses and lets all else through. Its nonzero return marks the message as taken, so
// the dialog never sees the Escape, and EndDialog closes the dialog with 9 instead. The code it
// logs is MSGF_DIALOGBOX, which is 0.
LRESULT OlderFilter(int code, WPARAM, LPARAM lParam) {
  const MSG* m = reinterpret_cast<const MSG*>(lParam);
  if (m->message != WM_KEYDOWN) return CallNextHookEx(olderHook, code, 0, lParam);
  FilterLog().push_back("older " + std::to_string(code));
  EndDialog(Current().dialog, 9);
  return 1;
}

// Notes a key press and passes each message on whatever it is. Were the call to the next hook left
// out, the older filter would never run.
LRESULT NewerFilter(int code, WPARAM wParam, LPARAM lParam) {
  const MSG* m = reinterpret_cast<const MSG*>(lParam);
  if (m->message == WM_KEYDOWN) FilterLog().push_back("newer " + std::to_string(m->wParam));
  return CallNextHookEx(newerHook, code, wParam, lParam);
}

TEST_F(DialogTest, MessageFilterHooksSeeTheModalLoopsMessagesFirst) {
  FilterLog().clear();
  MSG unseen{};
  EXPECT_FALSE(CallMsgFilterA(&unseen, MSGF_DIALOGBOX)) << "no hook, nothing taken";
  olderHook = SetWindowsHookExA(WH_MSGFILTER, OlderFilter, nullptr, GetCurrentThreadId());
  // Installed second and so called first. A thread id of 0 serves here as well as the current
  // thread's id given above.
  newerHook = SetWindowsHookExA(WH_MSGFILTER, NewerFilter, nullptr, 0);
  ASSERT_TRUE(olderHook && newerHook);
  Current().start = Script::kEscape;
  // 9 can only come from the older filter, as TestProc ends dialogs with 77 or 2.
  EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(kTestDialog), nullptr, TestProc, 0), 9);
  EXPECT_TRUE(Current().commands.empty()) << "the Escape the hook took did not cancel the dialog";
  // 27 is VK_ESCAPE. The order shows that the newer hook ran before the older one.
  EXPECT_EQ(FilterLog(), (std::vector<std::string>{"newer 27", "older 0"}));
  EXPECT_TRUE(UnhookWindowsHookEx(newerHook));
  EXPECT_FALSE(UnhookWindowsHookEx(newerHook)) << "once only";
  EXPECT_TRUE(UnhookWindowsHookEx(olderHook));
  EXPECT_FALSE(CallMsgFilterA(&unseen, MSGF_DIALOGBOX));
  // Cleared so that the error checked below must come from the refused call.
  SetLastError(0);
  EXPECT_EQ(SetWindowsHookExA(2 /* a keyboard hook */, NewerFilter, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(DialogTest, AQuitRequestEndsTheLoopAndStaysForTheThreadsOwnLoop) {
  ASSERT_NE(RecordingClass("recording"), 0);
  const HWND owner =
      CreateWindowExA(0, "recording", "owner", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, Module(), nullptr);
  Current().start = Script::kQuit;
  // The loop ended without an EndDialog, so there is no result to return and the call gives 0.
  EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(kTestDialog), owner, TestProc, 0), 0);
  EXPECT_FALSE(IsWindow(Current().dialog));
  EXPECT_TRUE(IsWindowEnabled(owner));
  MSG message;
  // Had the dialog's loop swallowed the quit request, the thread's own loop would never learn of
  // it. It must still be in the queue, with the exit code of 5.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 5u);
}

TEST_F(DialogTest, DialogsThatCannotBeMadeFailWithTheirReasonAndLeaveNothing) {
  ASSERT_NE(RecordingClass("recording"), 0);
  const HWND owner =
      CreateWindowExA(0, "recording", "owner", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, Module(), nullptr);

  // No template has this number. -1 tells a dialog that could not be made from one that ended with
  // 0.
  EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(999), owner, TestProc, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner is given back";

  EXPECT_EQ(CreateDialogParamA(module_, MAKEINTRESOURCEA(kUnknownClassDialog), owner, TestProc, 0), nullptr);
  EXPECT_EQ(GetTopWindow(nullptr), owner) << "the half-made dialog is destroyed";
  EXPECT_EQ(Current().dialog, nullptr) << "no WM_INITDIALOG for it";

  EXPECT_EQ(CreateDialogParamA(module_, "named", owner, TestProc, 0), nullptr) << "resources have numbers only";
  // The number of a real template with a handle that is no loaded module.
  EXPECT_EQ(CreateDialogParamA(reinterpret_cast<HINSTANCE>(0x6000), MAKEINTRESOURCEA(kTestDialog), owner, TestProc, 0),
            nullptr);

  // An extended template (version 1, signature 0xFFFF) is not read.
  alignas(4) const WORD extended[16] = {1, 0xFFFF};
  EXPECT_EQ(CreateDialogIndirectParamA(module_, reinterpret_cast<LPCDLGTEMPLATE>(extended), owner, TestProc, 0),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  EXPECT_FALSE(EndDialog(owner, 1)) << "not a dialog";
  RECT rect{0, 0, 4, 8};
  EXPECT_FALSE(MapDialogRect(owner, &rect));
}

TEST_F(DialogTest, AnOwnerThatIsNotAWindowGivesZeroNotMinusOne) {
  ASSERT_NE(RecordingClass("recording"), 0);
  const HWND gone = CreateWindowExA(0, "recording", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, Module(), nullptr);
  // One handle that was a window and is no more; the loop below adds one that never named a
  // window.
  ASSERT_TRUE(DestroyWindow(gone));
  // A template of a pop-up without controls, menu, class or caption.
  alignas(4) const WORD bare[12] = {0, HIWORD(WS_POPUP), 0, 0, 0, 0, 0, 40, 20, 0, 0, 0};
  const auto* dialog = reinterpret_cast<LPCDLGTEMPLATE>(bare);
  for (HWND owner : {gone, reinterpret_cast<HWND>(0x7FFF0)}) {
    // Cleared so that an error left by an earlier call cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(kTestDialog), owner, TestProc, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(kTestDialog), owner, TestProc, 0), 0);
    EXPECT_EQ(DialogBoxIndirectParamA(module_, dialog, owner, TestProc, 0), 0);
    SetLastError(0);
    EXPECT_EQ(DialogBoxIndirectParamW(module_, dialog, owner, TestProc, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  }
  EXPECT_EQ(Current().dialog, nullptr) << "no dialog was made";
  // With no owner to reject, the missing template decides the result, which is -1 again.
  EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(999), nullptr, TestProc, 0), -1) << "other failures";
}

// A window with an edit, a check box and a push button as its items.
class DialogItemsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_NE(RecordingClass("recording"), 0);
    dialog_ = CreateWindowExA(0, "recording", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, Module(), nullptr);
    const struct {
      const char* cls;
      DWORD style;
      int id;
    } items[] = {{"edit", 0, kEdit}, {"button", BS_AUTOCHECKBOX, kCheck}, {"button", BS_PUSHBUTTON, kPush}};
    for (const auto& item : items) {
      // For a child window the menu argument carries the control's id.
      ASSERT_NE(CreateWindowExA(0, item.cls, "", WS_CHILD | item.style, 0, 0, 50, 20, dialog_,
                                reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), nullptr, nullptr),
                nullptr);
    }
  }
  // kMissing is given to no control, for the failure cases.
  static constexpr int kEdit = 10, kCheck = 11, kPush = 12, kMissing = 99;
  HWND dialog_ = nullptr;
};

TEST_F(DialogItemsTest, TextsAndMessagesReachTheControlById) {
  ASSERT_TRUE(SetDlgItemTextA(dialog_, kEdit, "Gr\xfc\xdf"));  // code page 1252
  WCHAR wide[8];
  // The returned length leaves out the terminating null. The bytes FC and DF have become U+00FC
  // and U+00DF, one character each.
  EXPECT_EQ(GetDlgItemTextW(dialog_, kEdit, wide, 8), 4u);
  EXPECT_EQ(std::u16string(wide), u"Gr\u00fc\u00df");
  // Room for two characters and the terminating null.
  char narrow[3];
  EXPECT_EQ(GetDlgItemTextA(dialog_, kEdit, narrow, 3), 2u) << "cut to the buffer";
  EXPECT_STREQ(narrow, "Gr");
  ASSERT_TRUE(SetDlgItemTextW(dialog_, kEdit, u"abcd"));
  EXPECT_EQ(SendDlgItemMessageA(dialog_, kEdit, WM_GETTEXTLENGTH, 0, 0), 4);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, kEdit, EM_GETLIMITTEXT, 0, 0), 32767);

  SetLastError(0);
  EXPECT_FALSE(SetDlgItemTextA(dialog_, kMissing, "x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
  // Filled beforehand, so that the empty text can only come from the helper writing the end.
  narrow[0] = 'x';
  EXPECT_EQ(GetDlgItemTextA(dialog_, kMissing, narrow, 3), 0u);
  EXPECT_STREQ(narrow, "") << "terminated all the same";
  EXPECT_EQ(SendDlgItemMessageA(dialog_, kMissing, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(DialogItemsTest, ButtonsAreCheckedThroughTheirCheckMessages) {
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kCheck), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_TRUE(CheckDlgButton(dialog_, kCheck, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kCheck), static_cast<UINT>(BST_CHECKED));
  // TRUE says that the control exists and got the message, not that its state changed.
  EXPECT_TRUE(CheckDlgButton(dialog_, kPush, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kPush), 0u) << "a push button holds no check";
  EXPECT_FALSE(CheckDlgButton(dialog_, kMissing, BST_CHECKED));
  // The same answer as for an unchecked button, so a missing control cannot be told apart here.
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kMissing), 0u);
}

TEST_F(DialogItemsTest, NumbersAreReadFromTheStartOfTheText) {
  struct Case {
    const char* text;
    BOOL isSigned;
    // Negative results are compared by their bits: -42 is 4294967254 as a UINT.
    UINT value;
    BOOL translated;
  };
  // Signed numbers run from -2147483648 to 2147483647 and unsigned ones up to 4294967295. One step
  // beyond a limit gives 0 and FALSE; nothing wraps or stops at the limit.
  const Case cases[] = {
      {"42", FALSE, 42, TRUE},
      {"   42", FALSE, 42, TRUE},  // spaces before it are skipped
      {"12 mm", FALSE, 12, TRUE},  // up to the first character that is no digit
      {"-42", TRUE, static_cast<UINT>(-42), TRUE},
      {"-42", FALSE, 0, FALSE},  // no sign without isSigned
      {"", FALSE, 0, FALSE},
      {"abc", TRUE, 0, FALSE},
      {"-", TRUE, 0, FALSE},
      {"2147483647", TRUE, 2147483647u, TRUE},
      {"2147483648", TRUE, 0, FALSE},
      {"-2147483648", TRUE, 0x80000000u, TRUE},
      {"-2147483649", TRUE, 0, FALSE},
      {"4294967295", FALSE, 4294967295u, TRUE},
      {"4294967296", FALSE, 0, FALSE},
      {"99999999999999999999999", FALSE, 0, FALSE},
  };
  for (const Case& c : cases) {
    SetDlgItemTextA(dialog_, kEdit, c.text);
    // 7 is neither TRUE nor FALSE, so a flag the helper left unwritten would fail either
    // comparison.
    BOOL translated = 7;
    EXPECT_EQ(GetDlgItemInt(dialog_, kEdit, &translated, c.isSigned), c.value) << c.text;
    EXPECT_EQ(translated, c.translated) << c.text;
  }
  // The edit still holds the overflowing digits of the last case, so the value is 0. A null
  // pointer for the flag is allowed.
  EXPECT_EQ(GetDlgItemInt(dialog_, kEdit, nullptr, FALSE), 0u) << "no answer asked for";
  BOOL translated = TRUE;
  EXPECT_EQ(GetDlgItemInt(dialog_, kMissing, &translated, FALSE), 0u);
  EXPECT_FALSE(translated);

  char text[16];
  ASSERT_TRUE(SetDlgItemInt(dialog_, kEdit, static_cast<UINT>(-42), TRUE));
  GetDlgItemTextA(dialog_, kEdit, text, 16);
  EXPECT_STREQ(text, "-42");
  // The same bits written without a sign: 4294967296 - 42 = 4294967254.
  ASSERT_TRUE(SetDlgItemInt(dialog_, kEdit, static_cast<UINT>(-42), FALSE));
  GetDlgItemTextA(dialog_, kEdit, text, 16);
  EXPECT_STREQ(text, "4294967254");
  EXPECT_FALSE(SetDlgItemInt(dialog_, kMissing, 1, FALSE));
}

TEST_F(DialogTest, TheSystemFontGivesTheBaseUnitsOfTemplatesWithoutAFont) {
  // The base width is in the low word and the base height in the high word. A dialog whose
  // template names no font must map its units by these same two numbers.
  const LONG units = GetDialogBaseUnits();
  const HWND dialog = CreateDialogParamA(module_, MAKEINTRESOURCEA(kCentredDialog), nullptr, TestProc, 0);
  ASSERT_NE(dialog, nullptr);
  RECT rect{0, 0, 4, 8};
  ASSERT_TRUE(MapDialogRect(dialog, &rect));
  EXPECT_EQ(rect.right, LOWORD(units));
  EXPECT_EQ(rect.bottom, HIWORD(units));
  EXPECT_GT(LOWORD(units), 3);
  EXPECT_GT(HIWORD(units), 8);
}

}  // namespace
}  // namespace vqxtest
