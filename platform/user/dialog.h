// Dialogs made from templates: CreateDialogParam (modeless), DialogBoxParam
// (modal, with its loop) and their Indirect forms, EndDialog, the dialog
// units (MapDialogRect, GetDialogBaseUnits) and the dialog class "#32770".
//
// A template is the Windows DLGTEMPLATE layout (the extended layout is not
// read): the dialog's style and rectangle, its controls' records, and with
// DS_SETFONT the dialog font, in points and a face name. The resource
// compiler writes such templates as RT_DIALOG resources of a module.
// Rectangles are in dialog units: x pixels = x * base width / 4, y pixels =
// y * base height / 8, where the base height is the dialog font's tmHeight
// and the base width its average width of the Latin letters, rounded; a
// template without a font uses the system font. A dialog's rectangle is its
// client area, placed in the owner's client coordinates (in screen
// coordinates with DS_ABSALIGN, centred in the work area with DS_CENTER).
//
// Creation: the dialog window (class "#32770" unless the template names
// another, which then calls DefDlgProc), WM_SETFONT, each control in order
// (a control whose class does not exist fails the whole dialog), each
// control given the dialog font, then WM_INITDIALOG with the first tab stop
// and the caller's value; when the procedure returns TRUE the focus goes to
// that control. WS_VISIBLE in the template shows a modeless dialog.
//
// The dialog procedure returns TRUE for a message it handled (the result is
// then the window's DWLP_MSGRESULT, except for WM_INITDIALOG and the
// WM_CTLCOLOR messages, whose result it is) and FALSE for the default
// handling: WM_CLOSE becomes WM_COMMAND IDCANCEL (not while the dialog's
// Cancel button is there and disabled). It is called in the character form
// of the function that made the dialog.
//
// Modal loop: DialogBoxParam disables the owner, shows the dialog and
// dispatches every message of the thread (IsDialogMessage first for the
// dialog's keys) until EndDialog; then enables the owner again, destroys the
// dialog and returns EndDialog's value. A WM_QUIT ends the loop too: it is
// posted again for the thread's own loop and the result is 0. An owner that
// is not a window gives 0 (ERROR_INVALID_WINDOW_HANDLE), as on Windows; -1
// when the dialog cannot be made for another reason. Everything runs on
// the calling thread.
#pragma once

#include "platform/base/types.h"
#include "platform/user/resources.h"
#include "platform/user/window.h"

typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#define WM_INITDIALOG 0x0110

#define DS_ABSALIGN 0x0001L
#define DS_SYSMODAL 0x0002L
#define DS_3DLOOK 0x0004L
#define DS_SETFONT 0x0040L
#define DS_MODALFRAME 0x0080L
#define DS_CENTER 0x0800L

// The dialog window's extra bytes.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC (DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT)))
#define DWLP_USER (DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC)))
#define DWL_MSGRESULT DWLP_MSGRESULT
#define DWL_USER DWLP_USER
#define DLGWINDOWEXTRA (DWLP_USER + static_cast<int>(sizeof(LONG_PTR)))

#define WC_DIALOG MAKEINTATOM(0x8002)

#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;  // the number of controls
  short x;
  short y;
  short cx;
  short cy;
  // Then the menu, class and caption, and with DS_SETFONT the font.
};
struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
  // Then the class, the text and the size of the creation data.
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18);
typedef const DLGTEMPLATE* LPCDLGTEMPLATE;

// Modeless: the dialog, or null (ERROR_RESOURCE_NAME_NOT_FOUND for a
// template the module does not have, ERROR_INVALID_PARAMETER for a template
// that cannot be read, or the reason a window could not be made).
HWND CreateDialogParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParamA(HINSTANCE module, LPCDLGTEMPLATE dialog, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParamW(HINSTANCE module, LPCDLGTEMPLATE dialog, HWND owner, DLGPROC proc, LPARAM param);
// Modal: EndDialog's value; 0 for an owner that is not a window, -1 when
// the dialog cannot be made.
INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParamA(HINSTANCE module, LPCDLGTEMPLATE dialog, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParamW(HINSTANCE module, LPCDLGTEMPLATE dialog, HWND owner, DLGPROC proc, LPARAM param);
// Ends the dialog's modal loop with `result` and hides the dialog (a
// modeless dialog is only hidden: its maker destroys it). FALSE for a
// window that is not a dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);
// Dialog units of the dialog into pixels; FALSE for a window that is not a
// dialog.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// Checks the button `check` and unchecks the other buttons with the ids
// first to last that the dialog has (BM_SETCHECK). TRUE.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

// The dialog item helpers: each finds the control `id` of `dialog` and
// sends it a message, failing (0, FALSE) with ERROR_CONTROL_ID_NOT_FOUND
// when the dialog has no such control. IsDlgButtonChecked gives
// BM_GETCHECK's answer; CheckDlgButton sends BM_SETCHECK.
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
// WM_GETTEXT: at most size - 1 characters, always terminated (also when
// there is no such control); the count copied.
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
// The control's text as a decimal number: spaces before it are skipped,
// with `isSigned` a minus sign is taken, then the digits up to the end or
// the first character that is not one. *translated (when not null) is
// FALSE, and the result 0, when there are no digits, when the number is
// past INT_MAX (or below INT_MIN; with `isSigned`) or UINT_MAX (without),
// and when there is no such control.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
// Sets the control's text to `value` in decimal, as a signed number with
// `isSigned` (a minus sign before a negative one).
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// The control's answer to the message; 0 when there is no such control.
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
inline UINT GetDlgItemText(HWND d, int i, LPSTR b, int n) { return GetDlgItemTextA(d, i, b, n); }
inline UINT GetDlgItemText(HWND d, int i, LPWSTR b, int n) { return GetDlgItemTextW(d, i, b, n); }
inline BOOL SetDlgItemText(HWND d, int i, LPCSTR t) { return SetDlgItemTextA(d, i, t); }
inline BOOL SetDlgItemText(HWND d, int i, LPCWSTR t) { return SetDlgItemTextW(d, i, t); }
#ifdef UNICODE
inline LRESULT SendDlgItemMessage(HWND d, int i, UINT m, WPARAM w, LPARAM l) {
  return SendDlgItemMessageW(d, i, m, w, l);
}
#else
inline LRESULT SendDlgItemMessage(HWND d, int i, UINT m, WPARAM w, LPARAM l) {
  return SendDlgItemMessageA(d, i, m, w, l);
}
#endif

// The system font's base units: width in the low word, height in the high.
LONG GetDialogBaseUnits();
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

inline HWND CreateDialogParam(HINSTANCE m, LPCSTR n, HWND o, DLGPROC p, LPARAM a) {
  return CreateDialogParamA(m, n, o, p, a);
}
inline HWND CreateDialogParam(HINSTANCE m, LPCWSTR n, HWND o, DLGPROC p, LPARAM a) {
  return CreateDialogParamW(m, n, o, p, a);
}
inline INT_PTR DialogBoxParam(HINSTANCE m, LPCSTR n, HWND o, DLGPROC p, LPARAM a) {
  return DialogBoxParamA(m, n, o, p, a);
}
inline INT_PTR DialogBoxParam(HINSTANCE m, LPCWSTR n, HWND o, DLGPROC p, LPARAM a) {
  return DialogBoxParamW(m, n, o, p, a);
}
#ifdef UNICODE
inline HWND CreateDialogIndirectParam(HINSTANCE m, LPCDLGTEMPLATE t, HWND o, DLGPROC p, LPARAM a) {
  return CreateDialogIndirectParamW(m, t, o, p, a);
}
inline INT_PTR DialogBoxIndirectParam(HINSTANCE m, LPCDLGTEMPLATE t, HWND o, DLGPROC p, LPARAM a) {
  return DialogBoxIndirectParamW(m, t, o, p, a);
}
inline LRESULT DefDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) { return DefDlgProcW(d, m, w, l); }
#else
inline HWND CreateDialogIndirectParam(HINSTANCE m, LPCDLGTEMPLATE t, HWND o, DLGPROC p, LPARAM a) {
  return CreateDialogIndirectParamA(m, t, o, p, a);
}
inline INT_PTR DialogBoxIndirectParam(HINSTANCE m, LPCDLGTEMPLATE t, HWND o, DLGPROC p, LPARAM a) {
  return DialogBoxIndirectParamA(m, t, o, p, a);
}
inline LRESULT DefDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) { return DefDlgProcA(d, m, w, l); }
#endif

namespace platform {
// The procedure of the class "#32770".
LRESULT DialogClassProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}  // namespace platform
