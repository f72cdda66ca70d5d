// CPageView: the window that shows the pages of the job document, one
// sheet (here always one page) at a time, fitted into the window or at
// 100 %, 200 % or 400 % of the paper's real size, and draws them through
// the reader library.
//
// Papers. The view's own paper (the default standard form, turned to the
// orientation of the first non-blank page) decides the scroll geometry and
// the zoom text; a sheet is drawn on the paper of its page. That paper is
// worked out per drawing in a local copy, never written into the view, so
// that a drawing on another thread leaves what the window's thread reads
// alone. A page on a custom paper is drawn on its own size (from the file's
// page size and resolution), so that it keeps its aspect.
//
// Reader callbacks. The reader hands its callbacks a 32-bit context, too
// small for a pointer here: a drawing registers its context
// (HookContext.h) and passes the registration's number.
//
// Threads: the window's thread, except PaintSheet and what it calls, which
// the redraw thread may run while the window's thread waits or only reads.
#pragma once

#include <memory>

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"
#include "viewer/CPageRef.h"

class CSpoolFileList;
class CRedrawThread;
class CTipWnd;
class CWorkerThread;
class CGlobalBuffer;
struct TextRunInfo;
class CVqFile;
struct RecordDescriptor;

// Zoom levels: the low word is the level, bit 31 marks the ones the view
// sets by itself.
inline constexpr int kZoomNormal = 0;
inline constexpr int kZoomFit = 1;
inline constexpr int kZoom100 = 2;
inline constexpr int kZoom200 = 3;
inline constexpr int kZoom400 = 4;
inline constexpr int kZoomBySelf = static_cast<int>(0x80000000u);

// What a sheet drawing produces.
inline constexpr int kSheetToDc = 0;
inline constexpr int kSheetToMetafile = 3;
inline constexpr int kSheetToText = 4;

// A paper as the view draws on it: id, size in thousandths of a millimetre,
// orientation (1 portrait, 2 landscape).
struct ViewPaper {
  WORD id = 0;
  LONG width = 0;
  LONG height = 0;
  WORD orientation = 1;
};

// Where a sheet lies in device pixels.
struct SheetGeometry {
  RECT sheet{};     // the displayed sheet
  RECT pageArea{};  // the sheet less an eighth of an inch at its scale
  int displayedHeight = 0;
  int sheetHeight = 0;  // at real size
};

// The displayed sheet of `paper` at `level` (low word) for a client
// rectangle; `child`: a child window, whose client area loses 4 pixels
// each side at the fitted levels. `dpiX`, `dpiY`: the drawing DC's logical
// resolution.
SheetGeometry ComputeSheetGeometry(const ViewPaper& paper, int level, const RECT& client, bool child, int dpiX,
                                   int dpiY);

// The options of a text copy: with `lineBreaks` lines end in CR LF.
struct TextCopyOptions {
  int lineBreaks = 1;
};

// What a text copy keeps between runs.
struct TextExtraction {
  int count = 0;
  DWORD position = 0;
  short endX = 0;
  short line = 0;
  WORD lastChar = 0;
  CGlobalBuffer* buffer = nullptr;
  const TextCopyOptions* options = nullptr;
};

// What a drawing's reader hooks reach through their context number: the
// worker whose stop request ends the playback (null: none), and the text
// being collected (null: none).
struct PageDrawingHooks {
  CWorkerThread* stopper = nullptr;
  TextExtraction* text = nullptr;
};

class CPageView {
 public:
  CPageView();
  virtual ~CPageView();
  CPageView(const CPageView&) = delete;
  CPageView& operator=(const CPageView&) = delete;

  // The child window in `parent` at `windowRect`; `zoomRect` (null or
  // empty: no zooming) is the rectangle it takes while enlarged; with
  // `scrollStyle` it has a vertical scroll bar. With `fullScreen` the view
  // enlarges into a popup window of its own over the work area instead,
  // and the parent's top-level window is hidden and disabled meanwhile.
  // False when it cannot be made. Called again to move the view to another
  // parent.
  bool Create(HWND parent, const RECT& windowRect, int scrollStyle, const RECT* zoomRect, int menuEnabled,
              int fullScreen = 0);
  HWND GetSafeHwnd() const { return window_; }

  void SetDocument(CSpoolFileList* document);
  // Recounts the visible pages and takes the view's paper orientation and
  // status text from the first non-blank visible page.
  void OnDocumentChanged();
  // Ends a drawing under way before what the view shows changes.
  void StopRedraw();

  // The file and raw page of the index-th visible page: false beyond the
  // end (an empty reference then).
  bool GetPageRef(int index, CPageRef* out) const;
  // The visible index of a page; false for an empty reference or a file
  // that is not in the document.
  bool GetPageIndex(const CPageRef& ref, int* index) const;
  int CountSheets() const { return visiblePages_ > 0 ? visiblePages_ : 1; }
  int GetVisiblePages() const { return visiblePages_; }
  // Vertical position / units per sheet; 0 without a window.
  int GetCurrentSheet() const;
  // The visible page under a client point and its rectangle; -1 and an
  // empty rectangle when none.
  int HitTest(int x, int y, RECT* pageRect) const;
  const CString& GetStatusText() const { return statusText_; }
  const ViewPaper& GetPaper() const { return paper_; }
  // "zoom: 100%" and so on.
  CString GetZoomText() const;

  int GetZoomLevel() const { return zoomLevel_; }
  // For a drawing without a window (no zooming, scrolling or window rules).
  void SetZoomLevel(int level) { zoomLevel_ = level; }
  // Zooms to `level` at `page` (negative: the current sheet's page); the
  // spot `percentPoint` (percent of the page's width and height) of the
  // page goes under `screenPoint` as far as the scroll ranges allow.
  void SetZoom(int page, int level, const POINT* screenPoint = nullptr, const int* percentPoint = nullptr);
  void ScrollToSheet(int sheet, const POINT* screenPoint = nullptr, const int* percentPoint = nullptr);
  // A WM_HSCROLL or WM_VSCROLL code on SB_HORZ or SB_VERT.
  void OnScroll(int bar, int code, int thumbPosition);
  // The view's keys (`flags`: the high word of the key message's data):
  // 1 when handled.
  int KeyCommand(int key, int repeat, UINT flags);
  // A context-menu command on the page of visible index `page` (-1: none);
  // `clickPoint` (screen) and `percentPoint` for the zoom commands.
  void CarryOutCommand(int command, int page, const POINT* clickPoint = nullptr, const int* percentPoint = nullptr);
  // A left click at a client point; `shift`: Shift held.
  void OnLeftClick(POINT client, bool shift);

  // The context menu for the page of visible index `page` (-1: none), as
  // it would open now; null when none opens (no page and nothing deleted).
  // The caller destroys it. Besides the zoom, edit and bookmark commands it
  // offers the copy of the page's text (2009).
  HMENU BuildContextMenu(int page) const;
  // The cursor for a client point: the arrow outside the pages; over a
  // page the toggle cursor while deleted pages are shown, else the zoom-in
  // or zoom-out cursor by where a click would go.
  HCURSOR CursorAt(POINT client) const;

  void SetShowDeleted(int show);
  int GetShowDeleted() const { return showDeleted_; }
  void SetColoredTextType(int type) { coloredTextType_ = type; }
  int GetColoredTextType() const { return coloredTextType_; }

  // The undo stack of view settings: flag 0x40 the zoom level, 0x80 the
  // coloured text type.
  void PushSettings(int flags);
  void PopSettings();

  // The scroll geometry of the current level.
  int GetUnitWidth() const { return unitWidth_; }
  int GetUnitHeight() const { return unitHeight_; }
  int GetVisibleUnitsY() const { return visibleUnitsY_; }
  int GetUnitsPerSheetY() const { return unitsPerSheetY_; }
  POINT GetOffset() const { return POINT{offsetX_, offsetY_}; }

  // Draws the current sheet to `dc`, only the pages that touch `region`
  // (null: all); `stopper` as for PaintSheet.
  void DrawSheet(HDC dc, HRGN region, CWorkerThread* stopper = nullptr);
  // Whether the redraw thread has a pass scheduled, running or not yet
  // acknowledged.
  bool IsRedrawing() const;
  // Draws `sheet` of `kind`: to `dc` (kSheetToDc) or as the page's text
  // (kSheetToText, `data` the TextCopyOptions or null), whose moveable
  // memory `result` then receives. `resolution` 0: the DC's. `stopper`:
  // the worker whose stop request ends the reader's playback, or null.
  // False when nothing could be drawn.
  bool PaintSheet(HDC dc, int resolution, int sheet, HRGN region, int kind, const void* data, HANDLE* result,
                  CWorkerThread* stopper = nullptr);

  // `sheet` drawn on a client DC of the view, as PaintSheet gives it; null
  // when nothing could be made.
  HANDLE RenderSheetImage(int sheet, int kind, const void* data);
  // Puts `sheet` on the clipboard: kSheetToText its text (`options` the
  // TextCopyOptions, or null), at 100 % and in coloured text. Failures are
  // reported; the zoom level and the coloured text type are restored
  // whatever happens. A metafile image (kSheetToMetafile) cannot be made
  // yet and is reported as an image that could not be created.
  void CopySheetToClipboard(int sheet, int kind, const void* options);

  // The reader's record and text hooks: a stop request of the drawing's
  // worker ends the playback; text runs are collected into the drawing's
  // TextExtraction.
  static int FilterRecord(CVqFile* file, RecordDescriptor* record, DWORD context);
  static int CollectText(CVqFile* file, TextRunInfo* run, DWORD context);

  // Draws the folded-corner outline of the normal level.
  static void DrawSheetFrame(HDC dc, const RECT& sheet, bool filled);
  // The red cross of a deleted page; its pen width follows the resolution.
  static void DrawDeletedCross(HDC dc, const RECT& page, int dpiX);
  // The sample sheet of an empty document, numbered index + 1.
  static void DrawSampleSheet(HDC dc, const RECT& page, int index);

 protected:
  // Called after every scroll, zoom and layout change.
  virtual void OnViewChanged() {}
  // Called after a paint without the redraw thread.
  virtual void OnAfterPaint() {}
  // Called after and before a document edit with its command code.
  virtual void OnAfterCommand(int, const CPageRef*) {}
  virtual void OnBeforeCommand(int, const CPageRef*) {}
  // Paints: through the redraw thread, or at once without one.
  virtual void OnPaintView();
  // A message the view does not handle itself: *handled with the result.
  virtual LRESULT OnOtherMessage(UINT, WPARAM, LPARAM, bool*) { return 0; }

 private:
  static LRESULT WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnPaint();
  void OnRedrawDone();
  RECT GetClient() const;
  // The sheet of the view's own paper at the current level, on the screen.
  SheetGeometry ScreenGeometry() const;
  void UpdateScrollBars();
  // Hides (0) or shows (1) the parent's other children while enlarged.
  void ShowOtherWindows(int show);
  // Opens the context menu at `screen` for the page of visible index
  // `page`; false when no menu opens (the default handling then runs).
  bool TrackContextMenu(int page, POINT screen);
  bool OnContextMenu(POINT screen);
  // The context menu for the current sheet's page, at its top-left corner.
  void OpenMenuForSheet();
  // The tip with the sheet under the dragged scroll box.
  void ShowPageTip(int position);
  void SetZoomCursor();
  // Makes the view's window again, as the child or as the full-screen
  // popup; the current one is destroyed first.
  bool CreateViewWindow(bool popup);
  // A key message of the full-screen popup, which handles the view's keys
  // itself while enlarged; true when handled.
  bool OnPopupKey(UINT message, int key, LPARAM data);
  // The full-screen popup's title, on the window's thread.
  void UpdatePopupTitle();
  // Sets the zoom cursor again 100 ms from now, when the pointer is over
  // the client area.
  void StartCursorTimer();
  // The page rectangle of the current sheet in client coordinates.
  RECT PageRect() const;
  // Deletes or restores the pages from `first` to `last` (visible indices).
  void EditRange(int first, int last, bool remove);
  // The paper of `sheet`'s page, else the view's.
  ViewPaper PaperOfSheet(int sheet) const;
  void DrawPages(HDC dc, int sheet, const RECT& pageArea, HRGN region, TextExtraction* text, CWorkerThread* stopper);
  bool DrawPage(HDC dc, const RECT& page, int index, TextExtraction* text, CWorkerThread* stopper);
  bool RenderPage(HDC dc, const RECT& page, int index, TextExtraction* text, CWorkerThread* stopper);
  void DrawBlankSubstitute(HDC dc, const RECT& page) const;

  HWND window_ = nullptr;
  HWND parent_ = nullptr;
  std::unique_ptr<CRedrawThread> redraw_;
  std::unique_ptr<CTipWnd> tip_;
  bool stopping_ = false;
  CSpoolFileList* document_ = nullptr;
  ViewPaper paper_;
  int zoomLevel_ = kZoomBySelf;
  int clickLevel_ = kZoomBySelf | kZoom100;
  int returnLevel_ = kZoomBySelf | kZoom100;
  RECT windowRect_{};
  RECT zoomRect_{};
  int scrollStyle_ = 0;
  int menuEnabled_ = 0;
  int fullScreen_ = 0;
  bool popup_ = false;  // the window is the full-screen popup
  int unitWidth_ = 0;
  int unitHeight_ = 0;
  int visibleUnitsX_ = 1;
  int visibleUnitsY_ = 1;
  int unitsPerSheetX_ = 1;
  int unitsPerSheetY_ = 1;
  int selectionAnchor_ = -1;
  int selectionAction_ = 1;
  struct SavedSettings {
    int flags;
    int zoomLevel;
    int coloredTextType;
  };
  SavedSettings undo_[8] = {};
  int undoCount_ = 0;
  int undoOverflow_ = 0;  // pushes a full stack did not take
  int visiblePages_ = 0;
  int showDeleted_ = 0;
  int coloredTextType_ = 0;
  int offsetX_ = 0;
  int offsetY_ = 0;
  CString statusText_;
};
