/*
 * Edits the general settings of the viewer's sheet and carries out the page's commands on the
 * auto-save folder. Values pass from the registry through LoadSettings into the fields, through
 * PutControls into the dialog, and back through TakeControls and SaveSettings. OnMessage sends
 * each command to its handler, and changes that affect the PDF are reported to the notifier, which
 * can start a new conversion. Two choices reach into the Security page: a level below PDF 1.4 may
 * reduce its key length, and hiding the owner password empties it there.
 */
#include "viewer/pages/CSettingsTab.h"

#include <algorithm>
#include <cstdio>

#include "pdf/writer/CPdfFile.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messagebox.h"
#include "platform/user/window.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/NumberText.h"
#include "support/base/text/PathText.h"
#include "support/base/text/ResourceStrings.h"
#include "support/system/CBusyCursor.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/CFileList.h"
#include "support/system/files/UserFolders.h"
#include "support/system/settings/CUserSettingsKey.h"
#include "support/ui/WindowUtilities.h"
#include "support/ui/dialogs/CFoldersDialog.h"
#include "support/ui/dialogs/ListUtilities.h"
#include "viewer/CPdfPropSheet.h"

namespace {

constexpr char kAutoSaveSessions[] = "AutoSaveSessions";
constexpr char kAutoSaveMaxSize[] = "AutoSaveMaxSize";
constexpr char kPdfLevel[] = "PdfLevel";
constexpr char kShowMasterPassword[] = "ShowMasterPassword";
constexpr char kImageCacheSize[] = "ImageCacheSize";

constexpr DWORD kBytesPerMegabyte = 1000000;
constexpr DWORD kDefaultMaxSizeBytes = 10000000;

// The PDFs of the auto-save folder, as a pattern; false without a folder.
bool AutoSavePattern(char* pattern) {
  char folder[MAX_PATH] = "";
  if (!GetAutoSaveDir(folder)) return false;
  return *JoinPath(folder, "*.pdf", pattern) != 0;
}

// A number edit's value within 0..most; `previous` when it holds none.
DWORD EditNumber(HWND page, int id, DWORD previous, DWORD most) {
  BOOL translated = FALSE;
  const UINT value = GetDlgItemInt(page, id, &translated, FALSE);
  return translated ? std::min<DWORD>(value, most) : previous;
}

}  // namespace

// Brings values outside the page's ranges back into them: too many sessions become kMaxSessions
// and an unknown level becomes automatic. ImageCacheSize has no control here, and SaveSettings
// does not write it.
void CSettingsTab::LoadSettings() {
  CUserSettingsKey user(0);
  AutoSaveSessions = std::min(user.GetDword(kAutoSaveSessions, 10), kMaxSessions);
  // Rounds down to whole megabytes: a stored 1500000 shows as 1, and the next save writes 1000000.
  AutoSaveMaxSize = user.GetDword(kAutoSaveMaxSize, kDefaultMaxSizeBytes) / kBytesPerMegabyte;
  PdfLevel = user.GetDword(kPdfLevel, kLevelAutomatic);
  if (PdfLevel >= kLevelCount) PdfLevel = kLevelAutomatic;
  ShowMasterPassword = user.GetDword(kShowMasterPassword, 0) != 0 ? 1 : 0;
  CPdfFile::ImageCacheSize = user.GetDword(kImageCacheSize, CPdfFile::kDefaultImageCacheSize);
}

// The megabyte limit is 4294, so the largest stored size is 4294000000 bytes. TakeControls already
// keeps to it; the limit is applied again for a page without a window, whose field was not read
// from the edit.
int CSettingsTab::SaveSettings() {
  CUserSettingsKey user(1);
  if (user.GetHandle() == nullptr) return 0;
  if (GetSafeHwnd() != nullptr) TakeControls();
  // Megabytes beyond what a DWORD of bytes holds are kept at its largest
  // whole number of megabytes rather than wrapped to a small limit.
  const DWORD maxSize = std::min(AutoSaveMaxSize, kMaxMegabytes) * kBytesPerMegabyte;
  int written = user.SetDword(kAutoSaveSessions, AutoSaveSessions);
  written &= user.SetDword(kAutoSaveMaxSize, maxSize);
  written &= user.SetDword(kPdfLevel, PdfLevel);
  written &= user.SetDword(kShowMasterPassword, ShowMasterPassword);
  return written;
}

// The list index is one less than the minor version: index 1 gives 0x0102 and index 3 gives
// 0x0104.
WORD CSettingsTab::GetPdfLevel() const {
  if (PdfLevel == kLevelAutomatic || PdfLevel >= kLevelCount) return 0;
  return static_cast<WORD>(0x0100 | (PdfLevel + 1));
}

void CSettingsTab::UseAutomaticPdfLevel() {
  PdfLevel = kLevelAutomatic;
  // Selecting by message sends no CBN_SELCHANGE, so OnLevelChanged does not run and the notifier
  // hears nothing of it.
  if (GetSafeHwnd() != nullptr) SendDlgItemMessageA(GetSafeHwnd(), kLevelList, CB_SETCURSEL, PdfLevel, 0);
}

void CSettingsTab::TakeControls() {
  HWND page = GetSafeHwnd();
  AutoSaveSessions = EditNumber(page, kSessionsEdit, AutoSaveSessions, kMaxSessions);
  AutoSaveMaxSize = EditNumber(page, kMaxSizeEdit, AutoSaveMaxSize, kMaxMegabytes);
  const LRESULT level = SendDlgItemMessageA(page, kLevelList, CB_GETCURSEL, 0, 0);
  // The list position is the level itself, so the list's strings must stay in the order of the
  // level indexes. With no selection the previous level stays.
  if (level != CB_ERR) PdfLevel = static_cast<DWORD>(level);
  ShowMasterPassword = IsDlgButtonChecked(page, kShowMasterPasswordCheck) == BST_CHECKED ? 1 : 0;
}

void CSettingsTab::PutControls() {
  HWND page = GetSafeHwnd();
  SetDlgItemInt(page, kSessionsEdit, AutoSaveSessions, FALSE);
  SetDlgItemInt(page, kMaxSizeEdit, std::min(AutoSaveMaxSize, kMaxMegabytes), FALSE);
  SendDlgItemMessageA(page, kLevelList, CB_SETCURSEL, PdfLevel, 0);
  CheckDlgButton(page, kShowMasterPasswordCheck, ShowMasterPassword ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CSettingsTab::OnInitDialog() {
  HWND page = GetSafeHwnd();
  // The list needs its strings before PutControls can select one of them.
  FillComboWithStrings(GetDlgItem(page, kLevelList), kStrPdfLevelAutomatic, kStrPdfLevel14, -1);
  PutControls();
  notifier_.Init(sheet_, page);
  SendDlgItemMessageA(page, kSessionsSpin, UDM_SETRANGE32, 0, kMaxSessions);
  SendDlgItemMessageA(page, kMaxSizeSpin, UDM_SETRANGE32, 0, kMaxMegabytes);
  ShowAndEnableWindow(GetDlgItem(page, kLevelLabel), TRUE, TRUE);
  ShowAndEnableWindow(GetDlgItem(page, kLevelList), TRUE, TRUE);
  // Either bit hides the check box. With bit 0x80 the Security page still uses a stored owner
  // password although its fields are not offered.
  const BOOL showPassword = (ProductInfo.Compatibility & kHideMasterPassword) ? FALSE : TRUE;
  ShowAndEnableWindow(GetDlgItem(page, kShowMasterPasswordCheck), showPassword, showPassword);
  UpdateDeleteButton();
  return TRUE;
}

BOOL CSettingsTab::OnApply() {
  (void)SaveSettings();
  return TRUE;
}

// Measures the folder anew on each call, so it must run after whatever changes the folder or its
// files. Without a folder the button keeps its state and caption.
void CSettingsTab::UpdateDeleteButton() {
  HWND button = GetDlgItem(GetSafeHwnd(), kDeleteButton);
  char pattern[MAX_PATH] = "";
  if (button == nullptr || !AutoSavePattern(pattern)) return;
  const DWORD total = GetFilesTotalSize(pattern);
  EnableWindow(button, total != 0);
  char size[64] = "";
  (void)FormatByteSize(total, size, sizeof size);
  char caption[256] = "";
  SetWindowTextA(button, LoadStringArgs(caption, sizeof caption, kStrDeleteAutoSavedPdfs, {size}));
}

void CSettingsTab::EmptyAutoSaveFolder() {
  char pattern[MAX_PATH] = "";
  if (!AutoSavePattern(pattern)) return;
  CFileList files;
  if (files.Fill(pattern, CFileList::Take::Files) < 0) return;  // reported by the list
  notifier_.NotifyChanged(CTabChangeNotifier::kNoStart);
  (void)files.DeleteAll(true);
  // Shows what is really left, since a file that could not be deleted still counts in the total.
  UpdateDeleteButton();
}

void CSettingsTab::ChangeFolders() {
  CFoldersDialog dialog(GetSafeHwnd());
  if (dialog.DoModal() != IDOK) return;
  notifier_.NotifyChanged(CTabChangeNotifier::kNoStart);
  // The chosen auto-save folder may be another one, with a different total.
  UpdateDeleteButton();
  notifier_.NotifyChanged(CTabChangeNotifier::kStartNow);
}

void CSettingsTab::StoreAllSettings() {
  if (sheet_ == nullptr) return;
  HWND button = GetDlgItem(GetSafeHwnd(), kStoreButton);
  CBusyCursor busy;
  // Disabled while saving, so it cannot be pressed again meanwhile. A disabled window cannot hold
  // the keyboard focus, hence the order below: enable first, then set the focus back.
  EnableWindow(button, FALSE);
  (void)sheet_->SaveSettings(1, 1);
  EnableWindow(button, TRUE);
  SetFocus(button);
}

void CSettingsTab::OnLevelChanged() {
  // Must be kept before TakeControls overwrites it, because a refusal in KeepSecurityWithLevel
  // puts this level back into the field and the list.
  const DWORD previous = PdfLevel;
  TakeControls();
  if (!KeepSecurityWithLevel()) {
    PdfLevel = previous;
    PutControls();
    return;
  }
  notifier_.NotifyChanged(CTabChangeNotifier::kNoStart);
  // The next conversion may ask its level question again.
  CPdfFile::LevelQuestionAsked = 0;
  notifier_.NotifyChanged(CTabChangeNotifier::kStartNow);
}

// PDF 1.2 and 1.3 carry no 128-bit encryption: a level below 1.4 chosen
// while the Security page encrypts with 128 bits switches that page to 40
// bits, if the user agrees; false when the user keeps the level as it was.
bool CSettingsTab::KeepSecurityWithLevel() {
  const WORD level = GetPdfLevel();
  if (sheet_ == nullptr || level == 0 || level >= 0x0104 || !sheet_->IsPageInSheet(SheetPage::Security)) return true;
  CSecurityTab& security = sheet_->GetSecurityPage();
  // These fields are current although the Security page is not the active one, because its
  // OnKillActive took the controls when the user left it.
  if (security.Secure != 1 || security.EncryptionIndex != 1) return true;
  char text[16];
  // The level 0x0103 becomes the text 1.3.
  std::snprintf(text, sizeof text, "%d.%d", level >> 8, level & 0xFF);
  if (AskYesNoById(kStrLevelDrops128Bit, {text, text}) != IDYES) return false;
  security.EncryptionIndex = 0;
  // Without this the radio button would still say 128 bits, and the Security page's next
  // TakeDialogData would undo the change.
  security.RefreshControls();
  return true;
}

BOOL CSettingsTab::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (id == kDeleteButton && code == BN_CLICKED) {
        EmptyAutoSaveFolder();
      } else if (id == kFoldersButton && code == BN_CLICKED) {
        ChangeFolders();
      } else if (id == kStoreButton && code == BN_CLICKED) {
        StoreAllSettings();
      } else if (id == kShowMasterPasswordCheck && code == BN_CLICKED) {
        TakeControls();
        // Without the owner password's fields, the next PDF gets a random one.
        if (ShowMasterPassword == 0 && sheet_ != nullptr && sheet_->IsPageInSheet(SheetPage::Security)) {
          // Both entries are emptied, so the pair still matches, and the controls follow, so the
          // old text cannot return from them. An empty password also keeps GetOwnerPassword from
          // taking its Compatibility branch.
          sheet_->GetSecurityPage().OwnerPassword.Empty();
          sheet_->GetSecurityPage().OwnerPassword2.Empty();
          sheet_->GetSecurityPage().RefreshControls();
        }
        notifier_.NotifyChanged(CTabChangeNotifier::kStartNow);
      } else if (id == kLevelList && code == CBN_SELCHANGE) {
        OnLevelChanged();
      } else {
        // Typing in the two number edits ends here and starts nothing; their values are read by
        // the next TakeControls.
        return FALSE;
      }
      return TRUE;
    }
    case WM_TIMER:
      if (wParam != CTabChangeNotifier::kTimer) return FALSE;
      notifier_.OnTimer();
      return TRUE;
    default:
      return FALSE;
  }
}
