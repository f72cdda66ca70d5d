// The "edit" control: one line of text with a selection.
#include <algorithm>

#include "platform/user/controls.h"
#include "platform/user/controls/control_drawing.h"
#include "platform/user/painting.h"
#include "platform/user/system_parameters.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

enum Slot { kFont, kSelStart, kSelEnd, kLimit };

constexpr LONG_PTR kDefaultLimit = 0x7FFF;
// What a limit of 0 stands for in a single-line control.
constexpr LONG_PTR kLargestLimit = 0x7FFFFFFE;

void Draw(HWND window, HDC hdc, const RECT& client) {
  FillSolid(hdc, client, GetSysColor(COLOR_WINDOW));
  DrawEdge3d(hdc, client, true);
  WCHAR text[1024];
  const int length = GetWindowTextW(window, text, 1024);
  // A password edit shows one mask character for each of its characters.
  if (GetWindowLongW(window, GWL_STYLE) & ES_PASSWORD) std::fill(text, text + length, u'*');
  const RECT inside{client.left + 3, client.top + 2, client.right - 3, client.bottom - 2};
  DrawLabel(hdc, inside, std::u16string_view(text, static_cast<size_t>(length)),
            reinterpret_cast<HFONT>(ControlState(window, kFont)), GetSysColor(COLOR_WINDOWTEXT), TextAlign::Left);
}

// EM_SETSEL: a negative start removes the selection; an end that is
// negative or past the text means the end of the text.
void SetSelection(HWND window, LONG_PTR start, LONG_PTR end) {
  const LONG_PTR length = GetWindowTextLengthW(window);
  if (start < 0) {
    start = end = std::clamp<LONG_PTR>(ControlState(window, kSelEnd), 0, length);
  } else {
    start = std::min(start, length);
    end = end < 0 ? length : std::min(end, length);
  }
  SetControlState(window, kSelStart, std::min(start, end));
  SetControlState(window, kSelEnd, std::max(start, end));
}

}  // namespace

LRESULT EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (TextAndFontMessage(window, message, wParam, lParam, kFont, &result)) {
    if (message == WM_SETTEXT && result) {
      SetSelection(window, 0, 0);
      // A single-line edit tells its parent of every change of its text,
      // also of one made by a program.
      if (HWND parent = GetParent(window)) {
        const int id = GetDlgCtrlID(window);
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(window));
      }
    }
    return result;
  }
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintClient(window, [window](HDC hdc, const RECT& client) { Draw(window, hdc, client); });
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case EM_GETSEL: {
      const LONG_PTR start = ControlState(window, kSelStart);
      const LONG_PTR end = ControlState(window, kSelEnd);
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      return MAKELONG(start, end);
    }
    case EM_SETSEL:
      SetSelection(window, static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case EM_LIMITTEXT:
      SetControlState(
          window, kLimit,
          wParam == 0 || wParam > static_cast<WPARAM>(kLargestLimit) ? kLargestLimit : static_cast<LONG_PTR>(wParam));
      return 0;
    case EM_GETLIMITTEXT: {
      // The slot is 0 until a limit is set.
      const LONG_PTR limit = ControlState(window, kLimit);
      return limit ? limit : kDefaultLimit;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace platform
