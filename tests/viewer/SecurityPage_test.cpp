// The Security page: what it loads and stores (the passwords sealed for
// the user, never in plain text), its checks of the confirmations, the
// controls its choices show, the owner password a conversion gets, and the
// PDF qpdf opens with the chosen passwords and finds the chosen
// permissions in, at 40 and 128 bits.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/base/memory.h"
#include "platform/registry/registry.h"
#include "platform/services/data_protection.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/messagebox.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/protocol/HandlerPlugin.h"
#include "support/system/settings/CUserSettingsKey.h"
#include "support/ui/WindowPlacement.h"
#include "testing/SpoolJobs.h"
#include "tests/pdf/pdf_fixture.h"
#include "tests/viewer/sheet_page_fixture.h"
#include "viewer/CPdfPropSheet.h"
#include "viewer/pages/CSecurityTab.h"

namespace {

using vqxtest::SheetPageFixture;

// The control IDs must stay consecutive and in this order from kDenyPrintBox on, because the
// permission bit of a box is worked out from its distance to the first.
constexpr int kDenyBoxes[] = {CSecurityTab::kDenyPrintBox, CSecurityTab::kDenyChangeBox, CSecurityTab::kDenyCopyBox,
                              CSecurityTab::kDenyAnnotateBox};

// The helpers open the settings key anew for each access, with 1 where they write and 0 where they
// only read. They therefore see what a page has really stored and not a value it still holds in
// memory.
class SecurityPageTest : public SheetPageFixture {
 protected:
  // The product information is shared by the whole program and one test below sets a Compatibility
  // bit, so each test starts from zero.
  void SetUp() override {
    SheetPageFixture::SetUp();
    MutableProductInfo().Compatibility = 0;
  }
  // A failed assertion in here leaves only this helper; the calling test is marked as failed but
  // runs on.
  static void Store(const char* name, DWORD value) {
    CUserSettingsKey user(1);
    ASSERT_TRUE(user.SetDword(name, value));
  }
  // The odd default makes a missing value distinguishable from a stored 0.
  static DWORD StoredDword(const char* name) {
    CUserSettingsKey user(0);
    return user.GetDword(name, 0xDEADBEEF);
  }
  // The stored value's type and bytes.
  static std::pair<DWORD, std::string> StoredValue(const char* name) {
    // A missing value is reported as REG_NONE with no bytes, which the tests use as proof that
    // nothing was stored. The bytes are copied by size, since sealed data may contain zeros, and
    // while the key object that supplied the pointer is still alive.
    CUserSettingsKey user(0);
    const BYTE* data = nullptr;
    DWORD type = 0, size = 0;
    if (!user.QueryValue(name, &data, &type, &size)) return {REG_NONE, ""};
    return {type, std::string(reinterpret_cast<const char*>(data), size)};
  }
  static bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
  // The control's own state (the page itself is not on show).
  static bool Shown(HWND page, int id) { return (GetWindowLongA(GetDlgItem(page, id), GWL_STYLE) & WS_VISIBLE) != 0; }
  static bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
  static RECT Rect(HWND page, int id) {
    RECT rect = {};
    GetWindowRectInParent(page, GetDlgItem(page, id), &rect);
    return rect;
  }
  // The texts since the log was last cleared, in order and one to a line, so a test can look for
  // the first message at position 0.
  static std::string Messages() {
    std::string texts;
    for (const auto& box : platform::MessageBoxLog()) texts += box.text + "\n";
    return texts;
  }
  // qpdf's view of the PDF's encryption with `password`.
  static vqxtest::ToolResult Encryption(const std::string& pdf, const std::string& password) {
    // The quotes keep a password with a space, such as the one in the last test, together as one
    // argument, and let an empty one through. A password passed here must not contain a single
    // quote itself.
    return vqxtest::RunTool("qpdf --show-encryption --password='" + password + "' '" + pdf + "'");
  }
};

// The key length follows from two settings: the stored Encryption value and the PDF level. It is
// checked first on the freshly loaded tab and then on the radio buttons of the created page, which
// must agree with it.
TEST_F(SecurityPageTest, TheStoredKeyLengthNeedsALevelThatAllowsIt) {
  struct Case {
    DWORD encryption;  // 0: absent
    DWORD pdfLevel;    // index: 0 automatic, 2 PDF 1.3, 3 PDF 1.4
    bool is128;
    bool choice128;  // the 128-bit radio enabled
  };
  // An absent value counts as 128 and a value other than 128, such as 56, as 40. PDF 1.3 overrides
  // a stored 128 with 40 and also disables the 128-bit choice, while PDF 1.4 with 40 stored keeps
  // 40 and leaves the choice open.
  const Case cases[] = {
      {0, 0, true, true},   {128, 0, true, true}, {128, 2, false, false},
      {128, 3, true, true}, {56, 0, false, true}, {40, 3, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.encryption << " at level " << c.pdfLevel);
    {
      CUserSettingsKey user(1);
      if (c.encryption) {
        ASSERT_TRUE(user.SetDword("Encryption", c.encryption));
      } else {
        // The value may be absent already, in which case the deletion can fail; what counts is
        // that it is gone afterwards.
        ASSERT_TRUE(user.DeleteValue("Encryption") || !user.HasValue("Encryption"));
      }
      ASSERT_TRUE(user.SetDword("PdfLevel", c.pdfLevel));
      ASSERT_TRUE(user.SetDword("Secure", 1));
    }
    // The sheet is made only after the settings are written, because the tab takes its values from
    // them when it is built.
    CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_VIEWER);
    CSecurityTab& tab = sheet.GetSecurityPage();
    EXPECT_EQ(tab.GetKeyLength(), c.is128 ? 128 : 40);
    const HWND page = Create(tab);
    ASSERT_NE(page, nullptr);
    Notify(page, PSN_SETACTIVE);
    EXPECT_EQ(Checked(page, CSecurityTab::kRadio128), c.is128);
    EXPECT_EQ(Checked(page, CSecurityTab::kRadio40), !c.is128);
    EXPECT_EQ(Enabled(page, CSecurityTab::kRadio128), c.choice128);
    // A level that rules out 128 bits greys the button but does not hide it.
    EXPECT_TRUE(Shown(page, CSecurityTab::kRadio128));
    // The page window has to go before the sheet, whose tab object it belongs to, leaves scope at
    // the end of the round.
    DestroyWindow(page);
  }
}

// Each deny box clears its permission bit when checked and sets it
// otherwise; every other bit keeps its value.
TEST_F(SecurityPageTest, TheDenyBoxesMirrorTheirPermissionBits) {
  struct Case {
    DWORD stored;
    std::set<int> checked;  // the boxes the user leaves checked
    DWORD saved;
  };
  // The boxes stand for the bits 4, 8, 0x10 and 0x20. In the last row 0xF3D has all four set, so
  // no box starts checked; checking 3012 and 3015 clears 4 and 0x20, and 0x3D - 0x24 = 0x19. The
  // low bit and the high ones, which belong to no box, come through unchanged.
  const Case cases[] = {
      {0xFFFFFFC0, {}, 0xFFFFFFFC},
      {0xFFFFFFC0, {3012, 3013, 3014, 3015}, 0xFFFFFFC0},
      {0xFFFFFFFC, {3014}, 0xFFFFFFEC},
      {0x00000F3D, {3012, 3015}, 0x00000F19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.stored);
    Store("Permissions", c.stored);
    CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_PROPERTIES);
    const HWND page = Create(sheet.GetSecurityPage());
    ASSERT_NE(page, nullptr);
    for (const int box : kDenyBoxes) {
      // For example, box 3014 lies 2 after the print box, so its bit is 4 << 2 = 0x10.
      const DWORD bit = 4u << (box - CSecurityTab::kDenyPrintBox);
      EXPECT_EQ(Checked(page, box), (c.stored & bit) == 0) << box;
      // A click toggles, so only a box whose state differs from the wanted one is clicked.
      if (Checked(page, box) != (c.checked.count(box) != 0)) Click(page, box);
    }
    EXPECT_EQ(Notify(page, PSN_APPLY), PSNRET_NOERROR);
    EXPECT_EQ(StoredDword("Permissions"), c.saved);
    DestroyWindow(page);
  }
}

// The passwords go into the registry sealed for this user; a plain-text
// value an earlier installation left is shown and sealed at the next save;
// what cannot be unsealed (another user's, or damaged) reads as empty.
TEST_F(SecurityPageTest, PasswordsAreStoredSealedAndOldPlainTextIsSealedAtTheNextSave) {
  {
    // Both halves of the open password are stored alike, because the page refuses to apply a pair
    // that differs. The owner password gets a few bytes of binary data that cannot be unsealed.
    CUserSettingsKey user(1);
    ASSERT_TRUE(user.SetString("UserPassword", "legacy-open"));
    ASSERT_TRUE(user.SetString("UserPassword2", "legacy-open"));
    const BYTE junk[] = {'V', 'Q', 'D', 'P', 1, 2, 3};
    ASSERT_TRUE(user.SetBinary("OwnerPassword", junk, sizeof junk));
    ASSERT_TRUE(user.SetDword("Secure", 1));
    ASSERT_TRUE(user.SetDword("UseUserPassword", 1));
  }
  {
    CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_PROPERTIES);
    CSecurityTab& tab = sheet.GetSecurityPage();
    // Data that cannot be unsealed must neither stop the page from loading nor turn up as text in
    // the field.
    EXPECT_EQ(std::string(tab.OwnerPassword), "") << "damaged data";
    const HWND page = Create(tab);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Text(page, CSecurityTab::kUserPasswordEdit), "legacy-open");
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(page, CSecurityTab::kUserPasswordEdit), GWL_STYLE) & ES_PASSWORD);
    // Only the owner password needs typing. The open password is left untouched, to show that a
    // save seals it even when the user changes nothing about it.
    Type(page, CSecurityTab::kOwnerPasswordEdit, "boss-secret");
    EXPECT_EQ(Notify(page, PSN_APPLY), PSNRET_NOERROR);
  }
  // The confirmations are stored as well and must be sealed like the passwords, or the plain text
  // would remain under the second name. The binary type alone would not prove that, so the bytes
  // are searched for a piece of each password.
  for (const char* name : {"UserPassword", "UserPassword2", "OwnerPassword", "OwnerPassword2"}) {
    const auto [type, bytes] = StoredValue(name);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY)) << name;
    EXPECT_EQ(bytes.find("legacy"), std::string::npos) << name;
    EXPECT_EQ(bytes.find("secret"), std::string::npos) << name;
  }
  {
    // A second sheet reads the values back, which shows that sealing loses nothing for the same
    // user.
    CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_PROPERTIES);
    EXPECT_EQ(std::string(sheet.GetSecurityPage().UserPassword), "legacy-open");
    EXPECT_EQ(std::string(sheet.GetSecurityPage().OwnerPassword), "boss-secret");
  }
  // Only the user's SID is replaced in the profile. The sealed values belong to the user who
  // stored them, so they must now read as empty instead of causing an error.
  platform::MachineProfile other = vqxtest::ProfileNamed("winxp");
  other.userSid = "S-1-5-21-9-9-9-1005";
  UseProfile(other);
  {
    CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_PROPERTIES);
    EXPECT_EQ(std::string(sheet.GetSecurityPage().UserPassword), "") << "another user cannot unseal them";
  }
}

// A mistyped confirmation is caught: the user is told, the confirmation is
// selected for retyping, the page is not left and nothing is stored.
// Switching the open password off empties the pair.
TEST_F(SecurityPageTest, MismatchedConfirmationsKeepThePageAndAreNotStored) {
  struct Case {
    DWORD showMaster;
    const char* user2;
    const char* owner2;
    const char* message;  // empty: valid
    int focus;
  };
  // With the owner's fields on offer there are two pairs, and the message names the one that
  // differs; without them the shorter text will do. The first and last rows have an owner
  // confirmation that does not match either, which is ignored because its field is not offered.
  const Case cases[] = {
      {0, "open!", "whatever", "The password and its confirmation differ", CSecurityTab::kUserPassword2Edit},
      {1, "open!", "boss", "The password to open the document and its confirmation differ",
       CSecurityTab::kUserPassword2Edit},
      {1, "open", "bos", "The owner password and its confirmation differ", CSecurityTab::kOwnerPassword2Edit},
      {0, "open", "whatever", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.showMaster << " " << c.user2 << " " << c.owner2);
    platform::ClearMessageBoxLog();
    Store("ShowMasterPassword", c.showMaster);
    Store("Secure", 1);
    Store("UseUserPassword", 1);
    {
      // The password must be absent at the start of each round, since its absence after a refused
      // apply is the proof that nothing was written.
      CUserSettingsKey user(1);
      ASSERT_TRUE(user.DeleteValue("UserPassword") || !user.HasValue("UserPassword"));
    }
    CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_PROPERTIES);
    const HWND page = Create(sheet.GetSecurityPage());
    ASSERT_NE(page, nullptr);
    Type(page, CSecurityTab::kUserPasswordEdit, "open");
    Type(page, CSecurityTab::kUserPassword2Edit, c.user2);
    Type(page, CSecurityTab::kOwnerPasswordEdit, "boss");
    Type(page, CSecurityTab::kOwnerPassword2Edit, c.owner2);
    const bool valid = c.message[0] == '\0';
    // TRUE in answer to PSN_KILLACTIVE keeps the property sheet on this page.
    EXPECT_EQ(Notify(page, PSN_KILLACTIVE), valid ? FALSE : TRUE);
    EXPECT_EQ(sheet.ValidateSecurity(), valid) << "the sheet asks before it completes a conversion";
    EXPECT_EQ(Notify(page, PSN_APPLY), valid ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE);
    if (valid) {
      EXPECT_EQ(Messages(), "");
      EXPECT_EQ(StoredValue("UserPassword").first, static_cast<DWORD>(REG_BINARY));
    } else {
      EXPECT_EQ(Messages().find(c.message), 0u) << Messages();
      // Leaving the page, the sheet's own check and applying each run the same validation, so an
      // uncorrected mismatch is reported three times.
      EXPECT_EQ(platform::MessageBoxLog().size(), 3u) << "once at each check";
      EXPECT_EQ(GetFocus(), GetDlgItem(page, c.focus));
      // Both ends start at 9, longer than any text typed into the confirmations that fail, so
      // values the control did not fill in cannot pass for a selection.
      DWORD start = 9, end = 9;
      SendDlgItemMessageA(page, c.focus, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      EXPECT_EQ(start, 0u);
      EXPECT_EQ(end, static_cast<DWORD>(Text(page, c.focus).size())) << "the confirmation is selected";
      EXPECT_EQ(StoredValue("UserPassword").first, static_cast<DWORD>(REG_NONE));
    }
    // The box starts checked from the stored setting, so this click switches the open password
    // off. Two empty fields agree again, and the outcome then depends on the owner's pair alone,
    // which counts only where it is offered.
    if (c.focus == CSecurityTab::kUserPassword2Edit) {
      Click(page, CSecurityTab::kUseUserPasswordBox);
      EXPECT_EQ(Text(page, CSecurityTab::kUserPasswordEdit), "");
      EXPECT_EQ(Text(page, CSecurityTab::kUserPassword2Edit), "");
      EXPECT_EQ(sheet.ValidateSecurity(), c.showMaster == 0 || std::string(c.owner2) == "boss");
    }
    DestroyWindow(page);
  }
}

// Without encryption everything from the frame to the owner's
// confirmation is hidden; with it, the owner's fields only where they are
// offered, the frame ending where they begin or a little below them.
TEST_F(SecurityPageTest, TheChoicesShowTheControlsTheyNeed) {
  for (const DWORD showMaster : {0u, 1u}) {
    SCOPED_TRACE(showMaster);
    Store("ShowMasterPassword", showMaster);
    Store("Secure", 0);
    Store("UseUserPassword", 0);
    CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_PROPERTIES);
    const HWND page = Create(sheet.GetSecurityPage());
    ASSERT_NE(page, nullptr);
    Notify(page, PSN_SETACTIVE);
    EXPECT_TRUE(Shown(page, CSecurityTab::kSecureBox));
    // The loop runs over a range of control IDs, so it skips numbers that no control has, and the
    // encryption box itself, which must stay visible to switch the rest on.
    for (int id = CSecurityTab::kRadio40; id <= CSecurityTab::kUserPassword2Label; ++id)
      if (id != CSecurityTab::kSecureBox && GetDlgItem(page, id)) {
        EXPECT_FALSE(Shown(page, id)) << id;
      }

    Click(page, CSecurityTab::kSecureBox);
    for (int id :
         {CSecurityTab::kFrame, CSecurityTab::kRadio40, CSecurityTab::kRadio128, CSecurityTab::kUseUserPasswordBox,
          CSecurityTab::kUserPasswordLabel, CSecurityTab::kDenyPrintBox, CSecurityTab::kDenyAnnotateBox})
      EXPECT_TRUE(Shown(page, id)) << id;
    EXPECT_FALSE(Shown(page, CSecurityTab::kUserPasswordEdit)) << "no password to open yet";
    Click(page, CSecurityTab::kUseUserPasswordBox);
    EXPECT_TRUE(Shown(page, CSecurityTab::kUserPasswordEdit));
    EXPECT_TRUE(Shown(page, CSecurityTab::kUserPassword2Edit));
    // The focus moves into the field that has just appeared, so the user can type straight away.
    EXPECT_EQ(GetFocus(), GetDlgItem(page, CSecurityTab::kUserPasswordEdit));
    // PDF encryption with 40 or 128 bit keys uses 32 bytes of a password; a longer entry would be
    // cut without the user knowing.
    EXPECT_EQ(SendDlgItemMessageA(page, CSecurityTab::kUserPasswordEdit, EM_GETLIMITTEXT, 0, 0), 32);
    EXPECT_EQ(SendDlgItemMessageA(page, CSecurityTab::kOwnerPasswordEdit, EM_GETLIMITTEXT, 0, 0), 32);

    const RECT frame = Rect(page, CSecurityTab::kFrame);
    const RECT owner = Rect(page, CSecurityTab::kOwnerPasswordEdit);
    const RECT last = Rect(page, CSecurityTab::kOwnerPassword2Edit);
    EXPECT_EQ(Shown(page, CSecurityTab::kOwnerGroup), showMaster == 1);
    EXPECT_EQ(Shown(page, CSecurityTab::kOwnerPasswordEdit), showMaster == 1);
    EXPECT_EQ(Shown(page, CSecurityTab::kOwnerPassword2Edit), showMaster == 1);
    // With the owner's fields the frame ends a quarter of a field's height below the last one: for
    // a field 20 high, 5 below it. Otherwise it ends where the hidden owner field begins, which
    // works because hidden controls keep their position.
    EXPECT_EQ(frame.bottom, showMaster ? last.bottom + (last.bottom - last.top) / 4 : owner.top);
    Type(page, CSecurityTab::kUserPasswordEdit, "secret");
    Picture(page, showMaster ? "security_owner_password" : "security");
    DestroyWindow(page);
  }
}

// Leaving the window completes the session's PDF with nobody there to
// retype a confirmation, so the check is passed over then, and only then:
// a later conversion of the same library checks again.
TEST_F(SecurityPageTest, OnlyTheQuietFinishPassesOverAMismatchedConfirmation) {
  {
    CUserSettingsKey user(1);
    ASSERT_TRUE(user.SetString("JobsDir", "C:\\Jobs"));
    ASSERT_TRUE(user.SetString("AutoSaveDir", "C:\\Jobs"));
  }
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_VIEWER);
  WriteMachineFile("C:\\Jobs\\memo.spl", fixtures::TextPagesJob(1));
  ASSERT_EQ(sheet.AddJobFile("C:\\Jobs\\memo.spl", 0), 1) << Reports();
  CSecurityTab& tab = sheet.GetSecurityPage();
  // The mismatch is set directly in the tab's fields before the window opens, so no earlier check
  // has a chance to object to it.
  tab.Secure = 1;
  tab.UseUserPassword = 1;
  tab.UserPassword = "typed";
  tab.UserPassword2 = "typo";
  std::string output;
  DuringWindow(sheet, [&] {
    // SendMessage returns only when the close command has been handled, so the output path can be
    // read right after it.
    SendMessageA(sheet.GetSafeHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    output = sheet.GetConversion().GetOutputPath();
  });
  EXPECT_EQ(Messages(), "") << "nobody was asked";
  ASSERT_TRUE(MachineFileExists(output)) << output;
  // The password itself goes into the PDF, not the differing confirmation.
  EXPECT_NE(Encryption(HostPath(output), "typed").output.find("Supplied password is user password"), std::string::npos);
  // The exemption must end with the quiet finish. If the flag stayed set, the next check would let
  // the same mismatch through.
  EXPECT_FALSE(sheet.IsQuietFinish());
  EXPECT_FALSE(sheet.ValidateSecurity());
  EXPECT_NE(Messages().find("The password and its confirmation differ"), std::string::npos);
}

// Where the owner's fields are not offered every conversion gets its own
// password of 32 printable characters; the user's is used where they are,
// or where Compatibility bit 0x80 keeps a stored one.
TEST_F(SecurityPageTest, TheOwnerPasswordOfAConversion) {
  CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_VIEWER);
  CSecurityTab& tab = sheet.GetSecurityPage();
  tab.OwnerPassword = "boss";
  EXPECT_EQ(std::string(tab.GetOwnerPassword()), "") << "without encryption";
  tab.Secure = 1;
  // A generated password is not kept: each call makes a new one, so a caller that needs the same
  // password twice has to hold on to the first result.
  const std::string first(tab.GetOwnerPassword());
  const std::string second(tab.GetOwnerPassword());
  EXPECT_NE(first, second);
  for (const std::string& password : {first, second}) {
    ASSERT_EQ(password.size(), 32u);
    for (char ch : password) EXPECT_TRUE(ch >= ' ' && ch <= '~') << static_cast<int>(ch);
  }
  MutableProductInfo().Compatibility = 0x80;
  EXPECT_EQ(std::string(tab.GetOwnerPassword()), "boss");
  // The generated password steps in when the stored one is empty, so encryption does not end up
  // with an empty owner password while the user has no field to set one.
  tab.OwnerPassword = "";
  EXPECT_EQ(tab.GetOwnerPassword().GetLength(), 32) << "bit 0x80 keeps only a password there is";
  MutableProductInfo().Compatibility = 0;
  // Once the fields are offered, the user's entry is taken as it is, and an empty one is no longer
  // replaced by a generated password.
  sheet.GetSettingsPage().ShowMasterPassword = 1;
  EXPECT_EQ(std::string(tab.GetOwnerPassword()), "") << "offered and left empty";
}

// 32768 draws over 32..126: a step of 344, the draws past the last whole
// step going to 126.
TEST(RandomInRangeTest, EveryDrawMapsIntoTheRangeAndTheTopTakesTheRest) {
  std::map<WORD, int> counts;
  // The range has 95 values and 32768 / 95 gives a whole step of 344. The first 94 values take 94
  // * 344 = 32336 draws, and the remaining 432 go to the last one.
  for (int draw = 0; draw <= 0x7FFF; ++draw) ++counts[RandomInRange(32, 126, static_cast<WORD>(draw))];
  ASSERT_EQ(counts.size(), 95u);
  EXPECT_EQ(counts.begin()->first, 32);
  EXPECT_EQ(counts.rbegin()->first, 126);
  for (const auto& [value, count] : counts) EXPECT_EQ(count, value == 126 ? 432 : 344) << value;
  EXPECT_EQ(RandomInRange(0xFFF0, 0xFFFF, 0x7FFF), 0xFFF0) << "a sum that wraps gives the low end";
  // With equal bounds only one value is possible, whatever the draw.
  EXPECT_EQ(RandomInRange(5, 5, 0x1234), 5);
}

// The page's choices reach the PDF: qpdf opens it with the open password
// and with the owner's, refuses another one, and finds the permissions
// chosen, at both key lengths.
TEST_F(SecurityPageTest, TheEncryptedPdfOpensWithThePasswordsAndKeepsThePermissions) {
  struct Case {
    int radio;
    const char* revision;
    std::set<int> denied;
    const char* permissions;  // qpdf's P
  };
  // With nothing denied P is -4. Denying printing (4) and copying (16) gives -4 - 20 = -24. At 128
  // bits denying changes takes away 8 and also 1024, the revision 3 bit for assembling the
  // document: -4 - 8 - 1024 = -1036.
  const Case cases[] = {
      {CSecurityTab::kRadio40, "R = 2", {CSecurityTab::kDenyPrintBox, CSecurityTab::kDenyCopyBox}, "P = -24"},
      {CSecurityTab::kRadio128, "R = 3", {CSecurityTab::kDenyChangeBox}, "P = -1036"},
  };
  // Without this setting the conversion would use a generated owner password in place of the typed
  // one, and the owner check below could not succeed.
  Store("ShowMasterPassword", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.revision);
    CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_VIEWER);
    const HWND page = Create(sheet.GetSecurityPage());
    ASSERT_NE(page, nullptr);
    // These clicks toggle, so they count on encryption, the open password and the denials being
    // off when the page is created.
    Click(page, CSecurityTab::kSecureBox);
    Click(page, c.radio);
    Click(page, CSecurityTab::kUseUserPasswordBox);
    for (int box : c.denied) Click(page, box);
    Type(page, CSecurityTab::kUserPasswordEdit, "open sesame");
    Type(page, CSecurityTab::kUserPassword2Edit, "open sesame");
    Type(page, CSecurityTab::kOwnerPasswordEdit, "the boss");
    Type(page, CSecurityTab::kOwnerPassword2Edit, "the boss");
    ASSERT_TRUE(sheet.ValidateSecurity());
    // The fifth character of the revision text is its digit, which gives the two conversions
    // different file names.
    const std::string pdf = ConvertWithSheet(sheet, c.revision[4] == '2' ? "weak" : "strong");
    ASSERT_NE(pdf, "");
    const vqxtest::ToolResult user = Encryption(pdf, "open sesame");
    EXPECT_EQ(user.exitCode, 0) << user.output;
    EXPECT_NE(user.output.find("Supplied password is user password"), std::string::npos) << user.output;
    EXPECT_NE(user.output.find(c.revision), std::string::npos) << user.output;
    EXPECT_NE(user.output.find(c.permissions), std::string::npos) << user.output;
    const vqxtest::ToolResult owner = Encryption(pdf, "the boss");
    EXPECT_NE(owner.output.find("Supplied password is owner password"), std::string::npos) << owner.output;
    // The empty password shows that the file does not open without one, and the other that the
    // beginning of the right password is not enough.
    for (const char* wrong : {"", "open"})
      EXPECT_NE(Encryption(pdf, wrong).output.find("Incorrect password supplied"), std::string::npos) << wrong;
    DestroyWindow(page);
  }
}

}  // namespace
