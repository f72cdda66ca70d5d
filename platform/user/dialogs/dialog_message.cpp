// IsDialogMessage, and typed keys for tests.
#include "platform/user/dialog_message.h"

#include "platform/user/controls.h"
#include "platform/user/messagebox.h"

namespace {

// Acts on a dialog's Escape, Enter and Tab keys before its controls get them, and dispatches the
// other messages for the dialog and its children. DialogMessage filters by window, then asks
// DialogKey, which uses the target's WM_GETDLGCODE answer to leave it the keys it wants. Escape
// and Enter become WM_COMMAND through Command, and Tab moves the focus along the list that
// CollectTabStops builds.
bool Within(HWND dialog, HWND window) { return window == dialog || IsChild(dialog, window); }

void Command(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Finds the button Enter presses: the focused push button first, then the id the dialog reports,
// then the first child that calls itself the default, and at last IDOK.
int DefaultId(HWND dialog) {
  const HWND focus = GetFocus();
  if (focus && IsChild(dialog, focus)) {
    const LRESULT code = SendMessageW(focus, WM_GETDLGCODE, 0, 0);
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) return GetDlgCtrlID(focus);
  }
  const LRESULT result = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  // The high word tells whether the dialog answered at all; without that mark, the low word is no
  // id.
  if (HIWORD(result) == DC_HASDEFID) return LOWORD(result);
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return GetDlgCtrlID(child);
  }
  return IDOK;
}

// The tab stops in tab order; a control parent (a page of a property
// sheet, say) gives its own where it stands.
void CollectTabStops(HWND parent, std::vector<HWND>* stops) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // Comes before the descent, so a hidden or disabled page drops out with all its controls.
    if (!IsWindowVisible(child) || !IsWindowEnabled(child)) continue;
    if (GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
      CollectTabStops(child, stops);
    } else if (GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) {
      stops->push_back(child);
    }
  }
}

void NextTabStop(HWND dialog) {
  std::vector<HWND> stops;
  CollectTabStops(dialog, &stops);
  if (stops.empty()) return;
  const HWND focus = GetFocus();
  // Stays 0 when the focus is on none of the stops, so Tab then goes to the first; from the last
  // of three, (2 + 1) % 3 goes back to 0 as well.
  size_t next = 0;
  for (size_t i = 0; i < stops.size(); ++i) {
    if (stops[i] == focus) next = (i + 1) % stops.size();
  }
  SetFocus(stops[next]);
}

// True when the key was a dialog key and has been acted on.
bool DialogKey(HWND dialog, const MSG& message) {
  const LRESULT code = SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&message));
  if (code & DLGC_WANTALLKEYS) return false;
  switch (message.wParam) {
    case VK_ESCAPE: {
      const HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel)) Command(dialog, IDCANCEL);
      // Taken even when Cancel is disabled, so the control does not get the Escape instead.
      return true;
    }
    case VK_RETURN:
      Command(dialog, DefaultId(dialog));
      return true;
    case VK_TAB:
      if (code & DLGC_WANTTAB) return false;
      NextTabStop(dialog);
      return true;
    default:
      return false;
  }
}

BOOL DialogMessage(HWND dialog, LPMSG message, bool unicode) {
  // FALSE means the message was not touched and the caller must dispatch it; after TRUE it must
  // not, as that would deliver it twice.
  if (!dialog || !message || !message->hwnd || !Within(dialog, message->hwnd)) return FALSE;
  if (message->message == WM_KEYDOWN && DialogKey(dialog, *message)) return TRUE;
  // The characters of the dialog keys were handled with their key.
  if (message->message == WM_CHAR &&
      (message->wParam == VK_ESCAPE || message->wParam == VK_RETURN || message->wParam == VK_TAB) &&
      !(SendMessageW(message->hwnd, WM_GETDLGCODE, message->wParam, 0) & (DLGC_WANTALLKEYS | DLGC_WANTCHARS))) {
    return TRUE;
  }
  TranslateMessage(message);
  if (unicode) {
    DispatchMessageW(message);
  } else {
    DispatchMessageA(message);
  }
  return TRUE;
}

}  // namespace

BOOL IsDialogMessageA(HWND dialog, LPMSG message) { return DialogMessage(dialog, message, false); }
BOOL IsDialogMessageW(HWND dialog, LPMSG message) { return DialogMessage(dialog, message, true); }

// Posts the key to the focused window, or to the active one without a focus. Nothing happens until
// a message loop takes it, and FALSE means there was no target or a post failed.
BOOL platform::PostKeyPress(WORD virtualKey) {
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  if (!target) return FALSE;
  // Repeat count 1; the key-up carries the previous-state and transition bits.
  return PostMessageW(target, WM_KEYDOWN, virtualKey, 1) &&
         PostMessageW(target, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u));
}
