// The edit control's selection and text limit, the list box's items and
// their search, the buttons' check, the tool-tip control's width, the
// dialog codes that tell labels from input, owner-drawn statics and the
// up-down control.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/painting.h"
#include "platform/user/scroll_bars.h"
#include "platform/user/tooltips.h"
#include "tests/platform/user/window_fixture.h"

namespace vqxtest {
namespace {

// Checks the standard controls by sending them the messages a program would and comparing the
// answers and what their parent hears. SetUp makes one hidden parent, Make hangs children from it,
// and Selection reads an edit's selection. Tests that must see what a control tells its parent use
// another window procedure, which stores the message in a global for the test to read. Those
// globals outlive a test, so they are cleared just before the action under test. Many tests walk a
// table of cases, and in some of them a case builds on the state the one before it left.
class ControlsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_NE(RecordingClass("recording"), 0);
    // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without the
    // class its parent needs.
    parent_ = CreateWindowExA(0, "recording", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, Module(), nullptr);
  }
  HWND Make(const char* cls, DWORD style, const char* text = "") {
    // The children get no control id; a test that needs one in the parent's messages creates its
    // control itself.
    return CreateWindowExA(0, cls, text, WS_CHILD | style, 0, 0, 100, 20, parent_, nullptr, Module(), nullptr);
  }
  static std::pair<DWORD, DWORD> Selection(HWND edit) {
    // 99 lies beyond the texts used here, so a position the control did not write shows up in the
    // comparison.
    DWORD start = 99, end = 99;
    const LRESULT both =
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // EM_GETSEL answers twice, through the two pointers and packed as low and high word of the
    // result; both must agree. The packed form holds 16 bits for each position.
    EXPECT_EQ(static_cast<DWORD>(both), static_cast<DWORD>(MAKELONG(start, end)));
    return {start, end};
  }
  HWND parent_ = nullptr;
};

TEST_F(ControlsTest, TheEditSelectionIsKeptInsideTheText) {
  const HWND edit = Make("edit", ES_AUTOHSCROLL, "C:\\Jobs");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(Selection(edit), std::make_pair(0u, 0u));
  struct Case {
    int start, end;
    DWORD selStart, selEnd;
  };
  // The text has 7 characters. An end of -1 means the end of the text, 5 to 1 is turned round to 1
  // to 5, and positions past the end are cut, so 9 to 12 becomes 7 to 7. A start of -1 removes the
  // selection; it is expected at 7, where the case before it already was.
  const Case cases[] = {{0, -1, 0, 7}, {2, 4, 2, 4}, {5, 1, 1, 5}, {0, 0x7FFF, 0, 7}, {9, 12, 7, 7}, {-1, 0, 7, 7}};
  for (const Case& c : cases) {
    SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
    EXPECT_EQ(Selection(edit), std::make_pair(c.selStart, c.selEnd)) << c.start << "," << c.end;
  }
  // The whole text is selected first, so the 0,0 below can come only from setting the new text.
  SendMessageA(edit, EM_SETSEL, 0, -1);
  SetWindowTextA(edit, "D:\\");
  EXPECT_EQ(Selection(edit), std::make_pair(0u, 0u)) << "a new text starts unselected";
  // The flag tells a dialog that it may select the text with EM_SETSEL when the focus arrives.
  EXPECT_TRUE(SendMessageA(edit, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL);
}

TEST_F(ControlsTest, ListBoxItemsKeepTheirValuesInTheOrderAdded) {
  const HWND list = Make("listbox", 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("b")), 0);
  // Without LBS_SORT "a" stays behind "b". It is sent in the W form, and both forms fill the same
  // list.
  EXPECT_EQ(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a")), 1);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(list, LB_SETITEMDATA, 1, 77), LB_OKAY);
  EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 1, 0), 77);
  // The first item was given no value and reads 0, so setting the second one's did not spill over.
  EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 0, 0), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 2, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_SETITEMDATA, 2, 1), LB_ERR);
  EXPECT_TRUE(DestroyWindow(list));
}

TEST_F(ControlsTest, ListBoxSelectionsFollowTheirKindAndTheItems) {
  const HWND single = Make("listbox", LBS_SORT);
  // Sorted without case the list is Apple, fig, pear. By character code "Apple" would come first
  // too, but the later searches and inserts rely on these indexes.
  for (const char* text : {"pear", "Apple", "fig"})
    SendMessageA(single, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  char text[16] = {};
  EXPECT_EQ(SendMessageA(single, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text)), 5);
  EXPECT_STREQ(text, "Apple") << "sorted without case";
  char16_t wide[16] = {};
  EXPECT_EQ(SendMessageW(single, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(wide)), 4);
  EXPECT_EQ(std::u16string(wide), u"pear");
  EXPECT_EQ(SendMessageW(single, LB_GETTEXTLEN, 1, 0), 3);
  EXPECT_EQ(SendMessageA(single, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(text)), LB_ERR);
  EXPECT_EQ(SendMessageA(single, LB_GETCURSEL, 0, 0), LB_ERR);
  // "pear" is selected at 2. "banana" then sorts between Apple and fig and pushes it to 3, and
  // deleting index 3 removes the selected item and answers with the 3 items left.
  EXPECT_EQ(SendMessageA(single, LB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendMessageA(single, LB_SETSEL, TRUE, 1), LB_ERR) << "only for multiple selections";
  EXPECT_EQ(SendMessageA(single, LB_GETSELCOUNT, 0, 0), LB_ERR);
  SendMessageA(single, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("banana"));
  EXPECT_EQ(SendMessageA(single, LB_GETCURSEL, 0, 0), 3) << "the selection moves with its item";
  EXPECT_EQ(SendMessageA(single, LB_DELETESTRING, 3, 0), 3);
  EXPECT_EQ(SendMessageA(single, LB_GETCURSEL, 0, 0), LB_ERR) << "gone with its item";

  const HWND multiple = Make("listbox", LBS_EXTENDEDSEL);
  for (const char* item : {"a", "b", "c", "d"}) SendMessageA(multiple, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // A list with several selections has no single current one to set, so LB_SETCURSEL is refused;
  // LB_SETSEL is the message for it, with the state in wParam and the index in lParam.
  EXPECT_EQ(SendMessageA(multiple, LB_SETCURSEL, 1, 0), LB_ERR);
  // The items are selected in the order 3, 1, so the result 1, 3 shows that LB_GETSELITEMS goes by
  // index and not by time of selection.
  SendMessageA(multiple, LB_SETSEL, TRUE, 3);
  SendMessageA(multiple, LB_SETSEL, TRUE, 1);
  EXPECT_EQ(SendMessageA(multiple, LB_GETSELCOUNT, 0, 0), 2);
  // The -1 filler shows how many entries were written: with room for 4 and two selected, items[2]
  // must keep it.
  int items[4] = {-1, -1, -1, -1};
  EXPECT_EQ(SendMessageA(multiple, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(items)), 1) << "no more than the room";
  EXPECT_EQ(SendMessageA(multiple, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items)), 2);
  EXPECT_EQ(items[0], 1);
  EXPECT_EQ(items[1], 3);
  EXPECT_EQ(items[2], -1);
  // Index -1 stands for all items, so this clears both selections at once.
  SendMessageA(multiple, LB_SETSEL, FALSE, -1);
  EXPECT_EQ(SendMessageA(multiple, LB_GETSELCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(multiple, LB_SETTOPINDEX, 2, 0), 0);
  EXPECT_EQ(SendMessageA(multiple, LB_GETTOPINDEX, 0, 0), 2);
  // Index 9 is past the four items and is refused; the reset below takes the top index back from 2
  // to 0.
  EXPECT_EQ(SendMessageA(multiple, LB_SETTOPINDEX, 9, 0), LB_ERR);
  SendMessageA(multiple, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageA(multiple, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(multiple, LB_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ControlsTest, TheEditTextLimitBoundsOnlyWhatIsTyped) {
  const HWND edit = Make("edit", ES_AUTOHSCROLL, "");
  EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 32767) << "the limit before one is set";
  EXPECT_EQ(SendMessageA(edit, EM_LIMITTEXT, 4, 0), 0);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 4);
  // The text's 11 characters exceed the limit of 4 set above, which bounds typing but not a
  // program's own text.
  ASSERT_TRUE(SetWindowTextA(edit, "C:\\Jobs\\Out"));
  EXPECT_EQ(GetWindowTextLengthA(edit), 11) << "a text set is not cut";
  SendMessageA(edit, EM_SETLIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE) << "0 asks for the largest";
}

// The parent hears of every text set, also in a password edit, which keeps
// the text it masks.
TEST_F(ControlsTest, ASetTextTellsTheParentAndAPasswordEditKeepsItsText) {
  // Make gives no id, so the control is created here with id 3007, which the parent gets in the
  // low word of WM_COMMAND's wParam, with EN_CHANGE in the high word.
  const HWND edit = CreateWindowExA(0, "edit", "", WS_CHILD | ES_PASSWORD, 0, 0, 100, 20, parent_,
                                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(3007)), Module(), nullptr);
  ASSERT_NE(edit, nullptr);
  // Cleared so that a command from the window's creation cannot pass for the one the new text
  // causes.
  LastCommand() = 0;
  ASSERT_TRUE(SetWindowTextA(edit, "s3cret"));
  EXPECT_EQ(LastCommand(), MAKEWPARAM(3007, EN_CHANGE));
  char text[16] = "";
  // The length returned leaves out the terminator: 6 for "s3cret".
  EXPECT_EQ(GetWindowTextA(edit, text, sizeof text), 6);
  EXPECT_STREQ(text, "s3cret");
}

TEST_F(ControlsTest, ListBoxesFindItemsByTheStartOrTheWholeOfTheirText) {
  const HWND list = Make("listbox", 0);
  for (const char* text : {"Apple", "apricot", "Banana", "apple pie"})
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  struct Case {
    UINT message;
    WPARAM start;
    const char* text;
    LRESULT found;
  };
  // As a start, -1 means that no item comes before the search, so it begins with the first.
  const WPARAM all = static_cast<WPARAM>(-1);
  // The search begins behind the start item and ends with it. From 1, "APPLE" passes Banana and
  // finds "apple pie" at 3. The exact search for "apple" from 0 must skip "apple pie", which
  // merely starts that way, and comes back to 0. An empty text is a start of any item, so the
  // first one matches, and a start of 9 in a list of four searches from the top.
  const Case cases[] = {
      {LB_FINDSTRING, all, "ap", 0},
      {LB_FINDSTRING, 0, "ap", 1},
      {LB_FINDSTRING, 1, "APPLE", 3},
      {LB_FINDSTRING, 3, "apple", 0},  // round to the start
      {LB_FINDSTRING, all, "", 0},
      {LB_FINDSTRING, all, "cherry", LB_ERR},
      {LB_FINDSTRINGEXACT, all, "apple", 0},
      {LB_FINDSTRINGEXACT, 0, "apple", 0},  // itself, last
      {LB_FINDSTRINGEXACT, all, "ban", LB_ERR},
      {LB_FINDSTRINGEXACT, 9, "APPLE PIE", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessageA(list, c.message, c.start, reinterpret_cast<LPARAM>(c.text)), c.found)
        << c.message << " " << static_cast<int>(c.start) << " " << c.text;
  }
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, all, reinterpret_cast<LPARAM>(u"bAN")), 2);
  EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, all, 0), LB_ERR) << "no text";
}

TEST_F(ControlsTest, OnlyCheckBoxesAndRadioButtonsHoldACheck) {
  struct Case {
    DWORD style;
    bool holds;
  };
  const Case cases[] = {{BS_PUSHBUTTON, false},    {BS_DEFPUSHBUTTON, false}, {BS_GROUPBOX, false},
                        {BS_CHECKBOX, true},       {BS_AUTOCHECKBOX, true},   {BS_RADIOBUTTON, true},
                        {BS_AUTORADIOBUTTON, true}};
  for (const Case& c : cases) {
    const HWND button = Make("button", c.style);
    // The result is 0 for each kind, so it does not tell whether the check was taken; the two
    // reads below do.
    EXPECT_EQ(SendMessageA(button, BM_SETCHECK, BST_CHECKED, 0), 0);
    EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), c.holds ? BST_CHECKED : BST_UNCHECKED) << c.style;
    // BM_GETSTATE carries other state bits as well, so the check is masked out before it is
    // compared.
    EXPECT_EQ((SendMessageA(button, BM_GETSTATE, 0, 0) & BST_CHECKED) != 0, c.holds) << c.style;
    SendMessageA(button, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), BST_UNCHECKED) << c.style;
  }
}

// A click on an automatic radio button takes the check from the others of
// its group only: a plain radio button keeps its own, and the next group
// (from the next WS_GROUP) is not touched.
TEST_F(ControlsTest, AClickedAutoRadioButtonUnchecksItsGroup) {
  // The order of creation makes the groups: WS_GROUP on first opens one that takes in second and
  // plain, and WS_GROUP on nextGroup ends it.
  const HWND first = Make("button", BS_AUTORADIOBUTTON | WS_GROUP);
  const HWND second = Make("button", BS_AUTORADIOBUTTON);
  const HWND plain = Make("button", BS_RADIOBUTTON);
  const HWND nextGroup = Make("button", BS_AUTORADIOBUTTON | WS_GROUP);
  // Three checks are placed directly, so the click on second has one to take away and two to leave
  // alone.
  for (HWND button : {first, plain, nextGroup}) SendMessageA(button, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(second, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(second, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(first, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(plain, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(nextGroup, BM_GETCHECK, 0, 0), BST_CHECKED);
  // A click the other way round shows that the group is searched both before and behind the
  // clicked button.
  SendMessageA(first, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageA(second, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(ControlsTest, TheTipWindowKeepsItsMaximumWidth) {
  const HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, "", WS_POPUP, 0, 0, 0, 0, parent_, nullptr, Module(), nullptr);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0), -1) << "no limit at first";
  // The width travels in lParam, and the answer is the one that held before, here still -1 for no
  // limit.
  EXPECT_EQ(SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 640), -1) << "the old width";
  EXPECT_EQ(SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0), 640);
  // The tip is active from its creation, before any TTM_ACTIVATE; wParam then switches it off and
  // on.
  EXPECT_TRUE(platform::ToolTipIsActive(tip));
  SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
  EXPECT_FALSE(platform::ToolTipIsActive(tip));
  SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
  EXPECT_TRUE(platform::ToolTipIsActive(tip));
}

TEST_F(ControlsTest, GroupBoxesAndLabelsAnswerAsStaticsButtonsAsButtons) {
  struct Case {
    const char* cls;
    DWORD style;
    LRESULT code;
  };
  // A group box is of class "button" but answers like a label, so the code depends on the style
  // and not on the class alone. The plain push button adds the flag that tells a dialog it is a
  // push button but not the default one.
  const Case cases[] = {{"button", BS_GROUPBOX, DLGC_STATIC},
                        {"static", SS_LEFT, DLGC_STATIC},
                        {"button", BS_AUTOCHECKBOX, DLGC_BUTTON},
                        {"button", BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON}};
  for (const Case& c : cases) {
    const HWND control = Make(c.cls, c.style);
    EXPECT_EQ(SendMessageA(control, WM_GETDLGCODE, 0, 0), c.code) << c.cls << " " << c.style;
  }
}

// An owner-drawn static leaves its whole drawing to its parent.
DRAWITEMSTRUCT g_drawn;
LRESULT CALLBACK DrawingParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    // The structure is copied because the pointer in lParam holds only while the message is
    // handled. The copied hDC is compared with null later and not drawn with.
    g_drawn = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    return TRUE;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(ControlsTest, AnOwnerDrawnStaticAsksItsParentToDrawIt) {
  WNDCLASSA drawing = {};
  drawing.lpfnWndProc = DrawingParent;
  drawing.lpszClassName = "drawing parent";
  ASSERT_NE(RegisterClassA(&drawing), 0);
  const HWND parent = CreateWindowExA(0, "drawing parent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                      Module(), nullptr);
  const HWND control = CreateWindowExA(0, "static", "x", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 10, 10, 80, 16, parent,
                                       reinterpret_cast<HMENU>(42), Module(), nullptr);
  // Cleared after creation, so that a drawing request sent while the windows were made cannot
  // satisfy the checks.
  g_drawn = {};
  InvalidateRect(control, nullptr, TRUE);
  // UpdateWindow paints at once instead of waiting for the message loop, so g_drawn is filled
  // before the next line reads it.
  UpdateWindow(control);
  EXPECT_EQ(g_drawn.CtlType, static_cast<UINT>(ODT_STATIC));
  EXPECT_EQ(g_drawn.CtlID, 42u);
  EXPECT_EQ(g_drawn.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
  EXPECT_EQ(g_drawn.hwndItem, control);
  EXPECT_NE(g_drawn.hDC, nullptr);
  // The rectangle is in the control's own coordinates: 80 by 16 from its corner, without the 10,10
  // offset in the parent.
  EXPECT_EQ(g_drawn.rcItem.right, 80);
  EXPECT_EQ(g_drawn.rcItem.bottom, 16);
  DestroyWindow(parent);
}

// Up-down controls: the range and position, the buddy's text both ways,
// and the clicks that step it and tell the parent.
std::vector<std::pair<WORD, WORD>> g_scrolls;
LRESULT CALLBACK ScrollParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_VSCROLL) {
    // The low word is the scroll code and the high word the position, which is why positions are
    // compared as 16-bit values.
    g_scrolls.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(ControlsTest, AnUpDownKeepsItsPositionInRangeAndInItsBuddysText) {
  WNDCLASSA scrolling = {};
  scrolling.lpfnWndProc = ScrollParent;
  scrolling.lpszClassName = "scroll parent";
  ASSERT_NE(RegisterClassA(&scrolling), 0);
  const HWND parent =
      CreateWindowExA(0, "scroll parent", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, Module(), nullptr);
  // The edit must be created before the up-down control: UDS_AUTOBUDDY picks the window that
  // precedes it among its siblings.
  const HWND edit = CreateWindowExA(0, "edit", "", WS_CHILD, 10, 10, 100, 20, parent, nullptr, Module(), nullptr);
  const HWND spin = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT,
                                    0, 0, 16, 10, parent, nullptr, Module(), nullptr);
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)), edit);
  RECT editRect = {}, spinRect = {};
  GetWindowRect(edit, &editRect);
  GetWindowRect(spin, &spinRect);
  EXPECT_EQ(editRect.right, spinRect.left) << "the arrows sit on the buddy's right edge";
  // The control takes its 16 pixels of width from the buddy, 100 - 16 = 84, and its height of 20
  // from there as well, not the 10 it was created with.
  EXPECT_EQ(editRect.right - editRect.left, 84);
  EXPECT_EQ(spinRect.bottom - spinRect.top, 20);

  int low = -1, high = -1;
  SendMessageA(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(std::make_pair(low, high), std::make_pair(100, 0)) << "Windows' default range";
  SendMessageA(spin, UDM_SETRANGE32, 0, 9999);
  // The answer is the old position, 0; the new one, 12000, is cut to the range's end.
  EXPECT_EQ(SendMessageA(spin, UDM_SETPOS32, 0, 12000), 0);
  char text[16] = "";
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "9999") << "kept in range, shown in the buddy";

  struct Case {
    const char* typed;
    LRESULT pos;
    BOOL error;
  };
  // A text that is no number or lies outside 0 to 9999 sets the error flag and leaves the position
  // at 42 from the first case, so that case must stay first. "0" is the lower end and still valid.
  const Case cases[] = {{"42", 42, FALSE},   {"", 42, TRUE},   {"12x", 42, TRUE},
                        {"10000", 42, TRUE}, {"-1", 42, TRUE}, {"0", 0, FALSE}};
  for (const Case& c : cases) {
    SetWindowTextA(edit, c.typed);
    // 7 is neither TRUE nor FALSE, so the check fails if the flag is not written.
    BOOL error = 7;
    EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), c.pos) << c.typed;
    EXPECT_EQ(error, c.error) << c.typed;
  }

  // Clicks: upper half up, lower half down, the typed text counted from.
  SetWindowTextA(edit, "9998");
  // Emptied here, so that the six entries counted below come from the three clicks alone.
  g_scrolls.clear();
  // The control is 20 high, so y 1 is in the upper half and y 18 in the lower. The position goes
  // from 9998 to 9999, is held there by the second click, and returns to 9998 with the third.
  SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1));
  SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1));
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "9999") << "the range's end holds without UDS_WRAP";
  SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 18));
  EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, 0), 9998);
  // Three clicks make two messages each, a position and an end of scrolling, also for the click
  // that could not move. The ASSERT stops the test before the indexes below could run past the
  // vector.
  ASSERT_EQ(g_scrolls.size(), 6u);
  EXPECT_EQ(g_scrolls[0], std::make_pair(static_cast<WORD>(SB_THUMBPOSITION), static_cast<WORD>(9999)));
  EXPECT_EQ(g_scrolls[5], std::make_pair(static_cast<WORD>(SB_ENDSCROLL), static_cast<WORD>(9998)));
  DestroyWindow(parent);
}

}  // namespace
}  // namespace vqxtest
