// The "static" control: a text, an icon, or drawn by its parent
// (SS_OWNERDRAW).
#include "platform/user/controls.h"
#include "platform/user/controls/control_drawing.h"
#include "platform/user/icons.h"
#include "platform/user/painting.h"
#include "platform/user/system_parameters.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// Paints a text or an icon, or lets the parent paint, as the type bits of the window's style say
// at that moment. Two window slots hold the icon and the font; the control destroys neither.
// TextAndFontMessage sees each message first, and the switch in StaticProcedure gets what it
// leaves.
enum Slot { kIcon, kFont };

LONG_PTR Exchange(HWND window, Slot slot, LONG_PTR value) { return SetControlState(window, slot, value); }
LONG_PTR Read(HWND window, Slot slot) { return ControlState(window, slot); }

void Draw(HWND window, HDC hdc, const RECT& client) {
  const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  if ((style & SS_TYPEMASK) == SS_OWNERDRAW) {
    // The parent draws the whole control into the paint DC.
    DRAWITEMSTRUCT item = {
        ODT_STATIC, static_cast<UINT>(GetDlgCtrlID(window)), 0, ODA_DRAWENTIRE, 0, window, hdc, client, 0};
    if (!IsWindowEnabled(window)) item.itemState |= ODS_DISABLED;
    // The record can live on the stack because SendMessageW returns only when the parent has
    // finished with it.
    SendMessageW(GetParent(window), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
  } else if ((style & SS_TYPEMASK) == SS_ICON) {
    const HICON icon = reinterpret_cast<HICON>(Read(window, kIcon));
    if (icon) DrawIcon(hdc, 0, 0, icon);
  } else {
    // A longer text is shown up to its first 1023 characters; the last place is for the
    // terminator.
    WCHAR text[1024];
    const int length = GetWindowTextW(window, text, 1024);
    const TextAlign align = (style & SS_TYPEMASK) == SS_CENTER ? TextAlign::Centre : TextAlign::Left;
    DrawLabel(hdc, client, std::u16string_view(text, static_cast<size_t>(length)),
              reinterpret_cast<HFONT>(Read(window, kFont)), GetSysColor(COLOR_WINDOWTEXT), align);
  }
}

}  // namespace

LRESULT StaticProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (TextAndFontMessage(window, message, wParam, lParam, kFont, &result)) return result;
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window, &client);
      // Draw puts down only the text or icon, so the background has to come from here.
      FillSolid(reinterpret_cast<HDC>(wParam), client, GetSysColor(COLOR_BTNFACE));
      return 1;
    }
    case WM_PAINT:
      PaintClient(window, [window](HDC hdc, const RECT& client) { Draw(window, hdc, client); });
      return 0;
    case STM_SETICON: {
      const LRESULT old = Exchange(window, kIcon, static_cast<LONG_PTR>(wParam));
      // Erasing matters: a smaller icon, or none, would otherwise leave the old one showing.
      InvalidateRect(window, nullptr, TRUE);
      return old;
    }
    case STM_GETICON:
      return Read(window, kIcon);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_LBUTTONUP: {
      // Without SS_NOTIFY the click ends here and the parent hears nothing.
      if (GetWindowLongW(window, GWL_STYLE) & SS_NOTIFY) {
        SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), STN_CLICKED),
                     reinterpret_cast<LPARAM>(window));
      }
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace platform
