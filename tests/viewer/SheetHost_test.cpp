// The viewer's sheet as the host of its pages: a tab for each page in the
// order of the page set, each page's window made when its tab is first
// chosen, tabs chosen by the mouse and by the keys, a page whose input is
// not valid keeping its tab and the window, and Apply following the pages'
// changes. Pictures of the sheet with its tabs go into the build's
// test-pictures folder.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/message_queue.h"
#include "platform/user/messagebox.h"
#include "platform/user/resources.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/protocol/HandlerPlugin.h"
#include "support/ui/WindowPlacement.h"
#include "tests/viewer/sheet_fixture.h"
#include "viewer/CPdfPropSheet.h"

namespace {

// The tab captions of the pages (resource strings).
const std::map<SheetPage, UINT> kCaptions = {
    {SheetPage::Preview, 10310},  {SheetPage::Fonts, 10320}, {SheetPage::DocInfo, 10321},
    {SheetPage::Security, 10429}, {SheetPage::Links, 10447}, {SheetPage::Bookmarks, 10477},
    {SheetPage::Settings, 10201}, {SheetPage::About, 10326},
};

// A page the test adds to the sheet: it records the sheet's notifications
// and lets itself be left and applied as the test says.
class TestPage : public CSheetPage {
 public:
  TestPage() : CSheetPage(0, 0) {}
  bool leaveOk = true;
  bool applyOk = true;
  std::vector<std::string> calls;
  using CSheetPage::SetModified;

  PROPSHEETPAGEA Description() {
    PROPSHEETPAGEA page = Describe(nullptr);
    page.dwFlags |= PSP_DLGINDIRECT;
    page.pResource = reinterpret_cast<const DLGTEMPLATE*>(template_.data());
    page.pszTitle = "Test page";
    return page;
  }

 protected:
  void OnSetActive() override { calls.push_back("active"); }
  BOOL OnKillActive() override {
    calls.push_back("leave");
    return leaveOk;
  }
  BOOL OnApply() override {
    calls.push_back("apply");
    return applyOk;
  }
  void OnReset() override { calls.push_back("reset"); }

 private:
  std::vector<WORD> template_ = {LOWORD(WS_CHILD), HIWORD(WS_CHILD), 0, 0, 0, 0, 0, 0, 50, 50, 0, 0, 0};
};

HWND Tabs(HWND sheet) { return GetDlgItem(sheet, CPdfPropSheet::kPageFrame); }
int TabCount(HWND sheet) { return static_cast<int>(SendMessageA(Tabs(sheet), TCM_GETITEMCOUNT, 0, 0)); }
int CurrentTab(HWND sheet) { return static_cast<int>(SendMessageA(Tabs(sheet), TCM_GETCURSEL, 0, 0)); }
HWND PageWindow(HWND sheet, int index) {
  return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_INDEXTOHWND, static_cast<WPARAM>(index), 0));
}

std::string TabText(HWND sheet, int index) {
  char text[256] = "";
  TCITEMA item = {};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(Tabs(sheet), TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  return text;
}

std::string Caption(SheetPage page) {
  char text[256] = "";
  (void)LoadStringA(ProductInfo.ResourceInstance, kCaptions.at(page), text, sizeof text);
  return text;
}

// The visible pages' indexes.
std::vector<int> ShownPages(HWND sheet) {
  std::vector<int> shown;
  for (int i = 0; i < TabCount(sheet); ++i)
    if (PageWindow(sheet, i) && IsWindowVisible(PageWindow(sheet, i))) shown.push_back(i);
  return shown;
}

// A click on the tab, through the window's loop.
void ClickTab(HWND sheet, int index) {
  RECT rect = {};
  SendMessageA(Tabs(sheet), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
  PostMessageA(Tabs(sheet), WM_LBUTTONDOWN, MK_LBUTTON,
               MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
}

// A key pressed with Control (and Shift) held, as the keyboard gives it to
// the window with the focus.
void PressControlKey(BYTE key, bool shift = false) {
  keybd_event(VK_CONTROL, 0, 0, 0);
  if (shift) keybd_event(VK_SHIFT, 0, 0, 0);
  keybd_event(key, 0, 0, 0);
  keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
  if (shift) keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
}

class SheetHostTest : public vqxtest::SheetTest {};

// Every page of the set has its tab, in the set's order, with its caption;
// the first is shown in the display area of the tabs, the others are made
// only when they are chosen. A sheet that only lends its pages lends them
// in the same order.
TEST_F(SheetHostTest, EveryPageOfTheSetHasItsTabInOrder) {
  struct Case {
    int mode;
    DWORD compatibility;
  };
  const Case cases[] = {{HANDLER_MODE_VIEWER, 0},
                        {HANDLER_MODE_VIEWER, 0x2 | 0x100 | 0x20000},
                        {HANDLER_MODE_PROPERTIES, 0x8},
                        {HANDLER_MODE_DEVICE, 0},
                        {HANDLER_MODE_DOCUMENT, 0x20000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " compatibility " << c.compatibility);
    MutableProductInfo().Compatibility = c.compatibility;
    CPdfPropSheet sheet("Vellumpage PDF", nullptr, c.mode);
    const std::vector<SheetPage> set = SheetPageSet(c.mode, c.compatibility);
    ASSERT_EQ(sheet.GetTabs(), set);
    std::vector<PROPSHEETPAGEW> lent(set.size());
    ASSERT_EQ(sheet.CopyPagesW(lent.data()), static_cast<int>(set.size()));
    for (size_t i = 0; i < set.size(); ++i) EXPECT_EQ(lent[i].pszTitle, MAKEINTRESOURCEW(kCaptions.at(set[i]))) << i;
    if (c.mode == HANDLER_MODE_DEVICE || c.mode == HANDLER_MODE_DOCUMENT) continue;

    DuringWindow([&] {
      HWND window = sheet.GetSafeHwnd();
      ASSERT_EQ(TabCount(window), static_cast<int>(set.size()));
      for (size_t i = 0; i < set.size(); ++i) EXPECT_EQ(TabText(window, static_cast<int>(i)), Caption(set[i])) << i;
      EXPECT_EQ(CurrentTab(window), 0);
      EXPECT_EQ(sheet.GetActivePage(), set.front());
      EXPECT_EQ(ShownPages(window), std::vector<int>{0});
      for (size_t i = 1; i < set.size(); ++i) EXPECT_EQ(PageWindow(window, static_cast<int>(i)), nullptr) << i;
      EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(window, PSM_GETTABCONTROL, 0, 0)), Tabs(window));

      RECT area = {};
      RECT page = {};
      GetWindowRectInParent(window, Tabs(window), &area);
      SendMessageA(Tabs(window), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
      GetWindowRectInParent(window, PageWindow(window, 0), &page);
      EXPECT_EQ((std::vector<LONG>{page.left, page.top, page.right, page.bottom}),
                (std::vector<LONG>{area.left, area.top, area.right, area.bottom}))
          << "the page fills the display area";
      if (c.mode == HANDLER_MODE_VIEWER && c.compatibility == 0) Picture(window, "tabs");
      EndDialog(window, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  }
}

// A click chooses a tab; Ctrl+Tab and Ctrl+Page Down the next one,
// Ctrl+Shift+Tab and Ctrl+Page Up the one before, going round; the arrow
// keys move along the tabs while the tab control has the focus. The page
// left is hidden, the one chosen shown; a resized window resizes them.
TEST_F(SheetHostTest, TabsAreChosenByTheMouseAndTheKeys) {
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_VIEWER);
  const std::vector<SheetPage>& tabs = sheet.GetTabs();
  const int about = static_cast<int>(tabs.size()) - 1;
  ASSERT_EQ(tabs[static_cast<size_t>(about)], SheetPage::About);
  std::vector<SheetPage> chosen;
  std::vector<std::vector<int>> shown;
  auto note = [&](HWND window) {
    chosen.push_back(sheet.GetActivePage());
    shown.push_back(ShownPages(window));
  };
  RECT before = {}, after = {};
  HWND window = nullptr;
  InTurn({
      [&] {
        window = sheet.GetSafeHwnd();
        SetFocus(Tabs(window));
        ClickTab(window, about);
      },
      [&] {
        note(window);
        Picture(window, "tabs_about");
        PressControlKey(VK_TAB);
      },
      [&] {
        note(window);
        PressControlKey(VK_TAB, true);
      },
      [&] {
        note(window);
        PressControlKey(VK_NEXT);
      },
      [&] {
        note(window);
        PressControlKey(VK_PRIOR);
      },
      [&] {
        note(window);
        PostMessageA(Tabs(window), WM_KEYDOWN, VK_LEFT, 1);
      },
      [&] {
        note(window);
        EXPECT_TRUE(sheet.SetActivePage(SheetPage::Fonts));
        EXPECT_FALSE(sheet.SetActivePage(static_cast<SheetPage>(99)));
        note(window);
        HWND page = PageWindow(window, CurrentTab(window));
        GetWindowRect(page, &before);
        RECT frame = {};
        GetWindowRect(window, &frame);
        MoveWindow(window, frame.left, frame.top, frame.right - frame.left + 40, frame.bottom - frame.top + 30, TRUE);
        GetWindowRect(page, &after);
        EndDialog(window, IDCANCEL);
      },
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  const int settings = about - 1;
  EXPECT_EQ(chosen, (std::vector<SheetPage>{SheetPage::About, SheetPage::Preview, SheetPage::About, SheetPage::Preview,
                                            SheetPage::About, SheetPage::Settings, SheetPage::Fonts}));
  EXPECT_EQ(shown, (std::vector<std::vector<int>>{{about}, {0}, {about}, {0}, {about}, {settings}, {1}}));
  EXPECT_EQ(after.right - after.left, before.right - before.left + 40) << "the pages grow with the window";
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 30);
}

// A page whose input is not valid keeps its tab and, on OK, the window;
// a page that refuses to apply keeps the window too. OK applies every page
// made so far; Cancel resets them.
TEST_F(SheetHostTest, APageThatRefusesKeepsItsTabAndTheWindow) {
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_PROPERTIES);
  TestPage page;
  sheet.AddPage(page.Description());
  const int own = static_cast<int>(sheet.GetTabs().size());
  bool openAfterRefusals = false;
  std::vector<std::string> whileRefusing;
  HWND window = nullptr;
  InTurn({
      [&] {
        window = sheet.GetSafeHwnd();
        EXPECT_EQ(TabText(window, own), "Test page");
        SetFocus(Tabs(window));
        ClickTab(window, own);
      },
      [&] {
        ASSERT_EQ(CurrentTab(window), own);
        page.leaveOk = false;
        ClickTab(window, 0);
        PressControlKey(VK_TAB);
        EXPECT_FALSE(sheet.SetActivePage(SheetPage::About));
        PostMessageA(window, WM_COMMAND, IDOK, 0);
      },
      [&] {
        EXPECT_EQ(CurrentTab(window), own) << "the page kept its tab";
        EXPECT_EQ(ShownPages(window), std::vector<int>{own});
        page.leaveOk = true;
        page.applyOk = false;
        PostMessageA(window, WM_COMMAND, IDOK, 0);
      },
      [&] {
        openAfterRefusals = IsWindow(window) && sheet.GetSafeHwnd() == window;
        whileRefusing = page.calls;
        page.calls.clear();
        page.applyOk = true;
        PostMessageA(window, WM_COMMAND, IDOK, 0);
      },
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_TRUE(openAfterRefusals);
  EXPECT_EQ(whileRefusing, (std::vector<std::string>{"active", "leave", "leave", "leave", "leave", "leave", "apply"}))
      << "a click, Ctrl+Tab, SetActivePage and OK each asked the page; then OK applied it";
  EXPECT_EQ(page.calls, (std::vector<std::string>{"leave", "apply"}));

  // Cancel: the pages made drop their input.
  page.calls.clear();
  DuringWindow([&] {
    window = sheet.GetSafeHwnd();
    ClickTab(window, own);
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(page.calls, (std::vector<std::string>{"active", "reset"}));
}

// A page of another module that answers PSN_APPLY with PSNRET_INVALID: the
// window stays open and shows it, though another page was shown.
bool g_invalid = true;
INT_PTR CALLBACK InvalidPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != PSN_APPLY)
    return message == WM_INITDIALOG;
  SetWindowLongPtrA(page, DWLP_MSGRESULT, g_invalid ? PSNRET_INVALID : PSNRET_NOERROR);
  return TRUE;
}

TEST_F(SheetHostTest, APageThatFindsItsInputInvalidOnApplyIsBroughtToTheFront) {
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_PROPERTIES);
  TestPage shape;
  PROPSHEETPAGEA foreign = shape.Description();
  foreign.pfnDlgProc = InvalidPageProc;
  sheet.AddPage(foreign);
  const int own = static_cast<int>(sheet.GetTabs().size());
  g_invalid = true;
  int shownAfterRefusal = -1;
  HWND window = nullptr;
  InTurn({
      [&] {
        window = sheet.GetSafeHwnd();
        ClickTab(window, own);
      },
      [&] { ClickTab(window, 0); },
      [&] {
        ASSERT_EQ(CurrentTab(window), 0);
        PostMessageA(window, WM_COMMAND, IDOK, 0);
      },
      [&] {
        shownAfterRefusal = CurrentTab(window);
        EXPECT_EQ(ShownPages(window), std::vector<int>{own});
        g_invalid = false;
        PostMessageA(window, WM_COMMAND, IDOK, 0);
      },
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(shownAfterRefusal, own);
}

// A page's change enables Apply until every changed page is unchanged or
// applied; Apply applies the pages and keeps the window open.
TEST_F(SheetHostTest, APagesChangeEnablesApply) {
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_PROPERTIES);
  TestPage page;
  TestPage other;
  sheet.AddPage(page.Description());
  sheet.AddPage(other.Description());
  const int own = static_cast<int>(sheet.GetTabs().size());
  std::vector<bool> enabled;
  DuringWindow([&] {
    HWND window = sheet.GetSafeHwnd();
    HWND apply = GetDlgItem(window, CPdfPropSheet::kApplyButton);
    enabled.push_back(IsWindowEnabled(apply));
    ClickTab(window, own + 1);
    DuringWindow([&, window, apply] {
      ClickTab(window, own);
      DuringWindow([&, window, apply] {
        page.SetModified(TRUE);
        enabled.push_back(IsWindowEnabled(apply));
        other.SetModified(TRUE);
        page.SetModified(FALSE);
        enabled.push_back(IsWindowEnabled(apply));
        other.SetModified(FALSE);
        enabled.push_back(IsWindowEnabled(apply));
        page.SetModified(TRUE);
        page.calls.clear();
        other.calls.clear();
        SendMessageA(window, WM_COMMAND, CPdfPropSheet::kApplyButton, 0);
        enabled.push_back(IsWindowEnabled(apply));
        enabled.push_back(sheet.GetSafeHwnd() == window);
        EndDialog(window, IDCANCEL);
      });
    });
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(enabled, (std::vector<bool>{false, true, true, false, false, true}));
  EXPECT_EQ(page.calls, (std::vector<std::string>{"leave", "apply"}));
  EXPECT_EQ(other.calls, (std::vector<std::string>{"apply"}));
}

}  // namespace
