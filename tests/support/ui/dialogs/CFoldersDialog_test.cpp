// The folders dialog: what it shows, browsing for either folder, the
// defaults, and the question before the auto-save folder changes.
#include "support/ui/dialogs/CFoldersDialog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/kernel/module.h"
#include "platform/registry/registry.h"
#include "platform/shell/browse_folder.h"
#include "platform/user/controls.h"
#include "platform/user/messagebox.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "tests/support/registry_fixture.h"
#include "tests/support/ui/dialogs/modal_driver.h"

namespace vqxtest {
namespace {

using platform::FolderBrowserAnswer;

// The key that the dialog reads and writes. The tests look into it directly, so they see what was
// stored and not only what the dialog shows.
constexpr char kProductKey[] = "Software\\Quillmark Software\\Vellumpage";
constexpr char kCaption[] = "Quillmark Vellumpage Folders";

// Each test runs the real dialog from the resource library against a prepared registry. Both
// folders are stored beforehand, so the dialog starts from known values and not from its defaults.
class FoldersDialogTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // The product's own template and questions.
    library_ = LoadLibraryA("vqxr132.dll");
    // Without the library there is neither a template nor a question text, so the rest of the
    // preparation is skipped.
    ASSERT_NE(library_, nullptr);
    MutableProductInfo().ResourceInstance = library_;
    // These names turn up in what the tests compare: the caption of the dialog, the start of the
    // questions, and the default folders.
    lstrcpy(MutableProductInfo().AppTitle, TEXT("Vellumpage"));
    lstrcpy(MutableProductInfo().AppTitleFull, TEXT("Quillmark Vellumpage"));
    lstrcpy(MutableProductInfo().ProductFolder, TEXT("Vellumpage"));
    // The user's documents folder, on which the default folders checked in the last test are
    // built.
    PutString(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Personal",
              "C:\\Docs");
    PutString(HKEY_CURRENT_USER, kProductKey, "JobsDir", "C:\\Jobs");
    PutString(HKEY_CURRENT_USER, kProductKey, "AutoSaveDir", "C:\\Saved");
    // Starts the log empty, so that a test counts only the boxes it caused itself.
    platform::ClearMessageBoxLog();
  }
  void TearDown() override {
    // The handle is taken out of the shared product information before the library is freed, so
    // that it never names an unloaded module.
    MutableProductInfo().ResourceInstance = nullptr;
    FreeLibrary(library_);
    RegistryTest::TearDown();
  }
  // Runs the dialog with `action` inside it; its result.
  INT_PTR Run(const std::function<void(HWND)>& action) {
    bool ran = false;
    WhileModal([&] {
      const HWND dialog = WindowCaptioned(kCaption);
      EXPECT_NE(dialog, nullptr);
      // Leaves `ran` false, so a dialog that was not found also fails the check after DoModal.
      if (!dialog) return;
      action(dialog);
      ran = true;
    });
    CFoldersDialog folders(nullptr);
    const INT_PTR result = folders.DoModal();
    EXPECT_TRUE(ran);
    return result;
  }

  HMODULE library_ = nullptr;
};

TEST_F(FoldersDialogTest, ShowsBothFoldersWithTheJobsFolderSelected) {
  const INT_PTR result = Run([&](HWND dialog) {
    EXPECT_EQ(DialogItemText(dialog, kFoldersJobsEdit), "C:\\Jobs");
    EXPECT_EQ(DialogItemText(dialog, kFoldersAutoSaveEdit), "C:\\Saved");
    const HWND edit = GetDlgItem(dialog, kFoldersJobsEdit);
    EXPECT_EQ(GetFocus(), edit);
    // Preset to a selection that cannot exist, with the start behind the end, so the values
    // checked must come from the edit control.
    DWORD start = 1, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    // The stored path has 7 characters, so a selection from 0 to 7 covers all of it.
    EXPECT_EQ(end, 7u);
    EXPECT_TRUE(WriteTestPicture(dialog, "folders_dialog"));
    // Changes the text and then cancels, so the registry check at the end has an edit that must
    // have been thrown away.
    SetDialogItemText(dialog, kFoldersJobsEdit, "C:\\Other Jobs");
    ClickDialogItem(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(StringOf(HKEY_CURRENT_USER, kProductKey, "JobsDir"), "C:\\Jobs") << "Cancel saves nothing";
}

TEST_F(FoldersDialogTest, BrowsesFromTheTextShownAndSavesOnOk) {
  // Taken in order: the first browse returns a folder, the second is cancelled.
  platform::ScriptFolderBrowser(
      {{FolderBrowserAnswer::kChoose, "C:\\Picked Jobs"}, {FolderBrowserAnswer::kCancel, ""}});
  const INT_PTR result = Run([&](HWND dialog) {
    SetDialogItemText(dialog, kFoldersJobsEdit, "C:\\Typed");
    ClickDialogItem(dialog, kFoldersJobsBrowse);
    // The browser must open at the text typed just before, not at the folder stored in the
    // registry.
    EXPECT_EQ(platform::FolderBrowserLog().back().shown, "C:\\Typed");
    EXPECT_EQ(DialogItemText(dialog, kFoldersJobsEdit), "C:\\Picked Jobs");
    ClickDialogItem(dialog, kFoldersAutoSaveBrowse);  // cancelled
    EXPECT_EQ(DialogItemText(dialog, kFoldersAutoSaveEdit), "C:\\Saved");
    // The focus goes to the edit that belongs to the button, even if browsing was cancelled.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kFoldersAutoSaveEdit));
    ClickDialogItem(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(platform::MessageBoxLog().empty()) << "no question: the auto-save folder did not change";
  EXPECT_EQ(StringOf(HKEY_CURRENT_USER, kProductKey, "JobsDir"), "C:\\Picked Jobs");
  EXPECT_EQ(StringOf(HKEY_CURRENT_USER, kProductKey, "AutoSaveDir"), "C:\\Saved");
}

TEST_F(FoldersDialogTest, ClearingTheAutoSaveFolderAsksAndNoKeepsTheDialogOpen) {
  // The first OK is answered with No, the second with Yes. Both clicks happen in the same run of
  // the dialog.
  platform::ScriptMessageBoxAnswers({IDNO, IDYES});
  const INT_PTR result = Run([&](HWND dialog) {
    SetDialogItemText(dialog, kFoldersAutoSaveEdit, "");
    ClickDialogItem(dialog, IDOK);
    EXPECT_TRUE(IsWindow(dialog)) << "No: the dialog stays";
    // Read between the two clicks: after No the old folder is still stored.
    EXPECT_EQ(StringOf(HKEY_CURRENT_USER, kProductKey, "AutoSaveDir"), "C:\\Saved");
    ClickDialogItem(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  const auto boxes = platform::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 2u);
  // Searching backwards from position 0 can match only there, so this tests how the text begins
  // without fixing the rest of the wording.
  EXPECT_EQ(boxes[0].text.rfind("Vellumpage will no longer save", 0), 0u) << boxes[0].text;
  EXPECT_EQ(boxes[0].style & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
  // Checked apart from the text because an absent value and an empty one mean different things: an
  // absent one brings back the default folder, an empty one keeps saving switched off.
  EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kProductKey, "AutoSaveDir"));
  EXPECT_EQ(StringOf(HKEY_CURRENT_USER, kProductKey, "AutoSaveDir"), "") << "kept empty, not the default";
}

TEST_F(FoldersDialogTest, AnotherAutoSaveFolderAsksTheOtherQuestionWithoutRegardToCase) {
  // One answer is enough for the two runs, because the first is expected to ask nothing.
  platform::ScriptMessageBoxAnswers({IDYES});
  Run([&](HWND dialog) {
    // Differs from the stored folder in case only, which counts as the same folder and so raises
    // no question.
    SetDialogItemText(dialog, kFoldersAutoSaveEdit, "c:\\SAVED");
    ClickDialogItem(dialog, IDOK);
  });
  EXPECT_TRUE(platform::MessageBoxLog().empty()) << "the same folder";

  Run([&](HWND dialog) {
    SetDialogItemText(dialog, kFoldersAutoSaveEdit, "C:\\New Saved");
    ClickDialogItem(dialog, IDOK);
  });
  const auto boxes = platform::MessageBoxLog();
  // Exactly one box over both runs, and the text below shows that it is the question for a changed
  // folder, not the one for a cleared folder.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("Vellumpage will save every printed job", 0), 0u) << boxes[0].text;
  EXPECT_EQ(StringOf(HKEY_CURRENT_USER, kProductKey, "AutoSaveDir"), "C:\\New Saved");
}

TEST_F(FoldersDialogTest, DefaultsDeleteBothSettingsAtOnce) {
  Run([&](HWND dialog) {
    // The values are deleted by this click itself, before OK, and the edits then show the
    // defaults, built from the documents folder and the product's folder name.
    ClickDialogItem(dialog, kFoldersDefaults);
    EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, kProductKey, "JobsDir"));
    EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, kProductKey, "AutoSaveDir"));
    EXPECT_EQ(DialogItemText(dialog, kFoldersJobsEdit), "C:\\Docs\\Vellumpage");
    EXPECT_EQ(DialogItemText(dialog, kFoldersAutoSaveEdit), "C:\\Docs\\Vellumpage\\Auto-saved jobs");
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kFoldersJobsEdit));
    ClickDialogItem(dialog, IDOK);  // the defaults as loaded: no question
  });
  EXPECT_TRUE(platform::MessageBoxLog().empty());
}

}  // namespace
}  // namespace vqxtest
