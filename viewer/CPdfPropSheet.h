// CPdfPropSheet: the handler object of the viewer library, the window in
// which the user looks at the print jobs of one printer.
//
// A handler is created by the handler entry points (CreateHandlerA, W,
// HandlerPropertiesA) for a printer and a mode (HANDLER_MODE_...), and lives
// on the heap until DeleteHandler. It holds the jobs collected for one PDF
// file (CollectedJobs), the job document, the pages' settings and the
// background conversion of the document. Its window exists only while
// DoModal runs; jobs that end meanwhile reach the same object through calls
// made from inside the window's modal loop.
//
// The window (mode 0) shows the document's title and progress, a status
// bar, and the buttons Open PDF, Save As, E-mail, Help and Close; in mode 1
// the pages with OK and Cancel. The sheet holds its pages' objects (their
// data and settings: CDocInfoTab, CLinksTab, CSettingsTab, CAboutTab). The
// pages (GetTabs) sit in the tab control 12320, one tab each, a page's
// window made from its description when its tab is first chosen
// (SheetPageHost.cpp). A page object joins the sheet through PageObject;
// until it does, its tab shows an empty page. A page also reaches the sheet
// through the preview page's keys (SetPreviewKeys) and its change notifier
// (CTabChangeNotifier).
//
// Keys: while the window runs modally, the sheet sees each of its messages
// before the dialog's keyboard handling (PreTranslateMessage, through a
// message-filter hook of the modal loop): the preview's keys go to its
// view, and an Escape nobody took closes the window.
//
// Registered messages: other processes may send the sheet its registered
// messages; their parameters are numbers only. A buffer address that comes
// with one is never written through (it means nothing in this process):
// the sheet answers the length or the sum alone.
//
// User-interface thread only; nothing is locked. The busy count guards the
// window's initialisation: while it is not 0, calls from a nested message
// loop must not touch the half-built window and refuse their job.
#pragma once

#include <memory>
#include <vector>

#include "pdf/converter/CBookmark.h"
#include "platform/base/types.h"
#include "platform/mfc/cstring.h"
#include "platform/user/property_sheet_pages.h"
#include "support/system/CGlobalBuffer.h"
#include "viewer/CConversionControl.h"
#include "viewer/CSpoolFileList.h"
#include "viewer/CVqJobArray.h"
#include "viewer/IConversionSheet.h"
#include "viewer/SheetKeys.h"
#include "viewer/pages/CAboutTab.h"
#include "viewer/pages/CDocInfoTab.h"
#include "viewer/pages/CLinksTab.h"
#include "viewer/pages/CPreviewTab.h"
#include "viewer/pages/CSecurityTab.h"
#include "viewer/pages/CSettingsTab.h"
#include "viewer/pages/CSheetPage.h"
#include "viewer/pages/SheetPages.h"

class CConversionOptions;
struct LinkStyle;

// The sheet's registered messages (RegisterWindowMessage of their names),
// the same numbers in every process.
struct SheetMessages {
  UINT addBookmark;
  UINT cancelConversion;
  UINT getFileName;
  UINT getNumPages;
  UINT pauseConversion;
  UINT scanFonts;
  UINT scrollChanged;
  UINT startConversion;
};
const SheetMessages& GetSheetMessages();

class CPdfPropSheet : public IConversionSheet {
 public:
  // The window's controls made at run time, and its frame.
  static constexpr int kOpenButton = 287;
  static constexpr int kSaveAsButton = 191;
  static constexpr int kMailButton = 288;
  static constexpr int kHelpButton = 9;
  static constexpr int kApplyButton = 12321;
  static constexpr int kPageFrame = 12320;
  static constexpr int kStatusBar = 3027;
  static constexpr UINT kSheetTemplate = 1006;
  // The status bar's lock, shown while the PDF is encrypted (small size).
  static constexpr UINT kLockIcon = 1002;
  // The window's big and small icon.
  static constexpr UINT kWindowIcon = 11;
  // The delayed start after a job was added.
  static constexpr UINT kDelayedStartInterval = 2000;

  // `parent` may be null (the dispatcher's handler has no parent window).
  CPdfPropSheet(LPCSTR printer, HWND parent, int mode);
  ~CPdfPropSheet() override;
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
  // document closes it), after stopping the conversion of the document as
  // it was: 1, or 0 when it cannot be opened (reported; with `deleteFile`
  // the file is gone all the same). The first job fills an empty title
  // (its job name) and author (the user's name); with a window the
  // conversion starts again after kDelayedStartInterval.
  [[nodiscard]] int AddJobFile(LPCSTR path, int deleteFile);
  CSpoolFileList& GetDocument() { return document_; }

  CVqJobArray& CollectedJobs() { return collected_; }

  // The pages the sheet shows, in tab order (by mode and Compatibility,
  // fixed at construction); the first is active when the window opens.
  const std::vector<SheetPage>& GetTabs() const { return tabs_; }
  bool IsPageInSheet(SheetPage page) const;
  SheetPage GetActivePage() const { return activePage_; }
  // FALSE for a page the sheet does not show, and, with the window open,
  // when the page shown refuses to be left (PSN_KILLACTIVE).
  BOOL SetActivePage(SheetPage page);
  // The object of a page, null while the page is not built (its tab shows
  // an empty page). Every page object lives as long as the sheet.
  CSheetPage* PageObject(SheetPage page);
  // The preview page's view, for the window's keys (null: none).
  void SetPreviewKeys(IPreviewKeys* keys) { previewKeys_ = keys; }
  // TRUE when the message was taken (routed as RouteSheetKey says); FALSE
  // lets the dialog handle it. Without a window nothing is taken.
  BOOL PreTranslateMessage(MSG* message);

  // The sheet's pages, in the order of their tabs, as their descriptions:
  // those of GetTabs (made at construction), then those added here. A page
  // added while the window is open gets its tab when the window opens
  // again.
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

  // The pages read their settings from the user's product key (done at
  // construction).
  void LoadSettings();
  // The pages write their settings; `force` makes the document information
  // stored also in the print-job viewer, where its edits otherwise apply to
  // the PDF being made only. The viewer's visible window also stores its
  // rectangle (WindowRect, zeros when maximised) and BookmarksWidth. With
  // `exportIni` the settings are then written to the settings export file
  // (ExportSettingsToIni). 1, or 0 when a write failed.
  [[nodiscard]] int SaveSettings(int force, int exportIni = 0);
  // Fills the conversion options from the pages (document information,
  // PDF level; the owner window is the sheet's). The links page's style
  // when the PDF gets links (AutoLinks), else null; it stays the sheet's.
  const LinkStyle* GetConversionOptions(CConversionOptions& options) override;

  CDocInfoTab& GetDocInfoPage() { return docInfo_; }
  CSecurityTab& GetSecurityPage() { return security_; }
  // While the PDF is completed as the window is left, with nobody to
  // correct the pages' entries.
  bool IsQuietFinish() const { return quietFinish_; }
  CSettingsTab& GetSettingsPage() { return settings_; }
  CLinksTab& GetLinksPage() { return links_; }
  CAboutTab& GetAboutPage() { return about_; }
  // The Preview page: its tracked bookmarks go to every conversion.
  CPreviewTab& GetPreviewPage() { return preview_; }
  CConversionControl& GetConversion() { return conversion_; }
  // The bookmarks the converter placed in this run, as the sheet received
  // them (Za2Doz_WM_ADDBOOKMARK), in their order.
  const std::vector<CBookmark>& GetShownBookmarks() const { return shownBookmarks_; }

  // Converts the collected jobs' spool files, in order, into the PDF file
  // `output` without a window or thread, with the options of the pages,
  // then deletes every collected spool file whose job says so, whatever the
  // outcome. 1 when the PDF was written; 0 otherwise (the converter has
  // reported why, and deleted a partial output).
  [[nodiscard]] int ConvertCollectedJobs(LPCSTR output);

  // Leaving the window: the session's PDF is completed into the auto-save
  // folder (the writer unattended for the call, without questions but one: a PDF of AutoSaveMaxSize megabytes or
  // more is kept only when the user says so), which keeps AutoSaveSessions
  // of them; without an auto-save folder, or keeping none, it is deleted.
  void FinishAutoSave();
  // Completes the PDF and copies it where the user chooses (Save As).
  void SaveAs();

  // The status bar's parts: recomputed when their count changes or with
  // `force`. `last` is the index of the last part (-1 keeps the count).
  void SetStatusBarParts(int last, BOOL force);
  // Moves the button row and the status bar down by dy and grows the page
  // frame by dx and dy.
  void LayoutControls(int dx, int dy);

  // IConversionSheet.
  HWND GetSheetWindow() override { return window_; }
  bool IsSheetActive() override { return active_; }
  CString GetOutputFile(LPCSTR title) override;
  void ResetBookmarks() override;
  bool ValidateSecurity() override { return security_.Validate() != FALSE; }
  WORD GetFixedPdfLevel() override { return settings_.GetPdfLevel(); }
  void UseAutomaticPdfLevel() override { settings_.UseAutomaticPdfLevel(); }
  SheetViewState GetViewState() override;
  void SetStatusParts(int count) override { SetStatusBarParts(count - 1, FALSE); }
  void SetStatusText(int part, LPCTSTR text) override;
  void SetStatusIcon(int part, bool locked) override;

 private:
  static INT_PTR DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The window's messages: TRUE (with the result in *result) when handled.
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  BOOL OnRegisteredMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  void OnCreate(HWND window);
  void OnInitDialog();
  void LayOutViewerButtons();
  void CentreDialogButtons();
  void RestoreWindowRect();
  void OnTimer(UINT_PTR id);
  void OnSize();
  void OnCommand(int id);
  void Leave(bool saveSettings, INT_PTR result);
  int AddBookmark(const CBookmark* bookmark, int flags);

  // The pages' host (SheetPageHost.cpp).
  void DescribePages();
  void ShowPageTabs();
  BOOL OnPageHostMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  BOOL TranslateTabKeys(const MSG& message);
  HWND TabControl() const { return Item(kPageFrame); }
  int CurrentTab() const;
  bool SelectTab(int index);
  bool ShowTab(int index);
  HWND CreatePageWindow(int index);
  bool LeaveCurrentPage();
  bool ApplyPages();
  void ResetPages();
  void SetPageChanged(HWND page, bool changed);
  HWND Item(int id) const;
  static LRESULT MessageFilter(int code, WPARAM wParam, LPARAM lParam);

  CStringA printer_;
  HWND parent_ = nullptr;
  int mode_ = 0;
  int busy_ = 0;
  HWND window_ = nullptr;
  CDocInfoTab docInfo_;
  CSecurityTab security_;
  bool quietFinish_ = false;
  CSettingsTab settings_;
  CLinksTab links_;
  CAboutTab about_;
  CPreviewTab preview_;
  CSpoolFileList document_;
  CConversionControl conversion_{*this, document_};
  std::vector<CBookmark> shownBookmarks_;
  bool active_ = true;
  int menuLoopDepth_ = 0;
  bool startPending_ = false;
  CVqJobArray collected_;
  std::vector<PROPSHEETPAGEA> pages_;
  std::vector<std::unique_ptr<CSheetPage>> emptyPages_;  // the tabs of pages not built
  std::vector<WORD> emptyPageTemplate_;
  std::vector<HWND> pageWindows_;   // by tab, null until first shown
  std::vector<HWND> changedPages_;  // changed since the last apply
  std::vector<SheetPage> tabs_;
  SheetPage activePage_ = SheetPage::About;
  IPreviewKeys* previewKeys_ = nullptr;
  CGlobalBuffer pageStrings_;  // the names of the pages lent by CopyPagesW
  SIZE minTrackSize_ = {};
  SIZE lastSize_ = {};
  HWND statusBar_ = nullptr;
  int statusBarHeight_ = 0;
  int statusParts_ = 0;
  DWORD bookmarksWidth_ = 0;  // as read when the window opened
  HICON lockIcon_ = nullptr;
};
