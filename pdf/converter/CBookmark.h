// CBookmark: one bookmark of a converted document as the converter and the
// Preview page's bookmark tree share it; BookmarkAnchor: the source
// position a moved bookmark is placed by.
//
// A bookmark comes from a heading's text, a job's first page or the user's
// edits. Its source is the spool file and the page within it; y is the
// heading's place on that page (0 for job and page bookmarks). The record
// crosses from the converter's thread to the sheet's window thread by
// address, for the length of one synchronous message.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"

// The registered message that takes a placed bookmark to the sheet's
// window: wParam the flags of its insertion (0), lParam the CBookmark; the
// result is the bookmark's index in the sheet's list.
constexpr char kAddBookmarkMessage[] = "Za2Doz_WM_ADDBOOKMARK";

// Where a moved bookmark's parent or previous sibling came from. Anchors
// match a bookmark by spool file (without regard to case), page in file and
// y; the document page is not compared, as it changes when pages are
// inserted before it.
struct BookmarkAnchor {
  CString spoolFile;  // empty: the anchor is empty (top level, or first child)
  int pageInFile = -1;
  int documentPage = -1;
  SHORT y = 0;

  bool IsEmpty() const { return spoolFile.IsEmpty(); }
  void Clear() { *this = BookmarkAnchor(); }
};

class CBookmark {
 public:
  enum Flags {
    kDeleted = 1,       // the user deleted it
    kPageBookmark = 2,  // the user added it for a whole page
    kModified = 4,      // the user retitled it (or changed it otherwise)
    kMoved = 8,         // the user moved or inserted it
  };

  // Copies every field of `other`, the anchors included; with none,
  // restores the defaults of every field but the anchors.
  void Assign(const CBookmark* other);

  bool IsDeleted() const { return (flags & kDeleted) != 0; }
  bool IsPageBookmark() const { return (flags & kPageBookmark) != 0; }
  bool IsModified() const { return (flags & kModified) != 0; }
  bool IsMoved() const { return (flags & kMoved) != 0; }
  bool HasNoSource() const { return spoolFile.IsEmpty(); }
  // Whether `anchor` names this bookmark's source position.
  bool IsAt(const BookmarkAnchor& anchor) const;

  int level = -1;                 // outline depth, 0 = top level
  CString title;                  // in the ANSI code page
  CString spoolFile;              // the source; empty for none
  int pageInFile = -1;            // page index within the spool file
  int documentPage = -1;          // page index in the PDF
  SHORT y = 0;                    // the heading's y, device units of the printable area
  SHORT yEnd = -1;                // y + the heading font's height; -1 without a font
  int top = 0;                    // destination: top of the heading from the paper's top
  int paperHeight = 0;            // the paper's height, for the writer's flip
  int parent = -1;                // index of the parent in the bookmark's own list
  int flags = 0;                  // Flags
  BookmarkAnchor parentAnchor;    // a moved bookmark's parent; empty: top level
  BookmarkAnchor previousAnchor;  // the sibling it follows; empty: first child
};
