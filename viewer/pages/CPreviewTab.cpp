/*
 * Keeps three things in step: the tree control, shown_ (one entry for each bookmark placed in the
 * tree) and tracked_ (copies of the bookmarks the user added or changed). An edit in the tree
 * reaches the page through a notification or a CBookmarkTree override, which cancels the
 * conversion, updates tracked_ and starts the conversion again. Clearing the tree empties shown_
 * but leaves tracked_, so the changes outlive a rebuild. Because the indexes into shown_ do not,
 * places in the outline are recorded as anchors, the positions of the parent and the previous
 * sibling.
 */
#include "viewer/pages/CPreviewTab.h"

#include <algorithm>

#include "platform/gdi/dc.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/metrics.h"
#include "platform/user/painting.h"
#include "platform/user/window.h"
#include "resources/vqxr132_ids.h"
#include "support/base/text/ResourceStrings.h"
#include "support/ui/WindowUtilities.h"
#include "viewer/CPdfPropSheet.h"

namespace {

// Identifies a bookmark by position, because its index and its tree item are gone once the tree is
// cleared.
BookmarkAnchor AnchorOf(const CBookmark& bookmark) {
  BookmarkAnchor anchor;
  anchor.spoolFile = bookmark.spoolFile;
  anchor.pageInFile = bookmark.pageInFile;
  anchor.documentPage = bookmark.documentPage;
  anchor.y = bookmark.y;
  return anchor;
}

// An empty anchor matches nothing, not even another empty one, so callers test for "top level" or
// "first" themselves. The document page is not compared.
bool SameAnchor(const BookmarkAnchor& a, const BookmarkAnchor& b) {
  return !a.IsEmpty() && a.spoolFile.CompareNoCase(b.spoolFile) == 0 && a.pageInFile == b.pageInFile && a.y == b.y;
}

// Document page, then y, then page bookmarks after the others.
bool SortsBefore(const CBookmark& a, const CBookmark& b) {
  if (a.documentPage != b.documentPage) return a.documentPage < b.documentPage;
  if (a.y != b.y) return a.y < b.y;
  // At the same page and y a page bookmark goes behind an ordinary one; two of the same kind
  // compare as equal.
  return !a.IsPageBookmark() && b.IsPageBookmark();
}

// Tells which added bookmarks go into tracked_ at once; the others get there when the user first
// changes them.
bool IsTracked(const CBookmark& bookmark) {
  return (bookmark.flags & (CBookmark::kPageBookmark | CBookmark::kModified)) != 0;
}

HTREEITEM TreeNext(HWND tree, UINT relation, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

RECT ClientOf(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return rect;
}

// A child's rectangle in its parent's client coordinates.
RECT RectInParent(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  // The rectangle is passed as two points, its top left and bottom right corners.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

}  // namespace

CPreviewTab::CPreviewTab() : CSheetPage(kTemplate, kCaption) {}

CPreviewTab::~CPreviewTab() { tree_.Detach(); }

bool CPreviewTab::IsConversionRunning() const {
  if (!sheet_) return false;
  PdfStatusRecord status{};
  // A status that cannot be read counts as not running.
  return sheet_->GetConversion().ReadConversionStatus(&status) && status.state == PdfStatusRunning;
}

HWND CPreviewTab::Item(int id) const { return GetSafeHwnd() ? GetDlgItem(GetSafeHwnd(), id) : nullptr; }

void CPreviewTab::TellSheet(UINT message, bool post) const {
  const HWND sheet = GetSafeHwnd() ? GetParent(GetSafeHwnd()) : nullptr;
  if (!sheet) return;
  if (post) {
    // A posted message is handled after the current handler has returned; a sent one is finished
    // before the caller goes on.
    PostMessageA(sheet, message, 0, 0);
  } else {
    SendMessageA(sheet, message, 0, 0);
  }
}

BOOL CPreviewTab::OnInitDialog() {
  tree_.Attach(Tree());
  view_.SetOwner(this);
  // The page starts without the pane, matching paneShown_, and the view gets the whole client area
  // below.
  for (const int id : {kPaneCaption, kTree}) {
    ShowWindow(Item(id), SW_HIDE);
    EnableWindow(Item(id), FALSE);
  }
  // The narrowest indent keeps deep outlines readable in a narrow band.
  SendMessageA(Tree(), TVM_SETINDENT, 1, 0);
  const RECT client = ClientOf(GetSafeHwnd());
  view_.Create(GetSafeHwnd(), client, 1, &client, 1);
  // Size changes that came before the window existed were added up in pendingResize_. They are
  // applied once here, and the call with (0, 0) then lays the view out in the new client area.
  if (pendingResize_.cx || pendingResize_.cy) {
    RECT window{};
    GetWindowRect(GetSafeHwnd(), &window);
    SetWindowPos(GetSafeHwnd(), nullptr, 0, 0, window.right - window.left + pendingResize_.cx,
                 window.bottom - window.top + pendingResize_.cy, SWP_NOMOVE | SWP_NOZORDER);
    pendingResize_ = {};
    OnSheetResize(0, 0);
  }
  MoveWindowOffScreen(Item(kFocusEdit));
  return TRUE;
}

// Leaving the page ends editing, which starts the conversion again if editing was on. The flag
// makes the next WM_PAINT redraw the tree completely.
BOOL CPreviewTab::OnKillActive() {
  view_.StopRedraw();
  SetEditing(0, 1);
  repaintTree_ = 1;
  return TRUE;
}

RECT CPreviewTab::PaneRect() const {
  RECT pane = ClientOf(GetSafeHwnd());
  const RECT caption = RectInParent(Item(kPaneCaption));
  // Leaves a quarter of the caption's height below it: 16 pixels of caption give a gap of 4.
  pane.top = caption.bottom + (caption.bottom - caption.top) / 4;
  const HDC screen = GetDC(nullptr);
  // A sixteenth of an inch stays free at the bottom, 6 pixels at 96 dpi.
  pane.bottom -= GetDeviceCaps(screen, LOGPIXELSY) / 16;
  ReleaseDC(nullptr, screen);
  return pane;
}

void CPreviewTab::LayOutPane() {
  const RECT pane = PaneRect();
  const int edgeX = GetSystemMetrics(SM_CXEDGE), edgeY = GetSystemMetrics(SM_CYEDGE);
  const int height = std::max(1, static_cast<int>(pane.bottom - pane.top) - 2 * edgeY);
  MoveWindow(Tree(), pane.left + edgeX, pane.top + edgeY, bandWidth_, height, TRUE);
  // With the pane at 0, an edge of 2 and a band of 200, the tree covers 2 to 202 and the view
  // starts at 206, two edges further on. Width and height are kept at 1 or more in a window too
  // small for both.
  const int viewLeft = pane.left + bandWidth_ + 3 * edgeX;
  const RECT client = ClientOf(GetSafeHwnd());
  const RECT viewRect{viewLeft, pane.top + edgeY, std::max<LONG>(viewLeft + 1, pane.right - edgeX),
                      pane.top + edgeY + height};
  view_.Create(GetSafeHwnd(), viewRect, 1, &client, 1);
}

void CPreviewTab::ShowBookmarkPane(int show) {
  // Does nothing when the pane is already in the wanted state, so AddBookmark can call it for each
  // bookmark.
  if (!GetSafeHwnd() || paneShown_ == (show != 0)) return;
  // The view is created again below, so the current sheet is noted here and scrolled back to at
  // the end.
  const int sheet = view_.GetCurrentSheet();
  for (const int id : {kPaneCaption, kTree}) {
    ShowWindow(Item(id), show ? SW_SHOW : SW_HIDE);
    EnableWindow(Item(id), show ? TRUE : FALSE);
  }
  const HWND focusEdit = Item(kFocusEdit);
  ShowWindow(focusEdit, show ? SW_HIDE : SW_SHOW);
  EnableWindow(focusEdit, show ? FALSE : TRUE);
  // The hidden tree can no longer hold the focus, so the edit control parked off screen takes it.
  if (!show && IsWindowVisible(GetSafeHwnd())) SetFocus(focusEdit);
  if (show) {
    const RECT pane = PaneRect();
    const int edgeX = GetSystemMetrics(SM_CXEDGE);
    const HWND sheetWindow = GetParent(GetSafeHwnd());
    RECT sheetRect{};
    GetWindowRect(sheetWindow, &sheetRect);
    const int sheetWidth = sheetRect.right - sheetRect.left;
    // A width stored while the sheet was maximised has 0 in its low word, so it fails the test
    // below and the default is used.
    const int storedSheet = LOWORD(layoutWidths_), storedBand = HIWORD(layoutWidths_);
    // The stored width holds unless the sheet window became narrower than
    // when it was stored.
    const bool keep = storedBand > 0 && storedSheet > 0 && (IsZoomed(sheetWindow) || sheetWidth >= storedSheet);
    // The default is two fifths of the inner width, at most 200: a pane of 400 with an edge of 2
    // gives 2 * 396 / 5 = 158, while one of 600 would give 238 and is cut to 200.
    bandWidth_ =
        keep ? storedBand : std::min(kDefaultBandLimit, 2 * (static_cast<int>(pane.right - pane.left) - 2 * edgeX) / 5);
    bandWidth_ = std::max(bandWidth_, 1);
    paneShown_ = true;
    LayOutPane();
  } else {
    // Must be read before paneShown_ and bandWidth_ are reset, or a band of 0 would be stored.
    layoutWidths_ = GetLayoutWidths();
    ClearTree();
    paneShown_ = false;
    bandWidth_ = 0;
    const RECT client = ClientOf(GetSafeHwnd());
    view_.Create(GetSafeHwnd(), client, 1, &client, 1);
  }
  if (sheet > 0) view_.ScrollToSheet(sheet);
}

void CPreviewTab::ClearTree() {
  // Clearing the selection first means the change notice names no new item, so the view does not
  // scroll while the tree is emptied. The list goes last because the items still carry indexes
  // into it.
  SendMessageA(Tree(), TVM_SELECTITEM, TVGN_CARET, 0);
  SendMessageA(Tree(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  shown_.clear();
}

DWORD CPreviewTab::GetLayoutWidths() const {
  const HWND sheet = GetSafeHwnd() ? GetParent(GetSafeHwnd()) : nullptr;
  if (!sheet) return 0;
  RECT rect{};
  GetWindowRect(sheet, &rect);
  const WORD sheetWidth = IsZoomed(sheet) ? 0 : static_cast<WORD>(rect.right - rect.left);
  // A sheet 900 wide with a band of 200 gives 900 in the low word and 200 in the high word.
  return MAKELONG(sheetWidth, paneShown_ ? bandWidth_ : 0);
}

void CPreviewTab::OnSheetResize(int dx, int dy) {
  // Without a window the growth is saved for OnInitDialog. With one, dx and dy are not used,
  // because the layout is taken from the actual client area.
  if (!GetSafeHwnd()) {
    pendingResize_.cx += dx;
    pendingResize_.cy += dy;
    return;
  }
  if (paneShown_) {
    LayOutPane();
  } else {
    const RECT client = ClientOf(GetSafeHwnd());
    view_.Create(GetSafeHwnd(), client, 1, &client, 1);
  }
  MoveWindowOffScreen(Item(kFocusEdit));
}

void CPreviewTab::ResetBookmarks() {
  // This is also true for an empty tracked list, so a user who changed nothing loses the pane
  // until a bookmark arrives.
  const bool onlyDeletions =
      std::all_of(tracked_.begin(), tracked_.end(), [](const CBookmark& b) { return b.IsDeleted(); });
  if (onlyDeletions) {
    ShowBookmarkPane(0);
    // ShowBookmarkPane returns early when the pane is already hidden, so the list is cleared here
    // as well.
    shown_.clear();
  } else {
    ClearTree();
  }
}

// Acts only on a real change of state. With notify 0 neither the finishing of a running conversion
// on entry nor its restart on exit takes place.
void CPreviewTab::SetEditing(int on, int notify) {
  if ((editing_ != 0) == (on != 0)) return;
  editing_ = on ? 1 : 0;
  // The running conversion is completed first: it places bookmarks into
  // the tree the user is about to edit.
  if (on) {
    if (notify && sheet_) (void)sheet_->GetConversion().FinishConversion();
    if (Tree()) SetFocus(Tree());
  } else if (notify) {
    TellSheet(GetSheetMessages().startConversion);
  }
}

// Gives -1 for a null item, an item the control does not know, and data outside shown_. The last
// case covers the drop marker and an item AddBookmark has inserted but not yet numbered.
int CPreviewTab::IndexOf(HTREEITEM item) const {
  if (!item || !Tree()) return -1;
  TVITEMA tv{};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  if (!SendMessageA(Tree(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) return -1;
  const int index = static_cast<int>(tv.lParam);
  return index >= 0 && index < static_cast<int>(shown_.size()) ? index : -1;
}

// Works out the place, inserts the item, records its neighbours if placed by position, and only
// then adds the entry to shown_ and writes its index into the item.
int CPreviewTab::AddBookmark(const CBookmark* bookmark, int flags) {
  if (!bookmark) return -1;
  if (flags & kInteractive) SetEditing(1, 1);
  ShowBookmarkPane(1);
  CBookmarkItem added;
  added.bookmark.Assign(bookmark);
  HTREEITEM parent = TVI_ROOT, after = TVI_LAST;
  if (flags & kByPosition) {
    // Sorts indexes instead of shown_ itself, whose order must not change because the tree items
    // carry positions in it.
    std::vector<int> order(shown_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return SortsBefore(shown_[a].bookmark, shown_[b].bookmark); });
    // Finds the first entry that belongs behind the new one. With entries at page 2 y 0, page 2 y
    // 500 and page 4, a new one at page 2 y 300 stops at y 500, so its predecessor is the one at y
    // 0.
    const auto next = std::find_if(order.begin(), order.end(), [&](int i) {
      const CBookmark& entry = shown_[i].bookmark;
      if (entry.documentPage != added.bookmark.documentPage) return entry.documentPage > added.bookmark.documentPage;
      if (entry.y != added.bookmark.y) return entry.y > added.bookmark.y;
      return entry.IsPageBookmark();
    });
    const int predecessor = next == order.begin() ? -1 : *(next - 1);
    // With nothing before it, or only a bookmark without a source, the new one becomes the first
    // at the top level.
    if (predecessor < 0 || shown_[predecessor].bookmark.HasNoSource()) {
      after = TVI_FIRST;
      added.bookmark.parent = -1;
    } else {
      const CBookmark& before = shown_[predecessor].bookmark;
      if (before.parent < 0 && !before.IsPageBookmark() && before.y == 0) {
        // Behind a bookmark of a whole job: its first child.
        parent = shown_[predecessor].item;
        after = TVI_FIRST;
        added.bookmark.parent = predecessor;
      } else {
        // Otherwise it becomes the next sibling of its predecessor, at whatever depth that one
        // stands.
        parent = before.parent >= 0 ? shown_[before.parent].item : TVI_ROOT;
        after = shown_[predecessor].item;
        added.bookmark.parent = before.parent;
      }
    }
  } else if (added.bookmark.parent >= 0 && added.bookmark.parent < static_cast<int>(shown_.size())) {
    parent = shown_[added.bookmark.parent].item;
  } else {
    // A parent index outside shown_ is not an error; the bookmark goes to the end of the top
    // level.
    added.bookmark.parent = -1;
  }

  const HWND tree = Tree();
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(added.bookmark.title));
  // The index is not valid until the entry is in shown_, so notices sent while the item is
  // inserted and expanded must find no bookmark.
  insert.item.lParam = -1;
  added.item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  if (parent != TVI_ROOT) SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
  UpdateWindow(tree);

  if (flags & kByPosition) {
    // The neighbours are read back from the tree and stored as anchors, so that the chosen place
    // can be recorded like a move by the user.
    const int parentIndex = IndexOf(TreeNext(tree, TVGN_PARENT, added.item));
    const int previousIndex = IndexOf(TreeNext(tree, TVGN_PREVIOUS, added.item));
    added.bookmark.parentAnchor.Clear();
    added.bookmark.previousAnchor.Clear();
    if (parentIndex >= 0) added.bookmark.parentAnchor = AnchorOf(shown_[parentIndex].bookmark);
    if (previousIndex >= 0) added.bookmark.previousAnchor = AnchorOf(shown_[previousIndex].bookmark);
    added.bookmark.flags |= CBookmark::kMoved;
  }

  const int index = static_cast<int>(shown_.size());
  shown_.push_back(added);
  if (IsTracked(added.bookmark)) {
    if (CBookmark* change = FindTrackedChange(&added.bookmark)) {
      // Adding a bookmark that was deleted before revives its record instead of making a second
      // one.
      change->flags &= ~CBookmark::kDeleted;
    } else {
      tracked_.push_back(added.bookmark);
    }
  }
  TVITEMA data{};
  data.mask = TVIF_PARAM;
  data.hItem = added.item;
  data.lParam = index;
  SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&data));
  // A moved bookmark that followed the new one's predecessor now follows
  // the new one.
  const int nextIndex = IndexOf(TreeNext(tree, TVGN_NEXT, added.item));
  if (nextIndex >= 0) {
    // Only a recorded move holds an anchor that needs correcting; an unrecorded follower is left
    // alone.
    CBookmark* change = FindTrackedChange(&shown_[nextIndex].bookmark);
    if (change && change->IsMoved()) change->previousAnchor = AnchorOf(added.bookmark);
  }

  if (flags & kInteractive) {
    // The tree must have the focus before TVM_EDITLABEL, or the label edit does not start.
    SetFocus(tree);
    SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(added.item));
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(added.item));
    const auto edit =
        reinterpret_cast<HWND>(SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(added.item)));
    if (edit) SendMessageA(edit, EM_LIMITTEXT, kLabelLimit, 0);
  }
  return index;
}

void CPreviewTab::ShiftBookmarkPages(int index, const CString& spoolFile) {
  // A bookmark of another file keeps its page in that file: the change
  // is matched on it, and its target has not moved there.
  auto shift = [&](CBookmark& bookmark) {
    // For a page inserted at index 3, a bookmark on document page 3 goes to 4 and one on page 2
    // stays.
    if (bookmark.documentPage < index) return;
    ++bookmark.documentPage;
    if (bookmark.spoolFile == spoolFile) ++bookmark.pageInFile;
  };
  // Both lists must shift together, because FindTrackedChange compares the page in the file and
  // would otherwise no longer pair a shown bookmark with its record.
  for (CBookmark& change : tracked_) shift(change);
  for (CBookmarkItem& shown : shown_) shift(shown.bookmark);
}

// The result points into tracked_, so it is good only until the next insertion or removal there.
// The document page plays no part in the match.
CBookmark* CPreviewTab::FindTrackedChange(const CBookmark* bookmark) {
  if (!bookmark) return nullptr;
  for (CBookmark& change : tracked_) {
    if (change.title == bookmark->title && change.spoolFile == bookmark->spoolFile &&
        change.pageInFile == bookmark->pageInFile && change.y == bookmark->y)
      return &change;
  }
  return nullptr;
}

void CPreviewTab::DropModifiedChanges() {
  tracked_.erase(std::remove_if(tracked_.begin(), tracked_.end(), [](const CBookmark& b) { return b.IsModified(); }),
                 tracked_.end());
}

// Expects a valid index, which the callers check. The reference goes stale with the next addition
// to tracked_.
CBookmark& CPreviewTab::TrackedChangeOf(int index) {
  if (CBookmark* change = FindTrackedChange(&shown_[static_cast<size_t>(index)].bookmark)) return *change;
  // The flag is set before copying, so the shown bookmark and its record both carry it, even when
  // the change is a deletion or a move.
  shown_[static_cast<size_t>(index)].bookmark.flags |= CBookmark::kModified;
  tracked_.push_back(shown_[static_cast<size_t>(index)].bookmark);
  return tracked_.back();
}

// Walks the whole subtree, so the items must still be in the tree. An item without an index is
// skipped, but its children are visited.
void CPreviewTab::MarkDeleted(HTREEITEM item) {
  const int index = IndexOf(item);
  if (index >= 0) TrackedChangeOf(index).flags |= CBookmark::kDeleted;
  for (HTREEITEM child = TreeNext(Tree(), TVGN_CHILD, item); child; child = TreeNext(Tree(), TVGN_NEXT, child))
    MarkDeleted(child);
}

void CPreviewTab::MarkBookmarkDeleted(int index) {
  if (index < 0 || index >= static_cast<int>(shown_.size())) return;
  TellSheet(GetSheetMessages().cancelConversion);
  MarkDeleted(shown_[static_cast<size_t>(index)].item);
  TellSheet(GetSheetMessages().startConversion);
}

// Records the new place and repairs the anchors of other records around the old and the new one.
// The item must still stand at its old place, since its previous sibling is read from the tree.
void CPreviewTab::OnBookmarkMoved(int index, int parentIndex, int previousIndex) {
  const int count = static_cast<int>(shown_.size());
  if (index < 0 || index >= count) return;
  TellSheet(GetSheetMessages().cancelConversion);
  CBookmark& change = TrackedChangeOf(index);
  // The entry itself does not change here; the move lives in the record's flag and anchors.
  const CBookmark moved = shown_[static_cast<size_t>(index)].bookmark;
  change.flags |= CBookmark::kMoved;
  change.parentAnchor.Clear();
  if (parentIndex >= 0 && parentIndex < count) change.parentAnchor = AnchorOf(shown_[parentIndex].bookmark);

  // The bookmark that followed the moved one now follows its previous
  // sibling where it leaves.
  const BookmarkAnchor movedAnchor = AnchorOf(moved);
  // In the order A, B, C with C recorded as following B, moving B away makes C follow A, or become
  // first if there is no A.
  for (CBookmark& other : tracked_) {
    if (&other == &change || other.IsDeleted() || !SameAnchor(other.previousAnchor, movedAnchor)) continue;
    const int previous = IndexOf(TreeNext(Tree(), TVGN_PREVIOUS, shown_[static_cast<size_t>(index)].item));
    other.previousAnchor.Clear();
    if (previous >= 0) other.previousAnchor = AnchorOf(shown_[previous].bookmark);
    break;
  }
  change.previousAnchor.Clear();
  if (previousIndex >= 0 && previousIndex < count) {
    change.previousAnchor = AnchorOf(shown_[previousIndex].bookmark);
    // And the one that followed the new previous sibling follows it.
    for (CBookmark& other : tracked_) {
      if (&other == &change || other.IsDeleted() || !SameAnchor(other.previousAnchor, change.previousAnchor)) continue;
      // If X was recorded as following P and the moved bookmark now goes after P, X follows the
      // moved one, so no two records claim the same place.
      other.previousAnchor = movedAnchor;
      break;
    }
  } else {
    // Moved to the first place: the moved bookmark that held it under the
    // same parent now follows it, or both would claim that place.
    for (CBookmark& other : tracked_) {
      if (&other == &change || other.IsDeleted() || !other.IsMoved() || !other.previousAnchor.IsEmpty()) continue;
      // Two empty parent anchors both mean the top level, but SameAnchor rejects empty ones, so
      // that case is tested separately.
      const bool sameParent = other.parentAnchor.IsEmpty() ? change.parentAnchor.IsEmpty()
                                                           : SameAnchor(other.parentAnchor, change.parentAnchor);
      if (!sameParent) continue;
      other.previousAnchor = movedAnchor;
      break;
    }
  }
  TellSheet(GetSheetMessages().startConversion);
}

BOOL CPreviewTab::OnTreeNotify(const NMHDR& header) {
  LRESULT result = 0;
  switch (header.code) {
    case TVN_BEGINLABELEDITA:
      SetEditing(1, 1);
      // FALSE lets the label edit begin.
      result = FALSE;
      break;
    case TVN_ENDLABELEDITA: {
      const auto& info = reinterpret_cast<const NMTVDISPINFOA&>(header);
      const int index = IndexOf(info.item.hItem);
      // The text is null when the user cancelled the edit; the result stays 0 and nothing is
      // recorded.
      if (!info.item.pszText || index < 0) break;
      TellSheet(GetSheetMessages().cancelConversion);
      CBookmark& shown = shown_[static_cast<size_t>(index)].bookmark;
      // The change is found by the title it had.
      if (CBookmark* change = FindTrackedChange(&shown)) {
        // Record and shown bookmark get the new title together, because later lookups compare the
        // titles.
        change->title = info.item.pszText;
        shown.title = info.item.pszText;
      } else {
        shown.title = info.item.pszText;
        shown.flags |= CBookmark::kModified;
        tracked_.push_back(shown);
      }
      // Posted, so that the restart is handled after this notification has returned and the tree
      // has taken the new label.
      TellSheet(GetSheetMessages().startConversion, true);
      result = TRUE;
      break;
    }
    case TVN_BEGINDRAGA:
      result = tree_.OnBeginDrag(reinterpret_cast<const NMTREEVIEWA&>(header));
      break;
    case TVN_SELCHANGEDA: {
      const auto& nm = reinterpret_cast<const NMTREEVIEWA&>(header);
      const int index = IndexOf(nm.itemNew.hItem);
      // An item without an index or a source has no page to show, so the view stays where it is.
      if (index >= 0 && !shown_[static_cast<size_t>(index)].bookmark.HasNoSource())
        view_.ScrollToSheet(shown_[static_cast<size_t>(index)].bookmark.documentPage);
      break;
    }
    default:
      return FALSE;
  }
  // A dialog procedure's return value only says that the message was handled; the tree reads its
  // answer from DWLP_MSGRESULT.
  SetWindowLongPtrA(GetSafeHwnd(), DWLP_MSGRESULT, result);
  return TRUE;
}

BOOL CPreviewTab::OnMessage(UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
    return header.idFrom == static_cast<UINT_PTR>(kTree) ? OnTreeNotify(header) : FALSE;
  }
  // Runs once after the page was left. The frame is drawn through WM_NCPAINT, where 1 stands for
  // the whole window, and FALSE lets the page's own painting go on.
  if (message == WM_PAINT && repaintTree_) {
    repaintTree_ = 0;
    InvalidateRect(Tree(), nullptr, TRUE);
    SendMessageA(Tree(), WM_NCPAINT, 1, 0);
    UpdateWindow(Tree());
  }
  return FALSE;
}

// --- The bookmark tree ------------------------------------------------------------

int CBookmarkTree::IndexOf(HTREEITEM item) const {
  // These constants are not real items, so they must not reach the control as handles.
  return item == TVI_ROOT || item == TVI_FIRST || item == TVI_LAST ? -1 : page_.IndexOf(item);
}

// Keeps the children if the user chose so, marks the bookmark deleted, removes the item, and
// finally records the new predecessor of the sibling that followed.
BOOL CBookmarkTree::RemoveItem(HTREEITEM item) {
  const bool hasChildren = GetChildItem(item) != nullptr;
  page_.SetEditing(1, 1);
  if (hasChildren && !page_.deleteChildren_) {
    // The children move up: under the previous sibling, after its last
    // child; without one into the item's place.
    const HTREEITEM previous = GetPrevSiblingItem(item);
    const HTREEITEM parent = GetParentItem(item);
    HTREEITEM after = TVI_FIRST;
    // Each move takes the child away from the item, so the first child is fetched again until none
    // is left.
    for (HTREEITEM child = GetChildItem(item); child; child = GetChildItem(item)) {
      if (previous) {
        MoveSubtree(child, previous, TVI_LAST);
        Expand(previous);
      } else {
        // Each child goes behind the one moved before it, which keeps their order: X with children
        // a and b becomes a, b, X before X is removed.
        after = MoveSubtree(child, parent ? parent : TVI_ROOT, after);
      }
    }
  }
  const int index = IndexOf(item);
  const HTREEITEM next = GetNextSiblingItem(item);
  // Read again after the moves, because a child that moved up may now stand directly before the
  // item. It must also be read before the item is gone.
  const HTREEITEM previous = GetPrevSiblingItem(item);
  // Marked while its children are still in the tree: those deleted with
  // it must be recorded as deleted too.
  if (index >= 0) page_.MarkBookmarkDeleted(index);
  const BOOL removed = CDragTreeCtrl::RemoveItem(item);
  if (index >= 0 && next) {
    const HTREEITEM parent = GetParentItem(next);
    // Moves nothing in the tree; it only records that the following sibling now stands after the
    // removed item's predecessor, or first.
    OnMoveItem(next, parent ? parent : TVI_ROOT, previous ? previous : TVI_FIRST);
  }
  return removed;
}

HWND CBookmarkTree::RenameItem(HTREEITEM item) {
  page_.SetEditing(1, 1);
  const HWND edit = CDragTreeCtrl::RenameItem(item);
  if (edit) SendMessageA(edit, EM_LIMITTEXT, CPreviewTab::kLabelLimit, 0);
  return edit;
}

HTREEITEM CBookmarkTree::InsertDropMarker(HTREEITEM dragged, HTREEITEM parent, HTREEITEM after) {
  const HTREEITEM marker = CDragTreeCtrl::InsertDropMarker(dragged, parent, after);
  // With -1 as its data the marker is not mistaken for a bookmark when neighbours are looked up
  // during the drag.
  SetItemData(marker, -1);
  return marker;
}

CString CBookmarkTree::GetDropMarkerText(HTREEITEM dragged) {
  // An item with children gets its own wording, which shows that they move along with it.
  if (!GetChildItem(dragged)) return CDragTreeCtrl::GetDropMarkerText(dragged);
  TCHAR text[512];
  const CString title = GetItemText(dragged);
  return CString(LoadStringArgs(text, 512, kStrDropMarkerWithChildren, {title}));
}

HTREEITEM CBookmarkTree::Demote(HTREEITEM item) {
  // Notify is 0 here, so a running conversion is not completed first.
  page_.SetEditing(1, 0);
  return CDragTreeCtrl::Demote(item);
}

HTREEITEM CBookmarkTree::Promote(HTREEITEM item) {
  page_.SetEditing(1, 0);
  return CDragTreeCtrl::Promote(item);
}

// A running conversion may still add items, so no drag starts until it is done.
BOOL CBookmarkTree::CanDrag() { return page_.IsConversionRunning() ? FALSE : TRUE; }

void CBookmarkTree::OnDrop(HTREEITEM item, HTREEITEM, HTREEITEM parent, HTREEITEM after) {
  page_.SetEditing(1, 0);
  // The moved item may have a new handle, so the returned one is selected, not the old one.
  const HTREEITEM moved = MoveSubtree(item, parent, after);
  if (moved) SelectItem(moved);
}

// Keeps the entry's handle current. Deleting and moving start from the handle in shown_, and a
// stale one would lead them to an item that no longer exists.
void CBookmarkTree::OnItemRecreated(HTREEITEM moved, LPARAM index) {
  if (index >= 0 && index < static_cast<LPARAM>(page_.shown_.size()))
    page_.shown_[static_cast<size_t>(index)].item = moved;
}

// Turns the target into indexes for the page. TVI_LAST means behind the parent's present last
// child; TVI_FIRST or null gives -1, the first place.
void CBookmarkTree::OnMoveItem(HTREEITEM item, HTREEITEM parent, HTREEITEM after) {
  int previous = -1;
  if (after == TVI_LAST) {
    previous = IndexOf(GetLastChild(parent));
  } else if (after != TVI_FIRST && after) {
    previous = IndexOf(after);
  }
  // An item without an index gives -1, which OnBookmarkMoved ignores.
  page_.OnBookmarkMoved(IndexOf(item), IndexOf(parent), previous);
}
