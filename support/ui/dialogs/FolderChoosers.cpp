/*
 * Lets the user choose a folder in the shell's browser or type it into a prompt that can open that
 * browser. The prompt's arguments live on the stack of PromptForFolderPath and are reached through
 * the dialog's DWLP_USER value. Browsing changes only the prompt's edit control; OK is what writes
 * the caller's buffer.
 */
#include "support/ui/dialogs/FolderChoosers.h"

#include "platform/base/codepage.h"
#include "platform/user/controls.h"
#include "platform/user/messagebox.h"
#include "support/base/ProductInfo.h"
#include "support/ui/dialogs/DialogControls.h"

int BrowseForFolderCallback(HWND browser, UINT message, LPARAM, LPARAM data) {
  const LPCTSTR path = reinterpret_cast<LPCTSTR>(data);
  // The selection can be set only once the browser has been initialized. TRUE says that lParam is
  // a path string and not an item list.
  if (message == BFFM_INITIALIZED && path && path[0])
    SendMessage(browser, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(path));
  return 0;
}

bool BrowseForFolder(HWND owner, LPCTSTR title, LPTSTR path) {
  TCHAR displayName[MAX_PATH] = {};
  BROWSEINFO info{};
  info.hwndOwner = owner;
  info.pszDisplayName = displayName;
  info.lpszTitle = title;
  // The new dialog style needs COM initialized on the calling thread.
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseForFolderCallback;
  info.lParam = reinterpret_cast<LPARAM>(path);
  const PIDLIST_ABSOLUTE item = SHBrowseForFolder(&info);
  if (!item) return false;
  // An item without a file-system path is no folder the caller can use:
  // reporting it as chosen would hand back the start folder as the user's.
  TCHAR chosen[MAX_PATH];
  const bool hasPath = SHGetPathFromIDList(item, chosen);
  if (hasPath) lstrcpyn(path, chosen, MAX_PATH);
  // The shell allocated the item list and the caller owns it, so it is freed whether or not it had
  // a path.
  CoTaskMemFree(item);
  return hasPath;
}

namespace {

void InitPrompt(HWND dialog, FolderPromptArguments* arguments) {
  // WM_COMMAND does not carry the arguments, so they are kept here. Until this is done ArgumentsOf
  // gives null and the procedure ignores commands.
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(arguments));
  if (arguments->caption) SetWindowText(dialog, arguments->caption);
  if (arguments->prompt) SetWindowText(GetDlgItem(dialog, kFolderPromptText), arguments->prompt);
  SetWindowText(GetDlgItem(dialog, kFolderPromptPath), arguments->path);
  FocusDlgItem(dialog, kFolderPromptPath, TRUE);
}

FolderPromptArguments* ArgumentsOf(HWND dialog) {
  return reinterpret_cast<FolderPromptArguments*>(GetWindowLongPtr(dialog, DWLP_USER));
}

}  // namespace

INT_PTR PromptForFolderPathDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    InitPrompt(dialog, reinterpret_cast<FolderPromptArguments*>(lParam));
    return FALSE;  // the focus is set
  }
  if (message != WM_COMMAND) return FALSE;
  FolderPromptArguments* arguments = ArgumentsOf(dialog);
  if (!arguments) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      GetWindowText(GetDlgItem(dialog, kFolderPromptPath), arguments->path, MAX_PATH);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case kFolderPromptBrowse: {
      // The browser starts from the path shown; the caller's buffer waits
      // for OK, so that Cancel after browsing leaves it as it was.
      TCHAR path[MAX_PATH];
      GetWindowText(GetDlgItem(dialog, kFolderPromptPath), path, MAX_PATH);
      // The prompt is the owner, so it stays disabled while the browser is open. `path` serves as
      // start folder and result, and the edit control is updated only on success.
      if (BrowseForFolder(dialog, nullptr, path)) {
        SetWindowText(GetDlgItem(dialog, kFolderPromptPath), path);
        FocusDlgItem(dialog, kFolderPromptPath, TRUE);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

bool PromptForFolderPath(HWND owner, LPCTSTR caption, LPCTSTR prompt, LPTSTR path) {
  FolderPromptArguments arguments{caption, prompt, path};
  const INT_PTR result = DialogBoxParam(ProductInfo.ResourceInstance, MAKEINTRESOURCE(kFolderPromptTemplate), owner,
                                        PromptForFolderPathDlgProc, reinterpret_cast<LPARAM>(&arguments));
  // A dialog that could not be made returns 0 or -1, which differ from IDOK and so count as not
  // chosen.
  return result == IDOK;
}
