// The bookmarks of a conversion: candidates, tracked edits and placement.
#include "pdf/converter/CBookmarkPlacer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/codepage.h"

namespace {

// `text` without its leading and trailing spaces; a double-byte character
// whose trail byte looks like a space is never cut.
std::string TrimAnsi(LPCSTR text) {
  while (*text == ' ') ++text;
  size_t end = 0;
  for (size_t i = 0; text[i] != 0;) {
    // A lead byte right before the terminator counts as a single byte, so the step of two cannot
    // jump past the end of the text.
    const bool doubleByte = IsDBCSLeadByte(static_cast<BYTE>(text[i])) && text[i + 1] != 0;
    const size_t next = i + (doubleByte ? 2 : 1);
    if (doubleByte || text[i] != ' ') end = next;
    i = next;
  }
  return std::string(text, end);
}

std::u16string TrimWide(LPCWSTR text) {
  std::u16string trimmed(text);
  const size_t first = trimmed.find_first_not_of(u' ');
  // Text of spaces only ends here; substr would throw on a start of npos.
  if (first == std::u16string::npos) return {};
  return trimmed.substr(first, trimmed.find_last_not_of(u' ') - first + 1);
}

std::u16string AnsiToWide(const std::string& text) {
  if (text.empty()) return {};
  // The first call only measures. The size is passed explicitly, so the result counts no
  // terminator.
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string wide(static_cast<size_t>(length > 0 ? length : 0), u'\0');
  if (length <= 0 ||
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length) != length) {
    return {};
  }
  return wide;
}

std::string WideToAnsi(const std::u16string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length <= 0 ||
      WideCharToMultiByte(CP_ACP, 0, text.data(), size, ansi.data(), length, nullptr, nullptr) != length) {
    return {};
  }
  return ansi;
}

// Appends `tail` to the zero-terminated title, never beyond its capacity.
void AppendTitleW(WCHAR* title, const std::u16string& tail) {
  size_t length = std::char_traits<char16_t>::length(title);
  for (char16_t unit : tail) {
    // Stops at kBookmarkTitleMax units, which leaves the terminator below to go at that index at
    // most.
    if (length >= static_cast<size_t>(kBookmarkTitleMax)) break;
    title[length++] = unit;
  }
  title[length] = 0;
}

}  // namespace

CBookmarkPlacer::CBookmarkPlacer(IBookmarkOutput* output) : output_(output) {}

int CBookmarkPlacer::Start(const CBookmark* tracked, int count) {
  tracked_.assign(tracked && count > 0 ? static_cast<size_t>(count) : 0, CTrackedBookmark());
  for (size_t i = 0; i < tracked_.size(); ++i) tracked_[i].Assign(&tracked[i]);
  placed_.clear();
  candidates_.clear();
  pending_.clear();
  lastLevel_ = -1;
  // Runs last, as it already fills placed_ and pending_ and moves lastLevel_ on from -1.
  return PlaceTrackedChildren(-1);
}

CTrackedBookmark* CBookmarkPlacer::FindTrackedBookmark(const CandidateSource& source, int level, int y) {
  for (CTrackedBookmark& tracked : tracked_) {
    if (tracked.HasNoSource() || !tracked.IsModified() || tracked.level != level) continue;
    if (tracked.spoolFile.CompareNoCase(source.spoolFile) != 0 || tracked.pageInFile != source.pageInFile) continue;
    // The end is exclusive: with y 100 and yEnd 112, runs at 100 to 111 match. A yEnd of -1 leaves
    // only the exact y.
    if (y == tracked.y || (tracked.yEnd > 0 && y >= tracked.y && y < tracked.yEnd)) return &tracked;
  }
  return nullptr;
}

int CBookmarkPlacer::AddCandidate(const CandidateSource& source, int level, int y, LPCSTR text, LPCWSTR textW) {
  int flags = 0;
  if (CTrackedBookmark* tracked = FindTrackedBookmark(source, level, y)) {
    // Returning 1 drops the run without failing the conversion. A moved bookmark is placed through
    // its anchors instead, and a used one has already given its title to an earlier run of the
    // heading.
    if (tracked->IsDeleted() || tracked->used || tracked->IsMoved()) return 1;
    text = tracked->title;
    // The run's own UTF-16 text would bring back the old title; null makes it be derived from the
    // edited one.
    textW = nullptr;
    tracked->used = 1;
    flags = tracked->flags;
  }
  std::string title = text ? TrimAnsi(text) : std::string();
  std::u16string titleW = textW ? TrimWide(textW) : std::u16string();
  // Whichever form was not given is converted from the other. With neither, or when this
  // conversion fails, the title is empty and nothing is added.
  if (!text) title = WideToAnsi(titleW);
  if (!textW) titleW = AnsiToWide(title);
  if (title.empty()) return 1;

  CPdfBookmark candidate;
  candidate.level = level;
  candidate.title = title.c_str();
  candidate.spoolFile = source.spoolFile;
  candidate.pageInFile = source.pageInFile;
  candidate.documentPage = source.documentPage;
  candidate.flags = flags;
  candidate.y = static_cast<SHORT>(y);
  if (source.hasFont) candidate.yEnd = static_cast<SHORT>(y + source.fontHeight);
  // At y 0 the destination fields keep their defaults. Otherwise y 300, a printable top of 50 and
  // an ascent of 80 give a top of 270.
  if (y != 0) {
    candidate.top = y + source.printableTop - (source.hasFont ? source.fontAscent : 0);
    candidate.paperHeight = source.paperHeight;
  }
  AppendTitleW(candidate.titleW, titleW);

  if (!candidates_.empty()) {
    CPdfBookmark& last = candidates_.back();
    const bool sameLine = last.yEnd < 0 && y == last.y;
    // Allows a gap of up to half the font height: after a yEnd of 112, a run in a font of height
    // 12 joins while its y is below 118.
    const bool nextLine = source.hasFont && y < last.yEnd + source.fontHeight / 2;
    if (last.level == level && last.documentPage == source.documentPage && last.y <= y && (sameLine || nextLine)) {
      last.title += " ";
      last.title += title.c_str();
      AppendTitleW(last.titleW, u" ");
      AppendTitleW(last.titleW, titleW);
      // Moving the end down lets a third line of the same heading join as well.
      last.yEnd = candidate.yEnd;
      return 1;
    }
  }
  candidates_.push_back(candidate);
  return 1;
}

int CBookmarkPlacer::PlacePageCandidates() {
  std::vector<CPdfBookmark> page;
  // The swap leaves candidates_ empty even when a placement fails halfway.
  page.swap(candidates_);
  std::stable_sort(page.begin(), page.end(), [](const CPdfBookmark& a, const CPdfBookmark& b) {
    if (a.documentPage != b.documentPage) return a.documentPage < b.documentPage;
    if (a.y != b.y) return a.y < b.y;
    // At the same page and y, a page bookmark goes after the others; the stable sort keeps
    // remaining ties in the order they were offered.
    return !a.IsPageBookmark() && b.IsPageBookmark();
  });
  for (CPdfBookmark& candidate : page) {
    // After level 0, level 1 is placed but level 2 is dropped. Emit updates lastLevel_, so moved
    // bookmarks placed in between count too.
    if (candidate.level > lastLevel_ + 1) continue;
    if (!PlaceCandidate(candidate)) return 0;
  }
  return 1;
}

int CBookmarkPlacer::PlaceCandidate(CPdfBookmark candidate) {
  if (output_->IsStopRequested()) return 0;
  // Parents always come before their children in the placed list, so the
  // walk ends.
  for (int index = static_cast<int>(placed_.size()) - 1; index >= 0; index = placed_[index].parent) {
    if (placed_[index].level < candidate.level) {
      candidate.parent = index;
      break;
    }
    // With levels 0, 1, 2 on the path and a new level 1, the walk passes the 2 and takes the
    // parent of the 1.
    if (placed_[index].level == candidate.level) {
      candidate.parent = placed_[index].parent;
      break;
    }
  }
  // Must come before Emit: items are written in order, so a moved bookmark waiting for a finished
  // subtree has to precede this one.
  if (!PlacePendingSiblings(candidate.parent)) return 0;
  if (!Emit(&candidate, true)) return 0;
  const int index = static_cast<int>(placed_.size()) - 1;
  // Queued before the children are placed, but taken from the queue only once this bookmark's
  // subtree is complete.
  QueueTrackedSiblings(index);
  return PlaceTrackedChildren(index);
}

int CBookmarkPlacer::Emit(CPdfBookmark* bookmark, bool withTitleW) {
  // Points into placed_, so it is valid only until the push_back below.
  const CPdfBookmark* parent = bookmark->parent >= 0 ? &placed_[bookmark->parent] : nullptr;
  CBookmark message;
  message.Assign(bookmark);
  // A parent has three indices: in placed_, in the sheet and in the outline. Each receiver gets
  // its own kind.
  message.parent = parent ? parent->sheetIndex : -1;
  bookmark->sheetIndex = output_->SendToSheet(message);
  bookmark->outlineIndex =
      output_->AddOutline(bookmark->title, withTitleW ? bookmark->titleW : nullptr, bookmark->documentPage,
                          parent ? parent->outlineIndex : -1, bookmark->top, bookmark->paperHeight);
  // On failure the bookmark stays out of placed_ and lastLevel_ is unchanged, though the sheet has
  // already been sent it.
  if (bookmark->outlineIndex < 0) return 0;
  placed_.push_back(*bookmark);
  lastLevel_ = bookmark->level;
  return 1;
}

bool CBookmarkPlacer::IsQueued(int tracked) const {
  return std::any_of(pending_.begin(), pending_.end(), [tracked](const auto& pair) { return pair.second == tracked; });
}

// A moved or inserted bookmark that is still to be placed. A used one is
// never placed again: a bookmark whose parent anchor is its own source
// position (a page bookmark moved under the job bookmark of its page) would
// otherwise be placed under itself without end, and two placed bookmarks at
// one position would both adopt it.
bool CBookmarkPlacer::CanPlaceTracked(const CTrackedBookmark& bookmark) const {
  // The index comes from the address, so `bookmark` must be an element of tracked_, not a copy.
  return bookmark.IsMoved() && !bookmark.IsDeleted() && !bookmark.HasNoSource() && !bookmark.used &&
         !IsQueued(static_cast<int>(&bookmark - tracked_.data()));
}

int CBookmarkPlacer::PlaceTrackedChildren(int index) {
  for (size_t t = 0; t < tracked_.size(); ++t) {
    CTrackedBookmark& tracked = tracked_[t];
    if (!CanPlaceTracked(tracked) || !tracked.previousAnchor.IsEmpty()) continue;
    const bool under = index < 0 ? tracked.parentAnchor.IsEmpty() : placed_[index].IsAt(tracked.parentAnchor);
    if (!under) continue;
    tracked.parent = index;
    // One first child is enough: the siblings after it are queued by their previous anchors as
    // each one before them is placed.
    return PlaceTrackedBookmark(static_cast<int>(t)) >= 0;
  }
  return 1;
}

void CBookmarkPlacer::QueueTrackedSiblings(int index) {
  const CPdfBookmark& placed = placed_[index];
  for (size_t t = 0; t < tracked_.size(); ++t) {
    CTrackedBookmark& tracked = tracked_[t];
    if (!CanPlaceTracked(tracked) || tracked.previousAnchor.IsEmpty()) continue;
    const bool sameParent =
        placed.parent < 0 ? tracked.parentAnchor.IsEmpty() : placed_[placed.parent].IsAt(tracked.parentAnchor);
    if (!sameParent || !placed.IsAt(tracked.previousAnchor)) continue;
    tracked.parent = placed.parent;
    // `used` is still 0 while the bookmark waits; IsQueued is what keeps it from being chosen
    // twice.
    pending_.emplace_back(index, static_cast<int>(t));
    return;
  }
}

bool CBookmarkPlacer::IsAncestorOrSelf(int ancestor, int index) const {
  for (; index >= 0; index = placed_[index].parent) {
    if (index == ancestor) return true;
  }
  return false;
}

int CBookmarkPlacer::PlacePendingSiblings(int index) {
  while (!pending_.empty()) {
    // Copies the pair, as the pop and the placement below both change pending_.
    const auto [sibling, tracked] = pending_.back();
    // If the entry follows bookmark 3 and `index` is a child of 3, the subtree of 3 is still open
    // and the entry waits. An index of -1 empties the queue.
    if (index >= 0 && IsAncestorOrSelf(sibling, index)) break;
    pending_.pop_back();
    if (tracked_[tracked].used) continue;
    if (PlaceTrackedBookmark(tracked) < 0) return 0;
  }
  return 1;
}

int CBookmarkPlacer::PlaceTrackedBookmark(int t) {
  if (output_->IsStopRequested()) return -1;
  CTrackedBookmark& tracked = tracked_[t];
  CPdfBookmark bookmark;
  bookmark.Assign(&tracked);
  // The level follows the new parent, not the old position: under a level 1 parent it becomes 2.
  bookmark.level = tracked.parent >= 0 ? placed_[tracked.parent].level + 1 : 0;
  bookmark.yEnd = bookmark.y;
  // Set before the calls below, which search tracked_ again and could otherwise choose this same
  // bookmark.
  tracked.used = 1;
  if (!Emit(&bookmark, false)) return -1;
  const int index = static_cast<int>(placed_.size()) - 1;
  QueueTrackedSiblings(index);
  return PlaceTrackedChildren(index) ? index : -1;
}
