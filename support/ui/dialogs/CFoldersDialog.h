// CFoldersDialog: the user's jobs folder and auto-save folder, edited in
// the resource library's dialog 53, with a folder browser for each, a
// button that brings back the defaults, and a question before the
// auto-save folder is changed or cleared.
//
// The folders are read at initialisation (GetJobsDir, GetAutoSaveDir) and
// written only when the dialog ends with OK (SetJobsDir, SetAutoSaveDir);
// Defaults deletes both settings at once and shows the defaults. The dialog
// has a tool-tip object to which it hands its tip notifications; it
// attaches no table, so no control has a tip. One thread: the one that
// calls DoModal.
#pragma once

#include "platform/base/types.h"
#include "support/ui/dialogs/CDialogToolTips.h"

// The template and its controls.
constexpr int kFoldersDialogTemplate = 53;
constexpr int kFoldersDefaults = 104;
constexpr int kFoldersJobsEdit = 224;
constexpr int kFoldersJobsBrowse = 225;
constexpr int kFoldersAutoSaveEdit = 226;
constexpr int kFoldersAutoSaveBrowse = 228;

class CFoldersDialog {
 public:
  explicit CFoldersDialog(HWND parent) : parent_(parent) {}
  CFoldersDialog(const CFoldersDialog&) = delete;
  CFoldersDialog& operator=(const CFoldersDialog&) = delete;
  virtual ~CFoldersDialog() = default;

  // IDOK when the folders were saved, IDCANCEL when the dialog was
  // cancelled, -1 when it could not be made (no template).
  INT_PTR DoModal();

  // The tool hit test the dialog's owner forwards (see CDialogToolTips).
  INT_PTR OnToolHitTest(POINT point, TOOLINFO* info) const { return tips_.OnToolHitTest(point, info); }

  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void OnInitDialog();
  void LoadFolders();
  void OnBrowse(int edit, LPTSTR folder);
  void OnDefaults();
  void OnOK();
  [[nodiscard]] bool OnNotify(const NMHDR* header, LRESULT* result);

  HWND parent_;
  HWND dialog_ = nullptr;
  CDialogToolTips tips_;
  TCHAR loadedAutoSave_[MAX_PATH] = {};
  TCHAR jobs_[MAX_PATH] = {};
  TCHAR autoSave_[MAX_PATH] = {};
};
