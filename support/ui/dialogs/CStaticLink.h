// CStaticLink: a text static control of a dialog made a hyperlink. Its text
// is drawn underlined in the link colour, blue (RGB(0, 0, 255)) until the
// link was opened and purple (RGB(128, 0, 128)) afterwards; the mouse takes
// the clicks over it (a plain static lets them through) and shows the
// resource library's hand cursor (cursor 6) where the library has one; a
// click opens the target (CLinkTarget), or the control's own text when no
// target is set.
//
// The object subclasses an existing static control: its procedure sees the
// control's messages first and hands on what it does not handle. The
// control colours itself: it paints its text through CtlColor (the class
// library's reflected WM_CTLCOLOR), so the dialog need not forward its
// colour messages. Icon and bitmap statics keep their own painting.
//
// Ownership: with `autoDelete` the object belongs to its window and
// deletes itself after the window is destroyed (it must then be made with
// new); otherwise its owner (the dialog) keeps it, and it must outlive the
// window or be destroyed first, which gives the control its procedure back.
// Used on the control's thread.
#pragma once

#include "platform/base/types.h"
#include "platform/user/window.h"
#include "support/gdi/OwnedGdi.h"
#include "support/ui/dialogs/CLinkTarget.h"

constexpr COLORREF kLinkColour = 0x00FF0000;         // RGB(0, 0, 255)
constexpr COLORREF kVisitedLinkColour = 0x00800080;  // RGB(128, 0, 128)
// The id of the hand cursor in the resource library.
constexpr UINT kLinkCursorId = 6;

class CStaticLink {
 public:
  // `target` may be null (the control's text is then opened).
  explicit CStaticLink(LPCTSTR target = nullptr, BOOL autoDelete = FALSE);
  virtual ~CStaticLink();
  CStaticLink(const CStaticLink&) = delete;
  CStaticLink& operator=(const CStaticLink&) = delete;

  // Takes over the control `id` of `dialog` (or the control itself); FALSE
  // when there is none or the object has a control already.
  [[nodiscard]] BOOL SubclassDlgItem(UINT id, HWND dialog);
  [[nodiscard]] BOOL SubclassWindow(HWND control);
  HWND GetSafeHwnd() const { return window_; }

  // Shrinks or widens the control to its text's width in its own font,
  // keeping its centre (SS_CENTER) or its right edge (SS_RIGHT) or its left
  // edge; top and height kept. Nothing without a control.
  void SizeToText();
  // A solid background of the colour from now on (none: the dialog's
  // shows through).
  void SetBackgroundColor(COLORREF colour);
  // Draws with `font` (the object deletes it) instead of the underlined
  // copy of the control's font.
  void SetLinkFont(HFONT font);

  // For a text static: selects the link font (made on first use as the
  // control's font underlined) into `dc` with the link colour on a
  // transparent background; the background brush, else the stock
  // NULL_BRUSH. Null for other statics.
  HBRUSH CtlColor(HDC dc, UINT ctlColor);
  // Opens the target; on success the link turns purple and redraws.
  void OnLButtonDown();
  // HTCLIENT: the link takes the mouse itself.
  LRESULT OnNcHitTest(POINT point);
  // Shows the hand cursor: true when there is one.
  [[nodiscard]] BOOL OnSetCursor();

  CLinkTarget target;
  COLORREF colour = kLinkColour;

 protected:
  // After the window is gone: deletes the object when it deletes itself.
  virtual void PostNcDestroy();

 private:
  static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();
  [[nodiscard]] bool IsTextStatic() const;

  HWND window_ = nullptr;
  WNDPROC previous_ = nullptr;
  OwnedFont font_;
  OwnedBrush brush_;
  BOOL autoDelete_ = FALSE;
};
