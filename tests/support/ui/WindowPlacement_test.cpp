// Window placement and the small window services.
#include "support/ui/WindowPlacement.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/message_queue.h"
#include "platform/user/metrics.h"
#include "platform/user/painting.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/system/MessagePump.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

using tstring = std::basic_string<TCHAR>;

// Exercises the window helpers on real windows of a simple class, registered under a made-up
// instance handle. Make creates the windows at known positions, so the expected coordinates can be
// worked out by hand. Other tests cover filling text markers, draining the message queue, finding
// dialogs and combo items, and measuring dialog templates. TearDown removes whatever windows a
// test left, so most tests do not destroy their own.
HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7200)); }

LRESULT Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

class PlacementTest : public SupportTest {
 protected:
  void SetUp() override {
    SupportTest::SetUp();
    WNDCLASS cls{};
    cls.lpfnWndProc = Plain;
    cls.hInstance = Module();
    cls.lpszClassName = TEXT("plain");
    ASSERT_NE(RegisterClass(&cls), 0);
  }
  void TearDown() override {
    // The top window is asked for afresh each time, since destroying one also takes its children
    // and owned windows. The break prevents an endless loop if one refuses to go. The class comes
    // last because it cannot be unregistered while its windows exist.
    while (HWND top = GetTopWindow(nullptr)) {
      if (!DestroyWindow(top)) break;
    }
    UnregisterClass(TEXT("plain"), Module());
    SupportTest::TearDown();
  }
  static HWND Make(LPCTSTR text, DWORD style, int x, int y, int width, int height, HWND parent = nullptr) {
    return CreateWindowEx(0, TEXT("plain"), text, style, x, y, width, height, parent, nullptr, Module(), nullptr);
  }
  static tstring Text(HWND window) {
    TCHAR text[300];
    GetWindowText(window, text, 300);
    return text;
  }
};

TEST_F(PlacementTest, WindowsAreCentredInTheirOwnerOrTheWorkArea) {
  RECT work;
  GetWorkArea(&work);
  EXPECT_LT(work.bottom, GetSystemMetrics(SM_CYSCREEN)) << "the task bar is not part of it";
  const HWND lone = Make(TEXT(""), WS_POPUP, 0, 0, 200, 100);
  CenterWindow(lone, FALSE);
  RECT rect;
  GetWindowRect(lone, &rect);
  EXPECT_EQ(rect.left, (work.left + work.right) / 2 - 100) << "no owner: the work area, even unasked";
  EXPECT_EQ(rect.top, (work.top + work.bottom) / 2 - 50);
  EXPECT_EQ(rect.right - rect.left, 200);

  // Odd sizes show the rounding: the owner spans 100 to 501, the middle is 601 / 2 = 300, and half
  // the owned window's width leaves 250.
  const HWND owner = Make(TEXT(""), WS_POPUP, 100, 100, 401, 301);
  const HWND owned = Make(TEXT(""), WS_POPUP, 0, 0, 100, 50, owner);
  CenterWindow(owned, FALSE);
  GetWindowRect(owned, &rect);
  EXPECT_EQ(rect.left, (100 + 501) / 2 - 50);
  EXPECT_EQ(rect.top, (100 + 401) / 2 - 25);

  const HWND child = Make(TEXT(""), WS_CHILD, 10, 20, 30, 40, owner);
  RECT inParent;
  // The result is in the owner's client coordinates: a top of 20 and a height of 40 give a bottom
  // of 60.
  GetWindowRectInParent(owner, child, &inParent);
  EXPECT_EQ(inParent.left, 10);
  EXPECT_EQ(inParent.bottom, 60);
  EXPECT_TRUE(IsWindowWithin(owner, child));
  EXPECT_FALSE(IsWindowWithin(child, owner));
  // With no batch the move happens at once, from (10, 20) to (15, 15).
  MoveChildBy(child, 5, -5, nullptr);
  GetWindowRectInParent(owner, child, &inParent);
  EXPECT_EQ(inParent.left, 15);
  EXPECT_EQ(inParent.top, 15);
  HDWP batch = BeginDeferWindowPos(1);
  // The returned handle must replace the old one, because deferring a move may reallocate the
  // batch.
  batch = MoveChildBy(child, 1, 1, batch);
  ASSERT_NE(batch, nullptr);
  GetWindowRectInParent(owner, child, &inParent);
  EXPECT_EQ(inParent.left, 15) << "deferred until the batch ends";
  ASSERT_TRUE(EndDeferWindowPos(batch));
  GetWindowRectInParent(owner, child, &inParent);
  EXPECT_EQ(inParent.left, 16);

  SetWindowVisibleEnabled(child, FALSE);
  EXPECT_FALSE(IsWindowEnabled(child));
  // A null window must be tolerated; the call has no other effect to check.
  SetWindowVisibleEnabled(nullptr, TRUE);
  // The middle and the half size are rounded separately: 100 / 2 - 11 / 2 = 45 and 50 / 2 - 11 / 2
  // = 20. Halving the difference in one step would give 44 and 19.
  RECT centred{0, 0, 11, 11};
  const RECT bounds{0, 0, 100, 50};
  CenterRect(&centred, &bounds);
  EXPECT_EQ(centred.left, 45);
  EXPECT_EQ(centred.top, 20);
}

TEST_F(PlacementTest, AWindowsTextIsFilledNeverFormatted) {
  // Only ^1 and ^2 are markers. The percent signs, both in the window's text and in the inserted
  // file name, must come through untouched, which a printf-style call would not allow.
  const HWND window = Make(TEXT("Saving ^1 to ^2 (100%s %n)"), WS_POPUP, 0, 0, 10, 10);
  FormatWindowText(window, {TEXT("a%d.pdf"), TEXT("C:\\Out")});
  EXPECT_TRUE(Text(window) == TEXT("Saving a%d.pdf to C:\\Out (100%s %n)"));
  // The first call used up the markers, so this one finds nothing to replace.
  FormatWindowText(window, {TEXT("x")});
  EXPECT_TRUE(Text(window) == TEXT("Saving a%d.pdf to C:\\Out (100%s %n)")) << "a second time changes nothing";
}

TEST_F(PlacementTest, DispatchingStopsAtAQuitAndLeavesItPosted) {
  const HWND window = Make(TEXT(""), WS_POPUP, 0, 0, 10, 10);
  PostMessage(window, WM_USER, 0, 0);
  PostQuitMessage(3);
  // The 0 reports the quit and is not a count of messages. Once the quit has been taken out below,
  // the same function returns 1.
  EXPECT_EQ(DispatchPendingMessages(nullptr, 0, 0), 0);
  MSG message;
  ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  // The exit code survives too, so an outer message loop can still end with it.
  EXPECT_EQ(message.wParam, 3u);
  EXPECT_EQ(DispatchPendingMessages(window, 0, 0), 1);
}

INT_PTR Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST_F(PlacementTest, DialogsAreFoundByTheirTitle) {
  const HWND first = Make(TEXT("Vellum - report.pdf"), WS_POPUP, 0, 0, 10, 10);
  // A window with a matching title already exists, yet nothing is found. This check has to run
  // before the dialog is created.
  EXPECT_EQ(FindDialogByTitlePrefix(TEXT("vellum")), nullptr) << "needs a dialog to exist";
  UseTestStrings();
  const HWND dialog = CreateDialogParam(ProductInfo.ResourceInstance, MAKEINTRESOURCE(200), nullptr, Quiet, 0);
  ASSERT_NE(dialog, nullptr);
  SetWindowText(dialog, TEXT("Options"));
  EXPECT_EQ(FindDialogByTitlePrefix(TEXT("VELLUM -")), first) << "any top-level window, compared without case";
  EXPECT_EQ(FindDialogByTitlePrefix(TEXT("Opt")), dialog);
  EXPECT_EQ(FindDialogByTitlePrefix(TEXT("Nothing")), nullptr);
  DestroyWindow(dialog);
}

TEST_F(PlacementTest, AComboItemIsFoundByItsValue) {
  const HWND parent = Make(TEXT(""), WS_POPUP, 0, 0, 200, 200);
  const HWND combo = CreateWindowEx(0, TEXT("combobox"), TEXT(""), WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 20, parent,
                                    nullptr, Module(), nullptr);
  ASSERT_NE(combo, nullptr);
  // Asking for 0 shows that a missing value gives -1 and cannot be mistaken for the first index.
  EXPECT_EQ(GetComboIndexOfData(combo, 0), -1) << "an empty list";
  const struct {
    LPCTSTR text;
    LPARAM value;
  } kItems[] = {{TEXT("A4"), 9}, {TEXT("Letter"), 1}, {TEXT("Legal"), 5}, {TEXT("A4 again"), 9}};
  for (const auto& item : kItems) {
    // The list is not sorted, so items keep the order they were added in. The value is still
    // attached through the index the control returns.
    const LRESULT index = SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text));
    SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), item.value);
  }
  EXPECT_EQ(GetComboIndexOfData(combo, 9), 0) << "the first of two";
  EXPECT_EQ(GetComboIndexOfData(combo, 5), 2);
  EXPECT_EQ(GetComboIndexOfData(combo, 7), -1);
  EXPECT_EQ(GetComboIndexOfData(nullptr, 0), -1) << "no window";
}

TEST_F(PlacementTest, TheSizeOfADialogTemplateIsInTheDialogsPixels) {
  UseTestStrings();
  const HINSTANCE strings = ProductInfo.ResourceInstance;
  constexpr UINT kTemplate = 200;
  EXPECT_NE(FindDialogResource(strings, kTemplate), nullptr);
  EXPECT_EQ(FindDialogResource(strings, 201), nullptr);

  const HWND dialog = CreateDialogParam(strings, MAKEINTRESOURCE(kTemplate), nullptr, Quiet, 0);
  ASSERT_NE(dialog, nullptr);
  int width = -1, height = -1;
  // The dialog is passed in because template sizes are in dialog units, whose pixel size depends
  // on that dialog's font.
  ASSERT_TRUE(GetDialogTemplateSize(strings, kTemplate, dialog, &width, &height));
  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(width, client.right) << "the template's size is the dialog's client area";
  EXPECT_EQ(height, client.bottom);
  EXPECT_GT(width, 160);

  const HWND plain = Make(TEXT(""), WS_POPUP, 0, 0, 10, 10);
  // One case each for no window, no such template, and a window that is not a dialog.
  const struct {
    UINT id;
    HWND window;
  } kFailures[] = {{kTemplate, nullptr}, {201, dialog}, {kTemplate, plain}};
  for (const auto& f : kFailures) {
    // Set to -1 so that the zeros below can only have been written by the failing call.
    width = height = -1;
    EXPECT_FALSE(GetDialogTemplateSize(strings, f.id, f.window, &width, &height));
    EXPECT_EQ(width, 0) << "cleared first";
    EXPECT_EQ(height, 0);
  }
}

}  // namespace
}  // namespace vqxtest
