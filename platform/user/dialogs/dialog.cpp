// Dialogs from templates: reading the template, making the dialog and its
// controls, the dialog's default procedure and the modal loop.
#include "platform/user/dialog.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_extent.h"
#include "platform/gdi/text_metrics.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_message.h"
#include "platform/user/hooks.h"
#include "platform/user/messagebox.h"
#include "platform/user/metrics.h"
#include "platform/user/painting.h"
#include "platform/user/system_parameters.h"
#include "platform/user/windows/window_object.h"

// Turns a binary dialog template into a window with controls and runs it modeless or modal.
// ReadTemplate parses the bytes into a DialogRecord, CreateFromRecord makes the window, its
// DialogState and its controls and sends WM_INITDIALOG, and for a modal dialog RunModal then pumps
// messages until EndDialog marks the state as ended. The states live in one map keyed by window
// and guarded by DialogsMutex; FindDialog hands out copies, so the lock is not held while a dialog
// procedure runs. A message goes to the dialog procedure first and to DefaultDialogHandling when
// that declines it, which is also where WM_NCDESTROY removes the state.
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLORDLG 0x0136
#define WM_NULL 0x0000

namespace platform {
namespace {

// A DLGTEMPLATEEX starts with these two words.
constexpr WORD kExtendedTemplateVersion = 1;
constexpr WORD kExtendedTemplateSignature = 0xFFFF;
// Far more than any dialog has; a template naming more is not read.
constexpr WORD kMaxControls = 1024;

struct ControlRecord {
  DLGITEMTEMPLATE item{};
  std::u16string cls;  // a name, or the system class of its number
  std::u16string text;
  // Points into the template's bytes, so the template must stay in memory until MakeControls has
  // run.
  const void* data = nullptr;  // creation data, or null
};

struct DialogRecord {
  DLGTEMPLATE header{};
  std::u16string cls;  // empty: "#32770"
  std::u16string caption;
  // Size and face are read only with DS_SETFONT; without it they stay 0 and empty and the system
  // font is used.
  WORD points = 0;
  std::u16string face;
  std::vector<ControlRecord> controls;
};

// Reads the little-endian words of a template within its size.
class TemplateReader {
 public:
  TemplateReader(const BYTE* bytes, size_t size) : bytes_(bytes), size_(size) {}

  // Keeps at_ <= size_, so the subtraction cannot wrap; comparing at_ + count with size_ could
  // overflow for a large count. A failed read moves nothing.
  bool Fixed(void* out, size_t count) {
    if (count > size_ - at_) return false;
    std::memcpy(out, bytes_ + at_, count);
    at_ += count;
    return true;
  }
  bool Word(WORD* out) { return Fixed(out, sizeof *out); }
  // Fails when the bytes run out before the terminating zero, leaving in `out` the characters read
  // so far.
  bool Text(std::u16string* out) {
    out->clear();
    for (WORD c; Word(&c);) {
      if (!c) return true;
      *out += static_cast<char16_t>(c);
    }
    return false;
  }
  // A name or number field: 0 none, 0xFFFF and a number, else text.
  bool NameOrNumber(std::u16string* text, WORD* number) {
    *number = 0;
    text->clear();
    WORD first = 0;
    if (!Word(&first)) return false;
    if (first == 0) return true;
    if (first == 0xFFFF) return Word(number);
    // The word was already the first character of the text, so it is put back for Text to read
    // again.
    at_ -= sizeof first;
    return Text(text);
  }
  bool AlignTo4() {
    // Rounds the offset from the start of the template, not the address: 18 becomes 20, and 20
    // stays 20.
    const size_t aligned = (at_ + 3) & ~static_cast<size_t>(3);
    if (aligned > size_) return false;
    at_ = aligned;
    return true;
  }
  bool Skip(size_t count) {
    if (count > size_ - at_) return false;
    at_ += count;
    return true;
  }
  const BYTE* Here() const { return bytes_ + at_; }

 private:
  const BYTE* bytes_;
  size_t size_;
  size_t at_ = 0;
};

// Numbers outside the six system classes become the "#number" spelling of a class atom, in
// decimal: 0x0086 gives "#134".
std::u16string SystemClassName(WORD number) {
  switch (number) {
    case 0x0080:
      return u"button";
    case 0x0081:
      return u"edit";
    case 0x0082:
      return u"static";
    case 0x0083:
      return u"listbox";
    case 0x0084:
      return u"scrollbar";
    case 0x0085:
      return u"combobox";
    default:
      return u"#" + Utf16FromUtf8(std::to_string(number));
  }
}

// Reads one control in the order the template stores it: aligned fixed part, class, text, creation
// data. The steps cannot be reordered, since each field starts where the one before it ended.
bool ReadControl(TemplateReader& in, ControlRecord* control) {
  WORD number = 0;
  if (!in.AlignTo4() || !in.Fixed(&control->item, sizeof control->item)) return false;
  if (!in.NameOrNumber(&control->cls, &number)) return false;
  if (number) control->cls = SystemClassName(number);
  // A control must name a class; an empty one makes the whole template invalid.
  if (control->cls.empty()) return false;
  // A text given by number is a resource (an icon's); none are kept here.
  if (!in.NameOrNumber(&control->text, &number)) return false;
  WORD dataSize = 0;
  if (!in.Word(&dataSize)) return false;
  if (dataSize) {
    // The address is taken before Skip moves past the data, and Skip then checks that all of it
    // lies within the template.
    control->data = in.Here();
    if (!in.Skip(dataSize)) return false;
  }
  return true;
}

// Fills `dialog` from the template and returns false at the first field that does not fit; the
// record is then partly filled and must not be used.
bool ReadTemplate(const BYTE* bytes, size_t size, DialogRecord* dialog) {
  TemplateReader in(bytes, size);
  if (!in.Fixed(&dialog->header, sizeof dialog->header)) return false;
  // Read as a DLGTEMPLATE, the two opening words of an extended template land in the style field,
  // version low and signature high, so a style of 0xFFFF0001 marks one. Its layout differs, so it
  // is refused.
  if (LOWORD(dialog->header.style) == kExtendedTemplateVersion &&
      HIWORD(dialog->header.style) == kExtendedTemplateSignature)
    return false;
  // The count is checked here, before it sizes the vector of controls below.
  if (dialog->header.cdit > kMaxControls || dialog->header.cx < 0 || dialog->header.cy < 0) return false;
  std::u16string menuName;
  WORD number = 0;
  // The menu field is read only to get past it to the class that follows.
  if (!in.NameOrNumber(&menuName, &number)) return false;  // dialogs here have no menu bar
  if (!in.NameOrNumber(&dialog->cls, &number)) return false;
  // 0x8002 is the number of the standard dialog class; it is turned into the empty name, for which
  // CreateFromRecord puts "#32770".
  if (number) dialog->cls = number == 0x8002 ? u"" : SystemClassName(number);
  if (!in.Text(&dialog->caption)) return false;
  if (dialog->header.style & DS_SETFONT) {
    if (!in.Word(&dialog->points) || !in.Text(&dialog->face)) return false;
  }
  dialog->controls.resize(dialog->header.cdit);
  for (ControlRecord& control : dialog->controls) {
    if (!ReadControl(in, &control)) return false;
  }
  return true;
}

// What the window system keeps of a dialog.
struct DialogState {
  // Null leaves each message to DefaultDialogHandling.
  DLGPROC proc = nullptr;
  bool unicode = true;
  HFONT font = nullptr;  // owned when made from the template's font
  bool ownsFont = false;
  // Pixels for 4 horizontal and 8 vertical dialog units, measured from `font` when the dialog is
  // made and kept for MapDialogRect.
  int baseX = 0, baseY = 0;
  // Set by EndDialog. It ends the modal loop, and keeps a dialog that was ended during
  // WM_INITDIALOG from being shown.
  bool ended = false;
  INT_PTR result = 0;
};

// The mutex is not recursive: release it before any call that may send a message to a dialog,
// since DialogProcedure takes it again through FindDialog. Like the map, it is never deleted, so
// it outlasts static destruction at exit.
std::mutex& DialogsMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}
std::map<HWND, DialogState>& Dialogs() {
  static auto* dialogs = new std::map<HWND, DialogState>;
  return *dialogs;
}

// Copies the state out under the lock. When the window is not a known dialog, `out` is left as it
// was, which RunModal relies on for its final state.
bool FindDialog(HWND dialog, DialogState* out) {
  std::lock_guard<std::mutex> lock(DialogsMutex());
  const auto found = Dialogs().find(dialog);
  if (found == Dialogs().end()) return false;
  *out = found->second;
  return true;
}

// The base units of a font: its average width of the 52 Latin letters
// (rounded) and its height.
void BaseUnitsOf(HFONT font, int* x, int* y) {
  // The width is halved last so that it rounds: a total of 390 gives 390 / 26 = 15, then (15 + 1)
  // / 2 = 8 for an average of 7.5.
  static const char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  HDC screen = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRICW metrics{};
  SIZE extent{};
  const bool measured = GetTextMetricsW(screen, &metrics) &&
                        GetTextExtentPoint32W(screen, reinterpret_cast<LPCWSTR>(kLetters), 52, &extent);
  // The old font goes back before the screen context is released, so the measured font is no
  // longer selected and can be deleted later.
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  // The system font's units on a screen of 96 pixels per inch, should
  // measuring fail.
  *x = measured ? static_cast<int>((extent.cx / 26 + 1) / 2) : 8;
  *y = measured ? static_cast<int>(metrics.tmHeight) : 16;
}

HFONT TemplateFont(const DialogRecord& record) {
  LOGFONTW font{};
  HDC screen = GetDC(nullptr);
  // A negative height asks for the character height without internal leading, which is what a
  // point size means: 9 points at 96 pixels per inch give -12.
  font.lfHeight = -MulDiv(record.points, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  // A longer face name is cut to leave room for the terminator, which the zeroed LOGFONTW already
  // supplies.
  const size_t count = std::min(record.face.size(), static_cast<size_t>(LF_FACESIZE - 1));
  std::copy_n(record.face.data(), count, font.lfFaceName);
  return CreateFontIndirectW(&font);
}

// Converts dialog units to pixels, rounding the size apart from the position so that controls of
// equal size stay equal wherever they stand. With a base width of 7, x = 3 and cx = 3 give left 5
// and right 10, while rounding the right edge itself would give 11.
RECT ToPixels(const DialogState& state, int x, int y, int cx, int cy) {
  const int left = MulDiv(x, state.baseX, 4), top = MulDiv(y, state.baseY, 8);
  return RECT{left, top, left + MulDiv(cx, state.baseX, 4), top + MulDiv(cy, state.baseY, 8)};
}

DWORD ExtendedStyleOf(const DLGTEMPLATE& h) {
  return h.dwExtendedStyle | ((h.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
}

// The dialog's window rectangle: its client area of the template around
// the frame, in the coordinates CreateWindowEx takes.
RECT DialogWindowRect(const DialogRecord& record, const DialogState& state, HWND owner) {
  const DLGTEMPLATE& h = record.header;
  const RECT client = ToPixels(state, h.x, h.y, h.cx, h.cy);
  const RECT insets = FrameInsets(h.style, ExtendedStyleOf(h));
  RECT rect{client.left - insets.left, client.top - insets.top, client.right + insets.right,
            client.bottom + insets.bottom};
  // Taken before the rectangle is moved; the branches below change only left and top, and the
  // return rebuilds the other two edges from these.
  const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (h.style & DS_CENTER) {
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
      area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Centres on the work area: from 0 to 1920 with a width of 300, left is 960 - 150 = 810.
    rect.left = (area.left + area.right) / 2 - width / 2;
    rect.top = (area.top + area.bottom) / 2 - height / 2;
  } else if (owner && !(h.style & DS_ABSALIGN) && !(h.style & WS_CHILD)) {
    // The template's position is relative to the owner's client area, but a top-level window is
    // placed in screen coordinates. A child is already placed relative to its parent, and
    // DS_ABSALIGN asks for screen coordinates.
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    rect.left += origin.x;
    rect.top += origin.y;
  }
  return RECT{rect.left, rect.top, rect.left + width, rect.top + height};
}

// The first visible, enabled control with WS_TABSTOP, or null.
HWND FirstTabStop(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // Tests the style bit instead of IsWindowVisible, which also looks at the parents and would
    // reject each control while the dialog is still hidden for WM_INITDIALOG.
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return child;
  }
  return nullptr;
}

void SetWindowForm(HWND window, bool unicode) {
  std::lock_guard<std::recursive_mutex> lock(WindowState().mutex);
  if (Window* w = FindWindowObject(window)) w->unicode = unicode;
}

// Makes the controls in template order and stops at the first failure. Those already made are left
// to the caller, whose DestroyWindow on the dialog takes its children too.
bool MakeControls(HWND dialog, HINSTANCE module, const DialogRecord& record, const DialogState& state) {
  for (const ControlRecord& c : record.controls) {
    const DLGITEMTEMPLATE& item = c.item;
    const RECT rect = ToPixels(state, item.x, item.y, item.cx, item.cy);
    // A control is forced to be a child whatever its style says, and for a child window the menu
    // argument carries the id that GetDlgItem looks up.
    const HWND control = CreateWindowExW(
        item.dwExtendedStyle, reinterpret_cast<LPCWSTR>(c.cls.c_str()), reinterpret_cast<LPCWSTR>(c.text.c_str()),
        (item.style | WS_CHILD) & ~WS_POPUP, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
        dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), module, const_cast<void*>(c.data));
    if (!control) return false;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
  }
  return true;
}

// Makes the window hidden, records its state, adds the controls, and shows it only after
// WM_INITDIALOG. Returns null when the window or a control cannot be made, or when the dialog
// procedure destroys the dialog while initialising.
HWND CreateFromRecord(HINSTANCE module, const DialogRecord& record, HWND owner, DLGPROC proc, LPARAM param,
                      bool unicode) {
  DialogState state;
  state.proc = proc;
  state.unicode = unicode;
  if (record.header.style & DS_SETFONT) {
    state.font = TemplateFont(record);
    state.ownsFont = state.font != nullptr;
  }
  // Also covers a template font that could not be made. The stock font is not owned, so nothing
  // here deletes it.
  if (!state.font) state.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  BaseUnitsOf(state.font, &state.baseX, &state.baseY);
  const RECT rect = DialogWindowRect(record, state, owner);
  const std::u16string cls = record.cls.empty() ? u"#32770" : record.cls;
  // WS_VISIBLE is held back so that the dialog does not appear before it is filled in. The low 16
  // bits hold the DS_ flags, which have been or will be read from the record instead.
  const DWORD style = record.header.style & ~(WS_VISIBLE | 0xFFFFu);
  // Messages sent during this call find no state yet, so the dialog procedure does not see them
  // and they get the default handling.
  const HWND dialog = CreateWindowExW(ExtendedStyleOf(record.header), reinterpret_cast<LPCWSTR>(cls.c_str()),
                                      reinterpret_cast<LPCWSTR>(record.caption.c_str()), style, rect.left, rect.top,
                                      rect.right - rect.left, rect.bottom - rect.top, owner, nullptr, module,
                                      reinterpret_cast<LPVOID>(param));
  if (!dialog) {
    // The state is not in the map yet, so WM_NCDESTROY cannot free the font for us.
    if (state.ownsFont) DeleteObject(state.font);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(DialogsMutex());
    // From here the map's entry owns the font, and the WM_NCDESTROY handling deletes it.
    Dialogs()[dialog] = state;
  }
  SetWindowForm(dialog, unicode);
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
  if (!MakeControls(dialog, module, record, state)) {
    // DestroyWindow may change the last error, so the reason for the failure is saved and put
    // back.
    const DWORD reason = GetLastError();
    DestroyWindow(dialog);
    SetLastError(reason);
    return nullptr;
  }
  const HWND focus = FirstTabStop(dialog);
  const LRESULT setFocus = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
  // The dialog procedure may have destroyed the window while handling WM_INITDIALOG.
  if (!IsWindow(dialog)) return nullptr;
  // A zero result means the procedure has set the focus itself, so its choice is left alone.
  if (setFocus && focus) SetFocus(focus);
  DialogState now;
  // The state is looked up afresh because WM_INITDIALOG may have called EndDialog; such a dialog
  // must not flash up.
  if ((record.header.style & WS_VISIBLE) && FindDialog(dialog, &now) && !now.ended) ShowWindow(dialog, SW_SHOWNORMAL);
  return dialog;
}

// Reads the whole template before any window is made, so a malformed one fails with
// ERROR_INVALID_PARAMETER and leaves nothing to undo.
HWND CreateIndirect(HINSTANCE module, const void* bytes, size_t size, HWND owner, DLGPROC proc, LPARAM param,
                    bool unicode) {
  DialogRecord record;
  if (!bytes || !ReadTemplate(static_cast<const BYTE*>(bytes), size, &record)) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateFromRecord(module, record, owner, proc, param, unicode);
}

// A template handed in by address is the caller's own memory: it is read
// as far as its records say.
constexpr size_t kUnboundedTemplate = std::numeric_limits<size_t>::max() / 2;

HWND CreateByName(HINSTANCE module, ULONG_PTR name, HWND owner, DLGPROC proc, LPARAM param, bool unicode) {
  const VqxResourceData* found = FindResourceData(module, name, 5 /* RT_DIALOG */);
  if (!found) return nullptr;
  return CreateIndirect(module, found->bytes, found->size, owner, proc, param, unicode);
}

// Runs the loop until EndDialog, WM_QUIT, a failed GetMessage or the dialog's destruction, then
// destroys the window. Only EndDialog yields a result; the other ways out return 0. `owner` is the
// window to enable again, or null when the caller did not disable one.
INT_PTR RunModal(HWND dialog, HWND owner, bool unicode) {
  DialogState state;
  // A dialog its procedure showed already (maximised, say) keeps its state.
  if (FindDialog(dialog, &state) && !state.ended) {
    if (!IsWindowVisible(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
  }
  MSG message{};
  // The copy is refreshed before each wait, so EndDialog called from any handler is noticed on the
  // next turn. A dialog already ended in WM_INITDIALOG skips the loop, yet its result is still
  // copied here.
  while (FindDialog(dialog, &state) && !state.ended) {
    const BOOL got = unicode ? GetMessageW(&message, nullptr, 0, 0) : GetMessageA(&message, nullptr, 0, 0);
    if (got == 0) {
      // WM_QUIT is meant for the program's outer loop, so it is posted again with its exit code
      // after ending this one.
      PostQuitMessage(static_cast<int>(message.wParam));
      state.result = 0;
      break;
    }
    if (got == -1) break;
    // A nonzero answer means a message filter hook has dealt with the message, which then goes no
    // further.
    if (unicode ? CallMsgFilterW(&message, MSGF_DIALOGBOX) : CallMsgFilterA(&message, MSGF_DIALOGBOX)) continue;
    const BOOL taken = unicode ? IsDialogMessageW(dialog, &message) : IsDialogMessageA(dialog, &message);
    // IsDialogMessage has already dispatched what it takes; what is left belongs to other windows
    // of the thread, such as a modeless window beside the dialog.
    if (taken) continue;
    TranslateMessage(&message);
    if (unicode) {
      DispatchMessageW(&message);
    } else {
      DispatchMessageA(&message);
    }
  }
  // The owner comes back before the dialog goes, so that it is the one
  // activated.
  if (owner) EnableWindow(owner, TRUE);
  DestroyWindow(dialog);
  return state.ended ? state.result : 0;
}

// Disables the owner, makes the dialog from `bytes` if given, else by name, and runs it. An
// invalid owner gives 0, while a dialog that could not be made gives -1.
INT_PTR Modal(HINSTANCE module, ULONG_PTR name, const void* bytes, HWND owner, DLGPROC proc, LPARAM param,
              bool unicode) {
  if (owner && !IsWindow(owner)) return Fail(ERROR_INVALID_WINDOW_HANDLE), 0;
  // An owner that was disabled beforehand, for instance by another modal dialog, must stay
  // disabled afterwards, so only a change made here is undone.
  const bool disableOwner = owner && IsWindowEnabled(owner);
  if (disableOwner) EnableWindow(owner, FALSE);
  const HWND dialog = bytes ? CreateIndirect(module, bytes, kUnboundedTemplate, owner, proc, param, unicode)
                            : CreateByName(module, name, owner, proc, param, unicode);
  if (!dialog) {
    if (disableOwner) EnableWindow(owner, TRUE);
    return -1;
  }
  return RunModal(dialog, disableOwner ? owner : nullptr, unicode);
}

// The messages whose result a dialog procedure returns itself.
bool ReturnsItsOwnResult(UINT message) {
  return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ||
         message == WM_CTLCOLORDLG;
}

// What a dialog does with a message its procedure did not handle. `state` is the caller's copy and
// null for a window without one; cases that return skip DefWindowProc, and those that break go on
// to it.
LRESULT DefaultDialogHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, bool unicode,
                              const DialogState* state) {
  switch (message) {
    case WM_CLOSE: {
      // Closing acts as a press of Cancel. With no such control the command is still sent, with a
      // null handle; a disabled Cancel button blocks closing.
      const HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel))
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_ACTIVATE:
      // An activated dialog gives the focus to its control that had it
      // (as WM_INITDIALOG's procedure may have chosen), else to its first
      // tab stop; never to the dialog itself while it has controls.
      if (LOWORD(wParam) != WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus && IsChild(dialog, focus)) return 0;
        if (const HWND first = FirstTabStop(dialog)) {
          SetFocus(first);
          return 0;
        }
      }
      break;
    case WM_GETFONT:
      return state ? reinterpret_cast<LRESULT>(state->font) : 0;
    // The font is fixed when the dialog is made, because the base units come from it; the message
    // does not change what WM_GETFONT reports.
    case WM_SETFONT:
      return 0;
    case WM_NCDESTROY: {
      std::lock_guard<std::mutex> lock(DialogsMutex());
      // Looked up again instead of using `state`, which is only a copy: the entry itself must go,
      // and its font with it.
      const auto found = Dialogs().find(dialog);
      if (found != Dialogs().end()) {
        if (found->second.ownsFont) DeleteObject(found->second.font);
        Dialogs().erase(found);
      }
      break;
    }
    default:
      break;
  }
  return unicode ? DefWindowProcW(dialog, message, wParam, lParam) : DefWindowProcA(dialog, message, wParam, lParam);
}

LRESULT DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, bool unicode) {
  DialogState state;
  const bool known = FindDialog(dialog, &state);
  if (known && state.proc) {
    // Cleared for each message, so that a procedure which returns nonzero without setting a result
    // yields 0 and not the value of an earlier message.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    const INT_PTR handled = state.proc(dialog, message, wParam, lParam);
    if (ReturnsItsOwnResult(message)) return handled;
    // The procedure may have destroyed the dialog, and then there is no window left to read the
    // result from.
    if (handled) return IsWindow(dialog) ? GetWindowLongPtrW(dialog, DWLP_MSGRESULT) : 0;
  }
  return DefaultDialogHandling(dialog, message, wParam, lParam, unicode, known ? &state : nullptr);
}

}  // namespace

LRESULT DialogClassProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogState state;
  // Messages sent while CreateWindowEx is still running come before the state is recorded and are
  // handled as Unicode.
  const bool unicode = FindDialog(dialog, &state) ? state.unicode : true;
  return DialogProcedure(dialog, message, wParam, lParam, unicode);
}

}  // namespace platform

using namespace platform;

HWND CreateDialogParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  return CreateByName(module, reinterpret_cast<ULONG_PTR>(name), owner, proc, param, false);
}
HWND CreateDialogParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  return CreateByName(module, reinterpret_cast<ULONG_PTR>(name), owner, proc, param, true);
}
HWND CreateDialogIndirectParamA(HINSTANCE module, LPCDLGTEMPLATE dialog, HWND owner, DLGPROC proc, LPARAM param) {
  return CreateIndirect(module, dialog, kUnboundedTemplate, owner, proc, param, false);
}
HWND CreateDialogIndirectParamW(HINSTANCE module, LPCDLGTEMPLATE dialog, HWND owner, DLGPROC proc, LPARAM param) {
  return CreateIndirect(module, dialog, kUnboundedTemplate, owner, proc, param, true);
}
INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  return Modal(module, reinterpret_cast<ULONG_PTR>(name), nullptr, owner, proc, param, false);
}
INT_PTR DialogBoxParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  return Modal(module, reinterpret_cast<ULONG_PTR>(name), nullptr, owner, proc, param, true);
}
INT_PTR DialogBoxIndirectParamA(HINSTANCE module, LPCDLGTEMPLATE dialog, HWND owner, DLGPROC proc, LPARAM param) {
  // Checked here because Modal takes null bytes to mean a dialog named by resource, and would look
  // up name 0.
  if (!dialog) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return Modal(module, 0, dialog, owner, proc, param, false);
}
INT_PTR DialogBoxIndirectParamW(HINSTANCE module, LPCDLGTEMPLATE dialog, HWND owner, DLGPROC proc, LPARAM param) {
  if (!dialog) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return Modal(module, 0, dialog, owner, proc, param, true);
}

// Marks the dialog as ended and hides it, but does not destroy it; RunModal does that once its
// loop sees the mark. A modeless dialog is therefore only hidden.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  {
    std::lock_guard<std::mutex> lock(DialogsMutex());
    const auto found = Dialogs().find(dialog);
    if (found == Dialogs().end()) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    found->second.ended = true;
    found->second.result = result;
  }
  // Done outside the locked block, since hiding sends messages to the dialog and DialogProcedure
  // takes the same mutex.
  ShowWindow(dialog, SW_HIDE);
  // Wakes a modal loop that waits for a message.
  PostMessageW(dialog, WM_NULL, 0, 0);
  return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  DialogState state;
  if (!rect) return Fail(ERROR_INVALID_PARAMETER);
  if (!FindDialog(dialog, &state)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  // Each edge is converted on its own, with the units of this dialog's font: at a base of 8 by 16,
  // the point (10, 8) becomes (20, 16).
  rect->left = MulDiv(rect->left, state.baseX, 4);
  rect->right = MulDiv(rect->right, state.baseX, 4);
  rect->top = MulDiv(rect->top, state.baseY, 8);
  rect->bottom = MulDiv(rect->bottom, state.baseY, 8);
  return TRUE;
}

// Packs the system font's units, width in the low word and height in the high one, so 8 by 16
// gives 0x00100008. A dialog with its own font can have other units; MapDialogRect uses those.
LONG GetDialogBaseUnits() {
  int x = 0, y = 0;
  BaseUnitsOf(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), &x, &y);
  return MAKELONG(x, y);
}

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return DialogProcedure(dialog, message, wParam, lParam, false);
}
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return DialogProcedure(dialog, message, wParam, lParam, true);
}
