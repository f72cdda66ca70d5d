/*
 * Sets up the standard colour dialog through its m_cc structure and rearranges its controls once
 * they exist. The constructors choose the flags, DoModal adds a template if one is found, and
 * OnInitDialog then shrinks the dialog and centres its buttons where needed. CC_PREVENTFULLOPEN,
 * set or cleared by UseCustomColors, is the shared state that OnInitDialog and OnPaint go by.
 */
#include "support/ui/dialogs/CColorDialogEx.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/regions.h"
#include "platform/user/painting.h"
#include "platform/user/resources.h"
#include "support/base/ProductInfo.h"
#include "support/ui/WindowPlacement.h"
#include "support/ui/dialogs/DialogControls.h"

namespace {

RECT RectInDialog(HWND dialog, int id) {
  RECT rect{};
  if (const HWND control = GetDlgItem(dialog, id)) GetWindowRectInParent(dialog, control, &rect);
  return rect;
}

}  // namespace

CColorDialogEx::CColorDialogEx(COLORREF initial, COLORREF* customColors, HWND parent, UINT templateId)
    : CColorDialog(initial, 0, parent), templateId_(templateId) {
  // CC_RGBINIT makes the dialog start from rgbResult; the constructor without an initial colour
  // clears it.
  m_cc.Flags = (m_cc.Flags & ~CC_ANYCOLOR) | CC_RGBINIT | CC_SOLIDCOLOR;
  m_cc.rgbResult = initial;
  UseCustomColors(customColors);
}

CColorDialogEx::CColorDialogEx(COLORREF initial, HWND parent, UINT templateId)
    : CColorDialogEx(initial, nullptr, parent, templateId) {}

CColorDialogEx::CColorDialogEx(COLORREF* customColors, HWND parent, UINT templateId)
    : CColorDialog(0, 0, parent), templateId_(templateId) {
  m_cc.Flags = (m_cc.Flags & ~(CC_ANYCOLOR | CC_RGBINIT)) | CC_SOLIDCOLOR;
  UseCustomColors(customColors);
}

// nullptr converts to COLORREF* but not to COLORREF, so this reaches the custom colours
// constructor.
CColorDialogEx::CColorDialogEx(HWND parent, UINT templateId) : CColorDialogEx(nullptr, parent, templateId) {}

void CColorDialogEx::UseCustomColors(COLORREF* customColors) {
  if (customColors) {
    m_cc.Flags &= ~CC_PREVENTFULLOPEN;
    // Only the pointer is stored: the array must outlive DoModal, and the dialog writes the user's
    // changes back into it.
    m_cc.lpCustColors = customColors;
  } else {
    m_cc.Flags |= CC_PREVENTFULLOPEN;
  }
}

INT_PTR CColorDialogEx::DoModal() {
  const HINSTANCE library = ProductInfo.ResourceInstance;
  // Looked up beforehand, because the common dialog fails to open when CC_ENABLETEMPLATE names a
  // template that cannot be found.
  if (templateId_ != 0 && library && FindResource(library, MAKEINTRESOURCE(templateId_), RT_DIALOG)) {
    m_cc.Flags |= CC_ENABLETEMPLATE;
    // CHOOSECOLOR declares hInstance as an HWND, hence the cast.
    m_cc.hInstance = reinterpret_cast<HWND>(library);
    m_cc.lpTemplateName = MAKEINTRESOURCE(templateId_);
  }
  return CColorDialog::DoModal();
}

BOOL CColorDialogEx::OnInitDialog() {
  const BOOL result = CColorDialog::OnInitDialog();
  help_ = GetDlgItem(m_hWnd, pshHelp);
  // A template without these controls is left as it is laid out.
  if ((m_cc.Flags & CC_PREVENTFULLOPEN) && GetDlgItem(m_hWnd, COLOR_CUSTOM_LABEL)) ShrinkToBasicColors();
  if (help_ && !IsWindowEnabled(help_)) CentreOkAndCancel();
  return result;
}

void CColorDialogEx::ShrinkToBasicColors() {
  ShowDlgItemRange(m_hWnd, COLOR_CUSTOM_LABEL, COLOR_ADD, 0, 0);
  SetWindowText(GetDlgItem(m_hWnd, COLOR_BASIC_LABEL), TEXT("&Colors:"));
  const int dy = RectInDialog(m_hWnd, COLOR_CUSTOM_LABEL).top - RectInDialog(m_hWnd, IDOK).top;
  // dy must be measured before this move, as it depends on where OK stands. With the label at 150
  // and OK at 260 it is -110: the buttons rise by 110 and the frame below loses 110 in height.
  MoveDlgItemRange(m_hWnd, IDOK, pshHelp, 0, dy, nullptr);
  RECT frame;
  GetWindowRect(m_hWnd, &frame);
  SetWindowPos(m_hWnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + dy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Half of the room that Help took goes to the left: with Help ending at 300 and Cancel at 200,
// both buttons move right by 50.
void CColorDialogEx::CentreOkAndCancel() {
  // Without Help, OK and Cancel are centred where the three stood.
  const int dx = (RectInDialog(m_hWnd, pshHelp).right - RectInDialog(m_hWnd, IDCANCEL).right) / 2;
  MoveDlgItemRange(m_hWnd, IDOK, IDCANCEL, dx, 0, nullptr);
}

void CColorDialogEx::OnPaint() {
  CColorDialog::OnPaint();
  if (!(m_cc.Flags & CC_PREVENTFULLOPEN)) return;
  // The standard painting draws the custom colour boxes even when hidden:
  // their area is erased again, on a DC of the client area.
  const RECT boxes = RectInDialog(m_hWnd, COLOR_CUSTOM1);
  HDC hdc = GetWindowDC(m_hWnd);
  if (!hdc) return;
  POINT client{0, 0};
  ClientToScreen(m_hWnd, &client);
  RECT frame;
  GetWindowRect(m_hWnd, &frame);
  // A window DC starts at the frame's corner, while `boxes` is in client coordinates. For a frame
  // at (100, 100) and a client area at (103, 126) the origin moves by (3, 26). This must come
  // before IntersectClipRect, which takes logical coordinates.
  SetViewportOrgEx(hdc, client.x - frame.left, client.y - frame.top, nullptr);
  IntersectClipRect(hdc, boxes.left, boxes.top, boxes.right, boxes.bottom);
  // The clip limits the erasing to the boxes; the rest of the painted dialog stays.
  SendMessage(m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
  ReleaseWindowDC(m_hWnd, hdc);
}
