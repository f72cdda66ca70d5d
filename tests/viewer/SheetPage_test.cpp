// A page of the viewer's sheet as the sheet sees it: a child dialog made
// from the page's description, answering the sheet's notifications.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/user/dialog.h"
#include "platform/user/window.h"
#include "viewer/pages/CSheetPage.h"

namespace {

// An empty child dialog: style, extended style, no items, a place; no
// menu, class or title.
std::vector<WORD> ChildTemplate() {
  // The style is a DWORD but the template is an array of WORDs, so it goes in as two halves, the
  // low one first, as the dialog manager reads them from memory.
  const DWORD style = WS_CHILD;
  return {LOWORD(style), HIWORD(style), 0, 0, 0, 0, 0, 0, 100, 50, 0, 0, 0};
}

// Logs its overrides in the order the sheet's notifications reach them. The one flag `valid`
// decides the answers of both OnKillActive and OnApply, so a test turns a page from accepting to
// refusing in a single step.
class RecordingPage : public CSheetPage {
 public:
  RecordingPage() : CSheetPage(304, 10321) {}
  BOOL valid = TRUE;
  std::vector<const char*> calls;
  using CSheetPage::SetModified;

 protected:
  BOOL OnInitDialog() override {
    calls.push_back("init");
    return TRUE;
  }
  void OnSetActive() override { calls.push_back("active"); }
  BOOL OnKillActive() override {
    calls.push_back("leave");
    return valid;
  }
  BOOL OnApply() override {
    calls.push_back("apply");
    return valid;
  }
  void OnReset() override { calls.push_back("reset"); }
  // Claims WM_COMMAND alone; FALSE for the rest leaves those messages to the base class and the
  // dialog manager.
  BOOL OnMessage(UINT message, WPARAM, LPARAM) override {
    if (message == WM_COMMAND) {
      calls.push_back("command");
      return TRUE;
    }
    return FALSE;
  }
};

// The sheet's side: a window that keeps the pages' PSM_ messages.
std::vector<std::pair<UINT, WPARAM>> g_sheetMessages;
LRESULT CALLBACK SheetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Kept messages stop here with 0. The page's window travels in wParam, which is how a sheet
  // tells which page changed.
  if (message == PSM_CHANGED || message == PSM_UNCHANGED) {
    g_sheetMessages.emplace_back(message, wParam);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class SheetPageTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = SheetProc;
    windowClass.lpszClassName = "SheetPageTestSheet";
    // Runs again for each test, and its result is not looked at: what counts is that the window
    // below can be made from the class.
    RegisterClassA(&windowClass);
    sheet_ = CreateWindowExA(0, "SheetPageTestSheet", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    // A fatal failure here keeps the test body from running with no parent for its pages.
    ASSERT_NE(sheet_, nullptr);
    // The list is global and outlives a test, so it is emptied before the body starts.
    g_sheetMessages.clear();
  }
  void TearDown() override { DestroyWindow(sheet_); }

  // Made as a sheet makes its pages.
  HWND Create(CSheetPage& page) {
    // The dialog gets the address of this local description, whose lParam in turn holds the page
    // object. That works because WM_INITDIALOG is sent before the create call returns, while the
    // local still exists.
    PROPSHEETPAGEA description = page.Describe(nullptr);
    return CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(template_.data()), sheet_,
                                      description.pfnDlgProc, reinterpret_cast<LPARAM>(&description));
  }
  // The page's answer, as the dialog manager hands it back from its
  // DWLP_MSGRESULT.
  LRESULT Notify(HWND page, UINT code) {
    PSHNOTIFY notification = {{sheet_, 0, code}, 0};
    return SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notification));
  }

  HWND sheet_ = nullptr;
  std::vector<WORD> template_ = ChildTemplate();
};

TEST_F(SheetPageTest, TheDescriptionNamesTheTemplateTheCaptionAndThePage) {
  RecordingPage page;
  const PROPSHEETPAGEA description = page.Describe(reinterpret_cast<HINSTANCE>(0x1000));
  EXPECT_EQ(description.dwSize, sizeof(PROPSHEETPAGEA));
  // Masked, so that the description may carry further flags without failing the test.
  EXPECT_EQ(description.dwFlags & PSP_USETITLE, static_cast<DWORD>(PSP_USETITLE));
  EXPECT_EQ(description.hInstance, reinterpret_cast<HINSTANCE>(0x1000));
  // Template and caption are resource numbers carried in pointer fields, so they are compared as
  // integers and must not be read as strings.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(description.pszTemplate), 304u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(description.pszTitle), 10321u);
  EXPECT_EQ(description.lParam, reinterpret_cast<LPARAM>(&page));
  // Describing a page makes no window; that waits until the dialog is created.
  EXPECT_EQ(page.GetSafeHwnd(), nullptr);
}

TEST_F(SheetPageTest, TheSheetsNotificationsReachThePageAndItsAnswersReachTheSheet) {
  RecordingPage page;
  const HWND hwnd = Create(page);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(page.GetSafeHwnd(), hwnd);
  EXPECT_EQ(GetParent(hwnd), sheet_);

  Notify(hwnd, PSN_SETACTIVE);
  EXPECT_EQ(Notify(hwnd, PSN_KILLACTIVE), FALSE) << "valid input: the page may be left";
  EXPECT_EQ(Notify(hwnd, PSN_APPLY), PSNRET_NOERROR);
  page.valid = FALSE;
  // The answer is the reverse of OnKillActive's: the page says TRUE for "may be left", while the
  // sheet reads TRUE as "stay". With `valid` FALSE the notification therefore returns TRUE.
  EXPECT_EQ(Notify(hwnd, PSN_KILLACTIVE), TRUE) << "invalid input keeps the page";
  EXPECT_EQ(Notify(hwnd, PSN_APPLY), PSNRET_INVALID_NOCHANGEPAGE);
  Notify(hwnd, PSN_RESET);
  SendMessageA(hwnd, WM_COMMAND, 1, 0);
  // "init" comes first although no notification asked for it: Create already ran the dialog's
  // initialisation. "leave" and "apply" appear twice, once for the accepted round and once for the
  // refused one.
  EXPECT_EQ(page.calls,
            (std::vector<const char*>{"init", "active", "leave", "apply", "leave", "apply", "reset", "command"}));

  // Other notifications are not the page's.
  page.calls.clear();
  // The unsigned subtraction wraps to 0xFFFFFFFF, a code that none of the page's handlers answers.
  Notify(hwnd, 0U - 1U);
  EXPECT_TRUE(page.calls.empty());

  page.SetModified(TRUE);
  page.SetModified(FALSE);
  const WPARAM fromPage = reinterpret_cast<WPARAM>(hwnd);
  // Read straight after the calls with no message loop between, so SetModified has to send its
  // messages; posted ones would not have arrived yet.
  EXPECT_EQ(g_sheetMessages,
            (std::vector<std::pair<UINT, WPARAM>>{{PSM_CHANGED, fromPage}, {PSM_UNCHANGED, fromPage}}));
}

// Covers both orders of destruction: first the window goes while the object lives on, then the
// object goes while its window is still open.
TEST_F(SheetPageTest, WindowAndObjectMayEachGoFirst) {
  RecordingPage page;
  const HWND hwnd = Create(page);
  ASSERT_NE(hwnd, nullptr);
  DestroyWindow(hwnd);
  EXPECT_EQ(page.GetSafeHwnd(), nullptr) << "the sheet's window closed; the page keeps its data";
  // With its window gone the page has no handle to report, so a change must reach the sheet as no
  // message at all.
  page.SetModified(TRUE);
  EXPECT_TRUE(g_sheetMessages.empty());

  HWND second = nullptr;
  {
    // The inner block ends the object's life while its handle stays in `second`, so the window can
    // be checked afterwards.
    RecordingPage shortLived;
    second = Create(shortLived);
    ASSERT_NE(second, nullptr);
  }
  EXPECT_FALSE(IsWindow(second)) << "a page object that goes takes its window along";
}

}  // namespace
