// CConversionOptions: the settings of one conversion, the PDF options with
// what the converter adds: the window that shows bookmarks as they are
// placed, job bookmarks, the heading formats and the bookmarks the user
// edited; CConvertInput: one job to convert.
#pragma once

#include "pdf/converter/CBookmark.h"
#include "pdf/converter/HeadingFormat.h"
#include "pdf/writer/CPdfOptions.h"
#include "platform/base/types.h"
#include "platform/mfc/cstring.h"

struct TocHeader;

class CConversionOptions : public CPdfOptions {
 public:
  CConversionOptions();
  // Every field, and the first headingLevelCount formats (the rest zero).
  CConversionOptions(const CConversionOptions& other);
  CConversionOptions& operator=(const CConversionOptions& other);
  // Copies `other`; with none, resets only the fields added here.
  void Assign(const CConversionOptions* other);

  // The sheet's window that receives Za2Doz_WM_ADDBOOKMARK; null for none.
  HWND OwnerWindow = nullptr;
  // Non-zero: each job gets a bookmark at its first page.
  int BookmarkEachJob = 0;
  // The heading formats in use, 0 to 9; 0: no heading bookmarks.
  int HeadingLevelCount = 0;
  HeadingFormat HeadingFormats[kHeadingLevelCount];
  // The bookmarks the user edited (the Preview page's list), not owned;
  // null for none.
  const CBookmark* TrackedBookmarks = nullptr;
  int TrackedBookmarkCount = 0;
};

// One job of a conversion: a spool or collection file, and a TOC that
// replaces the file's own (the viewer's edited pages) or null. The TOC is
// the caller's and must outlive the conversion.
struct CConvertInput {
  CString Path;
  const TocHeader* Toc = nullptr;
};
