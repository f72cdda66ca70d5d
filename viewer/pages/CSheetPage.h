// CSheetPage: what every page of the viewer's property sheet shares. A page
// is a child dialog made from its template in the resource library; the
// sheet creates it from the description `Describe` gives, shows it when its
// tab is chosen and drives it with the property sheet's notifications
// (PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY, PSN_RESET), which reach the
// page's virtual functions below.
//
// The page object outlives its window: the window comes and goes with the
// sheet's window, the object (its data and settings) with the sheet.
//
// User-interface thread only.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"
#include "platform/user/property_sheet_pages.h"

class CSheetPage {
 public:
  CSheetPage(int templateId, int captionId) : templateId_(templateId), captionId_(captionId) {}
  virtual ~CSheetPage();
  CSheetPage(const CSheetPage&) = delete;
  CSheetPage& operator=(const CSheetPage&) = delete;

  // The description a property sheet makes this page from: the template
  // and the tab's caption are resources of `resources`; lParam is the page.
  PROPSHEETPAGEA Describe(HINSTANCE resources);

  int GetTemplateId() const { return templateId_; }
  int GetCaptionId() const { return captionId_; }
  // The page's window while it exists, else null.
  HWND GetSafeHwnd() const { return hwnd_; }

 protected:
  // WM_INITDIALOG: the window exists (GetSafeHwnd). TRUE lets the dialog
  // manager set the focus.
  virtual BOOL OnInitDialog() { return TRUE; }
  // The page becomes the shown page.
  virtual void OnSetActive() {}
  // The page is about to be left; FALSE keeps it shown (its input is not
  // valid, and the page has said why).
  virtual BOOL OnKillActive() { return TRUE; }
  // OK or Apply: the page takes its input; FALSE keeps the sheet open on it.
  virtual BOOL OnApply() { return TRUE; }
  // Cancel: the page drops what was typed since the last apply.
  virtual void OnReset() {}
  // Every other message of the dialog; TRUE when handled (a result, where
  // the message has one, goes into DWLP_MSGRESULT as in any dialog).
  virtual BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // Tells the sheet that the page's data changed since the last apply, or
  // no longer does (PSM_CHANGED / PSM_UNCHANGED to the parent).
  void SetModified(BOOL changed);
  // The text of the control `id` of the page's window; empty without one.
  CStringA ItemText(int id) const;

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  BOOL OnNotify(const NMHDR& header);

  int templateId_;
  int captionId_;
  HWND hwnd_ = nullptr;
};
