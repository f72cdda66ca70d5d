// CColorDialog: the common colour dialog (ChooseColor) as the MFC-shaped
// code runs it, with OnInitDialog and OnPaint to override.
//
// The object's hook procedure is the dialog's procedure: it calls
// OnInitDialog at WM_INITDIALOG and OnPaint at WM_PAINT; the rest takes the
// dialog's default course. m_hWnd is the dialog while DoModal runs, else
// null. The parent is a window handle (the stand-in has no CWnd). One
// thread: the one that calls DoModal.
//
// Defined in this header: CHOOSECOLOR follows the character build of the
// code that includes it.
#pragma once

#include "platform/base/types.h"
#include "platform/user/color_dialog.h"
#include "platform/user/dialog.h"
#include "platform/user/messagebox.h"

class CColorDialog {
 public:
  // Flags are the caller's with CC_ENABLEHOOK; CC_RGBINIT when `initial` is
  // not 0. The custom colours are the process's saved ones.
  explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, HWND parent = nullptr) : m_cc{} {
    m_cc.lStructSize = sizeof m_cc;
    m_cc.hwndOwner = parent;
    m_cc.Flags = flags | CC_ENABLEHOOK;
    if (initial != 0) m_cc.Flags |= CC_RGBINIT;
    m_cc.rgbResult = initial;
    m_cc.lpCustColors = GetSavedCustomColors();
    m_cc.lpfnHook = HookProcedure;
  }
  CColorDialog(const CColorDialog&) = delete;
  CColorDialog& operator=(const CColorDialog&) = delete;
  virtual ~CColorDialog() = default;

  // ChooseColor: IDOK when a colour was chosen, else IDCANCEL.
  virtual INT_PTR DoModal() {
    m_cc.lCustData = reinterpret_cast<LPARAM>(this);
    const BOOL chosen = ChooseColor(&m_cc);
    m_hWnd = nullptr;
    return chosen ? IDOK : IDCANCEL;
  }
  COLORREF GetColor() const { return m_cc.rgbResult; }
  // The saved custom colours of the process (16).
  static COLORREF* GetSavedCustomColors() {
    static COLORREF saved[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    return saved;
  }

  CHOOSECOLOR m_cc;
  HWND m_hWnd = nullptr;

 protected:
  // The default: TRUE (the focus goes to the first control).
  virtual BOOL OnInitDialog() { return TRUE; }
  // The default: the dialog's own painting.
  virtual void OnPaint() { platform::PaintColorDialog(m_hWnd); }

 private:
  static UINT_PTR HookProcedure(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      auto* self = reinterpret_cast<CColorDialog*>(reinterpret_cast<const CHOOSECOLOR*>(lParam)->lCustData);
      SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
      self->m_hWnd = dialog;
      return static_cast<UINT_PTR>(self->OnInitDialog());
    }
    auto* self = reinterpret_cast<CColorDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
    if (self && message == WM_PAINT) {
      self->OnPaint();
      return TRUE;
    }
    return FALSE;
  }
};
