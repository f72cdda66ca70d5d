// The Preview page, made from its template in the resource library as the
// sheet makes it, with a real document in its view: where bookmarks land
// in the tree, what the user's edits leave in the tracked list for the
// next conversion, and the bookmark pane's widths.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/message_queue.h"
#include "platform/user/painting.h"
#include "platform/user/window.h"
#include "testing/SpoolJobs.h"
#include "tests/viewer/reader_fixture.h"
#include "viewer/CPdfPropSheet.h"
#include "viewer/CSpoolFileList.h"
#include "viewer/pages/CPreviewTab.h"

namespace {

// The sheet's side: which of its registered messages the page sent.
std::vector<std::string> g_told;
// What the sheet was told but the status-bar refreshes, which every view
// change brings.
std::vector<std::string> Told() {
  std::vector<std::string> told;
  // g_told itself stays untouched, so a test that wants the refreshes can still search the raw
  // list.
  for (const std::string& t : g_told)
    if (t != "scrolled") told.push_back(t);
  return told;
}
// Stands in for the property sheet's window. The sheet's messages come from GetSheetMessages at
// run time and so cannot be case labels, hence the chain of ifs; a recorded message still goes on
// to DefWindowProcA.
LRESULT CALLBACK SheetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const SheetMessages& m = GetSheetMessages();
  if (message == m.cancelConversion) g_told.push_back("cancel");
  if (message == m.startConversion) g_told.push_back("start");
  if (message == m.scanFonts) g_told.push_back("fonts");
  if (message == m.scrollChanged) g_told.push_back("scrolled");
  // An answer computed from wParam shows that the message really came here and back: 1 gives 41,
  // where DefWindowProcA would return 0.
  if (message == WM_ENTERMENULOOP) return static_cast<LRESULT>(wParam) + 40;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Builds a bookmark whose page in the document equals its page in the file, which holds for the
// first file of a document; a bookmark of a later file needs documentPage set afterwards. parent
// is the index of a bookmark added earlier, -1 for the top level. With flags 0 it counts as the
// converter's own and is not tracked when added.
CBookmark Mark(const char* title, int page, SHORT y, int parent = -1, int flags = 0, const char* file = "C:\\a.spl") {
  CBookmark b;
  b.title = title;
  b.spoolFile = file;
  b.pageInFile = page;
  b.documentPage = page;
  b.y = y;
  b.parent = parent;
  b.flags = flags;
  return b;
}

// Puts the page into a plain window that plays the sheet and records what it is told. Tests act
// through the page, its tree or its view, then compare three things: the tree's items, the shown
// bookmarks and the tracked changes.
class PreviewPageTest : public vqxtest::ReaderLibraryTest {
 protected:
  void SetUp() override {
    ReaderLibraryTest::SetUp();
    InstallReader();
    WriteMachineFile("C:\\three.spl", fixtures::TextPagesJob(3));
    // The document is opened before the page is made, so that the view has three real pages to
    // work with from the start.
    ASSERT_EQ(document_.OpenFile("C:\\three.spl", 1, 0, nullptr), 1) << Reports();
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = SheetProc;
    windowClass.lpszClassName = "PreviewPageTestSheet";
    RegisterClassA(&windowClass);
    sheet_ = CreateWindowExA(0, "PreviewPageTestSheet", "", WS_OVERLAPPEDWINDOW, 0, 0, 700, 480, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(sheet_, nullptr);
    page_.GetView().SetDocument(&document_);
    PROPSHEETPAGEA description = page_.Describe(strings_);
    // The description goes in as the LPARAM, as a property sheet hands it to a page's dialog
    // procedure. It is a local variable, which is enough for WM_INITDIALOG because that message is
    // handled before CreateDialogParamA returns.
    hwnd_ = CreateDialogParamA(strings_, description.pszTemplate, sheet_, description.pfnDlgProc,
                               reinterpret_cast<LPARAM>(&description));
    ASSERT_NE(hwnd_, nullptr);
    MoveWindow(hwnd_, 0, 0, 680, 440, TRUE);
    ShowWindow(hwnd_, SW_SHOW);
    // The sheet must be visible too: IsWindowVisible is false for a child whose parent is hidden,
    // and the pane test asks it about the tree.
    ShowWindow(sheet_, SW_SHOW);
    // The list is global and outlives a test. Clearing it last drops both an earlier test's
    // messages and those sent while the page was being made.
    g_told.clear();
  }
  void TearDown() override {
    // Destroying the sheet takes the page's dialog with it, so hwnd_ needs no call of its own.
    DestroyWindow(sheet_);
    ReaderLibraryTest::TearDown();
  }

  HWND Tree() const { return GetDlgItem(hwnd_, CPreviewTab::kTree); }
  // The item matters for relations such as TVGN_NEXT and TVGN_CHILD; TVGN_ROOT and TVGN_CARET do
  // not need one, hence the null default.
  HTREEITEM Next(UINT relation, HTREEITEM item = nullptr) const {
    return reinterpret_cast<HTREEITEM>(SendMessageA(Tree(), TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
  }
  std::string Text(HTREEITEM item) const {
    char buffer[300] = {};
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = buffer;
    tv.cchTextMax = sizeof(buffer);
    SendMessageA(Tree(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    return buffer;
  }
  // The tree as "A(B C) D".
  std::string Outline(HTREEITEM first = nullptr) const {
    std::string out;
    for (HTREEITEM item = first ? first : Next(TVGN_ROOT); item; item = Next(TVGN_NEXT, item)) {
      out += (out.empty() ? "" : " ") + Text(item);
      // The recursion runs only when there is a child. A null passed down would mean "start at the
      // root" and the walk would never end.
      if (const HTREEITEM child = Next(TVGN_CHILD, item)) out += "(" + Outline(child) + ")";
    }
    return out;
  }
  // The index is the order of adding, not the place in the tree, and a deleted bookmark keeps its
  // index. The handle is looked up afresh on each call because a drop gives the moved bookmark a
  // new item.
  HTREEITEM ItemOf(int index) const { return page_.GetShownBookmarks()[static_cast<size_t>(index)].item; }

  // Declared before page_ and so destroyed after it, since the page's view is given a pointer to
  // this document.
  CSpoolFileList document_;
  CPreviewTab page_;
  HWND sheet_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(PreviewPageTest, BookmarksPlacedByPositionLandAfterTheirPredecessor) {
  // The converter's bookmarks: a whole-job bookmark with two headings.
  const std::vector<CBookmark> job = {Mark("Job", 0, 0), Mark("H1", 0, 100, 0), Mark("H2", 2, 50, 0)};
  // For example, P1 on page 1 belongs between H1 (page 0, y 100) and H2 (page 2, y 50): its parent
  // anchor is Job, its previous anchor H1, hence page 0. P0 shares Job's place and becomes Job's
  // first child, so it has a parent but no previous sibling and the last column is -1.
  const struct {
    const char* name;
    bool withJob;
    bool sourceless;  // a bookmark without a source first
    CBookmark added;
    const char* outline;
    const char* parentAnchorFile;  // "" when cleared
    int previousAnchorPage;        // -1 when cleared
  } cases[] = {
      {"page bookmark behind the job bookmark", true, false, Mark("P0", 0, 0, -1, CBookmark::kPageBookmark),
       "Job(P0 H1 H2)", "C:\\a.spl", -1},
      {"between headings", true, false, Mark("P1", 1, 0, -1, CBookmark::kPageBookmark), "Job(H1 P1 H2)", "C:\\a.spl",
       0},
      {"after the last", true, false, Mark("P2", 2, 60, -1, CBookmark::kPageBookmark), "Job(H1 H2 P2)", "C:\\a.spl", 2},
      {"an equal place goes after", true, false, Mark("H0", 2, 50, -1, CBookmark::kModified), "Job(H1 H2 H0)",
       "C:\\a.spl", 2},
      {"into an empty tree", false, false, Mark("P0", 0, 0, -1, CBookmark::kPageBookmark), "P0", "", -1},
      {"behind a bookmark without a source", false, true, Mark("P1", 1, 0, -1, CBookmark::kPageBookmark), "P1 Nowhere",
       "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one page. This empties the tree and the shown list but keeps the tracked
    // page bookmarks, so P0 and P1 meet their own earlier changes when a later case adds them
    // again.
    page_.ResetBookmarks();
    if (c.withJob) {
      for (const CBookmark& b : job) page_.AddBookmark(&b, 0);
    } else if (c.sourceless) {
      CBookmark nowhere = Mark("Nowhere", 0, 0);
      // Without a file the bookmark has no place to compare. Nowhere claims page 0, yet P1 of page
      // 1 lands in front of it and gets no anchors.
      nowhere.spoolFile.Empty();
      page_.AddBookmark(&nowhere, 0);
    }
    // AddBookmark returns the index in the shown list, which is the way to the placed copy;
    // c.added itself does not receive the anchors.
    const int index = page_.AddBookmark(&c.added, CPreviewTab::kByPosition);
    EXPECT_EQ(Outline(), c.outline);
    const CBookmark& placed = page_.GetShownBookmarks()[static_cast<size_t>(index)].bookmark;
    EXPECT_TRUE(placed.IsMoved());
    EXPECT_EQ(std::string(placed.parentAnchor.spoolFile), c.parentAnchorFile);
    EXPECT_EQ(placed.previousAnchor.IsEmpty() ? -1 : placed.previousAnchor.pageInFile, c.previousAnchorPage);
    const CBookmark* change = page_.FindTrackedChange(&placed);
    ASSERT_NE(change, nullptr) << "a page bookmark or a modified one is tracked";
    EXPECT_TRUE(change->IsMoved());
  }
}

TEST_F(PreviewPageTest, TheUsersEditsAreRecordedForTheNextConversion) {
  // The indices used below follow this order: Job 0, H1 1, H1a 2, H2 3. A parent has to stand
  // before its children, because they name it by index.
  const std::vector<CBookmark> job = {Mark("Job", 0, 0), Mark("H1", 0, 100, 0), Mark("H1a", 0, 200, 1),
                                      Mark("H2", 2, 50, 0)};
  for (const CBookmark& b : job) page_.AddBookmark(&b, 0);
  EXPECT_EQ(Outline(), "Job(H1(H1a) H2)");
  EXPECT_TRUE(page_.GetTrackedChanges().empty()) << "the converter's own bookmarks are not changes";

  // Renamed twice through the tree's label editing: one change, the last
  // title, found by its old title the second time.
  for (const char* title : {"First", "Second"}) {
    const auto edit =
        reinterpret_cast<HWND>(SendMessageA(Tree(), TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(ItemOf(3))));
    ASSERT_NE(edit, nullptr);
    SetWindowTextA(edit, title);
    // FALSE ends the edit and keeps the text, TRUE discards it.
    SendMessageA(Tree(), TVM_ENDEDITLABELNOW, FALSE, 0);
  }
  EXPECT_EQ(Text(ItemOf(3)), "Second");
  ASSERT_EQ(page_.GetTrackedChanges().size(), 1u);
  EXPECT_EQ(std::string(page_.GetTrackedChanges()[0].title), "Second");
  EXPECT_TRUE(page_.GetTrackedChanges()[0].IsModified());
  // A cancelled edit changes nothing.
  SendMessageA(Tree(), TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(ItemOf(3)));
  SendMessageA(Tree(), TVM_ENDEDITLABELNOW, TRUE, 0);
  EXPECT_EQ(page_.GetTrackedChanges().size(), 1u);

  // Deleting H1 deletes H1a with it; the sheet's conversion is stopped
  // around the change.
  g_told.clear();
  page_.MarkBookmarkDeleted(1);
  EXPECT_EQ(g_told, (std::vector<std::string>{"cancel", "start"}));
  ASSERT_EQ(page_.GetTrackedChanges().size(), 3u);
  // Entry 0 is still the renaming of H2, so the two deletions follow it at 1 and 2, the parent
  // before its child.
  for (size_t i : {1u, 2u}) {
    EXPECT_TRUE(page_.GetTrackedChanges()[i].IsDeleted());
    EXPECT_TRUE(page_.GetTrackedChanges()[i].IsModified());
  }
  EXPECT_EQ(std::string(page_.GetTrackedChanges()[2].title), "H1a");
  page_.MarkBookmarkDeleted(-1);  // nothing

  // H2 (renamed "Second") moves to the top level after Job: its change
  // gets the new anchors.
  page_.OnBookmarkMoved(3, -1, 0);
  const CBookmark* moved = page_.FindTrackedChange(&page_.GetShownBookmarks()[3].bookmark);
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(moved->IsMoved());
  EXPECT_TRUE(moved->parentAnchor.IsEmpty());
  // The move was given as the bookmark's index, its new parent's and its new previous sibling's,
  // with -1 for none. So the parent anchor is cleared and this one describes Job, at page 0 and y
  // 0.
  EXPECT_EQ(moved->previousAnchor.pageInFile, 0);
  EXPECT_EQ(moved->previousAnchor.y, 0);

  // Deletions carry the modified mark as well as the renaming does, so all three changes go.
  page_.DropModifiedChanges();
  EXPECT_TRUE(page_.GetTrackedChanges().empty());
}

// The tree's own edits go through the page: a deletion that keeps the
// children lifts them to the previous sibling, a drop moves the subtree
// and records where it went.
TEST_F(PreviewPageTest, TheTreesDeletionsAndDropsAreRecorded) {
  // H2a and H2b name H2 by its index 2. Every y is different, so the checks below can tell from an
  // anchor's y alone which bookmark it means: 100 is H1, 10 is H3.
  const std::vector<CBookmark> job = {Mark("Job", 0, 0),     Mark("H1", 0, 100, 0), Mark("H2", 1, 50, 0),
                                      Mark("H2a", 1, 80, 2), Mark("H2b", 1, 90, 2), Mark("H3", 2, 10, 0)};
  for (const CBookmark& b : job) page_.AddBookmark(&b, 0);
  CBookmarkTree& tree = page_.GetTree();
  page_.SetDeleteChildren(false);
  EXPECT_TRUE(tree.RemoveItem(ItemOf(2)));
  EXPECT_EQ(Outline(), "Job(H1(H2a H2b) H3)") << "the children went to the previous sibling";
  // The deleted bookmark has left the tree but still holds index 2 in the shown list, so the
  // indices 3 to 5 stay right.
  const CBookmark* deleted = page_.FindTrackedChange(&page_.GetShownBookmarks()[2].bookmark);
  ASSERT_NE(deleted, nullptr);
  EXPECT_TRUE(deleted->IsDeleted());
  for (int child : {3, 4}) {
    const CBookmark* change = page_.FindTrackedChange(&page_.GetShownBookmarks()[child].bookmark);
    ASSERT_NE(change, nullptr);
    EXPECT_FALSE(change->IsDeleted());
    EXPECT_TRUE(change->IsMoved());
    EXPECT_EQ(change->parentAnchor.y, 100) << "under H1 now";
  }
  // H3 was not touched itself, but losing H2 changed its predecessor and that alone makes it a
  // change. The pointer is read again after the drop, which therefore has to update this entry in
  // place.
  const CBookmark* h3 = page_.FindTrackedChange(&page_.GetShownBookmarks()[5].bookmark);
  ASSERT_NE(h3, nullptr) << "H3 follows H1 now";
  EXPECT_EQ(h3->previousAnchor.y, 100);

  // H3 dropped onto H1's label: H1's first child.
  NMTREEVIEWA drag{};
  // The notification is built by hand as the tree would send it to its parent; from then on the
  // tree follows the mouse messages itself.
  drag.hdr = {Tree(), CPreviewTab::kTree, TVN_BEGINDRAGA};
  drag.itemNew.hItem = ItemOf(5);
  SendMessageA(hwnd_, WM_NOTIFY, CPreviewTab::kTree, reinterpret_cast<LPARAM>(&drag));
  ASSERT_TRUE(tree.IsDragging());
  RECT label{};
  // TRUE asks for the rectangle of the text alone, in the tree's client coordinates, which are
  // also those of the mouse messages. H1 is found as Job's first child.
  ASSERT_TRUE(tree.GetItemRect(Next(TVGN_CHILD, ItemOf(0)), &label, TRUE));
  SendMessageA(Tree(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(label.left + 2, label.top + 4));
  // The button comes up with coordinates 0, 0, so the drop has to use the target found by the last
  // mouse move.
  SendMessageA(Tree(), WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(Outline(), "Job(H1(H3 H2a H2b))");
  EXPECT_TRUE(page_.IsEditingBookmarks());
  EXPECT_EQ(h3->parentAnchor.y, 100);
  EXPECT_TRUE(h3->previousAnchor.IsEmpty()) << "the first child";
  // H2a was H1's first child until now. The drop puts H3 before it, so the neighbour's change must
  // be brought up to date along with the moved bookmark's own.
  const CBookmark* h2a = page_.FindTrackedChange(&page_.GetShownBookmarks()[3].bookmark);
  EXPECT_EQ(h2a->previousAnchor.y, 10) << "H2a follows H3 now";
  EXPECT_EQ(Text(Next(TVGN_CARET)), "H3") << "the moved one is selected";
  EXPECT_EQ(page_.GetShownBookmarks()[5].item, Next(TVGN_CARET)) << "the page knows its new item";
}

// A deletion stays in the tracked list across a reset, as the next conversion still needs it.
// Adding the same page bookmark again finds that entry and clears its deleted mark. The pane after
// a reset depends on the tracked list, not on the tree, which is empty both times.
TEST_F(PreviewPageTest, ReAddingADeletedPageBookmarkRevivesItsChange) {
  const CBookmark pageMark = Mark("Page 2", 1, 0, -1, CBookmark::kPageBookmark);
  const int index = page_.AddBookmark(&pageMark, CPreviewTab::kByPosition);
  page_.MarkBookmarkDeleted(index);
  ASSERT_EQ(page_.GetTrackedChanges().size(), 1u);
  EXPECT_TRUE(page_.GetTrackedChanges()[0].IsDeleted());
  page_.ResetBookmarks();
  EXPECT_FALSE(page_.IsPaneShown()) << "nothing but deletions: the pane goes";
  EXPECT_TRUE(page_.GetShownBookmarks().empty());
  page_.AddBookmark(&pageMark, CPreviewTab::kByPosition);
  ASSERT_EQ(page_.GetTrackedChanges().size(), 1u) << "the same change, not a second one";
  EXPECT_FALSE(page_.GetTrackedChanges()[0].IsDeleted());
  page_.ResetBookmarks();
  EXPECT_TRUE(page_.IsPaneShown()) << "a page bookmark stays wanted";
  EXPECT_EQ(Outline(), "");
}

TEST_F(PreviewPageTest, InsertedPagesMoveTheBookmarksBehindThemOnlyInTheirOwnFile) {
  const CBookmark a = Mark("A", 3, 0, -1, CBookmark::kPageBookmark, "C:\\a.spl");
  CBookmark b = Mark("B", 0, 10, -1, CBookmark::kModified, "C:\\b.spl");
  // Mark made both page numbers 0. Here they must differ, or the test could not tell a shift in
  // the document from one in the file.
  b.documentPage = 4;  // the first page of the second file
  const CBookmark early = Mark("Early", 1, 0, -1, CBookmark::kPageBookmark, "C:\\a.spl");
  for (const CBookmark& m : {a, b, early}) page_.AddBookmark(&m, 0);
  page_.ShiftBookmarkPages(2, "C:\\a.spl");
  const auto& shown = page_.GetShownBookmarks();
  const auto& tracked = page_.GetTrackedChanges();
  ASSERT_EQ(tracked.size(), 3u);
  // Two pages' numbers are at stake in each row. A, on page 3 behind the insertion at 2, moves to
  // 4 in both; B moves from 4 to 5 in the document but keeps page 0 of its own file; Early, on
  // page 1, lies before the insertion and stays.
  const struct { int documentPage, pageInFile; } expected[] = {{4, 4}, {5, 0}, {1, 1}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].bookmark.documentPage, expected[i].documentPage);
    EXPECT_EQ(shown[i].bookmark.pageInFile, expected[i].pageInFile);
    EXPECT_EQ(tracked[i].documentPage, expected[i].documentPage);
    EXPECT_EQ(tracked[i].pageInFile, expected[i].pageInFile);
  }
  // Changes are matched to bookmarks by what they describe, so the shown and the tracked copy have
  // to be shifted alike or the match is lost.
  EXPECT_EQ(page_.FindTrackedChange(&shown[1].bookmark), &tracked[1])
      << "the other file's change still matches its bookmark";
}

TEST_F(PreviewPageTest, ThePaneKeepsItsBandWidthUnlessTheSheetGotNarrower) {
  EXPECT_FALSE(page_.IsPaneShown());
  EXPECT_EQ(HIWORD(page_.GetLayoutWidths()), 0);
  EXPECT_FALSE(IsWindowVisible(Tree()));
  const CBookmark first = Mark("Chapter", 0, 0);
  page_.AddBookmark(&first, 0);
  ASSERT_TRUE(page_.IsPaneShown()) << "the first bookmark shows the pane";
  EXPECT_TRUE(IsWindowVisible(Tree()));
  // The low word holds the sheet's width and the high word the band's, the same packing as the
  // stored value.
  const DWORD widths = page_.GetLayoutWidths();
  EXPECT_EQ(LOWORD(widths), 700) << "the sheet's width";
  EXPECT_GT(HIWORD(widths), 0);
  EXPECT_LE(HIWORD(widths), CPreviewTab::kDefaultBandLimit);

  // The view sits right of the tree.
  RECT tree{}, view{};
  GetWindowRect(Tree(), &tree);
  GetWindowRect(page_.GetView().GetSafeHwnd(), &view);
  EXPECT_GE(view.left, tree.right);
  EXPECT_EQ(HIWORD(widths), tree.right - tree.left);

  const struct {
    int sheetWidth;
    DWORD stored;
    int band;  // 0: the default
  } cases[] = {
      {700, MAKELONG(700, 150), 150}, {800, MAKELONG(700, 150), 150},  // wider: kept
      {650, MAKELONG(700, 150), 0},                                    // narrower: the default
      {700, MAKELONG(0, 150), 0},                                      // stored while maximised, now not
      {700, MAKELONG(700, 0), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheetWidth);
    const DWORD before = page_.GetLayoutWidths();
    // The order matters: hiding overwrites the stored widths, so the case's value is set after it,
    // and the sheet is resized before showing reads and compares them. With 700 and 150 stored, a
    // sheet of 800 keeps the band of 150 while one of 650 falls back to the default.
    page_.ShowBookmarkPane(0);
    EXPECT_EQ(page_.GetStoredLayoutWidths(), before) << "hiding stores the widths";
    EXPECT_TRUE(page_.GetShownBookmarks().empty());
    MoveWindow(sheet_, 0, 0, c.sheetWidth, 480, TRUE);
    page_.SetStoredLayoutWidths(c.stored);
    page_.ShowBookmarkPane(1);
    // The default is the width the pane got when it was first shown.
    EXPECT_EQ(HIWORD(page_.GetLayoutWidths()), c.band ? c.band : HIWORD(widths));
    // Back to the starting width, so that the next case begins from the same sheet.
    MoveWindow(sheet_, 0, 0, 700, 480, TRUE);
  }
}

// The view's edits as the sheet sees them, and what they do to the tree.
TEST_F(PreviewPageTest, TheViewsEditsKeepTheSheetAndTheBookmarksInStep) {
  // Pages shift within a file by its name, so the bookmark must carry the name the document uses
  // and not the default of Mark.
  const CString file = document_.GetFile(0)->GetFileName();
  // A job's bookmark on the second page (the job begins there).
  CBookmark second = Mark("Second page", 1, 0, -1, 0, file);
  page_.AddBookmark(&second, 0);
  CPreviewPageView& view = page_.GetView();
  g_told.clear();

  view.CarryOutCommand(2007, 1);  // a blank page before the second
  EXPECT_EQ(Told(), (std::vector<std::string>{"cancel", "start"}));
  EXPECT_EQ(page_.GetShownBookmarks()[0].bookmark.documentPage, 2);
  EXPECT_EQ(page_.GetShownBookmarks()[0].bookmark.pageInFile, 2);
  // Sheet 2 is the bookmarked page itself after the first insertion. A page put behind it leaves
  // its index alone.
  view.CarryOutCommand(2008, 2);  // after it: the bookmark stays
  EXPECT_EQ(page_.GetShownBookmarks()[0].bookmark.documentPage, 2);

  g_told.clear();
  view.CarryOutCommand(2030, 2);
  EXPECT_EQ(Told(), (std::vector<std::string>{"cancel"})) << "nothing after a page bookmark";
  ASSERT_EQ(page_.GetShownBookmarks().size(), 2u);
  const CBookmark& added = page_.GetShownBookmarks()[1].bookmark;
  // The title counts from one, documentPage from zero.
  EXPECT_EQ(std::string(added.title), "Page bookmark (page 3)");
  EXPECT_EQ(added.documentPage, 2);
  EXPECT_TRUE(added.IsPageBookmark());
  EXPECT_EQ(Outline(), "Second page(Page bookmark (page 3))") << "behind the job's bookmark of its page";
  EXPECT_NE(SendMessageA(Tree(), TVM_GETEDITCONTROL, 0, 0), 0) << "its label is being edited";
  // Ends the label edit without a change before the next command, and before the list is cleared,
  // so nothing it sends is counted below.
  EXPECT_NE(SendMessageA(GetDlgItem(hwnd_, CPreviewTab::kTree), TVM_ENDEDITLABELNOW, TRUE, 0), 0);

  g_told.clear();
  view.CarryOutCommand(2002, 0);  // every page of the file deleted
  EXPECT_EQ(Told(), (std::vector<std::string>{"cancel", "fonts", "start"}));
  EXPECT_FALSE(page_.IsPaneShown()) << "no page left: no pane";

  view.CarryOutCommand(2004, -1);  // restore all
  g_told.clear();
  view.ScrollToSheet(1);
  // Searched in g_told directly, since Told() leaves these messages out.
  EXPECT_NE(std::find(g_told.begin(), g_told.end(), "scrolled"), g_told.end());
  EXPECT_EQ(SendMessageA(view.GetSafeHwnd(), WM_ENTERMENULOOP, 1, 0), 41) << "the sheet's answer";
}

TEST_F(PreviewPageTest, PictureOfThePageWithItsBookmarks) {
  const std::vector<CBookmark> job = {Mark("Print job", 0, 0), Mark("Introduction", 0, 100, 0),
                                      Mark("Details", 1, 80, 0), Mark("Summary", 2, 50, 0)};
  for (const CBookmark& b : job) page_.AddBookmark(&b, 0);
  SendMessageA(Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(ItemOf(2)));
  EXPECT_EQ(page_.GetView().GetCurrentSheet(), 1) << "selecting a bookmark shows its page";
  // Until the view's redraw thread has drawn the page.
  bool drawn = false;
  // At most 2000 rounds with 5 ms of sleep each, so a view that never settles fails the test after
  // some ten seconds instead of hanging it.
  for (int round = 0; round < 2000 && !drawn; ++round) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    RECT update{};
    // Both conditions are needed: the thread may have finished while the window still waits for
    // its WM_PAINT, which the message loop above delivers in the next round. FALSE keeps
    // GetUpdateRect from erasing the background.
    drawn = !page_.GetView().IsRedrawing() && !GetUpdateRect(page_.GetView().GetSafeHwnd(), &update, FALSE);
    if (!drawn) Sleep(5);
  }
  EXPECT_TRUE(drawn);
  const std::string folder = VQX_TEST_PICTURES;
  // The result is ignored because the folder usually exists from an earlier run; if it could not
  // be made, writing the picture fails instead.
  mkdir(folder.c_str(), 0755);
  EXPECT_TRUE(platform::WriteWindowPng(hwnd_, (folder + "/viewer_preview_page.png").c_str()));
}

}  // namespace
