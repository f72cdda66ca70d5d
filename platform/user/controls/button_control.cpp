// The "button" control: push buttons, check boxes, radio buttons and group
// boxes.
#include "platform/gdi/objects.h"
#include "platform/gdi/text_extent.h"
#include "platform/user/controls.h"
#include "platform/user/controls/control_drawing.h"
#include "platform/user/dialog.h"
#include "platform/user/painting.h"
#include "platform/user/system_parameters.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// Runs push buttons, check boxes, radio buttons and group boxes from one window procedure, which
// reads the kind from the style bits whenever it needs it, so a changed style takes effect at
// once. Check and pushed bits share one state slot and the font has another. BM_CLICK, the release
// of the space key and the release of the left mouse button all end in Click, which updates the
// check first and then tells the parent. Painting happens separately, when WM_PAINT brings Draw
// the current slots and text.
enum Slot { kState, kFont };

DWORD Kind(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & BS_TYPEMASK; }

// Check boxes and radio buttons hold a check; other buttons have none.
bool HoldsCheck(DWORD kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

// The other automatic radio buttons of the clicked one's group (from the
// control with WS_GROUP before it to the next one with WS_GROUP) lose
// their check.
void UncheckGroupSiblings(HWND window) {
  auto startsGroup = [](HWND control) { return (GetWindowLongW(control, GWL_STYLE) & WS_GROUP) != 0; };
  HWND first = window;
  // Walks back to the start of the group, or to the first sibling if none carries WS_GROUP. With A
  // (WS_GROUP), B, C, D (WS_GROUP) and C clicked, it stops at A, and the loop below visits A, B
  // and C and ends at D.
  while (!startsGroup(first)) {
    const HWND previous = GetWindow(first, GW_HWNDPREV);
    if (previous == nullptr) break;
    first = previous;
  }
  for (HWND control = first; control != nullptr; control = GetWindow(control, GW_HWNDNEXT)) {
    // The first control is exempt because it normally carries WS_GROUP itself and would end the
    // walk at once.
    if (control != first && startsGroup(control)) break;
    if (control != window && Kind(control) == BS_AUTORADIOBUTTON) SetControlState(control, kState, BST_UNCHECKED);
  }
}

void Click(HWND window) {
  // A disabled button ignores even BM_CLICK from a program: no check changes and the parent hears
  // nothing.
  if (!IsWindowEnabled(window)) return;
  const DWORD kind = Kind(window);
  // Only the automatic kinds change their own check. For BS_CHECKBOX and BS_RADIOBUTTON the parent
  // gets BN_CLICKED and decides, setting the check with BM_SETCHECK.
  if (kind == BS_AUTOCHECKBOX) {
    SetControlState(window, kState, ControlState(window, kState) ^ BST_CHECKED);
  } else if (kind == BS_AUTORADIOBUTTON) {
    // Unlike the toggle above, this leaves an already checked radio button checked, so a click
    // can't empty the group.
    SetControlState(window, kState, ControlState(window, kState) | BST_CHECKED);
    UncheckGroupSiblings(window);
  }
  InvalidateRect(window, nullptr, TRUE);
  // Sent last and synchronously, so a parent that asks for BM_GETCHECK in its handler already sees
  // the new check.
  SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
               reinterpret_cast<LPARAM>(window));
}

void Draw(HWND window, HDC hdc, const RECT& client) {
  const LONG_PTR state = ControlState(window, kState);
  const HFONT font = reinterpret_cast<HFONT>(ControlState(window, kFont));
  WCHAR text[512];
  const int length = GetWindowTextW(window, text, 512);
  const std::u16string_view label(text, static_cast<size_t>(length));
  const COLORREF colour = GetSysColor(IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  const DWORD kind = Kind(window);
  if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
    FillSolid(hdc, client, GetSysColor(COLOR_BTNFACE));
    if (kind == BS_DEFPUSHBUTTON) FillSolid(hdc, client, GetSysColor(COLOR_3DDKSHADOW));
    // The default button keeps a one-pixel dark ring: in a 75 by 23 client the face is {1, 1, 74,
    // 22}, drawn over the dark fill.
    const RECT face = kind == BS_DEFPUSHBUTTON ? RECT{1, 1, client.right - 1, client.bottom - 1} : client;
    FillSolid(hdc, face, GetSysColor(COLOR_BTNFACE));
    DrawEdge3d(hdc, face, (state & BST_PUSHED) != 0);
    SIZE extent{};
    RECT area = face;
    // The font is selected here only to measure the text; DrawLabel selects it again for drawing.
    HFONT previous = font ? static_cast<HFONT>(SelectObject(hdc, font)) : nullptr;
    if (GetTextExtentPoint32W(hdc, text, length, &extent)) area.top = (face.bottom - extent.cy) / 2;
    if (previous) SelectObject(hdc, previous);
    DrawLabel(hdc, area, label, font, colour, TextAlign::Centre);
  } else if (kind == BS_GROUPBOX) {
    // A frame around the group from the middle of its label's line; the
    // label sits on the frame's top edge. The inside is left as it is.
    SIZE extent{};
    HFONT previous = font ? static_cast<HFONT>(SelectObject(hdc, font)) : nullptr;
    if (!GetTextExtentPoint32W(hdc, text, length, &extent)) extent = SIZE{0, 13};
    if (previous) SelectObject(hdc, previous);
    const RECT frame{0, extent.cy / 2, client.right, client.bottom};
    // A sunken edge with a raised one a pixel inside it makes the frame look like an engraved
    // groove.
    DrawEdge3d(hdc, frame, true);
    DrawEdge3d(hdc, RECT{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1}, false);
    if (length > 0) {
      // Covers the frame line behind the label with two pixels to spare on each side: a text 40
      // wide gets 8 to 52 and is drawn from 10 to 50.
      const RECT behind{8, 0, 8 + extent.cx + 4, extent.cy};
      FillSolid(hdc, behind, GetSysColor(COLOR_BTNFACE));
      DrawLabel(hdc, RECT{10, 0, behind.right, extent.cy}, label, font, colour, TextAlign::Left);
    }
  } else {
    const LONG box = 13;
    // Centres the box vertically: in a client 20 high it runs from 3 to 16, which is 13 pixels.
    const RECT mark{0, (client.bottom - box) / 2, box, (client.bottom + box) / 2};
    FillSolid(hdc, mark, GetSysColor(COLOR_WINDOW));
    DrawEdge3d(hdc, mark, true);
    if (state & BST_CHECKED) FillSolid(hdc, RECT{3, mark.top + 3, box - 3, mark.bottom - 3}, colour);
    DrawLabel(hdc, RECT{box + 4, 0, client.right, client.bottom}, label, font, colour, TextAlign::Left);
  }
}

}  // namespace

LRESULT ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (TextAndFontMessage(window, message, wParam, lParam, kFont, &result)) return result;
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintClient(window, [window](HDC hdc, const RECT& client) { Draw(window, hdc, client); });
      return 0;
    case WM_GETDLGCODE: {
      const DWORD kind = Kind(window);
      // The dialog manager uses these codes to find the default button and those that may become
      // it, and switches them with BM_SETSTYLE.
      if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (kind == BS_GROUPBOX) return DLGC_STATIC;  // a frame with a label, taking no input
      return DLGC_BUTTON;
    }
    case BM_CLICK:
      Click(window);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE) Click(window);
      return 0;
    case WM_LBUTTONUP:
      Click(window);
      return 0;
    case BM_GETCHECK:
      return HoldsCheck(Kind(window)) ? ControlState(window, kState) & BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      if (!HoldsCheck(Kind(window))) return 0;
      // Only the check bit is replaced, so a pushed button stays pushed. BST_INDETERMINATE (2) has
      // no bit in common with BST_CHECKED (1) and therefore clears the check.
      SetControlState(window, kState, (ControlState(window, kState) & ~BST_CHECKED) | (wParam & BST_CHECKED));
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case BM_GETSTATE:
      // Focus is not stored in the slot but worked out at the time of asking.
      return ControlState(window, kState) | (GetFocus() == window ? BST_FOCUS : 0);
    case BM_SETSTATE:
      SetControlState(
          window, kState,
          wParam ? (ControlState(window, kState) | BST_PUSHED) : (ControlState(window, kState) & ~BST_PUSHED));
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case BM_SETSTYLE: {
      const LONG style = GetWindowLongW(window, GWL_STYLE);
      SetWindowLongW(window, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
      if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace platform

// Works by messages alone, so no BN_CLICKED reaches the dialog. Ids without a control are skipped,
// and a `check` outside `first` to `last` clears the whole range.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  for (int id = first; id <= last; ++id) {
    const HWND button = GetDlgItem(dialog, id);
    if (button) SendMessageW(button, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}
