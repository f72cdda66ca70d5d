// The drag-and-drop tree: where the drop marker lands for each place the
// pointer may point at during a drag, what a drop, a promotion and a
// demotion do to the outline, and its keys and context menu.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/menu.h"
#include "platform/user/painting.h"
#include "platform/user/window.h"
#include "tests/viewer/reader_fixture.h"
#include "viewer/pages/CDragTreeCtrl.h"

namespace {

// A tree that carries out its drops and records them.
class MovingTree : public CDragTreeCtrl {
 public:
  int drops = 0;
  BOOL canDrag = TRUE;
  BOOL CanDrag() override { return canDrag; }
  // The second handle is ignored: the parent and the sibling to follow are all MoveSubtree needs.
  // Counting before the move lets a test tell a drop that was refused from one that took place.
  void OnDrop(HTREEITEM item, HTREEITEM, HTREEITEM parent, HTREEITEM after) override {
    ++drops;
    MoveSubtree(item, parent, after);
  }
};

// Tests drive the tree through window messages and compare its whole shape as one string, so an
// item that lands in the wrong place shows up wherever it went.
class DragTreeTest : public vqxtest::ReaderLibraryTest {
 protected:
  void SetUp() override {
    ReaderLibraryTest::SetUp();
    Build();
  }
  // A fresh tree in a fresh window.
  void Build() {
    // Destroying the parent takes the tree window inside it along, so the items and handles of the
    // previous build end here.
    if (parent_) DestroyWindow(parent_);
    tree_.drops = 0;
    parent_ =
        CreateWindowExA(0, "static", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    const HWND window =
        CreateWindowExA(0, kTreeViewClassA, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, 0, 0, 300,
                        200, parent_, nullptr, nullptr, nullptr);
    // A failed assertion here leaves Build alone: after SetUp gtest skips the test body, but a
    // loop that calls Build itself runs on.
    ASSERT_TRUE(tree_.Attach(window));
    SendMessageA(window, TVM_SETINDENT, 12, 0);
    // A(A1 A2(A2a)) B C, item data 1 to 6 in that order.
    a_ = Add("A", TVI_ROOT, 1);
    a1_ = Add("A1", a_, 2);
    a2_ = Add("A2", a_, 3);
    a2a_ = Add("A2a", a2_, 4);
    b_ = Add("B", TVI_ROOT, 5);
    c_ = Add("C", TVI_ROOT, 6);
    // Both branches must be open, since a tree view gives no rectangle for an item inside a
    // collapsed parent and PointAt needs one for A2a.
    tree_.Expand(a_);
    tree_.Expand(a2_);
  }
  void TearDown() override {
    DestroyWindow(parent_);
    ReaderLibraryTest::TearDown();
  }
  HTREEITEM Add(const char* text, HTREEITEM parent, LPARAM data) {
    const HTREEITEM item = tree_.InsertItem(text, parent, TVI_LAST);
    tree_.SetItemData(item, data);
    return item;
  }
  // "A(A1 A2) B", the marker as "*", each item's data after a colon.
  std::string Outline(HTREEITEM first = nullptr, bool data = false) {
    std::string out;
    // Null starts at the first root item. The recursion below passes on a child it has found, so
    // it cannot fall back to the root and loop. An empty tree gives an empty string.
    for (HTREEITEM item = first ? first : tree_.GetNextItem(nullptr, TVGN_ROOT); item;
         item = tree_.GetNextSiblingItem(item)) {
      out += out.empty() ? "" : " ";
      out += item == tree_.GetDropMarker() ? std::string("*") : std::string(tree_.GetItemText(item));
      if (data && item != tree_.GetDropMarker()) out += ":" + std::to_string(tree_.GetItemData(item));
      if (const HTREEITEM child = tree_.GetChildItem(item)) out += "(" + Outline(child, data) + ")";
    }
    return out;
  }
  enum class Spot { Label, Indent, UpperIndent };
  // Gives a point in the tree's client coordinates, as mouse messages carry them. The rectangle
  // covers the text only: with left 30, top 0 and bottom 16, Label is (32, 13), Indent is (29, 13)
  // and UpperIndent is (29, 2). Only the last lies in the item's upper half.
  LPARAM PointAt(HTREEITEM item, Spot spot) {
    RECT label{};
    EXPECT_TRUE(tree_.GetItemRect(item, &label, TRUE));
    const int x = spot == Spot::Label ? label.left + 2 : label.left - 1;
    const int y = spot == Spot::UpperIndent ? label.top + 2 : label.bottom - 3;
    return MAKELPARAM(x, y);
  }
  // Calls the handler directly with just the item filled in. It returns 0 for a refused drag as
  // well, so callers ask IsDragging whether one began.
  void BeginDrag(HTREEITEM item) {
    NMTREEVIEWA notification{};
    notification.itemNew.hItem = item;
    EXPECT_EQ(tree_.OnBeginDrag(notification), 0);
  }
  void MoveTo(HTREEITEM item, Spot spot) {
    SendMessageA(tree_.GetSafeHwnd(), WM_MOUSEMOVE, MK_LBUTTON, PointAt(item, spot));
  }
  // The position 0, 0 is deliberate in its effect: the drop goes where the last move put the
  // marker, not where the button comes up.
  void Release() { SendMessageA(tree_.GetSafeHwnd(), WM_LBUTTONUP, 0, 0); }

  HWND parent_ = nullptr;
  MovingTree tree_;

 public:  // the cases of a table name them
  HTREEITEM a_ = nullptr, a1_ = nullptr, a2_ = nullptr, a2a_ = nullptr, b_ = nullptr, c_ = nullptr;
};

TEST_F(DragTreeTest, TheMarkerShowsWhereTheDraggedItemWouldLand) {
  const struct {
    const char* name;
    // Pointers to members rather than handles, because the table is filled before the loop and
    // each Build makes new handles; they are read only after it.
    HTREEITEM DragTreeTest::*dragged;
    HTREEITEM DragTreeTest::*target;
    Spot spot;
    const char* marked;   // the outline with the marker; "" when rejected
    const char* dropped;  // the outline after the release
  } cases[] = {
      {"onto a label: its first child", &DragTreeTest::c_, &DragTreeTest::b_, Spot::Label, "A(A1 A2(A2a)) B(*) C",
       "A(A1 A2(A2a)) B(C)"},
      {"a first child onto its parent's label", &DragTreeTest::a1_, &DragTreeTest::a_, Spot::Label, "",
       "A(A1 A2(A2a)) B C"},
      {"onto its next sibling's label", &DragTreeTest::a1_, &DragTreeTest::a2_, Spot::Label, "A(A1 A2(* A2a)) B C",
       "A(A2(A1 A2a)) B C"},
      {"onto its own descendant", &DragTreeTest::a_, &DragTreeTest::a2a_, Spot::Label, "", "A(A1 A2(A2a)) B C"},
      {"beside an item: after it", &DragTreeTest::b_, &DragTreeTest::c_, Spot::Indent, "A(A1 A2(A2a)) B C *",
       "A(A1 A2(A2a)) C B"},
      {"beside the item it already follows", &DragTreeTest::c_, &DragTreeTest::b_, Spot::Indent, "",
       "A(A1 A2(A2a)) B C"},
      {"the upper half of the first root item: before all", &DragTreeTest::c_, &DragTreeTest::a_, Spot::UpperIndent,
       "* A(A1 A2(A2a)) B C", "C A(A1 A2(A2a)) B"},
      {"the lower half of it: after it", &DragTreeTest::c_, &DragTreeTest::a_, Spot::Indent, "A(A1 A2(A2a)) * B C",
       "A(A1 A2(A2a)) C B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Build();
    BeginDrag(this->*c.dragged);
    ASSERT_TRUE(tree_.IsDragging());
    // The tree holds the capture during a drag, so it keeps getting the mouse messages when the
    // pointer leaves its window.
    EXPECT_EQ(GetCapture(), tree_.GetSafeHwnd());
    MoveTo(this->*c.target, c.spot);
    // Without a marker the outline would still be a full string, so a rejected target is compared
    // as an empty one.
    EXPECT_EQ(tree_.GetDropMarker() ? Outline() : std::string(), c.marked);
    const HTREEITEM highlighted = tree_.GetNextItem(nullptr, TVGN_DROPHILITE);
    // The highlight follows the marker; on a rejected target it rests on the dragged item.
    EXPECT_EQ(highlighted, tree_.GetDropMarker() ? tree_.GetDropMarker() : this->*c.dragged);
    Release();
    EXPECT_FALSE(tree_.IsDragging());
    EXPECT_EQ(tree_.GetNextItem(nullptr, TVGN_DROPHILITE), nullptr);
    EXPECT_EQ(tree_.GetDropMarker(), nullptr);
    EXPECT_EQ(Outline(), c.dropped);
    // An empty marked text begins with the terminator, so a rejected case expects no drop and the
    // others exactly one.
    EXPECT_EQ(tree_.drops, *c.marked ? 1 : 0);
  }
}

TEST_F(DragTreeTest, AMoveCarriesTextsAndDataAndRetiresTheOldHandles) {
  BeginDrag(a2_);
  MoveTo(c_, Spot::Label);
  // The marker is a real tree item with a text of its own, here C's only child; Outline therefore
  // has to recognise it by its handle.
  EXPECT_EQ(std::string(tree_.GetItemText(tree_.GetChildItem(c_))), "---> move \"A2\" here <---");
  Release();
  EXPECT_EQ(Outline(nullptr, true), "A:1(A1:2) B:5 C:6(A2:3(A2a:4))");
  EXPECT_EQ(tree_.GetItemText(a2_), "") << "the old handles name nothing";
  EXPECT_EQ(tree_.GetItemText(a2a_), "");
}

TEST_F(DragTreeTest, DragsThatCannotBeginOrAreCutShort) {
  tree_.canDrag = FALSE;
  BeginDrag(b_);
  EXPECT_FALSE(tree_.IsDragging()) << "the subclass refused";
  tree_.canDrag = TRUE;

  // The capture is lost to another window halfway: the drag ends, nothing
  // is dropped and the tooltip style it added is gone again.
  const LONG style = GetWindowLongA(tree_.GetSafeHwnd(), GWL_STYLE);
  BeginDrag(b_);
  EXPECT_NE(GetWindowLongA(tree_.GetSafeHwnd(), GWL_STYLE) & TVS_NOTOOLTIPS, 0);
  MoveTo(a_, Spot::Label);
  ASSERT_NE(tree_.GetDropMarker(), nullptr);
  // Taking the capture notifies the tree before SetCapture returns, so the checks can follow at
  // once. The marker was in place, so a drop had been possible.
  SetCapture(parent_);
  EXPECT_FALSE(tree_.IsDragging());
  EXPECT_EQ(tree_.GetDropMarker(), nullptr);
  EXPECT_EQ(tree_.GetNextItem(nullptr, TVGN_DROPHILITE), nullptr);
  EXPECT_EQ(GetWindowLongA(tree_.GetSafeHwnd(), GWL_STYLE), style);
  ReleaseCapture();
  // A button release after the drag has ended must not drop anything.
  Release();
  EXPECT_EQ(tree_.drops, 0);
  EXPECT_EQ(Outline(), "A(A1 A2(A2a)) B C");

  // A single item cannot be dragged.
  SendMessageA(tree_.GetSafeHwnd(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  const HTREEITEM only = Add("only", TVI_ROOT, 1);
  // The subclass allows dragging again by now, so this refusal is the tree's own.
  BeginDrag(only);
  EXPECT_FALSE(tree_.IsDragging());
}

TEST_F(DragTreeTest, PromoteAndDemoteKeepEveryOtherItemsDepth) {
  // P(c1 c2(g) c3) in each case.
  const struct {
    bool promote;
    int which;  // 0, 1, 2: c1, c2, c3
    const char* after;
    bool moved;
  } cases[] = {
      {true, 1, "P:1(c1:2) c2:3(c3:5 g:4)", true},
      {false, 1, "P:1(c1:2(c2:3 g:4) c3:5)", true},
      {false, 0, "P:1(c1:2 c2:3(g:4) c3:5)", false},  // a first child has no previous sibling
      {true, 2, "P:1(c1:2 c2:3(g:4)) c3:5", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    SendMessageA(tree_.GetSafeHwnd(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    const HTREEITEM p = Add("P", TVI_ROOT, 1);
    const HTREEITEM children[] = {Add("c1", p, 2), Add("c2", p, 3), nullptr};
    Add("g", children[1], 4);
    const HTREEITEM c3 = Add("c3", p, 5);
    // c3 is created after the array, whose third slot stays null, so index 2 is taken from the
    // variable.
    const HTREEITEM subject = c.which == 2 ? c3 : children[c.which];
    const HTREEITEM result = c.promote ? tree_.Promote(subject) : tree_.Demote(subject);
    EXPECT_EQ(result != nullptr, c.moved);
    EXPECT_EQ(Outline(nullptr, true), c.after);
  }
  const HTREEITEM root = tree_.GetNextItem(nullptr, TVGN_ROOT);
  EXPECT_EQ(tree_.Promote(root), nullptr) << "a root item has no parent";
}

TEST_F(DragTreeTest, KeysAndTheContextMenuActOnTheSelectedItem) {
  tree_.SelectItem(a2_);
  // The menu offers what the item allows; Move out is picked.
  std::vector<UINT> offered;
  // The script's callback reads the item ids while the menu is up, then the command is picked. A2
  // has both a parent and a previous sibling, so all four commands appear.
  platform::ScriptPopupMenus({{CDragTreeCtrl::kPromoteCommand, [&] {
                                 const HMENU menu = platform::PopupMenuLog().back().menu;
                                 for (int i = 0; i < GetMenuItemCount(menu); ++i)
                                   offered.push_back(GetMenuItemID(menu, i));
                               }}});
  // The position -1, -1 is what Windows sends for a menu opened from the keyboard; there is no
  // point to hit-test, so the selected item counts.
  SendMessageA(tree_.GetSafeHwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree_.GetSafeHwnd()), MAKELPARAM(-1, -1));
  EXPECT_EQ(offered, (std::vector<UINT>{CDragTreeCtrl::kRenameCommand, CDragTreeCtrl::kDeleteCommand,
                                        CDragTreeCtrl::kDemoteCommand, CDragTreeCtrl::kPromoteCommand}));
  EXPECT_EQ(Outline(), "A(A1) A2(A2a) B C");

  // A first root item: neither in nor out.
  offered.clear();
  tree_.SelectItem(tree_.GetNextItem(nullptr, TVGN_ROOT));
  // Command 0 closes the menu without a choice, leaving the outline as it was for the Delete key.
  platform::ScriptPopupMenus({{0, [&] {
                                 const HMENU menu = platform::PopupMenuLog().back().menu;
                                 for (int i = 0; i < GetMenuItemCount(menu); ++i)
                                   offered.push_back(GetMenuItemID(menu, i));
                               }}});
  SendMessageA(tree_.GetSafeHwnd(), WM_CONTEXTMENU, 0, MAKELPARAM(-1, -1));
  EXPECT_EQ(offered, (std::vector<UINT>{CDragTreeCtrl::kRenameCommand, CDragTreeCtrl::kDeleteCommand}));

  // Delete removes the selected item; F2 edits its label.
  SendMessageA(tree_.GetSafeHwnd(), WM_KEYDOWN, VK_DELETE, 0);
  // A1 goes with its parent A, while A2 stays because the promotion had moved it out.
  EXPECT_EQ(Outline(), "A2(A2a) B C");
  tree_.SelectItem(tree_.GetNextItem(nullptr, TVGN_ROOT));
  SendMessageA(tree_.GetSafeHwnd(), WM_KEYDOWN, VK_F2, 0);
  EXPECT_NE(SendMessageA(tree_.GetSafeHwnd(), TVM_GETEDITCONTROL, 0, 0), 0);
}

TEST_F(DragTreeTest, PictureInTheMiddleOfADrag) {
  BeginDrag(a2_);
  MoveTo(b_, Spot::Label);
  // Paints what is pending now, so that the picture shows the marker.
  UpdateWindow(parent_);
  const std::string folder = VQX_TEST_PICTURES;
  mkdir(folder.c_str(), 0755);
  EXPECT_TRUE(platform::WriteWindowPng(parent_, (folder + "/viewer_bookmark_tree_drag.png").c_str()));
  Release();
}

}  // namespace
