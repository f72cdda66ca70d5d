// The folder choosers: the browser starts at the caller's folder and gives
// back only a folder the user chose; the folder prompt shows the path as
// text, browses from what it shows and changes the caller's path on OK only.
#include "support/ui/dialogs/FolderChoosers.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/codepage.h"
#include "platform/user/controls.h"
#include "platform/user/messagebox.h"
#include "support/base/ProductInfo.h"
#include "tests/support/support_fixture.h"
#include "tests/support/ui/dialogs/modal_driver.h"

namespace vqxtest {
namespace {

using platform::FolderBrowserAnswer;

class FolderChooserTest : public SupportTest {};

TEST_F(FolderChooserTest, TheBrowserStartsAtTheBufferAndReturnsOnlyAFolderChosen) {
  struct Case {
    const char* name;
    const TCHAR* start;
    FolderBrowserAnswer answer;
    bool result;
    const TCHAR* after;
  };
  const Case cases[] = {
      {"chosen", TEXT("C:\\Jobs"), {FolderBrowserAnswer::kChoose, "D:\\Out\\Pdf"}, true, TEXT("D:\\Out\\Pdf")},
      {"accepted as shown", TEXT("C:\\Jobs"), {FolderBrowserAnswer::kChooseShown, ""}, true, TEXT("C:\\Jobs")},
      {"cancelled", TEXT("C:\\Jobs"), {FolderBrowserAnswer::kCancel, ""}, false, TEXT("C:\\Jobs")},
      {"no file-system path", TEXT("C:\\Jobs"), {FolderBrowserAnswer::kChooseOther, ""}, false, TEXT("C:\\Jobs")},
      {"empty start", TEXT(""), {FolderBrowserAnswer::kChoose, "E:\\"}, true, TEXT("E:\\")},
  };
  // Counts over all cases, since the browser log is not emptied between them: after the third case
  // it must hold 3 entries. A browser that opened twice, or not at all, is caught in the case
  // where it happens.
  size_t shown = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer is queued before the call because the browser runs and returns inside
    // BrowseForFolder, which leaves the test no moment to act in between.
    platform::ScriptFolderBrowser({c.answer});
    // Taken before the call, so that the comparison afterwards holds whatever was allocated
    // earlier. It is made for each outcome, so a cancelled browser must give back its memory just
    // as an accepted one does.
    const size_t blocks = platform::LiveTaskMemoryBlocks();
    TCHAR path[MAX_PATH];
    // The same buffer carries the start folder in and the chosen folder out, so each case gets a
    // fresh copy to write to.
    lstrcpyn(path, c.start, MAX_PATH);
    EXPECT_EQ(BrowseForFolder(nullptr, TEXT("Choose the jobs folder"), path), c.result);
    // In the cases that return false, the expected text equals the start, which shows that the
    // caller's buffer is not touched on failure.
    EXPECT_EQ(Utf8Of(path), Utf8Of(c.after));
    EXPECT_EQ(platform::LiveTaskMemoryBlocks(), blocks) << "the item list is freed";

    const auto log = platform::FolderBrowserLog();
    ASSERT_EQ(log.size(), ++shown);
    EXPECT_EQ(log.back().shown, Utf8Of(c.start)) << "the start folder is selected through the callback";
    EXPECT_EQ(log.back().title, "Choose the jobs folder");
    EXPECT_EQ(log.back().flags, static_cast<UINT>(BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE));
  }
}

TEST_F(FolderChooserTest, AnUnattendedBrowserIsCancelled) {
  TCHAR path[MAX_PATH] = TEXT("C:\\Keep");
  // No answer is scripted here, and the browser then counts as cancelled. The call also shows that
  // a null title is accepted.
  EXPECT_FALSE(BrowseForFolder(nullptr, nullptr, path));
  EXPECT_EQ(Utf8Of(path), "C:\\Keep");
}

class FolderPromptTest : public SupportTest {
 protected:
  void SetUp() override {
    SupportTest::SetUp();
    // The prompt's template comes from the resource library, so the test strings must be in place
    // before a prompt is opened.
    UseTestStrings();
  }
};

TEST_F(FolderPromptTest, ShowsThePathSelectedAndGivesBackWhatWasTypedOnOk) {
  TCHAR path[MAX_PATH] = TEXT("C:\\Jobs");
  // An ASSERT inside the action leaves only the lambda, and an action that never ran would report
  // nothing. The flag is set on the action's last line, so it proves that all of it was reached.
  bool checked = false;
  // Must be arranged before the prompt opens, as PromptForFolderPath does not return until the
  // dialog closes. Capturing by reference works because this frame is still waiting in that call
  // when the action runs.
  WhileModal([&] {
    const HWND dialog = WindowCaptioned("Jobs folder");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(DialogItemText(dialog, kFolderPromptText), "Where are jobs kept?");
    EXPECT_EQ(DialogItemText(dialog, kFolderPromptPath), "C:\\Jobs");
    const HWND edit = GetDlgItem(dialog, kFolderPromptPath);
    EXPECT_EQ(GetFocus(), edit);
    // Both start values differ from the expected 0 and 7, so a message that fills in nothing
    // cannot pass. The 7 is the length of "C:\Jobs".
    DWORD start = 1, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 7u) << "the whole path is selected";
    // Taken before the text is replaced, so the picture shows the dialog as it opens.
    EXPECT_TRUE(WriteTestPicture(dialog, "folder_prompt"));
    SetDialogItemText(dialog, kFolderPromptPath, "D:\\Typed");
    ClickDialogItem(dialog, IDOK);
    checked = true;
  });
  EXPECT_TRUE(PromptForFolderPath(nullptr, TEXT("Jobs folder"), TEXT("Where are jobs kept?"), path));
  EXPECT_TRUE(checked);
  EXPECT_EQ(Utf8Of(path), "D:\\Typed");
}

TEST_F(FolderPromptTest, BrowsesFromTheTextShownAndChangesTheCallersPathOnlyOnOk) {
  // Both rounds do the same up to the last click. The edit shows "E:\Picked" each time, but
  // IDCANCEL must leave the caller with "C:\Jobs" and only IDOK hands the new path over.
  for (const int close : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(close);
    platform::ScriptFolderBrowser({{FolderBrowserAnswer::kChoose, "E:\\Picked"}});
    TCHAR path[MAX_PATH] = TEXT("C:\\Jobs");
    WhileModal([&] {
      const HWND dialog = WindowCaptioned("Folder");  // the template's caption
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(DialogItemText(dialog, kFolderPromptText), "Folder:");
      // Three different paths tell the sources apart: "C:\Jobs" is the caller's, "C:\Typed" is
      // what the edit shows, and "E:\Picked" is the browser's answer. A browser started from the
      // caller's path would log the first instead of the second.
      SetDialogItemText(dialog, kFolderPromptPath, "C:\\Typed");
      // The click is sent, not posted, so it returns after the browser has closed and the lines
      // below can read the result.
      ClickDialogItem(dialog, kFolderPromptBrowse);
      EXPECT_EQ(platform::FolderBrowserLog().back().shown, "C:\\Typed");
      EXPECT_EQ(platform::FolderBrowserLog().back().owner, dialog);
      EXPECT_EQ(DialogItemText(dialog, kFolderPromptPath), "E:\\Picked");
      EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kFolderPromptPath));
      ClickDialogItem(dialog, close);
    });
    EXPECT_EQ(PromptForFolderPath(nullptr, nullptr, nullptr, path), close == IDOK);
    EXPECT_EQ(Utf8Of(path), close == IDOK ? "E:\\Picked" : "C:\\Jobs");
  }
}

TEST_F(FolderPromptTest, ABrowserCancelledLeavesTheTextAsItWas) {
  TCHAR path[MAX_PATH] = TEXT("C:\\Jobs");
  WhileModal([&] {
    const HWND dialog = WindowCaptioned("Folder");
    ASSERT_NE(dialog, nullptr);
    ClickDialogItem(dialog, kFolderPromptBrowse);  // unscripted: cancelled
    EXPECT_EQ(DialogItemText(dialog, kFolderPromptPath), "C:\\Jobs");
    ClickDialogItem(dialog, IDOK);
  });
  // Cancelling the browser does not cancel the prompt: OK still succeeds and gives back the text
  // shown.
  EXPECT_TRUE(PromptForFolderPath(nullptr, nullptr, nullptr, path));
  EXPECT_EQ(Utf8Of(path), "C:\\Jobs");
}

TEST_F(FolderPromptTest, FailsWithoutItsTemplate) {
  // Without a resource library there is no template to build the dialog from, so no action is
  // arranged: the call has to return by itself and leave the path alone.
  MutableProductInfo().ResourceInstance = nullptr;
  TCHAR path[MAX_PATH] = TEXT("C:\\Jobs");
  EXPECT_FALSE(PromptForFolderPath(nullptr, nullptr, nullptr, path));
  EXPECT_EQ(Utf8Of(path), "C:\\Jobs");
}

}  // namespace
}  // namespace vqxtest
