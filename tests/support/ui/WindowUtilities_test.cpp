// Placing, sizing, showing and reading windows, and a page's template run
// as a popup.
#include "support/ui/WindowUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/painting.h"
#include "platform/user/resources.h"
#include "platform/user/show_commands.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

using tstring = std::basic_string<TCHAR>;

// The value is only an identity. Registering the class, creating the windows and unregistering the
// class must all use the same one, because a window class is looked up by name and module
// together.
HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7500)); }

// Everything goes to the default procedure, so positions, texts and states change only through the
// calls a test makes.
LRESULT Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

// RECT has no comparison of its own. All four edges must agree, so a window of the right size in
// the wrong place does not count as equal.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Each test starts with a visible popup as the parent and adds the child windows it needs. The
// class has to be registered before the parent is made and may go only after the parent is gone.
class WindowUtilitiesTest : public SupportTest {
 protected:
  void SetUp() override {
    SupportTest::SetUp();
    // If the registration fails, the assertion leaves SetUp here and parent_ stays null.
    ASSERT_NE(RegisterTestClass(TEXT("plainwindow"), Plain, Module()), 0);
    parent_ = CreateWindowEx(0, TEXT("plainwindow"), TEXT("Sheet"), WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                             nullptr, Module(), nullptr);
  }
  void TearDown() override {
    // The window goes before its class, since a class with living windows cannot be unregistered.
    // Destroying the parent destroys its children too, so the tests need not clean up what Child
    // made.
    DestroyWindow(parent_);
    UnregisterClass(TEXT("plainwindow"), Module());
    SupportTest::TearDown();
  }
  // Makes a child whose rectangle in the parent is {10, 10, 60, 30}, the starting point of the
  // expected rectangles below. For a child window the menu argument of CreateWindowEx carries the
  // control id, hence the cast, and GetDlgItem can then find the window by it.
  HWND Child(int id, LPCTSTR text = TEXT(""), LPCTSTR cls = TEXT("plainwindow"), DWORD style = 0) {
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 50, 20, parent_,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Module(), nullptr);
  }
  // For windows with a parent only: GetChildWindowRect answers FALSE without one, and the
  // expectation here would then fail.
  static RECT InParent(HWND window) {
    RECT rect{};
    EXPECT_TRUE(GetChildWindowRect(window, &rect));
    return rect;
  }
  HWND parent_ = nullptr;
};

TEST_F(WindowUtilitiesTest, MovesAndSizesAtOnceOrDeferred) {
  // The id 5 is what the two dialog item cases below pass to reach this same window through its
  // parent.
  const HWND child = Child(5);
  // Each case receives the parent, the child and the batch, and stores the returned handle back,
  // because deferring a window may hand out a different batch handle. Moving shifts both pairs of
  // edges: by (5, 7), {10, 10, 60, 30} becomes {15, 17, 65, 37}. Resizing shifts only right and
  // bottom: by (10, -5) it becomes {10, 10, 70, 25}.
  const struct {
    const char* name;
    void (*change)(HWND, HWND, HDWP*);
    RECT expected;
  } cases[] = {
      {"by", [](HWND, HWND w, HDWP* b) { *b = MoveWindowBy(w, 5, 7, *b); }, {15, 17, 65, 37}},
      {"dialog item by", [](HWND d, HWND, HDWP* b) { *b = MoveDlgItemBy(d, 5, -5, 0, *b); }, {5, 10, 55, 30}},
      {"to", [](HWND, HWND w, HDWP* b) { *b = MoveWindowTo(w, 30, 40, *b); }, {30, 40, 80, 60}},
      {"to rect",
       [](HWND, HWND w, HDWP* b) {
         *b = MoveWindowToRect(w, RECT{1, 2, 11, 22}, *b);
       },
       {1, 2, 11, 22}},
      {"place", [](HWND, HWND w, HDWP* b) { *b = PlaceWindow(w, 3, 4, 100, 50, *b); }, {3, 4, 103, 54}},
      {"resize by", [](HWND, HWND w, HDWP* b) { *b = ResizeWindowBy(w, 10, -5, *b); }, {10, 10, 70, 25}},
      {"dialog item resize", [](HWND d, HWND, HDWP* b) { *b = ResizeDlgItemBy(d, 5, 1, 1, *b); }, {10, 10, 61, 31}},
      {"size", [](HWND, HWND w, HDWP* b) { *b = SetWindowSize(w, 7, 8, *b); }, {10, 10, 17, 18}},
      {"size alias", [](HWND, HWND w, HDWP* b) { *b = SetWindowSizeAlias(w, 9, 9, *b); }, {10, 10, 19, 19}},
  };
  // The whole table runs twice, first with a null batch, which moves the window at once, then with
  // a real batch.
  for (const bool deferred : {false, true}) {
    for (const auto& c : cases) {
      // Puts the child back to {10, 10, 60, 30}, so that no case depends on the one before it.
      SetWindowPos(child, nullptr, 10, 10, 50, 20, SWP_NOZORDER);
      // Clears the update region left by the reset and by earlier cases. Without this, the check
      // for invalidation at the end of the loop could pass because of an old region.
      ValidateRect(child, nullptr);
      HDWP batch = deferred ? BeginDeferWindowPos(1) : nullptr;
      c.change(parent_, child, &batch);
      if (deferred) {
        ASSERT_NE(batch, nullptr) << c.name;
        // A deferred change is only recorded in the batch, so the child must still stand at its
        // starting place until EndDeferWindowPos.
        EXPECT_TRUE(Same(InParent(child), RECT{10, 10, 60, 30})) << c.name << ": not before the batch ends";
        EXPECT_TRUE(EndDeferWindowPos(batch));
      } else {
        // Without a batch there must be none afterwards either: the functions may not start one
        // themselves.
        EXPECT_EQ(batch, nullptr) << c.name;
      }
      const RECT rect = InParent(child);
      EXPECT_TRUE(Same(rect, c.expected)) << c.name << (deferred ? " deferred: " : ": ") << rect.left << "," << rect.top
                                          << "," << rect.right << "," << rect.bottom;
      RECT update{};
      // GetUpdateRect answers nonzero only if something waits to be painted, so this shows that
      // the change itself invalidated the child. FALSE keeps it from erasing the background.
      EXPECT_TRUE(GetUpdateRect(child, &update, FALSE)) << c.name << ": invalidated";
    }
  }
  // A null window is ignored and the batch handed back.
  const HDWP batch = BeginDeferWindowPos(1);
  EXPECT_EQ(PlaceWindow(nullptr, 0, 0, 1, 1, batch), batch);
  // No child has the id 999, so the lookup finds no window and the batch must come back just as
  // for a null window.
  EXPECT_EQ(MoveDlgItemBy(parent_, 999, 1, 1, batch), batch);
  // The batch holds no window, but it still has to be ended to release it.
  EndDeferWindowPos(batch);
}

TEST_F(WindowUtilitiesTest, OffScreenShiftsAndChildRectangles) {
  const HWND lone =
      CreateWindowEx(0, TEXT("plainwindow"), TEXT(""), WS_POPUP, 20, 30, 100, 50, nullptr, nullptr, Module(), nullptr);
  // The window keeps its size of 100 by 50 and goes to (-101, -51), so its right and bottom edges
  // lie at -1, just outside the origin of the screen.
  MoveWindowOffScreen(lone);
  RECT rect{};
  // FALSE does not mean that the rectangle is unset: without a parent it is filled with screen
  // coordinates, which the next check relies on.
  EXPECT_FALSE(GetChildWindowRect(lone, &rect)) << "no parent: screen coordinates";
  EXPECT_TRUE(Same(rect, RECT{-101, -51, -1, -1}));
  DestroyWindow(lone);
  // The rectangle still holds the values of the popup, so the zeros checked next must have been
  // written by this call.
  EXPECT_FALSE(GetChildWindowRect(nullptr, &rect));
  EXPECT_TRUE(Same(rect, RECT{0, 0, 0, 0}));

  const HWND enabled = Child(1);
  const HWND disabled = Child(2);
  EnableWindow(disabled, FALSE);
  // The running offset is changed by a skipped window and applied to a window that stays. The
  // disabled window does not move but adds its -20, so 12 becomes -8. The enabled window then
  // moves by that -8, from top 10 to top 2, and its own -20 is not added.
  int offset = 12;
  ShiftWindowOrSkip(disabled, -20, &offset);
  EXPECT_EQ(offset, -8);
  EXPECT_TRUE(Same(InParent(disabled), RECT{10, 10, 60, 30}));
  ShiftWindowOrSkip(enabled, -20, &offset);
  EXPECT_TRUE(Same(InParent(enabled), RECT{10, 2, 60, 22}));
  EXPECT_EQ(offset, -8);
  // A null window counts as neither skipped nor shifted: the 5 is not added and the offset stays
  // -8.
  ShiftWindowOrSkip(nullptr, 5, &offset);
  EXPECT_EQ(offset, -8);
}

TEST_F(WindowUtilitiesTest, ShowingKeepsAMaximisedWindowMaximised) {
  const HWND frame = CreateWindowEx(0, TEXT("plainwindow"), TEXT(""), WS_POPUP | WS_CAPTION, 0, 0, 200, 100, nullptr,
                                    nullptr, Module(), nullptr);
  ShowWindow(frame, SW_SHOWMAXIMIZED);
  // With -1 as the last argument the enabled state follows the show argument: hiding also
  // disables, and showing enables again.
  ShowAndEnableWindow(frame, FALSE, -1);
  EXPECT_FALSE(IsWindowVisible(frame));
  EXPECT_FALSE(IsWindowEnabled(frame));
  ShowAndEnableWindow(frame, TRUE, -1);
  EXPECT_TRUE(IsWindowVisible(frame));
  // Showing the frame the ordinary way would restore it to its normal size, so this proves that
  // the maximised state outlives the hiding.
  EXPECT_TRUE(IsZoomed(frame));
  EXPECT_TRUE(IsWindowEnabled(frame));
  // A last argument other than -1 sets the enabled state by itself, here disabled although the
  // window is shown.
  ShowAndEnableWindow(frame, TRUE, 0);
  EXPECT_FALSE(IsWindowEnabled(frame)) << "shown but disabled";
  // The counterpart: a window that was never maximised must not become so by being shown.
  const HWND plain = Child(3);
  ShowWindow(plain, SW_HIDE);
  ShowAndEnableWindow(plain, TRUE, 1);
  EXPECT_TRUE(IsWindowVisible(plain));
  EXPECT_FALSE(IsZoomed(plain));
  ShowAndEnableWindow(nullptr, TRUE, 1);
  DestroyWindow(frame);
}

TEST_F(WindowUtilitiesTest, TextsStatesAndRadioButtons) {
  const HWND label = Child(7, TEXT("&File && &Edit"));
  EXPECT_EQ(GetWindowTextString(label), CString(TEXT("&File && &Edit")));
  EXPECT_EQ(GetDlgItemTextString(parent_, 7), CString(TEXT("&File && &Edit")));
  EXPECT_TRUE(GetDlgItemTextString(parent_, 99).IsEmpty());
  EXPECT_TRUE(GetWindowTextString(nullptr).IsEmpty());
  // Every ampersand is dropped, also both of a doubled one, which on a label would show as a
  // single ampersand. The spaces on either side of the pair remain, so two spaces stand between
  // the words.
  StripWindowTextMnemonics(label);
  EXPECT_EQ(GetWindowTextString(label), CString(TEXT("File  Edit")));
  EXPECT_EQ(RemoveMnemonics(TEXT("")), CString(TEXT("")));
  EXPECT_EQ(RemoveMnemonics(TEXT("&&&")), CString(TEXT("")));

  EXPECT_TRUE(IsDlgItemEnabled(parent_, 7));
  EnableWindow(label, FALSE);
  EXPECT_FALSE(IsDlgItemEnabled(parent_, 7));
  // An item that does not exist counts as disabled, and so does any item of a null dialog.
  EXPECT_FALSE(IsDlgItemEnabled(parent_, 99));
  EXPECT_FALSE(IsDlgItemEnabled(nullptr, 7));

  // Three radio buttons with consecutive ids, since CheckRadioAndFocus takes the first and last id
  // of the group and then the one to check.
  for (int id = 82; id <= 84; ++id) Child(id, TEXT("radio"), TEXT("button"), BS_AUTORADIOBUTTON);
  CheckRadioAndFocus(parent_, 82, 84, 83, TRUE);
  EXPECT_EQ(SendMessage(GetDlgItem(parent_, 83), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(GetDlgItem(parent_, 82), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(GetFocus(), GetDlgItem(parent_, 83));
  // With FALSE the check mark moves on to 84 while the focus remains on 83, where the call before
  // put it.
  CheckRadioAndFocus(parent_, 82, 84, 84, FALSE);
  EXPECT_EQ(SendMessage(GetDlgItem(parent_, 83), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(GetFocus(), GetDlgItem(parent_, 83)) << "the focus stays";

  ValidateRect(parent_, nullptr);
  RedrawWindowFully(parent_);
  RedrawWindowFully(nullptr);
}

TEST_F(WindowUtilitiesTest, APagesTemplateRunsAsAPopupFromACopy) {
  UseTestStrings();
  std::vector<BYTE> popup;
  ASSERT_TRUE(PatchTemplateAsPopup(MAKEINTRESOURCE(220), &popup));
  // The style is the first double word of a dialog template, lowest byte first. Putting it
  // together byte by byte needs no alignment of the buffer: the bytes 80 00 C8 90 give 0x90C80080.
  auto styleOf = [](const BYTE* bytes) {
    return static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) | (static_cast<DWORD>(bytes[2]) << 16) |
           (static_cast<DWORD>(bytes[3]) << 24);
  };
  const DWORD style = styleOf(popup.data());
  // A popup cannot also be a child, and a disabled one would take no input, so both bits have to
  // be gone.
  EXPECT_EQ(style & (WS_CHILD | WS_DISABLED), 0u);
  EXPECT_EQ(style & 0x90C80080u, 0x90C80080u) << "popup, visible, caption, system menu, modal frame";
  EXPECT_NE(style & WS_BORDER, 0u) << "the rest kept";
  EXPECT_NE(style & DS_SETFONT, 0u);
  // The library's template is as it was.
  const HRSRC found = FindResource(ProductInfo.ResourceInstance, MAKEINTRESOURCE(220), RT_DIALOG);
  const BYTE* original = static_cast<const BYTE*>(LockResource(LoadResource(ProductInfo.ResourceInstance, found)));
  ASSERT_NE(original, nullptr);
  // The resource still has its child style, which shows that the patch went into the copy in the
  // vector.
  EXPECT_NE(styleOf(original) & WS_CHILD, 0u);
  EXPECT_EQ(popup.size(), SizeofResource(ProductInfo.ResourceInstance, found));
  // Behind the four bytes of the style the copy must equal the resource byte for byte.
  EXPECT_EQ(std::memcmp(popup.data() + 4, original + 4, popup.size() - 4), 0);

  // The patched bytes have to work as a template too. The dialog is visible without a call of
  // ShowWindow because the template now carries the visible style.
  const HWND page = CreateDialogIndirectParam(ProductInfo.ResourceInstance,
                                              reinterpret_cast<LPCDLGTEMPLATE>(popup.data()), nullptr, nullptr, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(IsWindowVisible(page));
  EXPECT_EQ(GetWindowLong(page, GWL_STYLE) & WS_CHILD, 0);
  DestroyWindow(page);

  // The vector still holds the template of the first call, so the failing call must have emptied
  // it.
  EXPECT_FALSE(PatchTemplateAsPopup(MAKEINTRESOURCE(221), &popup));
  EXPECT_TRUE(popup.empty());
}

// A property sheet as far as its pages go: a tab control of three tabs,
// pages 0 and 2 made (page 1 not yet), answered by the sheet's procedure.
HWND g_tabs = nullptr;
HWND g_pages[3] = {};
// Both the sheet and its tab control are windows of this class, so the one procedure answers the
// messages for either. A page not yet made is a null entry, and an index of 3 or more gives null
// instead of reading past the array.
LRESULT Sheet(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_GETTABCONTROL) return reinterpret_cast<LRESULT>(g_tabs);
  if (message == PSM_INDEXTOHWND) return wParam < 3 ? reinterpret_cast<LRESULT>(g_pages[wParam]) : 0;
  if (message == TCM_GETITEMCOUNT) return 3;
  return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(WindowUtilitiesTest, EveryPageOfASheetIsResized) {
  ASSERT_NE(RegisterTestClass(TEXT("sheet"), Sheet, Module()), 0);
  const HWND sheet =
      CreateWindowEx(0, TEXT("sheet"), TEXT(""), WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, Module(), nullptr);
  ResizeSheetPagesBy(sheet, 10, 10);  // no tab control yet: nothing
  g_tabs = CreateWindowEx(0, TEXT("sheet"), TEXT(""), WS_CHILD, 0, 0, 300, 20, sheet, nullptr, Module(), nullptr);
  g_pages[0] =
      CreateWindowEx(0, TEXT("plainwindow"), TEXT(""), WS_CHILD, 5, 25, 100, 80, sheet, nullptr, Module(), nullptr);
  g_pages[2] =
      CreateWindowEx(0, TEXT("plainwindow"), TEXT(""), WS_CHILD, 5, 25, 100, 80, sheet, nullptr, Module(), nullptr);
  // The pages start as {5, 25, 105, 105}. Widening by 20 and lowering by 10 gives {5, 25, 125,
  // 95}, with the top left corner unmoved. The null handle of page 1 must not stop the walk before
  // page 2.
  ResizeSheetPagesBy(sheet, 20, -10);
  for (const HWND page : {g_pages[0], g_pages[2]}) {
    EXPECT_TRUE(Same(InParent(page), RECT{5, 25, 125, 95}));
  }
  ResizeSheetPagesBy(nullptr, 1, 1);
  // The tab control and the pages are children of the sheet and go with it. The globals are
  // cleared afterwards so that no dead handle is left in them, and the class goes last, when it
  // has no windows any more.
  DestroyWindow(sheet);
  g_tabs = nullptr;
  g_pages[0] = g_pages[2] = nullptr;
  UnregisterClass(TEXT("sheet"), Module());
}

}  // namespace
}  // namespace vqxtest
