// Combo and list boxes: searching item values round from a start, finding
// and selecting texts, where a text goes without touching the selection,
// and the widths and heights of the drop-down list.
#include "support/ui/dialogs/ComboListHelpers.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_extent.h"
#include "platform/user/controls.h"
#include "platform/user/metrics.h"
#include "tests/support/ui/dialogs/dialog_fixture.h"

namespace vqxtest {
namespace {

// One Fill serves combo and list boxes alike because the caller names the messages, so a single
// table can check both searches.
class ComboListTest : public LaidOutDialogTest {
 protected:
  HWND Combo() const { return GetDlgItem(dialog_, kCombo); }
  HWND List() const { return GetDlgItem(dialog_, kList); }
  void Fill(HWND control, UINT add, UINT setData, std::initializer_list<std::pair<const TCHAR*, LPARAM>> items) {
    for (const auto& [text, data] : items) {
      // The add message returns where the item landed, which in a sorted box need not be the end,
      // so the data is set at that index.
      const LRESULT index = SendMessage(control, add, 0, reinterpret_cast<LPARAM>(text));
      SendMessage(control, setData, static_cast<WPARAM>(index), data);
    }
  }
};

// The items hold 7, 5, 7, 9, 5. From 2 the search for 5 looks at 3 and then finds 4; from 4 it
// goes round and finds 1. A start of 99 lies past the end and acts like a search from the first.
// Searching for -1 must not take the error value of an item read as a match.
TEST_F(ComboListTest, ValuesAreSearchedAfterTheStartAndThenRoundFromTheFirst) {
  const std::initializer_list<std::pair<const TCHAR*, LPARAM>> items = {
      {TEXT("a"), 7}, {TEXT("b"), 5}, {TEXT("c"), 7}, {TEXT("d"), 9}, {TEXT("e"), 5}};
  Fill(Combo(), CB_ADDSTRING, CB_SETITEMDATA, items);
  Fill(List(), LB_ADDSTRING, LB_SETITEMDATA, items);
  struct Case {
    int start;
    LPARAM data;
    int found;
  };
  const Case cases[] = {
      {2, 5, 4}, {-1, 5, 1}, {4, 5, 1},   {1, 5, 4},  {1, 9, 3},
      {3, 7, 0}, {0, 7, 2},  {2, 42, -1}, {99, 5, 1}, {99, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindComboItemData(Combo(), c.start, c.data), c.found) << c.start << " " << c.data;
    EXPECT_EQ(FindListItemData(List(), c.start, c.data), c.found) << c.start << " " << c.data;
  }
  const HWND empty = GetDlgItem(dialog_, 81);  // no items: nothing is found
  // The value sought is 0, which is also what a control returns for a message it does not know, so
  // the search must go by the number of items and not by the data alone.
  EXPECT_EQ(FindComboItemData(empty, -1, 0), -1);
}

TEST_F(ComboListTest, TextsAreSelectedWholeAndWithoutCase) {
  Fill(Combo(), CB_ADDSTRING, CB_SETITEMDATA,
       {{TEXT("Alpha"), 0}, {TEXT("beta"), 0}, {TEXT("Gamma"), 0}, {TEXT("BETA"), 0}});
  EXPECT_EQ(SelectComboString(Combo(), -1, TEXT("Beta")), 1);
  // A value that is neither an index nor CB_ERR shows that the function really wrote its result.
  int index = -5;
  EXPECT_TRUE(GetComboSel(dialog_, kCombo, &index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(SelectComboString(Combo(), 1, TEXT("beta")), 3) << "the search starts after the start";
  EXPECT_EQ(SelectComboString(Combo(), 3, TEXT("beta")), 1) << "and goes round";
  // CB_SELECTSTRING would take the beginning of an item as a match and select "beta" here; the
  // helper asks for the whole text and leaves the selection at 1 when it fails.
  EXPECT_EQ(SelectComboString(Combo(), -1, TEXT("Bet")), CB_ERR) << "whole texts only";
  EXPECT_EQ(SendMessage(Combo(), CB_GETCURSEL, 0, 0), 1) << "the selection stays";

  // Clearing the selection makes the control itself answer CB_ERR, the same value as for a
  // failure, so the helper has to tell the two apart to report success.
  EXPECT_TRUE(SetComboSel(dialog_, kCombo, CB_ERR));
  EXPECT_FALSE(GetComboSel(dialog_, kCombo, &index));
  EXPECT_EQ(index, CB_ERR);
}

TEST_F(ComboListTest, TheInsertPositionLeavesTheSelectionAlone) {
  Fill(Combo(), CB_ADDSTRING, CB_SETITEMDATA, {{TEXT("Alpha"), 0}, {TEXT("Gamma"), 0}, {TEXT("Omega"), 0}});
  SendMessage(Combo(), CB_SETCURSEL, 2, 0);
  struct Case {
    const TCHAR* text;
    int position;
  };
  for (const Case& c : {Case{TEXT("Beta"), 1}, Case{TEXT("Alpha"), 0}, Case{TEXT("Aardvark"), 0}, Case{TEXT("Zeta"), 3},
                        Case{TEXT("Gamma"), 1}}) {
    // A text goes before the first item that is not smaller: "Beta" before Gamma at 1, "Gamma"
    // onto its equal at 1, and "Zeta" past all three at 3.
    EXPECT_EQ(FindComboInsertPos(Combo(), c.text), c.position);
  }
  EXPECT_EQ(SendMessage(Combo(), CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(FindComboInsertPos(GetDlgItem(dialog_, kGroup), TEXT("x")), 0) << "no items";
}

TEST_F(ComboListTest, TheDropDownIsMeasuredInTheCombosFont) {
  Fill(Combo(), CB_ADDSTRING, CB_SETITEMDATA, {{TEXT("i"), 0}, {TEXT(""), 0}, {TEXT("WWWWWWWWWWWWWWWWWWWW"), 0}});
  HDC hdc = GetDC(nullptr);
  // A screen context starts with the system font, so the combo's own font is asked for and
  // selected; otherwise the expected width would belong to other letters.
  const HGDIOBJ old = SelectObject(hdc, reinterpret_cast<HFONT>(SendMessage(Combo(), WM_GETFONT, 0, 0)));
  SIZE wide{}, narrow{};
  ASSERT_TRUE(GetTextExtentPoint32(hdc, TEXT("WWWWWWWWWWWWWWWWWWWW"), 20, &wide));
  ASSERT_TRUE(GetTextExtentPoint32(hdc, TEXT("i"), 1, &narrow));
  SelectObject(hdc, old);
  ReleaseDC(nullptr, hdc);
  EXPECT_GT(wide.cx, narrow.cx);
  EXPECT_EQ(GetComboMaxTextWidth(Combo()), wide.cx);

  const RECT rect = RectOf(kCombo);
  const int edge = GetSystemMetrics(SM_CXEDGE), scroll = GetSystemMetrics(SM_CXVSCROLL);
  // The list needs its text, two edges, a scroll bar and half of one as margin; the excess is what
  // the combo lacks of that. With a text of 300, an edge of 2, a bar of 17 and a combo 100 wide it
  // is 300 + 4 + 17 + 8 - 100 = 229.
  EXPECT_EQ(GetComboDropWidthExcess(Combo()), wide.cx + 2 * edge + scroll + scroll / 2 - (rect.right - rect.left));
}

TEST_F(ComboListTest, TheDropHeightShowsAsManyItemsAsAskedAndThereAre) {
  Fill(Combo(), CB_ADDSTRING, CB_SETITEMDATA, {{TEXT("1"), 0}, {TEXT("2"), 0}, {TEXT("3"), 0}, {TEXT("4"), 0}});
  const int item = static_cast<int>(SendMessage(Combo(), CB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(item, 0);
  const int border = GetSystemMetrics(SM_CYBORDER);
  for (const auto& [asked, shown] : {std::pair{2, 2}, std::pair{10, 4}, std::pair{0, 0}}) {
    const RECT before = RectOf(kCombo);
    EXPECT_TRUE(SetComboDropHeight(Combo(), asked));
    const RECT after = RectOf(kCombo);
    // Ten asked for with four items gives four rows, and one more item height is added to the rows
    // and borders. With items 16 high and a border of 1 the window grows by 64 + 2 + 16 = 82; with
    // none asked for, still by 18.
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + shown * item + 2 * border + item) << asked;
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right, before.right);
    // The old size is put back so that every row starts from the same height instead of from the
    // one before it.
    SetWindowPos(Combo(), nullptr, 0, 0, before.right - before.left, before.bottom - before.top,
                 SWP_NOMOVE | SWP_NOZORDER);
  }
}

}  // namespace
}  // namespace vqxtest
