// The progress window: its geometry, texts, bar and caption, cancelling by
// button, Escape and closing, and its pumps.
#include "support/ui/CProgressWnd.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <string>

#include "platform/base/tstring.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_message.h"
#include "platform/user/menu.h"
#include "platform/user/message_queue.h"
#include "platform/user/painting.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/ui/WindowPlacement.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

using tstring = std::basic_string<TCHAR>;

// The value is never used as an address. It has to be the same in each call, because a window
// class is found by its name together with its module.
HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7000)); }

class ProgressTest : public SupportTest {
 protected:
  void SetUp() override {
    SupportTest::SetUp();
    UseTestStrings();
  }
  // Windows left by a test go first, and then the messages, so that neither they nor a posted
  // WM_QUIT reach the next test. The break prevents an endless loop when a window cannot be
  // destroyed, since it would remain the top one.
  void TearDown() override {
    while (HWND top = GetTopWindow(nullptr)) {
      if (!DestroyWindow(top)) break;
    }
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    SupportTest::TearDown();
  }
  // An icon of 0 means none, and a button of FALSE leaves out Cancel. The window is made hidden; a
  // test that wants to see it has to call Show.
  static std::unique_ptr<CProgressWnd> Make(BOOL button = TRUE, UINT staticIcon = 0) {
    return std::make_unique<CProgressWnd>(Module(), ProductInfo.ResourceInstance, TEXT("TestProgressWnd"),
                                          TEXT("Copying"), 0, staticIcon, button);
  }
  static RECT WindowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
  }
  static tstring Text(HWND window) {
    TCHAR text[1024];
    GetWindowText(window, text, 1024);
    return text;
  }
  // The icon is a static control as well and may come before the text, so the style has to be
  // checked besides the class name.
  static HWND TextControl(HWND window) {
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      TCHAR name[32];
      GetClassName(child, name, 32);
      if (tstring(name) == TEXT("static") && (GetWindowLong(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) return child;
    }
    return nullptr;
  }
};

TEST_F(ProgressTest, ItsSizeFollowsTheScreensPixelsPerInch) {
  for (int dpi : {96, 120}) {
    platform::MachineProfile profile = ProfileNamed("winxp");
    profile.dpiX = profile.dpiY = dpi;
    // The profile must be in force before Make, so that the window is laid out for the dpi under
    // test.
    UseProfile(profile);
    auto progress = Make();
    const HWND window = progress->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window)) << "made hidden";
    const HWND button = GetDlgItem(window, kProgressCancelId);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Text(button), TEXT("Stop")) << "the library's Cancel text";
    const RECT buttonRect = WindowRect(button);
    const LONG buttonHeight = buttonRect.bottom - buttonRect.top;

    progress->Show(TRUE);
    RECT rect = WindowRect(window);
    // Three and a half inches wide: 336 pixels at 96 dpi and 420 at 120. The height is one inch
    // plus the button.
    EXPECT_EQ(rect.right - rect.left, dpi * 7 / 2) << dpi;
    EXPECT_EQ(rect.bottom - rect.top, dpi + buttonHeight) << dpi;
    RECT work;
    GetWorkArea(&work);
    EXPECT_EQ(rect.left, (work.left + work.right) / 2 - dpi * 7 / 4) << "centred in the work area";

    progress->SetRange(0, 0);
    // The bar is found by its place, as the next sibling of the text control. A change in the
    // order in which the controls are created would break this line.
    EXPECT_FALSE(IsWindowVisible(GetWindow(TextControl(window), GW_HWNDNEXT))) << "an empty range hides the bar";
    progress->Show(TRUE);
    rect = WindowRect(window);
    // Setting a range adds 3/8 inch for the bar, even when the range is empty and the bar hidden:
    // at 96 dpi the part above the button's share goes from 96 to 132 pixels. The new size is
    // looked at after another Show.
    EXPECT_EQ(rect.bottom - rect.top, dpi * 11 / 8 + buttonHeight) << "the window grows all the same";
    RECT client, placed;
    GetClientRect(window, &client);
    GetWindowRectInParent(window, button, &placed);
    EXPECT_EQ(placed.left, (client.right - (buttonRect.right - buttonRect.left)) / 2) << "at the bottom centre";
    // The button's top lies one and a half of its heights above the bottom edge, which leaves half
    // a height free below it.
    EXPECT_EQ(placed.top, client.bottom - buttonHeight * 3 / 2);
  }
}

// Beside an icon the text starts 3/16 inch right of it, its first line
// centred on the icon, left-aligned up to 1/8 inch from the right edge;
// without one it is centred across the whole window.
TEST_F(ProgressTest, TheTextStandsBesideTheIconOrAcrossTheWindow) {
  const int dpi = 96;  // the default profile's
  for (const UINT icon : {0u, 1u}) {
    SCOPED_TRACE(icon);
    auto progress = Make(TRUE, icon);
    const HWND window = progress->GetWindow();
    const HWND text = TextControl(window);
    ASSERT_NE(text, nullptr);
    RECT client, placed;
    GetClientRect(window, &client);
    GetWindowRectInParent(window, text, &placed);
    const LONG line = (placed.bottom - placed.top) / 2;  // room for two lines
    const LONG style = GetWindowLong(text, GWL_STYLE);
    if (icon == 0) {
      EXPECT_EQ(placed.left, 0);
      EXPECT_EQ(placed.right, client.right);
      EXPECT_EQ(placed.top, dpi / 4);
      EXPECT_EQ(style & SS_TYPEMASK, SS_CENTER);
      continue;
    }
    // The icon control is the first child, ahead of the text.
    const HWND iconControl = GetWindow(window, GW_CHILD);
    ASSERT_EQ(GetWindowLong(iconControl, GWL_STYLE) & SS_TYPEMASK, SS_ICON);
    RECT iconRect;
    GetWindowRectInParent(window, iconControl, &iconRect);
    EXPECT_EQ(iconRect.left, dpi / 8);
    EXPECT_EQ(iconRect.top, dpi / 8);
    // At 96 dpi the gap is 96 * 3 / 16 = 18 pixels.
    EXPECT_EQ(placed.left, iconRect.right + dpi * 3 / 16);
    EXPECT_EQ(placed.right, client.right - dpi / 8);
    // Half a line above the icon's middle puts the middle of the first line level with it; the
    // second line hangs below.
    EXPECT_EQ(placed.top, (iconRect.top + iconRect.bottom) / 2 - line / 2);
    EXPECT_EQ(style & SS_TYPEMASK, SS_LEFT);
  }
}

TEST_F(ProgressTest, TextIsShownAsItIsAndNeverShowsTheWindow) {
  auto progress = Make();
  const HWND text = TextControl(progress->GetWindow());
  ASSERT_NE(text, nullptr);
  // The text goes to the control as it stands. Read as a format, %s would look for an argument
  // that was never passed.
  EXPECT_EQ(progress->SetText(TEXT("50%s done %n")), 1);
  EXPECT_EQ(Text(text), TEXT("50%s done %n"));
  EXPECT_FALSE(IsWindowVisible(progress->GetWindow()));

  // Here the format is the library's string, and the two arguments are put into it. They are not
  // searched for format signs again.
  EXPECT_EQ(progress->SetTextId(StringId(1), {TEXT("a%d%s.pdf"), TEXT("x")}), 1);
  EXPECT_EQ(Text(text), TEXT("A=a%d%s.pdf B=x")) << "a file name with '%' is no format";

  const tstring longText(700, TEXT('w'));
  progress->SetText(longText.c_str());
  // The Text helper has room for 1023 characters, so the cut seen here is made by SetText and not
  // by reading the text back.
  EXPECT_EQ(Text(text), longText.substr(0, kProgressTextSize - 1)) << "cut to the line's buffer";
}

TEST_F(ProgressTest, CancellingStopsEveryLaterPump) {
  enum class Way { Button, Escape, Close };
  for (Way way : {Way::Button, Way::Escape, Way::Close}) {
    auto progress = Make();
    const HWND window = progress->GetWindow();
    progress->Show(TRUE);
    EXPECT_EQ(GetFocus(), GetDlgItem(window, kProgressCancelId)) << "the first show focuses Cancel";
    // A pump returns 1 as long as the work may go on and 0 once it should stop.
    EXPECT_EQ(progress->PumpMessages(), 1);
    switch (way) {
      case Way::Button:
        // All three ways just post a message. Nothing is cancelled until the next pump dispatches
        // it, and that same pump already reports 0.
        PostMessage(GetDlgItem(window, kProgressCancelId), BM_CLICK, 0, 0);
        break;
      case Way::Escape:
        // A key press goes to the window with the focus, which the first Show has given to the
        // Cancel button.
        ASSERT_TRUE(platform::PostKeyPress(VK_ESCAPE));
        break;
      case Way::Close:
        PostMessage(window, WM_CLOSE, 0, 0);
        break;
    }
    EXPECT_EQ(progress->PumpMessages(), 0) << static_cast<int>(way);
    EXPECT_TRUE(progress->IsCancelled());
    EXPECT_TRUE(IsWindow(window)) << "cancelling does not destroy the window";
    // Hiding the window does not take the cancel back, so a caller that misses one 0 gets it again
    // from the next pump.
    progress->Show(FALSE);
    EXPECT_EQ(progress->PumpMessages(), 0) << "cancelled stays set";
  }
}

TEST_F(ProgressTest, AQuitMessageStopsThePumpAndStaysPosted) {
  auto progress = Make();
  PostQuitMessage(7);
  // The result is the same 0 as after a cancel, and IsCancelled tells the two apart. The quit has
  // to stay in the queue with its exit code for the program's main loop.
  EXPECT_EQ(progress->PumpMessages(), 0);
  EXPECT_FALSE(progress->IsCancelled());
  MSG message;
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 7u);
}

// The window's user data holds the address of the test's counter. It is set after the window is
// made, so messages sent during creation must not touch it; WM_USER is posted later than that.
LRESULT CountPosted(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER) ++*reinterpret_cast<int*>(GetWindowLongPtr(window, GWLP_USERDATA));
  return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(ProgressTest, WithoutAWindowThePumpDispatchesTheWholeThread) {
  WNDCLASS cls{};
  cls.lpfnWndProc = CountPosted;
  cls.hInstance = Module();
  cls.lpszClassName = TEXT("counting");
  ASSERT_NE(RegisterClass(&cls), 0);
  const HWND other =
      CreateWindowEx(0, TEXT("counting"), TEXT(""), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, Module(), nullptr);
  int count = 0;
  SetWindowLongPtr(other, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&count));

  // A class that cannot be registered (no name) leaves the object without
  // a window.
  CProgressWnd progress(Module(), ProductInfo.ResourceInstance, TEXT(""), TEXT("x"), 0, 0, TRUE);
  EXPECT_EQ(progress.GetWindow(), nullptr);
  // Without a window the setters do nothing and the position reads as 0. GetRange fails but still
  // writes its two outputs, which is why they start at 1 here.
  progress.SetRange(0, 10);
  progress.SetPos(5);
  EXPECT_EQ(progress.GetPos(), 0);
  int low = 1, high = 1;
  EXPECT_FALSE(progress.GetRange(&low, &high));
  EXPECT_EQ(low + high, 0);
  PostMessage(other, WM_USER, 0, 0);
  EXPECT_EQ(progress.PumpMessages(), 1);
  EXPECT_EQ(count, 1) << "another window's message was dispatched";

  // With a window only the window's own messages are.
  auto withWindow = Make();
  // The message stays in the queue, and the count keeps the 1 from the first part.
  PostMessage(other, WM_USER, 0, 0);
  EXPECT_EQ(withWindow->PumpMessages(), 1);
  EXPECT_EQ(count, 1);
  // The window goes before its class, because a class with living windows cannot be unregistered.
  DestroyWindow(other);
  UnregisterClass(TEXT("counting"), Module());
}

TEST_F(ProgressTest, AMinimisedWindowShowsThePercentageAsItsCaption) {
  // The percentage is (position - low) * 100 / (high - low). For 0 to 200 at 90 that is 9000 / 200
  // = 45, and for -100 to 100 at 0 it is 10000 / 200 = 50. In the second row the product is far
  // beyond 32 bits, and in the last the divisor would be 0.
  const struct {
    int low, high, position;
    const TCHAR* caption;
  } cases[] = {
      {0, 200, 90, TEXT(" 45%")},
      {0, 2000000000, 1500000000, TEXT(" 75%")},  // a file length: no 32-bit overflow
      {-100, 100, 0, TEXT(" 50%")},
      {5, 5, 5, TEXT(" 100%")},  // an empty range is done
  };
  for (const auto& c : cases) {
    auto progress = Make();
    progress->SetRange(c.low, c.high);
    progress->Show(TRUE);
    // The window is minimised before the position is set, because the caption under test is the
    // one SetPos gives to a minimised window.
    ShowWindow(progress->GetWindow(), SW_MINIMIZE);
    progress->SetPos(c.position);
    EXPECT_EQ(Text(progress->GetWindow()), c.caption);
    EXPECT_EQ(progress->GetPos(), c.position);
  }
}

TEST_F(ProgressTest, ASecondShowMovesNothingAndTakesNoFocus) {
  auto progress = Make();
  const HWND window = progress->GetWindow();
  progress->SetRangeStep(0, 100, 25);
  progress->Show(TRUE);
  const HWND button = GetDlgItem(window, kProgressCancelId);
  const RECT before = WindowRect(button);
  // Takes the focus off the button, so that a second Show that grabs it again would be noticed.
  SetFocus(nullptr);
  progress->Show(TRUE);
  progress->StepIt();
  EXPECT_EQ(GetFocus(), nullptr);
  const RECT after = WindowRect(button);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  // StepIt moved the position by the step of 25 given with the range.
  EXPECT_EQ(progress->GetPos(), 25);
  int low = -1, high = -1;
  EXPECT_TRUE(progress->GetRange(&low, &high));
  EXPECT_EQ(high, 100);
}

TEST_F(ProgressTest, WithoutAButtonNothingTakesTheFocus) {
  auto progress = Make(FALSE);
  progress->Show(TRUE);
  EXPECT_EQ(GetDlgItem(progress->GetWindow(), kProgressCancelId), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(ProgressTest, TheTrimmedSystemMenuKeepsRestoreMoveMinimizeAndClose) {
  auto progress = Make();
  const HMENU menu = GetSystemMenu(progress->GetWindow(), FALSE);
  ASSERT_NE(menu, nullptr);
  // Two items that a program might have added. They must go along with the standard Size and
  // Maximize. A separator has the ID 0, so one left behind would show up in the list below.
  AppendMenu(menu, MF_SEPARATOR, 0, static_cast<LPCTSTR>(nullptr));
  AppendMenu(menu, MF_STRING, 0x1234, TEXT("Extra"));
  progress->TrimSystemMenu();
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
  EXPECT_EQ(ids, (std::vector<UINT>{SC_RESTORE, SC_MOVE, SC_MINIMIZE, SC_CLOSE}));

  progress->Destroy();
  progress->TrimSystemMenu();  // without a window: nothing to do
}

TEST_F(ProgressTest, ItsPictureIsWritten) {
  auto progress = Make(TRUE, 1);
  progress->SetTextId(StringId(1), {TEXT("report.pdf"), TEXT("C:\\Out")});
  progress->SetRangeStep(0, 100, 40);
  // One step of 40 leaves the bar partly filled, so the picture shows it together with the icon,
  // the text and the button.
  progress->StepIt();
  const std::string folder = VQX_TEST_PICTURES;
  // The result is ignored, since the folder may exist from an earlier run. If it cannot be made,
  // writing the picture fails below.
  mkdir(folder.c_str(), 0755);
#ifdef UNICODE
  // The two character builds write different files, so that one does not overwrite the other's
  // picture.
  const std::string path = folder + "/progress_window_w.png";
#else
  const std::string path = folder + "/progress_window_a.png";
#endif
  ASSERT_TRUE(platform::WriteWindowPng(progress->GetWindow(), path.c_str()));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The size tells a real picture from an empty file; what it shows is not compared.
  EXPECT_GT(info.st_size, 100);
}

}  // namespace
}  // namespace vqxtest
