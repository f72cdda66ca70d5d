// CColorDialogEx: the colour dialog that offers solid colours only, and
// without custom colours a short dialog with just the basic colours.
//
// CC_PREVENTFULLOPEN is set exactly when no custom colours are given; then
// the dialog hides the custom colours and the button that defines them,
// moves OK, Cancel and Help up into their place and shrinks, and keeps the
// custom colour boxes erased. When Help is disabled, OK and Cancel are
// centred where the three buttons stood. A template id names a dialog
// template of the resource library to use instead of the standard one
// (0, or an id the library lacks: the standard one). The parent is a
// window handle. One thread: the one that calls DoModal.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/ccolordialog.h"

class CColorDialogEx : public CColorDialog {
 public:
  // An initial colour and custom colours (16, or null).
  CColorDialogEx(COLORREF initial, COLORREF* customColors, HWND parent, UINT templateId);
  // An initial colour, no custom colours.
  CColorDialogEx(COLORREF initial, HWND parent, UINT templateId);
  // No initial colour; custom colours (16, or null).
  CColorDialogEx(COLORREF* customColors, HWND parent, UINT templateId);
  // No initial colour, no custom colours.
  CColorDialogEx(HWND parent, UINT templateId);

  INT_PTR DoModal() override;
  static constexpr const char* kRuntimeClassName = "CColorDialogEx";

 protected:
  [[nodiscard]] BOOL OnInitDialog() override;
  void OnPaint() override;

 private:
  void UseCustomColors(COLORREF* customColors);
  void ShrinkToBasicColors();
  void CentreOkAndCancel();

  UINT templateId_;
  HWND help_ = nullptr;
};
