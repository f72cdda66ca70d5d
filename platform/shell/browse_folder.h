// The folder browser: SHBrowseForFolder.
//
// This machine has no screen. While the call runs, the browser is a hidden
// window of the calling thread, owned by the caller's owner window; the
// caller's callback receives BFFM_INITIALIZED with it, and may send it
// BFFM_SETSELECTION (by path with wParam TRUE, or by item list) to choose
// the folder shown, which the browser shows as text (its window text).
//
// The outcome comes from the script a test has set, one answer a call, in
// order. Without an answer the browser is cancelled, so that an unattended
// run never returns a folder nobody chose. The browsers shown are logged.
// Only the thread that calls SHBrowseForFolder uses its window.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/shell/item_list.h"
#include "platform/user/window.h"

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_EDITBOX 0x00000010
#define BIF_VALIDATE 0x00000020
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)

// Messages to the callback.
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
// Messages to the browser.
#define BFFM_SETSTATUSTEXTA (WM_USER + 100)
#define BFFM_ENABLEOK (WM_USER + 101)
#define BFFM_SETSELECTIONA (WM_USER + 102)
#define BFFM_SETSELECTIONW (WM_USER + 103)
#define BFFM_SETSTATUSTEXTW (WM_USER + 104)
#ifdef UNICODE
#define BFFM_SETSELECTION BFFM_SETSELECTIONW
#else
#define BFFM_SETSELECTION BFFM_SETSELECTIONA
#endif

typedef int (*BFFCALLBACK)(HWND browser, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFOA {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;
  LPSTR pszDisplayName;  // MAX_PATH characters, receives the item's name
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};
struct BROWSEINFOW {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;
  LPWSTR pszDisplayName;
  LPCWSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};
#ifdef UNICODE
typedef BROWSEINFOW BROWSEINFO;
#else
typedef BROWSEINFOA BROWSEINFO;
#endif

// The chosen item as a new item list (the caller frees it with
// CoTaskMemFree), or null when the browser was cancelled or the record is
// missing.
PIDLIST_ABSOLUTE SHBrowseForFolderA(const BROWSEINFOA* info);
PIDLIST_ABSOLUTE SHBrowseForFolderW(const BROWSEINFOW* info);
inline PIDLIST_ABSOLUTE SHBrowseForFolder(const BROWSEINFOA* i) { return SHBrowseForFolderA(i); }
inline PIDLIST_ABSOLUTE SHBrowseForFolder(const BROWSEINFOW* i) { return SHBrowseForFolderW(i); }

namespace platform {

struct FolderBrowserAnswer {
  enum Kind {
    kCancel,       // the user cancels
    kChoose,       // the user picks the folder `path`
    kChooseShown,  // the user accepts the folder shown (cancelled when none is)
    kChooseOther,  // the user picks an item that has no file-system path
  };
  Kind kind = kCancel;
  std::string path;  // UTF-8, for kChoose
};

struct FolderBrowserRecord {
  HWND owner;
  std::string title;  // UTF-8
  UINT flags;
  std::string shown;   // the selection shown when the user answered, UTF-8
  std::string chosen;  // the chosen item's path; empty when cancelled or none
  bool cancelled;
};

// The answers of the next browsers, in order; later ones are cancelled.
void ScriptFolderBrowser(std::initializer_list<FolderBrowserAnswer> answers);
// The browsers shown since the machine was set up, oldest first.
[[nodiscard]] std::vector<FolderBrowserRecord> FolderBrowserLog();

}  // namespace platform
