// The combo box: items with their values, sorted insertion, the selection
// as items come and go, and item texts for senders of either form.
#include <gtest/gtest.h>

#include <string>

#include "platform/user/controls.h"
#include "tests/platform/user/window_fixture.h"

namespace vqxtest {
namespace {

// Drives a combo box through window messages and checks the answers: the index an item lands on,
// what is found, which item stays selected. Each test builds its own combo with Make, fills it
// with Add or raw messages and reads texts back with Item. Items are known by index alone, so
// expected numbers depend on the order of the calls before them. Sending through both the A and
// the W functions shows that texts are converted to the sender's form.
class ComboTest : public WindowTest {
 protected:
  HWND Make(DWORD style) {
    // The parent is made at the first call and kept, so a test that makes several combos gives
    // them one parent.
    if (!parent_) {
      EXPECT_NE(RecordingClass("recording"), 0);
      parent_ = CreateWindowExA(0, "recording", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, Module(), nullptr);
    }
    return CreateWindowExA(0, "combobox", "", WS_CHILD | style, 0, 0, 100, 20, parent_, nullptr, Module(), nullptr);
  }
  static std::string Item(HWND combo, int index) {
    const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // A negative length is the control's answer for an index without an item; without this return
    // it would become a huge size.
    if (length < 0) return "<none>";
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT got =
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(got));
    return text;
  }
  static LRESULT Add(HWND combo, const char* text) {
    return SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }

  HWND parent_ = nullptr;
};

TEST_F(ComboTest, ASortedListPlacesEachTextWithoutCase) {
  const HWND combo = Make(CBS_DROPDOWNLIST | CBS_SORT);
  ASSERT_NE(combo, nullptr);
  // The list grows as letter; A4, letter; A4, Legal, letter; then LETTER lands behind its equal at
  // 3.
  EXPECT_EQ(Add(combo, "letter"), 0);
  EXPECT_EQ(Add(combo, "A4"), 0);
  EXPECT_EQ(Add(combo, "Legal"), 1);
  EXPECT_EQ(Add(combo, "LETTER"), 3) << "an equal text goes after";
  EXPECT_EQ(Item(combo, 0), "A4");
  EXPECT_EQ(Item(combo, 3), "LETTER");
  EXPECT_EQ(SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zz")), 0) << "inserted where asked";
  // The list holds five items by now, so 9 is past the end and refused, not appended.
  EXPECT_EQ(SendMessageA(combo, CB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), CB_ERR);
}

TEST_F(ComboTest, TheSelectionAndTheValuesFollowTheirItems) {
  const HWND combo = Make(CBS_DROPDOWNLIST);
  for (const char* text : {"one", "two", "three"}) Add(combo, text);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR) << "nothing selected at first";
  // The values 100, 101 and 102 mark the items, so a later check can tell that a value moved with
  // its item and did not stay at its index.
  for (WPARAM i = 0; i < 3; ++i) EXPECT_EQ(SendMessageA(combo, CB_SETITEMDATA, i, static_cast<LPARAM>(100 + i)), 0);
  EXPECT_EQ(SendMessageA(combo, CB_SETITEMDATA, 3, 1), CB_ERR);
  EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 3, 0), CB_ERR);

  EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 1, 0), 1);
  // "two" moves from 1 to 2 and takes its value 101 along; deleting "zero" brings it back to 1.
  // CB_DELETESTRING answers with the number of items left, hence 3 and then 2.
  SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zero"));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2) << "still \"two\"";
  EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 2, 0), 101);
  EXPECT_EQ(SendMessageA(combo, CB_DELETESTRING, 0, 0), 3);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageA(combo, CB_DELETESTRING, 1, 0), 2);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR) << "the selected item went";
  EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 5, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(combo, CB_DELETESTRING, 5, 0), CB_ERR);

  // An item is selected first, so that the reset has a selection to clear.
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(SendMessageA(combo, CB_RESETCONTENT, 0, 0), CB_OKAY);
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_TRUE(DestroyWindow(combo));
}

TEST_F(ComboTest, ItemTextsComeInTheSendersForm) {
  const HWND combo = Make(CBS_DROPDOWNLIST);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Gr\u00fc\u00dfe"));
  Add(combo, "plain");
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 0, 0), 5);
  char16_t wide[8];
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(wide)), 5);
  EXPECT_EQ(std::u16string(wide), u"plain") << "an ANSI text read as UTF-16";
  // The literal is split because a hex escape takes all hex digits that follow: "\xdfe" would be
  // read as one character.
  EXPECT_EQ(Item(combo, 0),
            "Gr\xfc\xdf"
            "e")
      << "a UTF-16 text read in code page 1252";
  EXPECT_EQ(Item(combo, 2), "<none>");
}

}  // namespace
}  // namespace vqxtest

namespace vqxtest {
namespace {

TEST_F(ComboTest, WholeTextsAreFoundWithoutCaseGoingRoundFromTheStart) {
  const HWND combo = Make(CBS_DROPDOWNLIST);
  for (const char* text : {"Gr\xfc\xdf"
                           "e",
                           "beta", "BETA", "betamax"})
    Add(combo, text);  // code page 1252
  struct Case {
    WPARAM start;
    const char* text;
    LRESULT found;
  };
  // The search starts behind the start item and looks at that item last. From 1, "beta" finds BETA
  // at 2; from 2 it passes betamax, which is no whole match, and comes round to 1. A start of -1,
  // or 9 in a list of four, searches from the first item.
  const Case cases[] = {{static_cast<WPARAM>(-1), "Beta", 1},
                        {1, "beta", 2},
                        {2, "beta", 1},
                        {3, "beta", 1},
                        {0, "bet", CB_ERR},
                        {9, "BETAMAX", 3},
                        {static_cast<WPARAM>(-1),
                         "GR\xdc\xdf"
                         "E",
                         0}};
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, c.start, reinterpret_cast<LPARAM>(c.text)), c.found) << c.text;
  }
  EXPECT_EQ(
      SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"gr\u00fc\u00dfe")),
      0);
}

TEST_F(ComboTest, InsertingAtMinusOneAddsAtTheEndEvenWhenSorted) {
  const HWND combo = Make(CBS_DROPDOWNLIST | CBS_SORT);
  for (const char* text : {"b", "c"}) Add(combo, text);
  // "a" would sort before "b", so index 2 shows that -1 appends and leaves the order alone.
  EXPECT_EQ(SendMessageA(combo, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("a")), 2);
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"0")), 3);
  EXPECT_EQ(Item(combo, 2), "a");
  EXPECT_EQ(Item(combo, 3), "0");
  // The list is now b, c, a, 0 and no longer in order; "bb" still goes in front of "c", the first
  // item that sorts after it.
  EXPECT_EQ(Add(combo, "bb"), 1) << "adding still sorts";
}

TEST_F(ComboTest, TextsAreFoundByTheirStartWithoutCaseGoingRoundFromTheStart) {
  const HWND combo = Make(CBS_DROPDOWNLIST);
  for (const char* text : {"Letter", "Legal", "A4", "letter small"}) Add(combo, text);
  struct Case {
    WPARAM start;
    const char* text;
    LRESULT found;
  };
  // From 1, "LETTER" passes A4 and finds "letter small" at 3; from 3 it goes round to Letter at 0.
  // From 2, "a" has one match, the start item itself, which is reached last.
  const Case cases[] = {{static_cast<WPARAM>(-1), "le", 0},
                        {0, "le", 1},
                        {1, "LETTER", 3},
                        {3, "letter", 0},
                        {2, "a", 2},
                        {9, "leg", 1},
                        {static_cast<WPARAM>(-1), "B5", CB_ERR}};
  for (const Case& c : cases) {
    // The cast prints a start of -1 as -1 and not as the largest unsigned number.
    EXPECT_EQ(SendMessageA(combo, CB_FINDSTRING, c.start, reinterpret_cast<LPARAM>(c.text)), c.found)
        << static_cast<int>(c.start) << " " << c.text;
  }
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"a")), 2);
}

TEST_F(ComboTest, TheSelectionFieldShowsTheSelectedText) {
  const HWND combo = Make(CBS_DROPDOWNLIST);
  for (const char* text : {"one", "two"}) Add(combo, text);
  // The buffer starts with a text that neither check expects, so a call that writes nothing is
  // noticed.
  char text[16] = "x";
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  GetWindowTextA(combo, text, 16);
  EXPECT_STREQ(text, "two");
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  GetWindowTextA(combo, text, 16);
  EXPECT_STREQ(text, "");
  const LRESULT item = SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0);
  EXPECT_GT(item, 0);
  // Index -1 asks for the height of the selection field instead of an item's; it is expected 4
  // pixels taller.
  EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), item + 4) << "the selection field";
}

}  // namespace
}  // namespace vqxtest
