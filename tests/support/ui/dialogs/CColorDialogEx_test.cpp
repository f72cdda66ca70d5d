// The colour dialog of solid colours: its flags by constructor, the short
// dialog without custom colours (custom colours hidden, buttons moved up,
// the dialog shorter, the custom boxes erased), OK and Cancel centred
// without Help, the template from the resource library, and its answer.
#include "support/ui/dialogs/CColorDialogEx.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/user/controls.h"
#include "platform/user/painting.h"
#include "platform/user/system_parameters.h"
#include "support/base/ProductInfo.h"
#include "support/ui/WindowPlacement.h"
#include "tests/support/support_fixture.h"
#include "tests/support/ui/dialogs/modal_driver.h"

namespace vqxtest {
namespace {

using platform::ColorDialogAnswer;

// What a dialog looked like while it ran.
struct Seen {
  // Filled in while the dialog is open, because its controls are gone once DoModal returns. The
  // three flags start as true, so the checks for hidden and disabled controls cannot pass if the
  // look never took place.
  RECT ok{}, cancel{}, help{}, customLabel{}, frame{};
  bool customShown = true, addShown = true, addEnabled = true;
  std::string basicLabel;
  COLORREF customBox = 0;
};

// The rectangle is relative to the dialog, so that controls of different runs can be compared
// wherever each dialog stood on the screen.
RECT InDialog(HWND dialog, int id) {
  RECT rect{};
  GetWindowRectInParent(dialog, GetDlgItem(dialog, id), &rect);
  return rect;
}

// Tests the control's own style bit. IsWindowVisible would also depend on whether the dialog
// around it is visible.
bool Shown(HWND dialog, int id) { return GetWindowLong(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE; }

// The colour at the centre of the first custom colour box, as painted.
COLORREF FirstCustomBox(HWND dialog) {
  // Painting normally waits for the message loop. RDW_UPDATENOW has the dialog and its children
  // painted before the pixel is read.
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const RECT boxes = InDialog(dialog, COLOR_CUSTOM1);
  POINT client{0, 0};
  // The window DC counts from the corner of the frame, the rectangle of the boxes from the client
  // area. The difference between the client origin and the frame's corner, both in screen
  // coordinates, bridges the two.
  ClientToScreen(dialog, &client);
  RECT frame;
  GetWindowRect(dialog, &frame);
  HDC hdc = GetWindowDC(dialog);
  // The boxes form 8 columns and 2 rows, so a sixteenth of the width and a quarter of the height
  // hit the middle of the first one. In an area of 160 by 40 that is the point (10, 10) of a box
  // of 20 by 20.
  const COLORREF colour = GetPixel(hdc, client.x - frame.left + boxes.left + (boxes.right - boxes.left) / 16,
                                   client.y - frame.top + boxes.top + (boxes.bottom - boxes.top) / 4);
  ReleaseWindowDC(dialog, hdc);
  return colour;
}

// Makes one scripted answer: whether the dialog is accepted, the colour, and a function that
// examines the open dialog. The function keeps the pointer to `seen`, so that object must live
// until the dialog has run. A picture is written only if a name is given.
ColorDialogAnswer Look(Seen* seen, bool accept, COLORREF colour, const char* picture = nullptr) {
  return {accept, colour, [seen, picture](HWND dialog) {
            seen->ok = InDialog(dialog, IDOK);
            seen->cancel = InDialog(dialog, IDCANCEL);
            seen->help = InDialog(dialog, pshHelp);
            seen->customLabel = InDialog(dialog, COLOR_CUSTOM_LABEL);
            GetWindowRect(dialog, &seen->frame);
            seen->customShown = Shown(dialog, COLOR_CUSTOM_LABEL);
            seen->addShown = Shown(dialog, COLOR_ADD);
            seen->addEnabled = IsWindowEnabled(GetDlgItem(dialog, COLOR_ADD));
            char label[64] = {};
            GetWindowTextA(GetDlgItem(dialog, COLOR_BASIC_LABEL), label, 64);
            seen->basicLabel = label;
            seen->customBox = FirstCustomBox(dialog);
            if (picture) {
              EXPECT_TRUE(WriteTestPicture(dialog, picture));
            }
          }};
}

class ColorDialogExTest : public SupportTest {
 protected:
  // Only the first colour is set, the other fifteen are 0, which is black. Red is therefore what
  // the first box must show when the table is in use.
  COLORREF custom_[16] = {RGB(255, 0, 0)};
};

TEST_F(ColorDialogExTest, TheFlagsFollowTheConstructorAndTheCustomColours) {
  // Limits the comparison to the flags that depend on the constructor. The others in m_cc may have
  // any value here, apart from the hook flag, which is checked separately.
  const DWORD mask = CC_ANYCOLOR | CC_RGBINIT | CC_SOLIDCOLOR | CC_PREVENTFULLOPEN;
  struct Case {
    const char* name;
    CColorDialogEx dialog;
    DWORD flags;
    bool ownColours;
  };
  // Two rules cover the table: an initial colour sets CC_RGBINIT, and a missing table of custom
  // colours sets CC_PREVENTFULLOPEN. The dialogs are only constructed, never run, so m_cc is seen
  // as the constructor left it.
  const Case cases[] = {
      {"colour and custom colours", CColorDialogEx(RGB(1, 2, 3), custom_, nullptr, 0), CC_RGBINIT | CC_SOLIDCOLOR,
       true},
      {"colour, custom colours null", CColorDialogEx(RGB(1, 2, 3), static_cast<COLORREF*>(nullptr), nullptr, 0),
       CC_RGBINIT | CC_SOLIDCOLOR | CC_PREVENTFULLOPEN, false},
      {"colour only", CColorDialogEx(RGB(1, 2, 3), nullptr, 0), CC_RGBINIT | CC_SOLIDCOLOR | CC_PREVENTFULLOPEN, false},
      {"custom colours only", CColorDialogEx(custom_, nullptr, 0), CC_SOLIDCOLOR, true},
      {"nothing", CColorDialogEx(nullptr, 0), CC_SOLIDCOLOR | CC_PREVENTFULLOPEN, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.dialog.m_cc.Flags & mask, c.flags) << c.name;
    // Compares addresses: the dialog must use the caller's own array, since the common dialog
    // writes changed custom colours back through this pointer.
    EXPECT_EQ(c.dialog.m_cc.lpCustColors == custom_, c.ownColours) << c.name;
    EXPECT_TRUE(c.dialog.m_cc.Flags & CC_ENABLEHOOK) << c.name;
  }
}

TEST_F(ColorDialogExTest, WithoutCustomColoursTheDialogShrinksAndWithoutHelpCentresItsButtons) {
  // Three runs to compare: `standing` with Help is the unchanged layout, `full` has custom colours
  // but no Help, and `shrunk` has neither. The answers are taken in the order of the DoModal
  // calls, so both orders have to match.
  Seen standing, full, shrunk;
  platform::ScriptColorDialogs(
      {Look(&standing, false, 0), Look(&full, false, 0), Look(&shrunk, true, RGB(0, 128, 0), "color_dialog_short")});
  CColorDialogEx withHelp(custom_, nullptr, 0);
  // Must be set before DoModal. It keeps the Help button enabled, and this run then provides the
  // reference positions.
  withHelp.m_cc.Flags |= CC_SHOWHELP;
  EXPECT_EQ(withHelp.DoModal(), IDCANCEL);
  CColorDialogEx withCustom(RGB(10, 20, 30), custom_, nullptr, 0);
  EXPECT_EQ(withCustom.DoModal(), IDCANCEL);
  CColorDialogEx plain(RGB(10, 20, 30), nullptr, 0);
  EXPECT_EQ(plain.DoModal(), IDOK);
  // The colour comes from the scripted answer, not from the initial RGB(10, 20, 30).
  EXPECT_EQ(plain.GetColor(), RGB(0, 128, 0));

  // With Help enabled nothing moves: the standard places.
  EXPECT_LT(standing.cancel.right, standing.help.left);
  EXPECT_TRUE(standing.customShown);
  EXPECT_EQ(standing.basicLabel, "&Basic colors:");
  EXPECT_EQ(standing.customBox, RGB(255, 0, 0)) << "the custom colours are painted";

  // Help disabled: OK and Cancel move right by half the way from Cancel's
  // right to Help's, so that the pair is centred where the three stood.
  const int dx = (standing.help.right - standing.cancel.right) / 2;
  EXPECT_EQ(full.ok.left, standing.ok.left + dx);
  EXPECT_EQ(full.cancel.right, standing.cancel.right + dx);
  EXPECT_EQ(full.ok.top, standing.ok.top) << "custom colours given: no shrinking";
  EXPECT_EQ(full.frame.bottom - full.frame.top, standing.frame.bottom - standing.frame.top);

  // No custom colours: they are hidden, the buttons move up into their
  // place and the dialog is as much shorter; the boxes stay erased.
  EXPECT_FALSE(shrunk.customShown);
  EXPECT_FALSE(shrunk.addShown);
  EXPECT_FALSE(shrunk.addEnabled);
  EXPECT_EQ(shrunk.basicLabel, "&Colors:");
  EXPECT_EQ(shrunk.ok.top, standing.customLabel.top);
  // Help moves up together with OK, although it is disabled, so the row of buttons stays level.
  EXPECT_EQ(shrunk.help.top, shrunk.ok.top);
  EXPECT_EQ(shrunk.ok.left, full.ok.left) << "and centred as well";
  // The way the buttons moved up must equal the height the dialog lost. If OK went from 200 to
  // 140, dy is 60 and the frame is 60 lower, while its width is unchanged.
  const int dy = standing.ok.top - shrunk.ok.top;
  EXPECT_GT(dy, 0);
  EXPECT_EQ((standing.frame.bottom - standing.frame.top) - (shrunk.frame.bottom - shrunk.frame.top), dy);
  EXPECT_EQ(shrunk.frame.right - shrunk.frame.left, standing.frame.right - standing.frame.left);
  // The pixel is taken where the first box would be. The colour of the dialog's background there
  // shows that nothing painted the box again, even after a forced redraw.
  EXPECT_EQ(shrunk.customBox, GetSysColor(COLOR_BTNFACE)) << "the custom boxes are erased";

  const auto log = platform::ColorDialogLog();
  // One entry for each run, in order, so index 2 is the dialog with neither Help nor custom
  // colours. The size is asserted first because the index would otherwise reach past the end.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2].initial, RGB(10, 20, 30));
  EXPECT_FALSE(log[2].flags & CC_ENABLETEMPLATE);
}

TEST_F(ColorDialogExTest, ATemplateOfTheResourceLibraryIsUsedWhenItHasOne) {
  UseTestStrings();
  HWND seen = nullptr;
  bool laidOut = false;
  // Two answers for the two dialogs below. An empty colour leaves the dialog's own colour as it
  // is, which is how the initial colour can come back from GetColor.
  platform::ScriptColorDialogs({{true, std::nullopt,
                                 [&](HWND dialog) {
                                   seen = dialog;
                                   laidOut = GetDlgItem(dialog, 16) != nullptr;  // the laid-out test dialog
                                 }},
                                {false, std::nullopt, {}}});
  // The last argument is the id of a dialog template. If the resource library has it, the dialog
  // runs with CC_ENABLETEMPLATE and the control 16 can be found in it.
  CColorDialogEx fromLibrary(RGB(1, 1, 1), custom_, nullptr, 210);
  EXPECT_EQ(fromLibrary.DoModal(), IDOK);
  EXPECT_EQ(fromLibrary.GetColor(), RGB(1, 1, 1)) << "accepted as shown: the initial colour";
  EXPECT_TRUE(laidOut);
  EXPECT_TRUE(platform::ColorDialogLog()[0].flags & CC_ENABLETEMPLATE);

  // No template has this id. The dialog must still open, without the template flag, and not fail
  // for want of the resource.
  CColorDialogEx missing(RGB(1, 1, 1), custom_, nullptr, 4242);
  EXPECT_EQ(missing.DoModal(), IDCANCEL);
  EXPECT_FALSE(platform::ColorDialogLog()[1].flags & CC_ENABLETEMPLATE) << "the standard dialog instead";
}

}  // namespace
}  // namespace vqxtest
