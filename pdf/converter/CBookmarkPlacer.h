// CBookmarkPlacer: the bookmarks of one conversion. It collects the
// candidates of a page (headings found by their formats, the job's
// bookmark), reproduces the user's edits from the tracked bookmarks
// (retitled, deleted, moved, inserted), decides where each bookmark goes in
// the outline tree and hands it to the output: the writer's outline and the
// sheet's bookmark tree.
//
// The converter owns one and drives it: Start after the PDF is opened,
// StartPage and AddCandidate while a page plays, PlacePageCandidates at the
// page's end, Finish after the last input. Every placement goes through the
// output in the order the outline items are written. One thread (the
// converter's); the output is called on it.
#pragma once

#include <utility>
#include <vector>

#include "pdf/converter/CPdfBookmark.h"
#include "pdf/converter/CTrackedBookmark.h"
#include "platform/base/types.h"

// Where the placed bookmarks go, and whether the conversion still runs.
class IBookmarkOutput {
 public:
  virtual ~IBookmarkOutput() = default;
  // True when the conversion is to stop; every placement then fails.
  virtual bool IsStopRequested() = 0;
  // Writes an outline item (CPdfFile::AddOutline): the ANSI title, the
  // UTF-16 title or null, the document page, the parent's outline index (-1
  // for the top level), the destination's top and the paper height. The
  // item's index; negative on failure.
  virtual int AddOutline(LPCSTR title, LPCWSTR titleW, int page, int parent, int top, int paperHeight) = 0;
  // Shows the bookmark in the sheet's tree (Za2Doz_WM_ADDBOOKMARK); its
  // parent field holds the sheet's index of the parent. The sheet's index of
  // the new item; -1 when there is no sheet.
  virtual int SendToSheet(const CBookmark& bookmark) = 0;
};

// What the converter knows when a run is offered: the source, the page
// being written and the current font.
struct CandidateSource {
  LPCSTR spoolFile = "";  // the playing file
  int pageInFile = -1;    // its page being played
  int documentPage = -1;  // the PDF page being written
  bool hasFont = false;   // a font is selected; the next two are its
  int fontHeight = 0;     // height, device units
  int fontAscent = 0;     // ascent, device units
  int printableTop = 0;   // top of the page's printable area on the paper
  int paperHeight = 0;    // height of the page's paper
};

class CBookmarkPlacer {
 public:
  explicit CBookmarkPlacer(IBookmarkOutput* output);

  // A new conversion: copies the user's edited bookmarks (none: empty),
  // forgets what an earlier conversion placed, then places the moved
  // bookmarks that begin the document. 0 on failure.
  [[nodiscard]] int Start(const CBookmark* tracked, int count);
  // Forgets the candidates of the page before.
  void StartPage() { candidates_.clear(); }
  // Offers text at `level` and `y` (ANSI or UTF-16; either may be null) as a
  // candidate of the page; the job's bookmark comes with level 0, y 0 and
  // the job's name. A tracked bookmark at the same place gives its title or
  // suppresses it; text of spaces only adds nothing; a run on the line of
  // the page's last candidate, or just below it in the same font, is joined
  // to it. 1, or 0 when memory fails.
  [[nodiscard]] int AddCandidate(const CandidateSource& source, int level, int y, LPCSTR text, LPCWSTR textW);
  // Places the page's candidates in their order on the page; one deeper
  // than the bookmark placed last plus one is dropped. 0 on failure (a stop
  // or a failed outline item).
  [[nodiscard]] int PlacePageCandidates();
  // After the last input: places every moved bookmark still waiting.
  [[nodiscard]] int Finish() { return PlacePendingSiblings(-1); }

  // The first tracked bookmark the user modified at the same place (file,
  // page in file, level, and y or within its heading's height); null when
  // none.
  CTrackedBookmark* FindTrackedBookmark(const CandidateSource& source, int level, int y);

  const std::vector<CPdfBookmark>& Placed() const { return placed_; }
  const std::vector<CPdfBookmark>& Candidates() const { return candidates_; }

 private:
  [[nodiscard]] int PlaceCandidate(CPdfBookmark candidate);
  // Places the first moved bookmark whose parent anchor is placed bookmark
  // `index` (-1: the top level) and that follows no sibling.
  [[nodiscard]] int PlaceTrackedChildren(int index);
  // Queues the moved bookmark that follows placed bookmark `index`.
  void QueueTrackedSiblings(int index);
  // Places the queued bookmarks back to front, up to one whose sibling is
  // `index` or an ancestor of it (whose subtree is still being placed).
  [[nodiscard]] int PlacePendingSiblings(int index);
  // The placed index; -1 on failure.
  [[nodiscard]] int PlaceTrackedBookmark(int tracked);
  // Sends `bookmark` to the sheet, writes its outline item and appends it.
  [[nodiscard]] int Emit(CPdfBookmark* bookmark, bool withTitleW);
  bool IsAncestorOrSelf(int ancestor, int index) const;
  bool IsQueued(int tracked) const;
  bool CanPlaceTracked(const CTrackedBookmark& bookmark) const;

  IBookmarkOutput* output_;
  std::vector<CTrackedBookmark> tracked_;
  std::vector<CPdfBookmark> placed_;
  std::vector<CPdfBookmark> candidates_;
  // (placed index of the sibling before, tracked index) in queue order.
  std::vector<std::pair<int, int>> pending_;
  int lastLevel_ = -1;
};
