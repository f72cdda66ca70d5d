// CSpoolFile: one spool file of the viewer's job document, opened through
// the reader library (ReaderTable), so that the reader's own page
// deletion, insertion and drawing apply to it.
//
// Library use. Every object holds one use of the reader library from
// construction to destruction (only when its acquisition succeeded, so that
// a failed one takes no use of anybody else's away). Without the library
// every operation gives its neutral value: 0, an empty text, orientation 1,
// the product's default paper, no TOC.
//
// Page numbers. A raw number counts every page of the file from 0; a
// visible number skips the pages the reader marks deleted. Operations that
// take an `all` flag count deleted pages too when it is set (a visible
// number then is the raw number).
//
// Ownership. The object owns the reader's handle when it opened it and
// closes it in Close and its destructor. Threads: the window's thread only.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/logfont.h"
#include "platform/mfc/cstring.h"
#include "reader/vqxdes1a/VqReader.h"

class CSpoolFile {
 public:
  // Acquires the reader library (a failure is reported there).
  CSpoolFile();
  // Closes the file and gives the library use back.
  ~CSpoolFile();
  CSpoolFile(const CSpoolFile&) = delete;
  CSpoolFile& operator=(const CSpoolFile&) = delete;

  // Closes what the object held, then opens `path` through the reader
  // (failures are reported by the reader): 1 or 0. With `deleteOnClose`
  // the reader deletes the file when it is closed, or at once when the open
  // fails.
  [[nodiscard]] int Open(LPCSTR path, int readWrite, int deleteOnClose);
  // Closes the file when the object opened it; the handle becomes 0.
  void Close();
  HVQFILE GetHandle() const { return handle_; }

  // Every page deleted.
  int IsFileDeleted() const;
  // The editing operations take raw page numbers: 1 or 0.
  int DeletePage(int raw);
  int DeleteAllPages();
  int UndeletePage(int raw);
  int UndeleteAllPages();
  int InsertPage(int raw);
  int IsDeletedPage(int raw) const;

  int GetNumPages(int all) const;
  int GetDeletedPageCount() const;
  int IsBlankPage(int visible, int all) const;
  int GetOrientation(int visible, int all) const;
  // The page's paper id and (width, length) in device units; without the
  // page or the library the product's default paper and (0, 0).
  void GetPaperSize(int visible, int all, short* paperId, int size[2]) const;

  CString GetFileName() const;
  CString GetJobName() const;
  HANDLE GetFileHandle() const;
  TocHeader* GetToc() const;
  // The TOC's resolution in dots per inch, 0 without a TOC.
  WORD GetResolution() const;
  // The reader's two-call enumeration: with `fonts` null (or *count too
  // small) 0 and *count = the file's font count; else 1 with them copied.
  int EnumFonts(LOGFONTA* fonts, UINT* count) const;
  // The file's list of installed temporary fonts (a TempFontList block),
  // now the caller's; 0 when none.
  HGLOBAL DetachEmbeddedFonts();
  // The pairs of embedded face names (a movable block the caller frees), 0
  // when none.
  HGLOBAL GetEmbFaceNames() const;

  // The raw number of visible page `visible`: with `all` the number
  // itself; -1 when there is no such visible page.
  int VisibleToRaw(int visible, int all) const;
  // The visible number of raw page `raw`: with `all` the number itself; -1
  // when the page is deleted or beyond the file.
  int RawToVisible(int raw, int all) const;

 private:
  // The reader's handle, when the library is there to call it.
  HVQFILE Loaded() const;

  HVQFILE handle_ = nullptr;
  int owned_ = 0;
  bool holdsLibrary_ = false;
};
