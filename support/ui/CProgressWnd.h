// The library's modeless progress window: a captioned popup with an
// optional icon, a text line of up to two lines, an optional progress bar
// and an optional Cancel button.
//
// A thread that does long work without returning to its message loop makes
// one (on the heap), updates it between steps, and stops as soon as a pump
// returns 0: the user cancelled (Cancel button, Escape, closing the window)
// or a WM_QUIT arrived (it stays posted for the thread's own loop).
// Cancelling neither hides nor destroys the window; the worker deletes the
// object.
//
// The window is made hidden by the constructor; Show(TRUE), SetPos and
// StepIt show it. Its size is measured in the screen's pixels per inch:
// 3.5 inches wide, 1 inch high, 11/8 inches once a range was set, plus the
// Cancel button's height. When the class cannot be registered or the window
// cannot be made the object has no window: every operation on a control
// does nothing, and PumpMessages dispatches all of the thread's pending
// messages and returns 1 unless WM_QUIT is met.
//
// Texts are shown as they are: the text line is never used as a format, so
// a file name holding '%' shows as it is. A text longer than
// kProgressTextSize - 1 characters is cut.
//
// Threads: every operation runs on the thread that made the object, which
// owns the window; only that thread's pumps dispatch its messages.
#pragma once

#include <initializer_list>

#include "platform/base/types.h"
#include "resources/StringId.h"
#include "support/gdi/OwnedGdi.h"
#include "support/system/IProgressWindow.h"

// The buffers of the window's texts, in characters.
constexpr int kProgressTextSize = 512;
constexpr int kProgressCaptionSize = 256;
constexpr int kProgressButtonTextSize = 32;
// The Cancel button's control id (IDCANCEL).
constexpr int kProgressCancelId = 2;

class CProgressWnd : public IProgressWindow {
 public:
  // Makes the window (hidden). `className` is registered under
  // `classInstance` when it is not yet; the caption, icons and strings come
  // from `resourceInstance`. Icon ids of 0 mean none; `buttonText` null
  // means the library's "Cancel".
  CProgressWnd(HINSTANCE classInstance, HINSTANCE resourceInstance, LPCTSTR className, LPCTSTR caption,
               UINT windowIconId, UINT staticIconId, BOOL cancelButton, LPCTSTR buttonText = nullptr);
  // The same with the caption taken from string `captionId`.
  CProgressWnd(HINSTANCE classInstance, HINSTANCE resourceInstance, LPCTSTR className, StringId captionId,
               UINT windowIconId, UINT staticIconId, BOOL cancelButton, LPCTSTR buttonText = nullptr);
  ~CProgressWnd() override;
  CProgressWnd(const CProgressWnd&) = delete;
  CProgressWnd& operator=(const CProgressWnd&) = delete;

  // Destroys the window (its controls with it), the font and the icon.
  void Destroy();
  // Gives up the window without destroying it (the font stays owned).
  HWND Detach();

  // Shows (first resizing it, and placing the button) or hides the window,
  // then pumps.
  void Show(BOOL show) override;
  // Sets the text line and pumps; the pump's result. Never shows the window.
  int SetText(LPCTSTR text);
  // The text line from string `id` with ^1.. filled from `arguments`.
  int SetTextId(StringId id, std::initializer_list<LPCTSTR> arguments = {});
  // The static icon (nothing without an icon control).
  void SetIcon(UINT iconId);
  // The bar's range; shows the bar unless both are 0 (then hides it). From
  // then on the window is 11/8 inches high. Nothing without a bar.
  void SetRange(int low, int high) override;
  // Range, step and position low; shows the bar unless all three are 0.
  void SetRangeStep(int low, int high, int step) override;
  // Sets the position and shows the window; a minimised window shows the
  // percentage done as its caption.
  void SetPos(int position) override;
  void StepIt() override;
  int GetPos() const;
  // Both outs 0 first; FALSE without a bar.
  [[nodiscard]] BOOL GetRange(int* low, int* high) const;

  // Leaves only Restore, Move, Minimize and Close in the window's system
  // menu (separators go too).
  void TrimSystemMenu();

  // 1 to go on, 0 once cancelled or a WM_QUIT was met (see above).
  int PumpMessages() override;
  void Cancel() { cancelled_ = TRUE; }
  [[nodiscard]] BOOL IsCancelled() const { return cancelled_ != 0; }

  HWND GetWindow() const { return window_; }

 private:
  void Create(LPCTSTR className, LPCTSTR caption, UINT windowIconId, UINT staticIconId, BOOL cancelButton,
              LPCTSTR buttonText);
  [[nodiscard]] bool RegisterWindowClass(LPCTSTR className);
  void CreateControls(HDC screen, UINT staticIconId, BOOL cancelButton, LPCTSTR buttonText);
  void ShowPercentage();

  HINSTANCE classInstance_ = nullptr;
  HINSTANCE resourceInstance_ = nullptr;
  HWND window_ = nullptr;
  HWND iconControl_ = nullptr;
  HICON icon_ = nullptr;
  HWND textControl_ = nullptr;
  HWND bar_ = nullptr;
  OwnedFont font_;
  UINT barPresent_ = 0;
  int pixelsX_ = 0;
  int pixelsY_ = 0;
  int width_ = 0;
  int height_ = 0;
  UINT cancelled_ = 0;

  friend LRESULT ProgressWndProc(HWND, UINT, WPARAM, LPARAM);
};

// The window procedure of the progress window's class.
LRESULT ProgressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
