// The viewer's window on a desktop (SDL's offscreen video driver), used as
// a person uses it: a job shown in it, Save As clicked with the mouse, the
// PDF written where the save dialog said, and the window closed by its
// Close button; a tab chosen, the PDF opened and mailed with the mouse. A
// program of its own, since a process chooses its display once.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/mapi/simple_mapi.h"
#include "platform/registry/profile.h"
#include "platform/shell/shell_execute.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/display.h"
#include "platform/user/file_dialogs.h"
#include "platform/user/message_queue.h"
#include "platform/user/messagebox.h"
#include "platform/user/window.h"
#include "support/protocol/HandlerPlugin.h"
#include "testing/SpoolJobs.h"
#include "tests/viewer/sheet_fixture.h"
#include "viewer/CPdfPropSheet.h"

namespace {

class SheetDisplayTest : public vqxtest::SheetTest {
 protected:
  static void SetUpTestSuite() {
    setenv("VQX_DISPLAY", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }

  void SetUp() override {
    SheetTest::SetUp();
    if (!platform::DisplayActive()) GTEST_SKIP() << "SDL's offscreen video driver is not available";
    ASSERT_TRUE(CreateDirectoryA("C:\\Out", nullptr));
  }

  // A left click, as the desktop sends it, in the middle of the sheet's
  // control `id`.
  static void Click(HWND sheet, int id) {
    RECT button = {};
    GetWindowRect(GetDlgItem(sheet, id), &button);
    ClickAt(sheet, {(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  }

  // A left click on the sheet's tab `index`.
  static void ClickTab(HWND sheet, int index) {
    HWND tabs = GetDlgItem(sheet, CPdfPropSheet::kPageFrame);
    RECT tab = {};
    SendMessageA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&tab));
    POINT middle = {(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    ClientToScreen(tabs, &middle);
    ClickAt(sheet, middle);
  }

  // A left click at a point of the screen on the sheet.
  static void ClickAt(HWND sheet, POINT screen) {
    RECT window = {};
    GetWindowRect(sheet, &window);
    const int x = screen.x - window.left;
    const int y = screen.y - window.top;
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.windowID = platform::DisplayWindowId(sheet);
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
      ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
  }
};

TEST_F(SheetDisplayTest, AJobShownInTheWindowIsSavedWhereTheUserChoseWithTheMouse) {
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_VIEWER);
  WriteMachineFile("C:\\Jobs\\letter.spl", fixtures::TextPagesJob(3));
  ASSERT_EQ(sheet.AddJobFile("C:\\Jobs\\letter.spl", 0), 1) << Reports();
  platform::FileDialogAnswer saved;
  saved.accept = true;
  saved.path = "C:\\Out\\Letter.pdf";
  platform::ScriptFileDialogs({saved});
  bool shown = false;
  int shownWidth = 0;
  RECT placed = {};
  DuringWindow([&] {
    HWND window = sheet.GetSafeHwnd();
    GetWindowRect(window, &placed);
    std::vector<DWORD> pixels;
    int height = 0;
    shown = platform::DisplayWindowId(window) != 0 && platform::DisplayReadBack(window, &pixels, &shownWidth, &height);
    Click(window, CPdfPropSheet::kSaveAsButton);
    ASSERT_TRUE(PumpUntil([&] { return sheet.GetConversion().GetOutputState() == 2; })) << Reports();
    Click(window, IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK) << "closed by its Close button";
  EXPECT_TRUE(shown);
  EXPECT_EQ(shownWidth, placed.right - placed.left);
  const auto dialogs = platform::FileDialogLog();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].initialFile, "Benchmark.pdf");
  EXPECT_STREQ(sheet.GetConversion().GetOutputPath(), "C:\\Out\\Letter.pdf");
  ASSERT_TRUE(MachineFileExists("C:\\Out\\Letter.pdf"));
  HANDLE file = CreateFileA("C:\\Out\\Letter.pdf", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char head[5] = {};
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(file, head, 4, &read, nullptr));
  CloseHandle(file);
  EXPECT_STREQ(head, "%PDF");
  EXPECT_EQ(Reports(), "");
}

// A tab chosen with the mouse shows its page; Open PDF opens the finished
// PDF with the program the shell has for it, and E-mail hands it to the
// mail program.
TEST_F(SheetDisplayTest, ATabIsChosenAndThePdfOpenedAndMailedWithTheMouse) {
  ASSERT_TRUE(WriteProfileStringA("Mail", "MAPI", "1"));
  platform::ClearShellExecuteLog();
  platform::ClearMapiSendLog();
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_VIEWER);
  WriteMachineFile("C:\\Jobs\\memo.spl", fixtures::TextPagesJob(2));
  ASSERT_EQ(sheet.AddJobFile("C:\\Jobs\\memo.spl", 0), 1) << Reports();
  SheetPage chosen = SheetPage::Preview;
  std::string output;
  DuringWindow([&] {
    HWND window = sheet.GetSafeHwnd();
    ClickTab(window, static_cast<int>(sheet.GetTabs().size()) - 1);
    ASSERT_TRUE(PumpUntil([&] { return sheet.GetActivePage() != SheetPage::Preview; }));
    chosen = sheet.GetActivePage();
    Click(window, CPdfPropSheet::kOpenButton);
    ASSERT_TRUE(PumpUntil([] { return !platform::ShellExecuteLog().empty(); })) << Reports();
    output = sheet.GetConversion().GetOutputPath();
    Click(window, CPdfPropSheet::kMailButton);
    ASSERT_TRUE(PumpUntil([] { return !platform::MapiSendLog().empty(); })) << Reports();
    Click(window, IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(chosen, SheetPage::About);
  EXPECT_NE(output, "");
  const auto opened = platform::ShellExecuteLog();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].file, output);
  const auto mailed = platform::MapiSendLog();
  ASSERT_EQ(mailed.size(), 1u);
  ASSERT_EQ(mailed[0].attachments.size(), 1u);
  EXPECT_EQ(mailed[0].attachments[0].path, output);
  EXPECT_EQ(Reports(), "");
}

}  // namespace
