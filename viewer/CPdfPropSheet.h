// CPdfPropSheet: the handler object of the viewer library, the window in
// which the user looks at the print jobs of one printer.
//
// A handler is created by the handler entry points (CreateHandlerA, W,
// HandlerPropertiesA) for a printer and a mode (HANDLER_MODE_...), and lives
// on the heap until DeleteHandler. It holds the jobs collected for one PDF
// file (CollectedJobs). Its window exists only while DoModal runs; jobs
// that end meanwhile reach the same object through calls made from inside
// the window's modal loop.
//
// The window does not hold the viewer's pages yet: it is the sheet's frame
// with its caption (the product's AppTitle), closed with OK, Cancel, Escape
// or its close box.
//
// User-interface thread only; nothing is locked. The busy count guards the
// window's initialisation: while it is not 0, calls from a nested message
// loop must not touch the half-built window and refuse their job.
#pragma once

#include <vector>

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"
#include "platform/user/property_sheet_pages.h"
#include "support/system/CGlobalBuffer.h"
#include "viewer/CSpoolFileList.h"
#include "viewer/CVqJobArray.h"

class CPdfPropSheet {
 public:
  // `parent` may be null (the dispatcher's handler has no parent window).
  CPdfPropSheet(LPCSTR printer, HWND parent, int mode);
  virtual ~CPdfPropSheet();
  CPdfPropSheet(const CPdfPropSheet&) = delete;
  CPdfPropSheet& operator=(const CPdfPropSheet&) = delete;

  int GetMode() const { return mode_; }
  LPCSTR GetPrinterName() const { return printer_; }
  // Non-zero while the window initialises.
  int GetBusy() const { return busy_; }
  // The window while DoModal runs, else null.
  HWND GetSafeHwnd() const { return window_; }

  // Shows the window modally over the parent and runs its message loop
  // until it is closed: the id of the button that ended it (IDOK or
  // IDCANCEL), -1 when the window could not be made. When the
  // initialisation ends, the dispatcher is woken, so that jobs refused
  // meanwhile come now.
  INT_PTR DoModal();

  // Opens the spool file into the document (a file the viewer was given
  // to delete is its own to edit, and the reader deletes it when the
  // document closes it): 1, or 0 when it cannot be opened (reported; with
  // `deleteFile` the file is gone all the same).
  [[nodiscard]] int AddJobFile(LPCSTR path, int deleteFile);
  CSpoolFileList& GetDocument() { return document_; }

  CVqJobArray& CollectedJobs() { return collected_; }

  // The sheet's pages, in the order of their tabs, as their descriptions.
  // The viewer's own pages are not built yet, so a sheet holds none but
  // those added here.
  void AddPage(const PROPSHEETPAGEA& page) { pages_.push_back(page); }
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  // Lends the pages to a property sheet of another module: copies each
  // description (as many bytes as its dwSize says, at most a whole
  // PROPSHEETPAGEW) into out[0..count-1], its template, icon and title
  // names converted to UTF-16 (at most 256 characters each) into a block
  // the sheet keeps while it lives. A field is a name only where the
  // flags say so and it is no resource id; handles, ids and templates in
  // memory are copied as they are. The count; 0 without pages or when the
  // block cannot be had (the caller keeps its own pages). The names of an
  // earlier call are freed.
  int CopyPagesW(PROPSHEETPAGEW* out);

  // Converts the collected jobs' spool files, in order, into the PDF file
  // `output` without a window or thread, then deletes every collected spool
  // file whose job says so, whatever the outcome. 1 when the PDF was
  // written; 0 otherwise (the converter has reported why, and deleted a
  // partial output).
  [[nodiscard]] int ConvertCollectedJobs(LPCSTR output);

 private:
  static INT_PTR DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog(HWND window);

  CStringA printer_;
  HWND parent_ = nullptr;
  int mode_ = 0;
  int busy_ = 0;
  HWND window_ = nullptr;
  CSpoolFileList document_;
  CVqJobArray collected_;
  std::vector<PROPSHEETPAGEA> pages_;
  CGlobalBuffer pageStrings_;  // the names of the pages lent by CopyPagesW
};
