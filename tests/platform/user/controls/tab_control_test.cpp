// The tab control: its tabs and their values, the selection a program sets
// silently and the one a user makes, which the parent hears of and may
// refuse, the row's geometry and its picture.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/painting.h"
#include "platform/user/show_commands.h"
#include "tests/platform/user/window_fixture.h"

namespace vqxtest {
namespace {

// The parent's side: the notifications it hears (code, the selection at
// that moment) and whether it keeps the selected tab.
std::vector<std::pair<UINT, LRESULT>> g_heard;
bool g_refuse = false;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The control is asked for its selection while it waits for the answer, so the entry shows
    // whether the change was already made at that moment.
    g_heard.emplace_back(header->code, SendMessageA(header->hwndFrom, TCM_GETCURSEL, 0, 0));
    // A nonzero answer to TCN_SELCHANGING keeps the old tab; other notifications are answered with
    // 0.
    return header->code == TCN_SELCHANGING && g_refuse;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Drives a tab control as a program does, with TCM_ messages, and as a user does, with clicks and
// keys, and compares the two. SetUp makes a parent whose procedure writes the notifications into
// g_heard and refuses a change when g_refuse is set. Insert, TextAt, ValueAt and ItemRect wrap the
// messages; Click sends a button press in the control's own coordinates. A check of g_heard means
// something only if the list was cleared after the last preparation, which FourTabs does for its
// callers.
class TabControlTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // These globals outlive a test, so each test starts by emptying what the one before it left.
    g_heard.clear();
    g_refuse = false;
    WNDCLASSA cls = {};
    cls.lpfnWndProc = ParentProc;
    cls.hInstance = Module();
    cls.lpszClassName = "tabparent";
    // Later tests in the same process find the class registered already; the call then fails,
    // which does no harm, and the result is ignored.
    RegisterClassA(&cls);  // once a process
    parent_ = CreateWindowExA(0, "tabparent", "", WS_POPUP, 0, 0, 320, 200, nullptr, nullptr, Module(), nullptr);
    tabs_ = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 4, 4, 300, 180, parent_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(77)), Module(), nullptr);
    ASSERT_NE(tabs_, nullptr);
  }

  LRESULT Insert(int at, const char* text, LPARAM value) {
    TCITEMA item = {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<LPSTR>(text);
    item.lParam = value;
    return SendMessageA(tabs_, TCM_INSERTITEMA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
  }
  std::string TextAt(int index, int room = 64) {
    char text[64] = "?";
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    // The control is told this size, not the buffer's, so a test can ask for a cut text; room must
    // not exceed the 64 characters of text.
    item.cchTextMax = room;
    if (!SendMessageA(tabs_, TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
      return "<none>";
    return text;
  }
  LPARAM ValueAt(int index) {
    TCITEMW item = {};
    item.mask = TCIF_PARAM;
    // The result is not checked: for a missing tab lParam keeps the 0 it started with, which the
    // first test expects for index 4.
    SendMessageW(tabs_, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return item.lParam;
  }
  LRESULT Selected() { return SendMessageA(tabs_, TCM_GETCURSEL, 0, 0); }
  RECT ItemRect(int index) {
    RECT rect = {};
    EXPECT_TRUE(SendMessageA(tabs_, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)));
    return rect;
  }
  void Click(POINT at) { SendMessageA(tabs_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y)); }
  void ClickTab(int index) {
    const RECT rect = ItemRect(index);
    Click({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
  }
  // Four tabs, the second selected, nothing heard yet.
  void FourTabs() {
    // 99 is past the end each time, so the tabs are appended in the order written.
    for (const char* text : {"Preview", "Fonts", "Document", "About"}) Insert(99, text, 0);
    // Selected first and cleared afterwards, so the list starts empty whatever the set-up caused.
    SendMessageA(tabs_, TCM_SETCURSEL, 1, 0);
    g_heard.clear();
  }

  HWND parent_ = nullptr;
  HWND tabs_ = nullptr;
};

TEST_F(TabControlTest, TabsKeepTheirTextsAndValuesWhereTheyWereInserted) {
  EXPECT_EQ(Selected(), -1) << "no tab, none selected";
  // The row grows as Fonts; Fonts, About; Preview, Fonts, About. The insert at -1 is refused and
  // changes nothing, so the wide text goes between Fonts and About at 2.
  EXPECT_EQ(Insert(0, "Fonts", 20), 0);
  EXPECT_EQ(Insert(5, "About", 40), 1) << "past the end: appended";
  EXPECT_EQ(Insert(0, "Preview", 10), 0);
  EXPECT_EQ(Insert(-1, "none", 0), -1);
  TCITEMW wide = {};
  wide.mask = TCIF_TEXT | TCIF_PARAM;
  wide.pszText = const_cast<LPWSTR>(u"R\u00E9glages");
  wide.lParam = 30;
  EXPECT_EQ(SendMessageW(tabs_, TCM_INSERTITEMW, 2, reinterpret_cast<LPARAM>(&wide)), 2);
  EXPECT_EQ(SendMessageA(tabs_, TCM_GETITEMCOUNT, 0, 0), 4);

  std::vector<std::pair<std::string, LPARAM>> tabs;
  // One index more than there are tabs is read, to show the answer for a missing one as well.
  for (int i = 0; i < 5; ++i) tabs.emplace_back(TextAt(i), ValueAt(i));
  EXPECT_EQ(tabs, (std::vector<std::pair<std::string, LPARAM>>{
                      {"Preview", 10}, {"Fonts", 20}, {"R\xE9glages", 30}, {"About", 40}, {"<none>", 0}}));
  EXPECT_EQ(TextAt(0, 4), "Pre") << "cut to the room given, terminated";

  // The selection follows its tab through inserts and deletions.
  EXPECT_EQ(SendMessageA(tabs_, TCM_SETCURSEL, 2, 0), -1);
  // Tab 2 is selected; the insert at 0 pushes it to 3, and deleting that new tab brings it back to
  // 2.
  Insert(0, "First", 0);
  EXPECT_EQ(Selected(), 3);
  EXPECT_TRUE(SendMessageA(tabs_, TCM_DELETEITEM, 0, 0));
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(SendMessageA(tabs_, TCM_SETCURSEL, 9, 0), -1) << "out of range: refused";
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(SendMessageA(tabs_, TCM_SETCURSEL, 0, 0), 2) << "the tab selected before";
  // Tab 0 is the selected one here, so its deletion leaves no selection instead of passing it to a
  // neighbour.
  EXPECT_TRUE(SendMessageA(tabs_, TCM_DELETEITEM, 0, 0));
  EXPECT_EQ(Selected(), -1) << "the selected tab went";
  EXPECT_FALSE(SendMessageA(tabs_, TCM_DELETEITEM, 9, 0));
  EXPECT_TRUE(g_heard.empty()) << "a program's changes are not announced";

  EXPECT_TRUE(SendMessageA(tabs_, TCM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessageA(tabs_, TCM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(Selected(), -1);
}

// A user's choice is announced before (the parent may refuse it) and after.
TEST_F(TabControlTest, TheUsersChoiceIsAnnouncedAndMayBeRefused) {
  FourTabs();
  // Each pair is a code and the selection at that moment: still tab 1 while the change is being
  // asked about, tab 2 once it is made.
  const std::vector<std::pair<UINT, LRESULT>> moved = {{TCN_SELCHANGING, 1}, {TCN_SELCHANGE, 2}};
  const std::vector<std::pair<UINT, LRESULT>> refused = {{TCN_SELCHANGING, 1}};
  struct Case {
    const char* how;
    std::function<void()> act;
  };
  // The three ways all lead from tab 1 to tab 2, so one pair of expected lists serves them all.
  const Case cases[] = {
      {"click", [&] { ClickTab(2); }},
      {"arrow key", [&] { SendMessageA(tabs_, WM_KEYDOWN, VK_RIGHT, 0); }},
      {"TCM_SETCURFOCUS", [&] { SendMessageA(tabs_, TCM_SETCURFOCUS, 2, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    for (bool refuse : {true, false}) {
      // Each round goes back to tab 1 silently, and the list is cleared before the parent's answer
      // is chosen and the action runs.
      SendMessageA(tabs_, TCM_SETCURSEL, 1, 0);
      g_heard.clear();
      g_refuse = refuse;
      c.act();
      EXPECT_EQ(g_heard, refuse ? refused : moved);
      EXPECT_EQ(Selected(), refuse ? 1 : 2);
    }
  }
  EXPECT_EQ(GetFocus(), tabs_) << "a click gives the control the focus";

  // Choices that change nothing are not announced.
  g_refuse = false;
  // With tab 0 selected, the left arrow has nowhere to go, the click on tab 0 picks what is
  // already selected, and the last two clicks miss the tabs: one right of the row, one in the
  // display area below it.
  SendMessageA(tabs_, TCM_SETCURSEL, 0, 0);
  g_heard.clear();
  SendMessageA(tabs_, WM_KEYDOWN, VK_LEFT, 0);
  ClickTab(0);
  const RECT last = ItemRect(3);
  Click({last.right + 10, (last.top + last.bottom) / 2});
  Click({20, 100});
  EXPECT_TRUE(g_heard.empty());
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(SendMessageA(tabs_, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
}

// The tabs lie side by side along the top, each as wide as its text needs;
// the display area lies under them inside the frame, and TCM_ADJUSTRECT
// turns it back into the window's rectangle.
TEST_F(TabControlTest, TheDisplayAreaLiesUnderTheRowOfTabs) {
  FourTabs();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ItemRect(i).right, ItemRect(i + 1).left) << i;
  // The widths differ because "Document" is longer than "Fonts"; equal widths would mean the text
  // is not measured.
  EXPECT_GT(ItemRect(2).right - ItemRect(2).left, ItemRect(1).right - ItemRect(1).left) << "Document is wider";
  RECT window = {};
  GetClientRect(tabs_, &window);
  RECT display = window;
  // FALSE turns the window's rectangle into the display area and TRUE goes the other way, so the
  // two calls in a row must give back the same four edges.
  SendMessageA(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  EXPECT_GE(display.top, ItemRect(0).bottom);
  EXPECT_GT(display.left, window.left);
  EXPECT_LT(display.right, window.right);
  EXPECT_LT(display.bottom, window.bottom);
  SendMessageA(tabs_, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&display));
  EXPECT_EQ((std::vector<LONG>{display.left, display.top, display.right, display.bottom}),
            (std::vector<LONG>{window.left, window.top, window.right, window.bottom}));

  // The point lies 2 right of and 4 below the tab's corner, just inside "About"; the second point,
  // 150,120, is in the display area, where no tab is hit.
  TCHITTESTINFO hit = {{ItemRect(3).left + 2, ItemRect(3).top + 4}, 0};
  EXPECT_EQ(SendMessageA(tabs_, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 3);
  EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_ONITEMLABEL));
  hit.pt = {150, 120};
  EXPECT_EQ(SendMessageA(tabs_, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
  EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_NOWHERE));

  const std::string folder = VQX_TEST_PICTURES;
  // The result is ignored because the folder may exist already; if it could not be made, writing
  // the picture fails and the last check reports it.
  mkdir(folder.c_str(), 0755);
  // The parent was created without WS_VISIBLE, so it is shown before its picture is taken.
  ShowWindow(parent_, SW_SHOW);
  EXPECT_TRUE(platform::WriteWindowPng(parent_, (folder + "/platform_tab_control.png").c_str()));
}

}  // namespace
}  // namespace vqxtest
