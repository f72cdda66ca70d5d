// The Settings page: its numbers in megabytes and their arrows, the PDF
// level, the owner-password choice, the button that empties the auto-save
// folder, and the one that stores every setting with the export file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "pdf/writer/CPdfFile.h"
#include "platform/kernel/files.h"
#include "platform/user/controls.h"
#include "platform/user/messagebox.h"
#include "support/protocol/HandlerPlugin.h"
#include "support/system/settings/CUserSettingsKey.h"
#include "tests/viewer/page_fixture.h"
#include "viewer/CPdfPropSheet.h"
#include "viewer/pages/CSecurityTab.h"
#include "viewer/pages/CSettingsTab.h"

namespace {

// Drives the Settings page through window messages and checks what comes of it in the page's
// fields, the user's registry key, the auto-save folder and the export file. Where only this page
// matters it is built alone; where its choices reach other pages it is taken from a whole
// CPdfPropSheet. Values enter a page through LoadSettings or directly through its fields before
// Create makes the window, and SaveSettings carries what the controls show back into the fields
// and the registry.
constexpr char kAutoSave[] = "C:\\Jobs\\AutoSave";

class SettingsPageTest : public vqxtest::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // The record is shared by the process and one test here changes these bits, so each test
    // starts with them cleared.
    MutableProductInfo().Compatibility = 0;
    std::strcpy(MutableProductInfo().AppTitleFull, "Quillmark Vellumpage");
    ASSERT_TRUE(CreateDirectoryA("C:\\Jobs", nullptr));
    ASSERT_TRUE(CreateDirectoryA(kAutoSave, nullptr));
    CUserSettingsKey user(1);
    ASSERT_TRUE(user.SetString("JobsDir", "C:\\Jobs"));
    // The folder that the delete button measures and empties.
    ASSERT_TRUE(user.SetString("AutoSaveDir", kAutoSave));
  }
  void PutFile(const std::string& path, size_t bytes) {
    std::ofstream(HostPath(path), std::ios::binary) << std::string(bytes, 'x');
  }
  // Sends the notification that a control would send to its page. It is needed because
  // CB_SETCURSEL and CheckDlgButton change a control silently; without it the page would not learn
  // of the new choice.
  static void Command(HWND page, int id, int code) {
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
  }
};

TEST_F(SettingsPageTest, TheSizeIsShownInWholeMegabytesAndKeptWithinADword) {
  {
    CUserSettingsKey user(1);
    // A megabyte is 1000000 bytes here and the rest is cut off, so 2500000 is shown as 2. Saving
    // takes the number from the edit field, which turns the stored value into 2000000 even though
    // nobody typed anything.
    ASSERT_TRUE(user.SetDword("AutoSaveMaxSize", 2500000));
    ASSERT_TRUE(user.SetDword("AutoSaveSessions", 3));
  }
  CSettingsTab page;
  page.LoadSettings();
  const HWND hwnd = Create(page);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(ItemText(hwnd, CSettingsTab::kMaxSizeEdit), "2");
  EXPECT_EQ(ItemText(hwnd, CSettingsTab::kSessionsEdit), "3");
  ASSERT_EQ(page.SaveSettings(), 1);
  EXPECT_EQ(CUserSettingsKey(0).GetDword("AutoSaveMaxSize", 0), 2000000u);

  // The largest DWORD is 4294967295, so 4294 is the last whole megabyte that fits. Unchecked,
  // 9999000000 would wrap to 1409065408. An empty field counts as 0.
  struct Case {
    const char* typed;
    DWORD stored;
  };
  // 9999 MB in bytes would wrap a DWORD to a small limit; what is typed
  // beyond the largest whole number of megabytes is kept at it.
  const Case cases[] = {{"4294", 4294000000u}, {"9999", 4294000000u}, {"0", 0u}, {"", 0u}};
  for (const Case& c : cases) {
    SetDlgItemTextA(hwnd, CSettingsTab::kMaxSizeEdit, c.typed);
    ASSERT_EQ(page.SaveSettings(), 1);
    // The default is 1, so a stored 0 can be told from a value that is missing.
    EXPECT_EQ(CUserSettingsKey(0).GetDword("AutoSaveMaxSize", 1), c.stored) << c.typed;
  }
}

TEST_F(SettingsPageTest, TheArrowsStepTheNumbersWithinTheirRanges) {
  CSettingsTab page;
  // One below the upper limit, set directly on the field; Create copies it into the edit field.
  page.AutoSaveSessions = 9998;
  const HWND hwnd = Create(page);
  ASSERT_NE(hwnd, nullptr);
  // Starting at -1 shows that the control really filled in the 0 and the upper limit.
  int low = -1, high = -1;
  SendDlgItemMessageA(hwnd, CSettingsTab::kSessionsSpin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                      reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 9999);
  SendDlgItemMessageA(hwnd, CSettingsTab::kMaxSizeSpin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                      reinterpret_cast<LPARAM>(&high));
  // The same limit as for typed sizes: 4294 whole megabytes are the most that a DWORD of bytes can
  // hold.
  EXPECT_EQ(high, 4294);

  const HWND arrows = GetDlgItem(hwnd, CSettingsTab::kSessionsSpin);
  // The point (2, 1) lies at the top of the control, on the arrow that counts up. The first press
  // goes from 9998 to 9999, and the other two must stay there.
  for (int n = 0; n < 3; ++n) SendMessageA(arrows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1));
  EXPECT_EQ(ItemText(hwnd, CSettingsTab::kSessionsEdit), "9999");
  ASSERT_EQ(page.SaveSettings(), 1);
  EXPECT_EQ(page.AutoSaveSessions, 9999u);
}

TEST_F(SettingsPageTest, TheLevelChoiceGivesTheLevelAndLetsTheWriterAskAgain) {
  CSettingsTab page;
  const HWND hwnd = Create(page);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_EQ(SendDlgItemMessageA(hwnd, CSettingsTab::kLevelList, CB_GETCOUNT, 0, 0), 4);
  // The list's index picks the level: 0 is automatic, and the others hold the major version in the
  // high byte and the minor in the low one, so 0x0104 is PDF 1.4.
  const WORD levels[] = {0, 0x0102, 0x0103, 0x0104};
  for (int index = 0; index < 4; ++index) {
    // A static flag, shared beyond this page. It is set before every choice so that the 0 found
    // afterwards must come from the change of selection.
    CPdfFile::LevelQuestionAsked = 1;
    SendDlgItemMessageA(hwnd, CSettingsTab::kLevelList, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    Command(hwnd, CSettingsTab::kLevelList, CBN_SELCHANGE);
    EXPECT_EQ(page.GetPdfLevel(), levels[index]) << index;
    EXPECT_EQ(CPdfFile::LevelQuestionAsked, 0);
  }
  page.UseAutomaticPdfLevel();
  // The call has to move the list's selection too, not just the level behind it.
  EXPECT_EQ(SendDlgItemMessageA(hwnd, CSettingsTab::kLevelList, CB_GETCURSEL, 0, 0), 0);

  // A stored index no list has is the automatic level.
  ASSERT_TRUE(CUserSettingsKey(1).SetDword("PdfLevel", 12));
  // The list has the indexes 0 to 3, so the stored 12 fits none. No window is created, which means
  // that LoadSettings alone has to deal with it.
  CSettingsTab stored;
  stored.LoadSettings();
  EXPECT_EQ(stored.GetPdfLevel(), 0);
}

TEST_F(SettingsPageTest, CompatibilityBitsHideTheOwnerPasswordChoice) {
  // Either bit alone is enough to hide the checkbox. The level list is checked as well, to show
  // that the rest of the page stays.
  for (DWORD bits : {0x0u, 0x80u, 0x100u}) {
    // Set before the page and its window are made, since the visibility is checked right after
    // Create.
    MutableProductInfo().Compatibility = bits;
    CSettingsTab page;
    const HWND hwnd = Create(page);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(Shown(hwnd, CSettingsTab::kShowMasterPasswordCheck), bits == 0) << bits;
    EXPECT_TRUE(Shown(hwnd, CSettingsTab::kLevelList));
    // The window is destroyed while its page object still exists; the object itself ends with the
    // round.
    DestroyWindow(hwnd);
  }
}

TEST_F(SettingsPageTest, TheDeleteButtonShowsTheFolderSizeAndEmptiesIt) {
  CSettingsTab page;
  const HWND hwnd = Create(page);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, CSettingsTab::kDeleteButton))) << "an empty folder";

  // The two PDFs make 5000 bytes, shown as 5 KB. The text file's 7000 bytes would more than double
  // that if they were counted.
  PutFile(std::string(kAutoSave) + "\\one.pdf", 3000);
  PutFile(std::string(kAutoSave) + "\\two.pdf", 2000);
  PutFile(std::string(kAutoSave) + "\\notes.txt", 7000);
  // Windows refuses to delete a read-only file, so the page has to deal with the attribute before
  // this one can go.
  ASSERT_TRUE(SetFileAttributesA((std::string(kAutoSave) + "\\two.pdf").c_str(), FILE_ATTRIBUTE_READONLY));
  // The files arrived after the window was created. Activating the page is what makes it measure
  // the folder again and enable the button.
  PSHNOTIFY active = {{sheet_, 0, PSN_SETACTIVE}, 0};
  SendMessageA(hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&active));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, CSettingsTab::kDeleteButton)));
  EXPECT_EQ(ItemText(hwnd, CSettingsTab::kDeleteButton), "&Delete auto-saved PDFs (5 KB)");
  Picture(hwnd, "settings");

  Command(hwnd, CSettingsTab::kDeleteButton, BN_CLICKED);
  EXPECT_EQ(FilesIn(kAutoSave), std::set<std::string>{"notes.txt"}) << "the PDFs, read-only too; nothing else";
  // Disabled again although notes.txt is still there: only PDFs count.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, CSettingsTab::kDeleteButton)));
}

TEST_F(SettingsPageTest, StoringAllWritesEveryPagesSettingsAndTheExportFile) {
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_PROPERTIES);
  CSettingsTab& page = sheet.GetSettingsPage();
  // Set on a page whose window is not created here, so storing must take the value from the field.
  sheet.GetLinksPage().LinkBorder = 2;
  const HWND hwnd = Create(page);
  ASSERT_NE(hwnd, nullptr);
  // Only typed, not saved: the store button itself must read the edit field.
  SetDlgItemTextA(hwnd, CSettingsTab::kSessionsEdit, "4");
  Command(hwnd, CSettingsTab::kStoreButton, BN_CLICKED);

  CUserSettingsKey user(0);
  EXPECT_EQ(user.GetDword("AutoSaveSessions", 0), 4u);
  EXPECT_EQ(user.GetDword("LinkBorder", 0), 2u);
  std::ifstream file(HostPath("C:\\Jobs\\vqx1.ini"), std::ios::binary);
  const std::string ini((std::istreambuf_iterator<char>(file)), {});
  // The new 4 in the file shows that the settings reach the registry before the export reads them.
  EXPECT_NE(ini.find("HKCU\\Software\\Quillmark Software\\Vellumpage\\AutoSaveSessions=4\r\n"), std::string::npos)
      << ini;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, CSettingsTab::kStoreButton)));
  EXPECT_EQ(GetFocus(), GetDlgItem(hwnd, CSettingsTab::kStoreButton));
}

// PDF 1.2 and 1.3 carry no 128-bit encryption; switching the owner
// password's fields off leaves the next PDF a random owner password.
TEST_F(SettingsPageTest, TheLevelAndTheOwnerPasswordChoiceReachTheSecurityPage) {
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_PROPERTIES);
  CSettingsTab& page = sheet.GetSettingsPage();
  CSecurityTab& security = sheet.GetSecurityPage();
  security.Secure = 1;
  // Index 1 stands for 128-bit encryption and 0 for 40-bit.
  security.EncryptionIndex = 1;
  const HWND hwnd = Create(page);
  ASSERT_NE(hwnd, nullptr);
  auto choose = [&](int index) {
    SendDlgItemMessageA(hwnd, CSettingsTab::kLevelList, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    Command(hwnd, CSettingsTab::kLevelList, CBN_SELCHANGE);
  };
  struct Step {
    int index;
    int answer;  // 0: no question expected
    WORD level;
    DWORD encryption;
  };
  // The steps build on each other, since level and encryption carry over. No and Cancel both leave
  // 1.4 with 128 bits; Yes moves to 1.3 and 40 bits, after which 1.2 needs no question. Going back
  // to automatic does not raise the encryption again.
  const Step steps[] = {
      {3, 0, 0x0104, 1},     // 1.4 carries 128 bits
      {2, IDNO, 0x0104, 1},  // No keeps the level as it was
      {1, IDCANCEL, 0x0104, 1},
      {2, IDYES, 0x0103, 0},  // Yes switches to 40 bits
      {1, 0, 0x0102, 0},      // already 40 bits: nothing asked
      {0, 0, 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.index);
    // Emptied before each choice, so the count below covers this step alone.
    platform::ClearMessageBoxLog();
    if (step.answer) platform::ScriptMessageBoxAnswers({step.answer});
    choose(step.index);
    const auto boxes = platform::MessageBoxLog();
    ASSERT_EQ(boxes.size(), step.answer ? 1u : 0u);
    if (step.answer) {
      EXPECT_NE(boxes[0].text.find(step.index == 1 ? "PDF 1.2" : "PDF 1.3"), std::string::npos);
    }
    EXPECT_EQ(page.GetPdfLevel(), step.level);
    EXPECT_EQ(security.EncryptionIndex, step.encryption);
    // PdfLevel holds the list's index, not the version number. After a No the index 2 just
    // selected must have gone back to 3 in both places.
    EXPECT_EQ(page.PdfLevel,
              static_cast<DWORD>(SendDlgItemMessageA(hwnd, CSettingsTab::kLevelList, CB_GETCURSEL, 0, 0)))
        << "the list shows the level kept";
  }

  // Ticking the box keeps the password already entered; clearing it must wipe the password on the
  // security page at once, without a save.
  security.OwnerPassword = "owner secret";
  CheckDlgButton(hwnd, CSettingsTab::kShowMasterPasswordCheck, BST_CHECKED);
  Command(hwnd, CSettingsTab::kShowMasterPasswordCheck, BN_CLICKED);
  EXPECT_STREQ(security.OwnerPassword, "owner secret");
  CheckDlgButton(hwnd, CSettingsTab::kShowMasterPasswordCheck, BST_UNCHECKED);
  Command(hwnd, CSettingsTab::kShowMasterPasswordCheck, BN_CLICKED);
  EXPECT_TRUE(security.OwnerPassword.IsEmpty());
}

}  // namespace
