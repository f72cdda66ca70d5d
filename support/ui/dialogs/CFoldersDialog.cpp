// CFoldersDialog: the jobs and auto-save folders.
#include "support/ui/dialogs/CFoldersDialog.h"

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messagebox.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/UserFolders.h"
#include "support/ui/WindowPlacement.h"
#include "support/ui/dialogs/DialogControls.h"
#include "support/ui/dialogs/FolderChoosers.h"

namespace {

void SetItemText(HWND dialog, int id, LPCTSTR text) { SetWindowText(GetDlgItem(dialog, id), text); }

// The control's text into `out` of MAX_PATH characters.
void GetItemText(HWND dialog, int id, LPTSTR out) {
  // GetWindowText returns 0 for an empty control as well as on failure; either way the caller gets
  // a terminated, empty string.
  if (GetWindowText(GetDlgItem(dialog, id), out, MAX_PATH) <= 0) out[0] = 0;
}

}  // namespace

INT_PTR CFoldersDialog::DoModal() {
  // The object travels as the lParam of WM_INITDIALOG. The call returns only after EndDialog, so
  // the object must stay alive just as long.
  return DialogBoxParam(ProductInfo.ResourceInstance, MAKEINTRESOURCE(kFoldersDialogTemplate), parent_, DialogProc,
                        reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CFoldersDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CFoldersDialog*>(lParam);
    SetWindowLongPtr(dialog, DWLP_USER, lParam);
    self->dialog_ = dialog;
    self->OnInitDialog();
    return FALSE;  // the focus is set
  }
  auto* self = reinterpret_cast<CFoldersDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
  // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG has stored the object; they get
  // the default handling.
  if (!self) return FALSE;
  if (message == WM_NOTIFY) {
    LRESULT result = 0;
    if (!self->OnNotify(reinterpret_cast<const NMHDR*>(lParam), &result)) return FALSE;
    // A dialog procedure's return value only says whether the message was handled. The
    // notification's own result goes through DWLP_MSGRESULT, set right before returning TRUE.
    SetWindowLongPtr(dialog, DWLP_MSGRESULT, result);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case kFoldersJobsBrowse:
      self->OnBrowse(kFoldersJobsEdit, self->jobs_);
      return TRUE;
    case kFoldersAutoSaveBrowse:
      self->OnBrowse(kFoldersAutoSaveEdit, self->autoSave_);
      return TRUE;
    case kFoldersDefaults:
      self->OnDefaults();
      return TRUE;
    case IDOK:
      self->OnOK();
      return TRUE;
    case IDCANCEL:
      // Cancel writes no folder, but it does not bring back settings that Defaults has already
      // deleted.
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

void CFoldersDialog::LoadFolders() {
  GetJobsDir(jobs_);
  GetAutoSaveDir(autoSave_);
  // The text OnOK compares with to see whether the auto-save folder was changed.
  lstrcpy(loadedAutoSave_, autoSave_);
  SetItemText(dialog_, kFoldersJobsEdit, jobs_);
  SetItemText(dialog_, kFoldersAutoSaveEdit, autoSave_);
}

void CFoldersDialog::OnInitDialog() {
  LoadFolders();
  FormatWindowText(dialog_, {ProductInfo.AppTitleFull});
  FocusDlgItem(dialog_, kFoldersJobsEdit, TRUE);
}

void CFoldersDialog::OnBrowse(int edit, LPTSTR folder) {
  // From what the edit shows, which the user may have typed over.
  TCHAR path[MAX_PATH];
  GetItemText(dialog_, edit, path);
  // When the browser is cancelled, both the edit and the member keep what they had.
  if (BrowseForFolder(dialog_, nullptr, path)) {
    lstrcpy(folder, path);
    SetItemText(dialog_, edit, folder);
  }
  FocusDlgItem(dialog_, edit, TRUE);
}

void CFoldersDialog::OnDefaults() {
  (void)SetJobsDir(nullptr);
  (void)SetAutoSaveDir(nullptr);
  // Reading again after the settings are gone fills the edits with the defaults. It also renews
  // loadedAutoSave_, so accepting the default auto-save folder with OK asks no question.
  LoadFolders();
  FocusDlgItem(dialog_, kFoldersJobsEdit, TRUE);
}

void CFoldersDialog::OnOK() {
  // The edits are read again because the user may have typed in them; the members hold only what
  // was last loaded or browsed.
  GetItemText(dialog_, kFoldersJobsEdit, jobs_);
  GetItemText(dialog_, kFoldersAutoSaveEdit, autoSave_);
  // Compared without case, as Windows paths are: C:\Save retyped as c:\save raises no question.
  if (_tcsicmp(autoSave_, loadedAutoSave_) != 0) {
    const StringId question = autoSave_[0] ? kStrConfirmAutoSaveFolder : kStrConfirmNoAutoSave;
    // Any answer but Yes leaves the dialog open with nothing written, so the user can correct the
    // folder.
    if (AskYesNoById(question, {ProductInfo.AppTitle}) != IDYES) return;
  }
  // EndDialog only marks the dialog for closing and returns here, so both folders are written
  // before DoModal gives IDOK to its caller.
  EndDialog(dialog_, IDOK);
  (void)SetJobsDir(jobs_);
  (void)SetAutoSaveDir(autoSave_);
}

bool CFoldersDialog::OnNotify(const NMHDR* header, LRESULT* result) {
  if (!header) return false;
  // NMHDR is the first member of both tip structures, so the header's address is also theirs. The
  // const is cast away because the handlers write the text pointer into the notification.
  if (header->code == TTN_NEEDTEXTA)
    return tips_.OnNeedTextA(reinterpret_cast<TOOLTIPTEXTA*>(const_cast<NMHDR*>(header)), result);
  if (header->code == TTN_NEEDTEXTW)
    return tips_.OnNeedTextW(reinterpret_cast<TOOLTIPTEXTW*>(const_cast<NMHDR*>(header)), result);
  return false;
}
