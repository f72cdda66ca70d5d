// IConversionSheet: what the background conversion asks of the property
// sheet it belongs to: the settings of its pages, the place of the PDF, the
// bookmark tree, and the parts of its window the conversion writes to (the
// status bar; the title it sets on the window itself).
//
// The sheet implements it on its user-interface thread; every call comes
// from that thread.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"

class CConversionOptions;
struct LinkStyle;

// What the status bar shows of the page view.
struct SheetViewState {
  int page = 0;       // the current page, from 0
  int pageCount = 0;  // the view's pages
  CString paperName;  // the current page's paper form
  CString zoomText;   // the view's zoom
};

class IConversionSheet {
 public:
  virtual ~IConversionSheet() = default;

  // The sheet's window (timers, title, the progress window's owner); null
  // while it has none.
  virtual HWND GetSheetWindow() = 0;
  // The sheet is the active window.
  virtual bool IsSheetActive() = 0;

  // Fills the conversion options from the pages (document information,
  // bookmarks and heading formats, the edited bookmarks, security, PDF
  // level; the owner window is the sheet's); the link style when the PDF
  // gets links, else null. The style stays the sheet's.
  virtual const LinkStyle* GetConversionOptions(CConversionOptions& options) = 0;
  // The PDF file for a conversion of the document titled `title` (the
  // configured output file, or a new default one); empty when none.
  virtual CString GetOutputFile(LPCSTR title) = 0;
  // The Preview page's bookmark tree starts again for a new conversion.
  virtual void ResetBookmarks() = 0;
  // The security page's input is valid (true without a security page).
  virtual bool ValidateSecurity() = 0;

  // The settings page's fixed PDF level (major << 8 | minor), 0 for
  // automatic; and the switch to automatic.
  virtual WORD GetFixedPdfLevel() = 0;
  virtual void UseAutomaticPdfLevel() = 0;

  virtual SheetViewState GetViewState() = 0;
  // The status bar: its number of parts, a part's text, and the lock icon
  // of a part (shown or removed).
  virtual void SetStatusParts(int count) = 0;
  virtual void SetStatusText(int part, LPCTSTR text) = 0;
  virtual void SetStatusIcon(int part, bool locked) = 0;
};
