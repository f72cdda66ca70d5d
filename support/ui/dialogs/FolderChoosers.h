// Choosing a folder: the shell's folder browser, and a prompt for a folder
// path that can be typed or browsed for.
//
// Paths live in the caller's buffer of MAX_PATH characters: it holds the
// start folder when called and receives the folder chosen, and only that:
// a cancelled chooser, or an item that has no file-system path, leaves it
// as it was. Modal; called on a thread that may show windows.
#pragma once

#include "platform/base/types.h"
#include "platform/shell/browse_folder.h"
#include "platform/user/dialog.h"

// The folder prompt's dialog template in the resource library and its
// controls: the prompt, the path and the Browse button.
constexpr int kFolderPromptTemplate = 32;
constexpr int kFolderPromptText = 69;
constexpr int kFolderPromptPath = 70;
constexpr int kFolderPromptBrowse = 71;

// The folder browser with an edit box, file-system folders only, showing
// the buffer's folder first (when it is not empty). True when a folder with
// a file-system path was chosen (copied into `path`), false when cancelled
// or an item without one was chosen. `title` may be null.
[[nodiscard]] bool BrowseForFolder(HWND owner, LPCTSTR title, LPTSTR path);
// The browser's callback: at BFFM_INITIALIZED selects the path that `data`
// points to, when it is not empty. Always 0.
int BrowseForFolderCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data);

// The resource library's folder prompt (template 32) with `caption` and
// `prompt` when given (else the template's), the path from `path`. True
// when it ended with OK: `path` then holds control 70's text (at most
// MAX_PATH - 1 characters). False when cancelled or the dialog could not
// be made, `path` unchanged.
[[nodiscard]] bool PromptForFolderPath(HWND owner, LPCTSTR caption, LPCTSTR prompt, LPTSTR path);
// The prompt's procedure; its WM_INITDIALOG argument is the
// FolderPromptArguments record, kept for the dialog's life.
INT_PTR PromptForFolderPathDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct FolderPromptArguments {
  LPCTSTR caption;
  LPCTSTR prompt;
  LPTSTR path;  // MAX_PATH characters
};
