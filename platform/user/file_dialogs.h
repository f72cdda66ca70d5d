// The common file dialogs: GetOpenFileName and GetSaveFileName.
//
// This machine has no screen. While the call runs, the dialog is a hidden
// frame window ("#32770", owned by the caller's owner) with the file-name
// box (control 1148, a combo box) or, in the older layout a test may ask
// for, the file-name edit (1152), holding the initial file name. With
// OFN_ENABLEHOOK the hook procedure runs as the procedure of a child dialog
// of the frame (the caller's template with OFN_ENABLETEMPLATE, else an
// empty one) and receives WM_INITDIALOG with the OPENFILENAME, and then the
// notifications a test drives (CDN_TYPECHANGE with nFilterIndex changed).
//
// The outcome comes from the script a test has set, one answer a call, in
// order; without an answer the dialog is cancelled, so that an unattended
// run never picks a file nobody chose. An accepted dialog writes the path
// (the answer's, or else the name the file-name box shows) into lpstrFile
// when it fits nMaxFile (else FNERR_BUFFERTOOSMALL, with the size needed in
// the buffer's first unit, and FALSE), with nFileOffset, nFileExtension and
// nFilterIndex. The dialogs shown are logged. Calls run on the calling
// thread.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/user/window.h"

typedef UINT_PTR (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000

// Notifications to the hook (WM_NOTIFY with an OFNOTIFY).
#define CDN_FIRST (0U - 601U)
#define CDN_INITDONE (CDN_FIRST - 0)
#define CDN_SELCHANGE (CDN_FIRST - 1)
#define CDN_FOLDERCHANGE (CDN_FIRST - 2)
#define CDN_FILEOK (CDN_FIRST - 5)
#define CDN_TYPECHANGE (CDN_FIRST - 6)

// The frame's file-name controls.
#define cmb13 1148
#define edt1 1152

// CommDlgExtendedError.
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_FINDRESFAILURE 0x0006
#define FNERR_BUFFERTOOSMALL 0x3003

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // pairs of description and pattern, each ended by NUL; then a NUL
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
// The record of older systems ends before pvReserved; both sizes are read.
#define OPENFILENAME_SIZE_VERSION_400A (offsetof(OPENFILENAMEA, pvReserved))
#define OPENFILENAME_SIZE_VERSION_400W (offsetof(OPENFILENAMEW, pvReserved))

struct OFNOTIFYA {
  NMHDR hdr;
  OPENFILENAMEA* lpOFN;
  LPSTR pszFile;
};
struct OFNOTIFYW {
  NMHDR hdr;
  OPENFILENAMEW* lpOFN;
  LPWSTR pszFile;
};

#ifdef UNICODE
typedef OPENFILENAMEW OPENFILENAME;
typedef OFNOTIFYW OFNOTIFY;
#define OPENFILENAME_SIZE_VERSION_400 OPENFILENAME_SIZE_VERSION_400W
#else
typedef OPENFILENAMEA OPENFILENAME;
typedef OFNOTIFYA OFNOTIFY;
#define OPENFILENAME_SIZE_VERSION_400 OPENFILENAME_SIZE_VERSION_400A
#endif
typedef OPENFILENAME* LPOPENFILENAME;

BOOL GetOpenFileNameA(OPENFILENAMEA* record);
BOOL GetOpenFileNameW(OPENFILENAMEW* record);
BOOL GetSaveFileNameA(OPENFILENAMEA* record);
BOOL GetSaveFileNameW(OPENFILENAMEW* record);
inline BOOL GetOpenFileName(OPENFILENAMEA* r) { return GetOpenFileNameA(r); }
inline BOOL GetOpenFileName(OPENFILENAMEW* r) { return GetOpenFileNameW(r); }
inline BOOL GetSaveFileName(OPENFILENAMEA* r) { return GetSaveFileNameA(r); }
inline BOOL GetSaveFileName(OPENFILENAMEW* r) { return GetSaveFileNameW(r); }
// The reason the calling thread's last file dialog failed; 0 when it was
// cancelled or succeeded.
DWORD CommDlgExtendedError();

namespace platform {

// A file dialog while a test's answer runs: its windows, and what the user
// does in it.
class FileDialogSession {
 public:
  virtual ~FileDialogSession() = default;
  virtual HWND Frame() const = 0;
  virtual HWND Hook() const = 0;  // null without OFN_ENABLEHOOK
  // Types `name` (UTF-8) into the file-name box.
  virtual void TypeName(const std::string& name) = 0;
  // The name the file-name box shows (UTF-8).
  virtual std::string ShownName() const = 0;
  // Chooses file type `index` (1-based): nFilterIndex changes and the hook
  // receives CDN_TYPECHANGE; its result.
  virtual LRESULT ChangeType(DWORD index) = 0;
};

struct FileDialogAnswer {
  bool accept = false;
  std::string path;                                // UTF-8; empty: the name the file-name box shows
  DWORD filterIndex = 0;                           // 1-based; 0: the type selected
  bool onlyNameEdit = false;                       // the older layout: edit 1152, no combo 1148
  std::function<void(FileDialogSession&)> during;  // what the user does first
};

struct FileDialogRecord {
  bool save;
  HWND owner;
  DWORD structSize;
  DWORD flags;
  std::string title;       // UTF-8
  std::string initialDir;  // UTF-8
  std::string initialFile;
  std::string defaultExtension;
  // The filter as the caller gave it, in UTF-8 with its NULs, up to and
  // including the double NUL that ends it.
  std::string filter;
  DWORD filterIndex;  // as given
  bool accepted;
};

void ScriptFileDialogs(std::initializer_list<FileDialogAnswer> answers);
[[nodiscard]] std::vector<FileDialogRecord> FileDialogLog();

}  // namespace platform
