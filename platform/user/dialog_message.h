// Keyboard handling of dialogs (IsDialogMessage), and keyboard input for
// tests.
//
// IsDialogMessage takes every message for the dialog or one of its
// descendants: Escape becomes WM_COMMAND IDCANCEL for the dialog (not when
// its Cancel button is there and disabled), Enter WM_COMMAND of the
// focused push button or else of the default button (IDOK when there is
// none), Tab moves the focus to the next (Shift is not known here: always
// the next) enabled, visible control with WS_TABSTOP; a control that asks
// for the keys (WM_GETDLGCODE) gets them. Everything else is translated
// and dispatched. Call it on the dialog's thread.
#pragma once

#include "platform/base/types.h"
#include "platform/user/window.h"

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

BOOL IsDialogMessageA(HWND dialog, LPMSG message);
BOOL IsDialogMessageW(HWND dialog, LPMSG message);
#ifdef UNICODE
inline BOOL IsDialogMessage(HWND d, LPMSG m) { return IsDialogMessageW(d, m); }
#else
inline BOOL IsDialogMessage(HWND d, LPMSG m) { return IsDialogMessageA(d, m); }
#endif

namespace platform {
// Posts the key's WM_KEYDOWN and WM_KEYUP, as typing it does, to the
// calling thread's focus window (else its active window); FALSE when there
// is neither.
BOOL PostKeyPress(WORD virtualKey);
}  // namespace platform
