// The control functions on a laid-out dialog: ranges in window order (also
// when the last id does not follow), moving with and without a deferred
// batch, extents, hiding and shifting, numbers in fields, filled templates,
// the field check, placing in rectangles and the orientation icon.
#include "support/ui/dialogs/DialogControls.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/codepage.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/icons.h"
#include "platform/user/messagebox.h"
#include "platform/user/metrics.h"
#include "support/base/ProductInfo.h"
#include "tests/support/ui/dialogs/dialog_fixture.h"

namespace vqxtest {
namespace {

class DialogControlsTest : public LaidOutDialogTest {
 protected:
  // The control's own style bit is read, since IsWindowVisible would also ask whether the dialog
  // around it is shown.
  bool Visible(int id) const { return GetWindowLong(GetDlgItem(dialog_, id), GWL_STYLE) & WS_VISIBLE; }
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(dialog_, id)); }
  std::string Text(int id) const {
    WCHAR text[256];
    // The text is built from the returned length and not up to a terminator; the buffer holds at
    // most 255 units of text and its closing zero.
    const int length = GetWindowTextW(GetDlgItem(dialog_, id), text, 256);
    return platform::Utf8FromUtf16(std::u16string_view(text, static_cast<size_t>(length)));
  }
  void SetText(int id, const char* utf8) {
    SetWindowTextW(GetDlgItem(dialog_, id), platform::Utf16FromUtf8(utf8).c_str());
  }
};

TEST_F(DialogControlsTest, RangesRunInWindowOrderAndToTheEndWhenTheLastIdDoesNotFollow) {
  // Show and enable are separate arguments, and -1 for enable means the same as show, so this call
  // both hides and disables.
  ShowDlgItemRange(dialog_, kName, kCheck, 0, -1);
  for (const int id : {kName, kDisabledEdit, kCheck}) {
    EXPECT_FALSE(Visible(id)) << id;
    EXPECT_FALSE(Enabled(id)) << id << ": a negative enable follows show";
  }
  EXPECT_TRUE(Visible(kGroup));
  EXPECT_TRUE(Visible(kLabel));

  EnableDlgItemRange(dialog_, kName, kCheck, TRUE);
  EXPECT_TRUE(Enabled(kName));
  EXPECT_FALSE(Visible(kName)) << "enabling leaves the showing";

  // 82 comes after 10 in window order: the range runs to the last sibling.
  ShowDlgItemRange(dialog_, 82, kLabel, 0, 1);
  // The walk starts at 82, never meets the label and so takes in every sibling to the end. Hidden
  // but enabled shows that an enable of 1 is not overruled by a show of 0.
  for (const int id : {82, 83, 84, 0xFFFF, IDOK, IDCANCEL}) {
    EXPECT_FALSE(Visible(id)) << id;
    EXPECT_TRUE(Enabled(id)) << id;
  }
  EXPECT_TRUE(Visible(kLabel));
  EXPECT_TRUE(Visible(81));

  ShowDlgItemRange(dialog_, 999, IDOK, 1, 1);  // no first control: nothing
  // The button is still hidden from the range before, so a walk that started anywhere in spite of
  // the missing first control would be noticed here.
  EXPECT_FALSE(Visible(IDOK));

  ShowDlgItem(dialog_, IDOK, 1, -1);
  EXPECT_TRUE(Visible(IDOK));
  EXPECT_TRUE(Enabled(IDOK));
  ShowDlgItem(dialog_, IDOK, 1, 0);
  EXPECT_FALSE(Enabled(IDOK));
  ShowDlgItem(dialog_, 999, 1, 1);  // a missing control is no failure
  EXPECT_TRUE(SetDlgItemVisible(dialog_, IDOK, FALSE));
  EXPECT_FALSE(Visible(IDOK));
  EnableDlgItem(dialog_, kDisabledEdit, TRUE);
  EXPECT_TRUE(Enabled(kDisabledEdit));
}

TEST_F(DialogControlsTest, MovesGoThroughTheBatchWhenOneIsGiven) {
  const RECT before82 = RectOf(82), before84 = RectOf(84);
  HDWP batch = BeginDeferWindowPos(3);
  // Deferring a move may hand back a different batch handle, so the returned one replaces the old
  // and is the only one to pass on. The range adds one move for each of its three controls.
  batch = MoveDlgItemRange(dialog_, 82, 84, 5, -3, batch);
  ASSERT_NE(batch, nullptr);
  EXPECT_EQ(RectOf(82).left, before82.left) << "nothing moves before the batch ends";
  EXPECT_TRUE(EndDeferWindowPos(batch));
  for (const auto& [id, before] : {std::pair{82, before82}, std::pair{84, before84}}) {
    const RECT after = RectOf(id);
    EXPECT_EQ(after.left, before.left + 5) << id;
    EXPECT_EQ(after.top, before.top - 3) << id;
    EXPECT_EQ(after.right - after.left, before.right - before.left) << id;
  }
  const RECT name = RectOf(kName);
  // Without a batch the control moves at once and null comes back, so there is nothing to end.
  EXPECT_EQ(MoveDlgItem(dialog_, kName, -4, 2, nullptr), nullptr);
  EXPECT_EQ(RectOf(kName).left, name.left - 4);
  EXPECT_EQ(RectOf(kName).bottom, name.bottom + 2);
}

TEST_F(DialogControlsTest, TheExtentSpansTheVisibleControlsOfTheRange) {
  ShowWindow(GetDlgItem(dialog_, kLabel), SW_HIDE);
  // The rectangle starts with other numbers so that the zeros expected for top and bottom must
  // have been written by the call.
  RECT rect{1, 2, 3, 4};
  // 10 hidden, 11 at its left, then 12 and 13 further left: the left is
  // the first visible control's, the right the last visible one's.
  const int width = GetDlgItemRangeExtent(dialog_, kLabel, kCheck, &rect);
  EXPECT_EQ(rect.left, RectOf(kName).left);
  EXPECT_EQ(rect.right, RectOf(kCheck).right);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.bottom, 0);
  EXPECT_EQ(width, rect.right - rect.left);

  ShowDlgItemRange(dialog_, 82, 84, 0, -1);
  // With nothing visible the rectangle is cleared too and does not keep the extent of the call
  // before.
  EXPECT_EQ(GetDlgItemRangeExtent(dialog_, 82, 84, &rect), 0) << "nothing visible";
  EXPECT_EQ(rect.left, 0);
}

// The moved range goes up to the top of the hidden control, plus some room that depends on the
// kind of control hidden. With a hidden top of 50, a moved top of 80 and an edge of 2, a check box
// gives 50 - 80 + 6 = -24, a group box -20 and an edit field -30.
TEST_F(DialogControlsTest, HidingAndShiftingUpAddsRoomForCheckBoxesAndGroupBoxes) {
  const int edge = GetSystemMetrics(SM_CYEDGE);
  struct Case {
    int hidden;
    int extra;
  };
  for (const Case& c : {Case{kCheck, 3 * edge}, Case{kGroup, 5 * edge}, Case{kDisabledEdit, 0}}) {
    SCOPED_TRACE(c.hidden);
    // Hiding and shifting change the layout for good, so each case builds the dialog anew. The
    // handle goes back into dialog_ because the helpers look the controls up through it.
    DestroyWindow(dialog_);
    dialog_ = CreateDialogParam(ProductInfo.ResourceInstance, MAKEINTRESOURCE(kTemplate), nullptr, nullptr, 0);
    ASSERT_NE(dialog_, nullptr);
    // All positions are taken before the call, as the expected shift is worked out from the old
    // layout.
    const RECT hidden = RectOf(c.hidden);
    const RECT moved = RectOf(81), next = RectOf(82), after = RectOf(83);
    HideDlgItemRangeShiftUp(dialog_, c.hidden, c.hidden, 81, 82);
    EXPECT_FALSE(Visible(c.hidden));
    EXPECT_FALSE(Enabled(c.hidden));
    const int dy = hidden.top - moved.top + c.extra;
    EXPECT_EQ(RectOf(81).top, moved.top + dy);
    EXPECT_EQ(RectOf(82).top, next.top + dy);
    EXPECT_EQ(RectOf(82).left, next.left);
    EXPECT_EQ(RectOf(83).top, after.top) << "the control after the range stays";
  }

  const RECT hidden = RectOf(kName), moved = RectOf(kCombo);
  HideDlgItemRangeShiftLeft(dialog_, kName, kName, kCombo, kCombo);
  EXPECT_FALSE(Visible(kName));
  // Shifting left adds no extra room: the moved control takes over the hidden one's left edge
  // exactly and keeps its own top.
  EXPECT_EQ(RectOf(kCombo).left, hidden.left);
  EXPECT_EQ(RectOf(kCombo).top, moved.top);
}

TEST_F(DialogControlsTest, NumbersInFields) {
  struct Case {
    const char* text;
    double value;
    BOOL ok;
  };
  // An empty field is a valid zero and leading blanks are skipped, but whatever follows the
  // number, even one blank, makes the field invalid. Numbers too large or too small for a double
  // are refused, as are the words for infinity and not-a-number.
  const Case cases[] = {
      {"12.5", 12.5, TRUE},     {"12.5 mm", 0, FALSE}, {"", 0, TRUE},           {"1e999", 0, FALSE},
      {"  -0.25", -0.25, TRUE}, {"12.5 ", 0, FALSE},   {"abc", 0, FALSE},       {"inf", 0, FALSE},
      {"nan", 0, FALSE},        {"1e-999", 0, FALSE},  {"3\xc2\xbd", 0, FALSE},
  };
  for (const Case& c : cases) {
    SetText(kName, c.text);
    // Neither TRUE nor FALSE, so the comparison below shows that the flag was written in both
    // outcomes.
    BOOL ok = 2;
    EXPECT_EQ(GetDlgItemDouble(dialog_, kName, &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  SetText(kName, "4");
  EXPECT_EQ(GetDlgItemDouble(dialog_, kName, nullptr), 4.0) << "the flag is optional";
  // Eighty digits: read as its first 79 it would be another number.
  SetText(kName, std::string(80, '1').c_str());
  BOOL ok = TRUE;
  EXPECT_EQ(GetDlgItemDouble(dialog_, kName, &ok), 0.0);
  EXPECT_FALSE(ok);
  SetText(kName, ("  " + std::string(77, '2')).c_str());
  // Two blanks and 77 digits make 79 characters with a value of about 2.2e76. Losing one digit
  // would give about 2.2e75, which is below the bound.
  EXPECT_GT(GetDlgItemDouble(dialog_, kName, &ok), 1e76) << "79 characters are read whole";
  EXPECT_TRUE(ok);

  // The last argument is the most decimals to write and not a fixed number: 2.5 with three stays
  // "2.5", and 7.0 loses its point as well.
  EXPECT_TRUE(SetDlgItemDouble(dialog_, kName, 3.14159, 2));
  EXPECT_EQ(Text(kName), "3.14");
  EXPECT_TRUE(SetDlgItemDouble(dialog_, kName, 2.5, 3));
  EXPECT_EQ(Text(kName), "2.5");
  EXPECT_TRUE(SetDlgItemDouble(dialog_, kName, 7.0, 2));
  EXPECT_EQ(Text(kName), "7");
}

TEST_F(DialogControlsTest, AFilledTemplateIsNeverReadAsAFormat) {
  // The label's own text is the template, and ^1 marks where the first argument goes.
  SetText(kLabel, "Saved to ^1.");
  // The percent signs belong to a file name. Read as a format they would fetch arguments that were
  // not passed, so the text has to arrive unchanged.
  FormatDlgItemText(dialog_, kLabel, {TEXT("50%s%n.pdf")});
  EXPECT_EQ(Text(kLabel), "Saved to 50%s%n.pdf.");
  // The first fill replaced the mark in the label, so nothing is left to fill; other values need
  // the template text set again first.
  FormatDlgItemText(dialog_, kLabel, {TEXT("other")});
  EXPECT_EQ(Text(kLabel), "Saved to 50%s%n.pdf.") << "a second fill changes nothing";
}

TEST_F(DialogControlsTest, TheFirstInvalidFieldInTabOrderGetsTheFocusAndTheMessage) {
  platform::ClearMessageBoxLog();
  EXPECT_TRUE(ValidateDlgFields(dialog_, {{kName, TRUE}, {kInGroup, TRUE}}));
  EXPECT_TRUE(platform::MessageBoxLog().empty());

  // Five characters, so selecting the whole field is seen below as 0 to 5.
  SetText(kInGroup, "wrong");
  // IDOK has the lower id but comes after the edit in window order.
  EXPECT_FALSE(ValidateDlgFields(dialog_, {{IDOK, FALSE}, {kInGroup, FALSE}, {kName, TRUE}}));
  // IDOK stands first in the list and also has the lower id, so the edit can only have been chosen
  // by its place in the window order.
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, kInGroup));
  DWORD start = 9, end = 0;
  SendMessage(GetDlgItem(dialog_, kInGroup), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
              reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 5u);
  const auto log = platform::MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "invalid field");

  // With the focus cleared, a call that wrongly gave it to some control would be seen. The failed
  // field still brings the message, the second in a log that was not cleared.
  SetFocus(nullptr);
  EXPECT_FALSE(ValidateDlgFields(dialog_, {{999, FALSE}})) << "a field the dialog lacks still counts";
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(platform::MessageBoxLog().size(), 2u);
}

TEST_F(DialogControlsTest, PlacingInRectangles) {
  const HWND icon = GetDlgItem(dialog_, 81);
  // The area is 101 by 51, so the space around a 32 pixel icon is odd and halves downwards: left
  // is 10 + 69 / 2 = 44 and top is 20 + 19 / 2 = 29.
  const RECT area{10, 20, 111, 71};
  ASSERT_TRUE(CenterIconInRect(icon, &area));
  const RECT placed = RectOf(81);
  EXPECT_EQ(placed.left, 10 + (101 - 32) / 2);
  EXPECT_EQ(placed.top, 20 + (51 - 32) / 2);
  EXPECT_EQ(placed.right - placed.left, GetSystemMetrics(SM_CXICON));

  const HWND ok = GetDlgItem(dialog_, IDOK);
  const RECT own = RectOf(IDOK);
  const RECT bounds{0, 0, 201, 100};
  // The second rectangle only gives the size to centre, here the button's own, and the third the
  // space to centre it in.
  ASSERT_TRUE(CenterWindowInRect(ok, &own, &bounds));
  const RECT centred = RectOf(IDOK);
  EXPECT_EQ(centred.left, (201 - (own.right - own.left)) / 2);
  EXPECT_EQ(centred.top, (100 - (own.bottom - own.top)) / 2);
  EXPECT_EQ(centred.right - centred.left, own.right - own.left);

  // The margin is one and a half average characters, multiplied before it is divided: a width of 7
  // gives 21 / 2 = 10, where halving first would give 9.
  EXPECT_EQ(GetDialogMargin(), LOWORD(GetDialogBaseUnits()) * 3 / 2);
}

TEST_F(DialogControlsTest, TheOrientationIconFollowsTheCheckedRadioButton) {
  const HWND icon = GetDlgItem(dialog_, 81);
  // An icon is put in first, so that finding none afterwards proves the function took it away.
  SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, IDI_APPLICATION)), 0);
  ShowOrientationIcon(dialog_);
  EXPECT_EQ(SendMessage(icon, STM_GETICON, 0, 0), 0) << "none checked: no icon";
  SendMessage(GetDlgItem(dialog_, 83), BM_SETCHECK, BST_CHECKED, 0);
  // The call before removed the icon, so it is put back; otherwise the check at the end could not
  // tell a cleared icon from one never set.
  SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, IDI_APPLICATION)), 0);
  ShowOrientationIcon(dialog_);
  // The library's icon 15, where it has one; the resource libraries hold
  // no icons yet, so the stale icon must be gone.
  EXPECT_EQ(SendMessage(icon, STM_GETICON, 0, 0),
            reinterpret_cast<LRESULT>(LoadIcon(ProductInfo.ResourceInstance, MAKEINTRESOURCE(15))));
}

}  // namespace
}  // namespace vqxtest
