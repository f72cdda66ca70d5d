// The control under a point and the tool tips of a dialog's controls: the
// tables attached, labels lying around edits, disabled controls, strings
// of several lines, both notification forms, and a table copy that fails.
#include "support/ui/dialogs/CDialogToolTips.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/codepage.h"
#include "platform/base/memory.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messagebox.h"
#include "platform/user/metrics.h"
#include "support/base/ProductInfo.h"
#include "support/ui/dialogs/DialogToolHit.h"
#include "tests/support/ui/dialogs/dialog_fixture.h"

namespace vqxtest {
namespace {

// Pairs of control id and string id, ended by {0, 0}. One string may serve several controls, as
// 30001 does for 11 and 12. A string id of 0 in an entry with a control id means that this control
// has no tip; it does not end the table.
const DialogTipEntry kTips[] = {{10, 30002}, {11, 30001}, {12, 30001}, {13, 30004}, {15, 0}, {16, 30003}, {0, 0}};

class ToolTipTest : public LaidOutDialogTest {
 protected:
  // The tip the dialog would show for the mouse at `point`: the hit test,
  // then TTN_NEEDTEXTA; "<none>" when no tool is there.
  std::string TipAt(CDialogToolTips& tips, POINT point) {
    TOOLINFO info{};
    const INT_PTR id = tips.OnToolHitTest(point, &info);
    if (id == -1) return "<none>";
    // The hit test supplies no text itself. This value makes the tool tip window ask for it with
    // TTN_NEEDTEXT when the tip is about to show.
    EXPECT_EQ(info.lpszText, LPSTR_TEXTCALLBACK);
    TOOLTIPTEXTA notify{};
    // The tool's id, here the handle of the control, travels on as the sender of the notification.
    // Together with TTF_IDISHWND in the flags it tells the handler which control is meant.
    notify.hdr = {tips.GetTipWindow(), info.uId, TTN_NEEDTEXTA};
    notify.uFlags = info.uFlags;
    // The module handle and the result start with values other than zero, so the zeros checked
    // below must have been written by the handler.
    notify.hinst = reinterpret_cast<HINSTANCE>(1);
    LRESULT result = 5;
    EXPECT_TRUE(tips.OnNeedTextA(&notify, &result));
    EXPECT_EQ(result, 0);
    if (!notify.lpszText) return "";
    // With a module handle the tool tip window would take lpszText for a string resource, so it
    // must be null when the text itself is handed over.
    EXPECT_EQ(notify.hinst, nullptr);
    return platform::Utf8FromAnsi(notify.lpszText);
  }
};

TEST_F(LaidOutDialogTest, TheControlUnderAPointPrefersInputControlsOverLabels) {
  struct Case {
    const char* name;
    POINT point;
    BOOL includeDisabled;
    int id;  // -2: none
  };
  // A lambda called on the spot, so that the client rectangle can be const. Its right edge gives
  // the last case a point in an empty corner.
  const RECT dialogClient = [&] {
    RECT r;
    GetClientRect(dialog_, &r);
    return r;
  }();
  // Where controls overlap, the edit wins over the label or group box around it, and the corner
  // points reach the outer control. The id 0xFFFF is the usual one for labels that nothing refers
  // to, and such a label is not reported.
  const Case cases[] = {
      {"an edit inside its label", CentreOf(kName), FALSE, kName},
      {"the label around it", CornerOf(kLabel), FALSE, kLabel},
      {"a disabled edit", CentreOf(kDisabledEdit), FALSE, -2},
      {"a disabled edit, asked for", CentreOf(kDisabledEdit), TRUE, kDisabledEdit},
      {"an edit inside a group box", CentreOf(kInGroup), FALSE, kInGroup},
      {"the group box itself", CornerOf(kGroup), FALSE, kGroup},
      {"an unnamed label", CentreOf(0xFFFF), FALSE, -2},
      {"nothing there", {dialogClient.right - 2, 2}, FALSE, -2},
  };
  for (const Case& c : cases) {
    const HWND found = FindDlgItemAtPoint(dialog_, c.point.x, c.point.y, c.includeDisabled);
    // An id of -2 stands for no control and is turned into a null handle here.
    EXPECT_EQ(found, c.id == -2 ? nullptr : GetDlgItem(dialog_, c.id)) << c.name;
  }
  // With the edit hidden, the same point falls through to the label that lies around it.
  ShowWindow(GetDlgItem(dialog_, kName), SW_HIDE);
  EXPECT_EQ(FindDlgItemAtPoint(dialog_, CentreOf(kName).x, CentreOf(kName).y, FALSE), GetDlgItem(dialog_, kLabel))
      << "a hidden control gives way to the label under it";
}

TEST_F(LaidOutDialogTest, AChildWindowIsItsOwnLastAnswer) {
  const HWND group = GetDlgItem(dialog_, kGroup);
  // The group box as a window of its own: no children, a child itself.
  EXPECT_EQ(FindDlgItemAtPoint(group, 2, 2, FALSE), group);
  EXPECT_EQ(FindDlgItemAtPoint(group, -5, -5, FALSE), nullptr);
  EXPECT_EQ(FindDlgItemAtPoint(dialog_, -5, -5, FALSE), nullptr) << "a top-level dialog is never the answer";
}

TEST_F(LaidOutDialogTest, ToolInfoNamesTheControlAndMarksWhatIsNoButton) {
  TOOLINFO info{};
  EXPECT_EQ(FillToolInfoAtPoint(dialog_, CentreOf(kName).x, CentreOf(kName).y, &info), kName);
  EXPECT_EQ(info.hwnd, dialog_);
  EXPECT_EQ(info.uId, reinterpret_cast<UINT_PTR>(GetDlgItem(dialog_, kName)));
  // An edit gets the additional mark kToolNotButton. The OK button below has TTF_IDISHWND alone.
  EXPECT_EQ(info.uFlags, TTF_IDISHWND | kToolNotButton);

  TOOLINFO button{};
  EXPECT_EQ(FillToolInfoAtPoint(dialog_, CentreOf(IDOK).x, CentreOf(IDOK).y, &button), IDOK);
  EXPECT_EQ(button.uFlags, static_cast<UINT>(TTF_IDISHWND));

  TOOLINFO none{};
  EXPECT_EQ(FillToolInfoAtPoint(dialog_, CentreOf(kDisabledEdit).x, CentreOf(kDisabledEdit).y, &none), -1);
  // When no control is found the structure is left as it came, here all zero.
  EXPECT_EQ(none.hwnd, nullptr);
}

TEST_F(ToolTipTest, EachControlShowsItsStringAndLabelsGiveWayToTheirEdits) {
  CDialogToolTips tips;
  ASSERT_TRUE(tips.Attach(dialog_, kTips));
  ASSERT_NE(tips.GetTipWindow(), nullptr);
  EXPECT_EQ(TipAt(tips, CentreOf(kName)), "Your name") << "the edit, not the label around it";
  EXPECT_EQ(TipAt(tips, CornerOf(kLabel)), "The label");
  // The disabled edit is already turned down by the hit test, while the control with string 0
  // below is a tool that gets an empty text.
  EXPECT_EQ(TipAt(tips, CentreOf(kDisabledEdit)), "<none>") << "a disabled control gives no tip";
  EXPECT_EQ(TipAt(tips, CentreOf(kInGroup)), "") << "string 0: no tip";
  EXPECT_EQ(TipAt(tips, CentreOf(kList)), "") << "no entry: no tip";
  EXPECT_EQ(TipAt(tips, CentreOf(kCheck)), "Check this");
}

TEST_F(ToolTipTest, ATipOfSeveralLinesWidensTheTipWindowToTheScreen) {
  CDialogToolTips tips;
  ASSERT_TRUE(tips.Attach(dialog_, kTips));
  const HWND tip = tips.GetTipWindow();
  // A width of -1 means that no limit is set. A tool tip window breaks its text into lines only
  // once a maximum width has been set.
  EXPECT_EQ(SendMessage(tip, TTM_GETMAXTIPWIDTH, 0, 0), -1);
  EXPECT_EQ(TipAt(tips, CentreOf(kInGroup)), "");
  EXPECT_EQ(SendMessage(tip, TTM_GETMAXTIPWIDTH, 0, 0), -1) << "no tip: the window is left";
  EXPECT_EQ(TipAt(tips, CentreOf(kCombo)), "First line\nSecond line");
  // Set only when a text with a line break arrives. The full width of the screen lets the break in
  // the string divide the lines, not a narrow limit.
  EXPECT_EQ(SendMessage(tip, TTM_GETMAXTIPWIDTH, 0, 0), GetSystemMetrics(SM_CXSCREEN));
}

TEST_F(ToolTipTest, TheWideNotificationGetsTheSameTip) {
  CDialogToolTips tips;
  ASSERT_TRUE(tips.Attach(dialog_, kTips));
  TOOLINFO info{};
  ASSERT_EQ(tips.OnToolHitTest(CentreOf(kCombo), &info), kCombo);
  TOOLTIPTEXTW notify{};
  notify.hdr = {tips.GetTipWindow(), info.uId, TTN_NEEDTEXTW};
  notify.uFlags = info.uFlags;
  LRESULT result = 5;
  EXPECT_TRUE(tips.OnNeedTextW(&notify, &result));
  EXPECT_EQ(result, 0);
  ASSERT_NE(notify.lpszText, nullptr);
  EXPECT_EQ(std::u16string(notify.lpszText), u"First line\nSecond line");

  // Without TTF_IDISHWND the tool is no control: no tip, the text as it came.
  TOOLTIPTEXTW other{};
  other.hdr = {tips.GetTipWindow(), info.uId, TTN_NEEDTEXTW};
  // The notification counts as handled even though no text is given. Its flags are 0, so the id
  // may not be taken for a window handle.
  EXPECT_TRUE(tips.OnNeedTextW(&other, &result));
  EXPECT_EQ(other.lpszText, nullptr);
}

TEST_F(ToolTipTest, TablesAddUpForOneDialogAndAnotherDialogDropsThem) {
  CDialogToolTips tips;
  // kName stands in both tables with different strings, to show that the table attached first is
  // searched first. kList is only in this one.
  const DialogTipEntry second[] = {{kList, 30005}, {kName, 30005}, {0, 0}};
  ASSERT_TRUE(tips.Attach(dialog_, kTips));
  ASSERT_TRUE(tips.Attach(dialog_, second));
  EXPECT_EQ(TipAt(tips, CentreOf(kList)), "From the second table");
  EXPECT_EQ(TipAt(tips, CentreOf(kName)), "Your name") << "the first table's entry comes first";

  const HWND other = CreateDialogParam(ProductInfo.ResourceInstance, MAKEINTRESOURCE(kTemplate), nullptr, nullptr, 0);
  ASSERT_NE(other, nullptr);
  // Has to be read before the next Attach, which replaces the tool tip window.
  const HWND firstTip = tips.GetTipWindow();
  // Attaching to a different dialog detaches the first one together with its tables. Only
  // attaching to the same dialog again adds a table.
  ASSERT_TRUE(tips.Attach(other, second));
  EXPECT_FALSE(IsWindow(firstTip)) << "the first dialog's tool tips are disabled";
  EXPECT_EQ(tips.GetDialog(), other);
  EXPECT_EQ(TipAt(tips, CentreOf(kCheck)), "") << "the first dialog's table is gone";
  EXPECT_EQ(TipAt(tips, CentreOf(kList)), "From the second table");
  // Detached before the dialog is destroyed, while both windows still exist.
  tips.Detach();
  EXPECT_EQ(tips.GetTipWindow(), nullptr);
  TOOLINFO info{};
  EXPECT_EQ(tips.OnToolHitTest(CentreOf(kList), &info), -1) << "detached: no tool";
  DestroyWindow(other);
}

TEST_F(ToolTipTest, ATableThatCannotBeCopiedLeavesTheTipsAsTheyWere) {
  CDialogToolTips tips;
  ASSERT_TRUE(tips.Attach(dialog_, kTips));
  const DialogTipEntry second[] = {{kList, 30005}, {0, 0}};
  // Makes the copy of the table fail in the Attach that follows.
  platform::InjectMemoryFault(platform::MemoryFaultOp::Alloc);
  EXPECT_FALSE(tips.Attach(dialog_, second));
  // Cleared before the checks, which need memory for their own strings.
  platform::ClearMemoryFaults();
  EXPECT_EQ(TipAt(tips, CentreOf(kName)), "Your name");
  // The failed table must have added nothing, not even its first entry, while the tips attached
  // earlier still work.
  EXPECT_EQ(TipAt(tips, CentreOf(kList)), "");
  // Without a structure to fill in there is no tool to report, even over a control that has a tip.
  EXPECT_EQ(tips.OnToolHitTest(CentreOf(kName), nullptr), -1);
}

}  // namespace
}  // namespace vqxtest
