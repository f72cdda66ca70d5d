// Moving items between list boxes, selecting in them, reading a list
// view's selection and filling combo boxes.
#include "support/ui/dialogs/ListUtilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/window.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

using tstring = std::basic_string<TCHAR>;

// One row of a list box. The defaulted comparison covers both text and value, so whole lists can
// be compared at once and a text that arrives with another row's value is a mismatch.
struct Item {
  tstring text;
  LPARAM data;
  bool operator==(const Item&) const = default;
};

// Makes a list box that needs no parent window. The caller destroys it.
HWND MakeList(DWORD style, const std::vector<Item>& items) {
  const HWND list = CreateWindowEx(0, TEXT("listbox"), TEXT(""), WS_POPUP | style, 0, 0, 100, 100, nullptr, nullptr,
                                   nullptr, nullptr);
  for (const Item& item : items) {
    const LRESULT index = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
    // The value goes to the index that LB_ADDSTRING returned, not to a running count, because a
    // sorted box may insert the string before others.
    SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(index), item.data);
  }
  return list;
}

std::vector<Item> Items(HWND list) {
  std::vector<Item> items;
  const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // LB_GETTEXT is not told the size of the buffer, so the texts used in these tests must stay
    // below 64 characters.
    TCHAR text[64] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.push_back({text, SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)});
  }
  return items;
}

std::vector<int> Selected(HWND list) {
  std::vector<int> selected;
  const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // LB_GETSEL answers above zero for a selected item, 0 for one that is not and LB_ERR, which is
    // negative, on failure. A plain test for non-zero would count a failure as selected.
    if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) selected.push_back(i);
  }
  return selected;
}

const std::vector<Item> kFive = {{TEXT("A"), 1}, {TEXT("B"), 2}, {TEXT("C"), 3}, {TEXT("D"), 4}, {TEXT("E"), 5}};

class ListTest : public SupportTest {};

TEST_F(ListTest, SelectedItemsMoveWithTheirValues) {
  // The last column is the selection left in the source: it stays at the first index taken, if an
  // item is still there. With items 1 and 3 moved out of five, index 1 is selected again and is
  // now "C"; with the last item moved, index 4 no longer exists and nothing is selected. That case
  // also selects 3 before 1, yet the target gets "B" before "D": the order is the list's, not that
  // of the selecting.
  const struct {
    const char* name;
    DWORD sourceStyle;
    std::vector<int> select;
    BOOL all;
    int moved;
    std::vector<Item> source, target;
    std::vector<int> sourceSelected;
  } cases[] = {
      {"single, first item", 0, {0}, FALSE, 1, {kFive.begin() + 1, kFive.end()}, {{TEXT("A"), 1}}, {0}},
      {"single, nothing selected", 0, {}, FALSE, 0, kFive, {}, {}},
      {"multiple, items 1 and 3",
       LBS_MULTIPLESEL,
       {3, 1},
       FALSE,
       2,
       {{TEXT("A"), 1}, {TEXT("C"), 3}, {TEXT("E"), 5}},
       {{TEXT("B"), 2}, {TEXT("D"), 4}},
       {1}},
      {"extended, the last item",
       LBS_EXTENDEDSEL,
       {4},
       FALSE,
       1,
       {kFive.begin(), kFive.end() - 1},
       {{TEXT("E"), 5}},
       {}},
      {"all", LBS_MULTIPLESEL, {2}, TRUE, 5, {}, kFive, {}},
  };
  for (const auto& c : cases) {
    const HWND source = MakeList(c.sourceStyle, kFive);
    const HWND target = MakeList(LBS_MULTIPLESEL, {});
    for (int index : c.select) {
      // LB_SETSEL works only on multiple-selection boxes and takes the index in lParam; a
      // single-selection box, style 0 here, needs LB_SETCURSEL with the index in wParam.
      if (c.sourceStyle) {
        SendMessage(source, LB_SETSEL, TRUE, index);
      } else {
        SendMessage(source, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
      }
    }
    EXPECT_EQ(MoveListBoxItems(source, target, c.all), c.moved) << c.name;
    EXPECT_EQ(Items(source), c.source) << c.name;
    EXPECT_EQ(Items(target), c.target) << c.name;
    EXPECT_EQ(Selected(source), c.sourceSelected) << c.name;
    EXPECT_TRUE(Selected(target).empty()) << c.name;
    // The focus is expected on the target only when everything was moved; the other cases leave it
    // unchecked.
    if (c.all) {
      EXPECT_EQ(GetFocus(), target) << c.name;
    }
    DestroyWindow(source);
    DestroyWindow(target);
  }
}

TEST_F(ListTest, ASortedTargetTakesTheItemsInOrder) {
  const HWND source = MakeList(LBS_MULTIPLESEL, {{TEXT("zebra"), 26}, {TEXT("apple"), 1}});
  // The mixed case matters: by character code "Mango" would come before "apple", as M is 77 and a
  // is 97. The expected order apple, Mango, zebra holds only if the box sorts without regard to
  // case.
  const HWND target = MakeList(LBS_SORT, {{TEXT("Mango"), 13}});
  // Selects "Mango" so that there is a selection in the target for the move to clear.
  SendMessage(target, LB_SETCURSEL, 0, 0);
  SendMessage(target, LB_SETTOPINDEX, 0, 0);
  SelectAllListItems(source, TRUE);
  // FALSE makes the move go by the selection made just above, so both items travel as selected
  // ones.
  EXPECT_EQ(MoveListBoxItems(source, target, FALSE), 2);
  EXPECT_EQ(Items(target), (std::vector<Item>{{TEXT("apple"), 1}, {TEXT("Mango"), 13}, {TEXT("zebra"), 26}}));
  EXPECT_EQ(SendMessage(target, LB_GETCURSEL, 0, 0), LB_ERR) << "the target's selection cleared";
  EXPECT_EQ(SendMessage(target, LB_GETTOPINDEX, 0, 0), 0);
  EXPECT_TRUE(Items(source).empty());
  DestroyWindow(source);
  DestroyWindow(target);
}

TEST_F(ListTest, SelectionsAreClearedAndSelectedWhole) {
  const HWND multiple = MakeList(LBS_EXTENDEDSEL, kFive);
  // Scrolls away from the first item, so that a function that jumps back to the top while
  // selecting is noticed.
  SendMessage(multiple, LB_SETTOPINDEX, 2, 0);
  SelectAllListItems(multiple, FALSE);
  EXPECT_EQ(Selected(multiple), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(SendMessage(multiple, LB_GETTOPINDEX, 0, 0), 2) << "the first item shown stays";
  ClearListSelection(multiple);
  EXPECT_TRUE(Selected(multiple).empty());

  const HWND single = MakeList(0, kFive);
  SendMessage(single, LB_SETCURSEL, 3, 0);
  SelectAllListItems(single, TRUE);
  EXPECT_EQ(Selected(single), (std::vector<int>{3})) << "a single-selection box is left";
  ClearListSelection(single);
  EXPECT_EQ(SendMessage(single, LB_GETCURSEL, 0, 0), LB_ERR);
  DestroyWindow(multiple);
  DestroyWindow(single);
}

// A list view as far as its selection goes: items 1, 4 and 6 of 8 are
// selected; "stuck" answers item 1 again and again.
LRESULT ListView(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool stuck) {
  static const int kSelected[] = {1, 4, 6};
  // The stuck view also claims 3 selected items but never answers -1, so a caller that waits for
  // the end of the selection would loop for ever. Only the count can stop it.
  if (message == LVM_GETSELECTEDCOUNT) return 3;
  if (message == LVM_GETNEXTITEM && (lParam & LVNI_SELECTED)) {
    if (stuck) return 1;
    for (int item : kSelected) {
      // The search goes on after the index in wParam, and a first search passes -1, which the cast
      // to int restores. The answers then run from -1 to 1, from 1 to 4, from 4 to 6, and from 6
      // to -1, the end.
      if (item > static_cast<int>(wParam)) return item;
    }
    return -1;
  }
  return DefWindowProc(window, message, wParam, lParam);
}
// A window procedure has no room for an extra argument, so two thin wrappers fix the flag.
LRESULT GoodListView(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ListView(w, m, wp, lp, false); }
LRESULT StuckListView(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ListView(w, m, wp, lp, true); }

TEST_F(ListTest, AListViewsSelectionIsReadInOrder) {
  // Window classes are found by name and module together, so the same handle has to be used to
  // register the classes and to create the windows.
  HINSTANCE module = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7400));
  ASSERT_NE(RegisterTestClass(TEXT("goodview"), GoodListView, module), 0);
  ASSERT_NE(RegisterTestClass(TEXT("stuckview"), StuckListView, module), 0);
  const HWND good =
      CreateWindowEx(0, TEXT("goodview"), TEXT(""), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, module, nullptr);
  const HWND stuck =
      CreateWindowEx(0, TEXT("stuckview"), TEXT(""), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, module, nullptr);
  // The 99 must be gone afterwards, which shows that the function replaces the vector's contents
  // and does not append to them.
  std::vector<int> indexes = {99};
  EXPECT_EQ(GetListCtrlSelection(good, &indexes), 3);
  EXPECT_EQ(indexes, (std::vector<int>{1, 4, 6}));
  EXPECT_EQ(GetListCtrlSelection(stuck, &indexes), 3) << "never more than the count";
  // With no window the vector is emptied as well, so a caller cannot take the indexes of an
  // earlier call for new ones.
  EXPECT_EQ(GetListCtrlSelection(nullptr, &indexes), 0);
  EXPECT_TRUE(indexes.empty());
  DestroyWindow(good);
  DestroyWindow(stuck);
}

TEST_F(ListTest, ACombosStringsComeFromTheLibrary) {
  UseTestStrings();
  const HWND combo = CreateWindowEx(0, TEXT("combobox"), TEXT(""), WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr,
                                    nullptr, nullptr, nullptr);
  // Both ends of the range count: 40010 to 40012 gives 3 entries, and entry 2 is the text of
  // 40012. The last argument is the index to select.
  FillComboWithStrings(combo, StringId(40010), StringId(40012), 1);
  ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 3);
  TCHAR text[32] = {};
  SendMessage(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(tstring(text), TEXT("Large"));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  // An index of -1 leaves the combo without a selection, which CB_GETCURSEL reports as CB_ERR.
  FillComboWithStrings(combo, StringId(40010), StringId(40011), -1);
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  DestroyWindow(combo);
}

}  // namespace
}  // namespace vqxtest
