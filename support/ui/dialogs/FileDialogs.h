// The Open and Save As dialogs with a list of file types, their hook
// procedures, and replacing a path's extension.
//
// Paths live in the caller's buffer of MAX_PATH characters: it holds the
// initial file name when called and receives the path chosen; a cancelled
// dialog leaves it as it was. Modal; called on a thread that may show
// windows.
#pragma once

#include "platform/base/types.h"
#include "platform/user/file_dialogs.h"

// One file type offered by the dialogs; the record index is the filter
// index minus 1. Fields are read up to their terminator or their size.
struct BrowseFileType {
  DWORD reserved;         // not read by the dialogs
  TCHAR extension[8];     // without the point: "pdf", "fmt", "*"
  TCHAR description[80];  // from the resource library
};

// The Open dialog over `types` (`count` of them, 0 or more), starting in
// `initialFolder` with the buffer's file name. True when a file was chosen:
// its path is in `path`. False when cancelled or the filter text could not
// be built (then no dialog is shown).
[[nodiscard]] bool BrowseOpenFile(HWND owner, LPCTSTR title, LPCTSTR initialFolder, const BrowseFileType* types,
                                  int count, LPTSTR path);

// The Save As dialog. `filterIndex` (optional, 0-based) gives the type
// selected first and receives the one chosen. With a template instance, a
// template name and a hook procedure all given, the template is shown in
// the dialog and the hook procedure receives WM_INITDIALOG, WM_NOTIFY,
// WM_COMMAND and WM_HSCROLL of it; `user` is the caller's value for it
// (SaveFileHookRecord). Choosing another type replaces the typed name's
// extension with the type's, except for the type of all files ("*").
[[nodiscard]] bool BrowseSaveFile(HWND owner, LPCTSTR title, LPCTSTR initialFolder, const BrowseFileType* types,
                                  int count, LPCTSTR defaultExtension, HINSTANCE templateInstance, LPCTSTR templateName,
                                  LPOFNHOOKPROC hook, LPARAM user, LPTSTR path, int* filterIndex);

// The Save As dialog's custom data (lCustData), for the caller's hook.
struct SaveFileHookRecord {
  LPARAM user;
  const BrowseFileType* types;
  LPOFNHOOKPROC hook;
  int count;  // the number of types
};

UINT_PTR OpenFileHookProc(HWND hookDialog, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR SaveFileHookProc(HWND hookDialog, UINT message, WPARAM wParam, LPARAM lParam);

// Replaces the extension of `path` (MAX_PATH characters): none when
// `extension` is null or empty, `extension` itself when it begins with a
// point, else a point and `extension`. A result that would not fit in
// MAX_PATH characters leaves the path as it was.
void ReplaceFileExtension(LPTSTR path, LPCTSTR extension);

// Builds the dialogs' filter text: for each type "description (*.ext)",
// NUL, "*.ext", NUL; then a NUL. Fields longer than their records are cut
// at the record's end. `block` receives it (GMEM_MOVEABLE, sized to it);
// false when it cannot be allocated (reported).
class CGlobalBuffer;
[[nodiscard]] bool BuildFilterText(const BrowseFileType* types, int count, CGlobalBuffer& block);
