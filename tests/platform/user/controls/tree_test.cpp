// The tree view: the hierarchy as items come, move and go, the rows and
// hit areas a pointer lands on, and the notifications its parent gets in
// the form the parent asks for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/tree_view.h"
#include "tests/platform/user/window_fixture.h"

namespace vqxtest {
namespace {

// Drives a tree view through its messages and checks its answers, the place of its rows and what
// its parent is told. ParentProc is the parent's window procedure: it appends a Notice for each
// WM_NOTIFY and takes its replies from the globals, which a test changes before the message whose
// outcome they steer. TreeTest makes the parent, Make puts a tree in it, and the static helpers
// wrap the messages that insert, walk and read items. The notices pile up in one vector, so a test
// that counts them relies on SetUp's clearing or clears it again.
struct Notice {
  // The ANSI and Unicode forms of a notification have different codes, so this also tells which
  // form was sent.
  UINT code;
  HTREEITEM item;     // itemNew, or the edited item
  HTREEITEM oldItem;  // itemOld of a selection change
  std::string text;   // the new label of an end of editing; "<none>" when cancelled
};

// The label texts are copied into strings, as the sender's buffers need not outlast the
// notification.
std::vector<Notice> g_notices;
// The answer to WM_NOTIFYFORMAT. It may change while a tree exists: the selection test switches it
// and expects the very next notice in the other form.
LRESULT g_format = NFR_ANSI;
LRESULT g_labelAnswer = TRUE;  // TVN_ENDLABELEDIT's
// TVN_BEGINLABELEDIT's, where nonzero refuses the edit.
LRESULT g_beginAnswer = FALSE;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFYFORMAT) return g_format;
  if (message != WM_NOTIFY) return DefWindowProcA(hwnd, message, wParam, lParam);
  // Each notification structure begins with an NMHDR, so the code can be read before the full type
  // is known.
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  switch (header->code) {
    case TVN_SELCHANGEDA:
    case TVN_BEGINDRAGA: {
      const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(lParam);
      g_notices.push_back({header->code, nm->itemNew.hItem, nm->itemOld.hItem, ""});
      return 0;
    }
    case TVN_SELCHANGEDW: {
      const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(lParam);
      g_notices.push_back({header->code, nm->itemNew.hItem, nm->itemOld.hItem, ""});
      return 0;
    }
    case TVN_BEGINLABELEDITA: {
      const auto* info = reinterpret_cast<const NMTVDISPINFOA*>(lParam);
      g_notices.push_back({header->code, info->item.hItem, nullptr, info->item.pszText});
      return g_beginAnswer;
    }
    case TVN_ENDLABELEDITA: {
      const auto* info = reinterpret_cast<const NMTVDISPINFOA*>(lParam);
      // A null text means the edit was cancelled. A std::string cannot be built from null, hence
      // the marker.
      g_notices.push_back(
          {header->code, info->item.hItem, nullptr, info->item.pszText ? info->item.pszText : "<none>"});
      return g_labelAnswer;
    }
    // Other codes are recorded without handles, as their structures may differ. They still count
    // in g_notices.size(), so an unexpected notice makes the size checks fail.
    default:
      g_notices.push_back({header->code, nullptr, nullptr, ""});
      return 0;
  }
}

class TreeTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The globals outlive a test, so each test starts with ANSI notices, labels accepted and edits
    // allowed.
    g_notices.clear();
    g_format = NFR_ANSI;
    g_labelAnswer = TRUE;
    g_beginAnswer = FALSE;
    WNDCLASSA cls = {};
    cls.lpfnWndProc = ParentProc;
    cls.hInstance = Module();
    cls.lpszClassName = "TreeTestParent";
    // From the second test on this fails because the class exists; the result is ignored and the
    // check on parent_ below tells whether the class is usable.
    RegisterClassA(&cls);  // once for the process
    parent_ = CreateWindowExA(0, "TreeTestParent", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, Module(), nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  // The tree is 200 wide in a parent of 300, so client x runs from 0 to 199 and a point at 250
  // lies to its right.
  HWND Make(DWORD style) {
    return CreateWindowExA(0, kTreeViewClassA, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 200, parent_,
                           reinterpret_cast<HMENU>(3058), Module(), nullptr);
  }
  // Appends at the top level by default. The handle is null when the tree refuses the item, as it
  // does for an unknown parent.
  static HTREEITEM Insert(HWND tree, const char* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST,
                          LPARAM data = 0) {
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<LPSTR>(text);
    insert.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  }
  // The relations that start from the tree itself, such as TVGN_ROOT and TVGN_CARET, need no item,
  // hence the null default.
  static HTREEITEM Next(HWND tree, UINT relation, HTREEITEM item = nullptr) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
  }
  // "<gone>" stands for a handle the tree does not know, which keeps a deleted item apart from one
  // with an empty text. Texts past 63 characters would be cut.
  static std::string Text(HWND tree, HTREEITEM item) {
    char buffer[64] = {};
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = buffer;
    tv.cchTextMax = sizeof(buffer);
    return SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)) ? buffer : "<gone>";
  }
  // The texts of the children of `parent` (null: the top level) in order.
  static std::string Level(HWND tree, HTREEITEM parent) {
    std::string out;
    // A null parent starts at TVGN_ROOT, the first top-level item; either way the walk then
    // follows the siblings until there is none. Children deeper down are not visited.
    for (HTREEITEM item = parent ? Next(tree, TVGN_CHILD, parent) : Next(tree, TVGN_ROOT); item;
         item = Next(tree, TVGN_NEXT, item))
      out += (out.empty() ? "" : " ") + Text(tree, item);
    return out;
  }
  // TVM_GETITEMRECT: the item goes in the rectangle's place.
  static bool ItemRect(HWND tree, HTREEITEM item, BOOL textOnly, RECT* rect) {
    // Copied as bytes, since a RECT is not a handle object. The tree reads the handle and then
    // writes the rectangle over it, so `rect` is meaningful only after a true return.
    std::memcpy(rect, &item, sizeof item);
    return SendMessageA(tree, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(rect)) != 0;
  }
  static void Expand(HWND tree, HTREEITEM item) {
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  }

  HWND parent_ = nullptr;
};

TEST_F(TreeTest, ItemsKeepTheirPlaceTheirValuesAndDieWithTheirParents) {
  const HWND tree = Make(0);
  ASSERT_NE(tree, nullptr);
  // The top level is built out of order: b first, a put before it with TVI_FIRST, then c placed
  // after b by its handle. The order read back is a, b, c.
  const HTREEITEM b = Insert(tree, "b", TVI_ROOT, TVI_LAST, 2);
  const HTREEITEM a = Insert(tree, "a", TVI_ROOT, TVI_FIRST, 1);
  const HTREEITEM c = Insert(tree, "c", TVI_ROOT, b, 3);
  const HTREEITEM a2 = Insert(tree, "a2", a);
  const HTREEITEM a1 = Insert(tree, "a1", a, TVI_FIRST);
  const HTREEITEM a11 = Insert(tree, "a11", a1);
  EXPECT_EQ(Level(tree, nullptr), "a b c");
  EXPECT_EQ(Level(tree, a), "a1 a2");
  EXPECT_EQ(Next(tree, TVGN_PARENT, a11), a1);
  EXPECT_EQ(Next(tree, TVGN_PREVIOUS, a2), a1);
  EXPECT_EQ(Next(tree, TVGN_NEXT, c), nullptr);
  EXPECT_EQ(Next(tree, TVGN_PARENT, a), nullptr) << "a top-level item has no parent";
  // The count covers all levels, including children of items never expanded: a, b, c, a1, a2 and
  // a11.
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 6);
  EXPECT_EQ(Insert(tree, "orphan", reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(999))), nullptr);

  TVITEMA item = {};
  item.mask = TVIF_STATE;
  item.hItem = c;
  // stateMask names the bits to be written. The later read asks for eight bits and must find the
  // bold one alone.
  item.stateMask = TVIS_BOLD;
  item.state = TVIS_BOLD;
  ASSERT_TRUE(SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  // Emptied so that the values checked below come from the tree and not from the request before.
  item = {};
  item.mask = TVIF_PARAM | TVIF_STATE | TVIF_CHILDREN;
  item.hItem = c;
  item.stateMask = 0xFF;
  ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(item.lParam, 3);
  EXPECT_EQ(item.state, static_cast<UINT>(TVIS_BOLD));
  EXPECT_EQ(item.cChildren, 0);

  // A short buffer takes what fits, ended.
  char two[3] = {'x', 'x', 'x'};
  item = {};
  item.mask = TVIF_TEXT;
  item.hItem = a11;
  item.pszText = two;
  // The count includes the terminating null: "a11" would need four characters, so three hold "a1"
  // and the end. The array starts full of x to show that the end is written.
  item.cchTextMax = 3;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(two, "a1");

  EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a1)));
  EXPECT_EQ(Text(tree, a11), "<gone>") << "a deleted item's handle names nothing, its children's neither";
  EXPECT_EQ(Text(tree, a1), "<gone>");
  // A second deletion fails because the handle is already dead.
  EXPECT_FALSE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a1)));
  EXPECT_EQ(Level(tree, a), "a2");
  // With no reuse, a stale handle kept by a caller cannot come to name a different item.
  EXPECT_NE(Insert(tree, "new", a), a1) << "handles are not given out again";
  // TVI_ROOT as the item empties the whole tree.
  SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Next(tree, TVGN_ROOT), nullptr);
}

TEST_F(TreeTest, RowsAndHitAreasFollowTheIndentAndTheExpandedItems) {
  // Lines at the root with buttons give top-level items a button column one indent wide, and each
  // level below adds another indent.
  const HWND tree = Make(TVS_HASBUTTONS | TVS_LINESATROOT);
  // An indent of 10 fixes the columns the points below rely on: Alpha's button is at x 0 to 9, and
  // One has its indent at 0 to 9 and its button column at 10 to 19.
  SendMessageA(tree, TVM_SETINDENT, 10, 0);
  const HTREEITEM a = Insert(tree, "Alpha");
  const HTREEITEM a1 = Insert(tree, "One", a);
  const HTREEITEM b = Insert(tree, "Beta");

  RECT rect = {};
  EXPECT_FALSE(ItemRect(tree, a1, TRUE, &rect)) << "a child of a closed item has no row";
  Expand(tree, a);
  ASSERT_TRUE(ItemRect(tree, b, TRUE, &rect));
  EXPECT_EQ(rect.top, 2 * kTreeRowHeight) << "below Alpha and its open child";
  EXPECT_EQ(rect.left, 10) << "the button column of a tree with lines at the root";
  // The label's width depends on the font, so the point just right of the label is derived from
  // the measured edge.
  const LONG betaRight = rect.right;
  EXPECT_GT(betaRight, rect.left);
  ItemRect(tree, b, FALSE, &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, 200) << "a whole row spans the client area";

  // Each y is a row number times kTreeRowHeight plus a few pixels. Alpha, One and Beta fill rows 0
  // to 2, so 3 * kTreeRowHeight + 1 is below the last item and hits nothing.
  const struct {
    POINT pt;
    HTREEITEM item;
    UINT flags;
  } cases[] = {
      {{3, 4}, a, TVHT_ONITEMBUTTON},                       // Alpha has a child
      {{3, 2 * kTreeRowHeight + 4}, b, TVHT_ONITEMINDENT},  // Beta has none
      {{5, kTreeRowHeight + 4}, a1, TVHT_ONITEMINDENT},     // the child's own indent
      {{14, kTreeRowHeight + 4}, a1, TVHT_ONITEMINDENT},    // its button column, no children
      {{12, 2 * kTreeRowHeight + 8}, b, TVHT_ONITEMLABEL},
      {{betaRight + 1, 2 * kTreeRowHeight + 8}, b, TVHT_ONITEMRIGHT},
      {{20, 3 * kTreeRowHeight + 1}, nullptr, TVHT_NOWHERE},
      {{20, -1}, nullptr, TVHT_ABOVE},
      {{250, 4}, nullptr, TVHT_TORIGHT},
  };
  for (const auto& c : cases) {
    TVHITTESTINFO hit = {};
    hit.pt = c.pt;
    // The tree answers twice, by its return value and in hit.hItem, and the two must agree, also
    // when both are null.
    const auto got = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    EXPECT_EQ(got, c.item) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(hit.hItem, c.item) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(hit.flags, c.flags) << c.pt.x << "," << c.pt.y;
  }

  // A click on the button closes Alpha: Beta moves up a row.
  SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
  SendMessageA(tree, WM_LBUTTONUP, 0, MAKELPARAM(3, 4));
  // TVGN_NEXTVISIBLE skips the children of a closed item, so Beta follows Alpha although One still
  // exists.
  EXPECT_EQ(Next(tree, TVGN_NEXTVISIBLE, a), b);
  EXPECT_EQ(Next(tree, TVGN_CARET), nullptr) << "a click on a button selects nothing";
}

TEST_F(TreeTest, SelectionAndDropHighlightAreTheirOwnAndTheParentHearsInItsForm) {
  const HWND tree = Make(0);
  const HTREEITEM a = Insert(tree, "a");
  const HTREEITEM a1 = Insert(tree, "a1", a);
  const HTREEITEM b = Insert(tree, "b");
  ASSERT_TRUE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a1)));
  EXPECT_EQ(Next(tree, TVGN_CARET), a1);
  EXPECT_EQ(Next(tree, TVGN_NEXTVISIBLE, a), a1) << "selecting opens the item's parents";
  g_format = NFR_UNICODE;
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b));
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b));  // no change, no word
  // Two selections changed. ParentProc records unknown codes too, so the count also shows that
  // opening "a" and selecting b again sent nothing.
  ASSERT_EQ(g_notices.size(), 2u);
  EXPECT_EQ(g_notices[0].code, TVN_SELCHANGEDA);
  EXPECT_EQ(g_notices[0].item, a1);
  EXPECT_EQ(g_notices[0].oldItem, nullptr);
  EXPECT_EQ(g_notices[1].code, TVN_SELCHANGEDW);
  EXPECT_EQ(g_notices[1].item, b);
  EXPECT_EQ(g_notices[1].oldItem, a1);

  SendMessageA(tree, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(a));
  TVITEMA item = {};
  item.mask = TVIF_STATE;
  item.hItem = a;
  // Both bits are asked for and only the drop highlight may come back, because the selection is on
  // b.
  item.stateMask = TVIS_DROPHILITED | TVIS_SELECTED;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.state, static_cast<UINT>(TVIS_DROPHILITED));
  EXPECT_EQ(Next(tree, TVGN_DROPHILITE), a);
  // A null item takes the highlight away.
  SendMessageA(tree, TVM_SELECTITEM, TVGN_DROPHILITE, 0);
  EXPECT_EQ(Next(tree, TVGN_DROPHILITE), nullptr);

  // b is the selected item. The selection does not pass to a neighbour: "a" is still there, yet
  // nothing is selected afterwards.
  SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b));
  EXPECT_EQ(Next(tree, TVGN_CARET), nullptr) << "the selection goes with its item";
}

TEST_F(TreeTest, LabelEditingAsksTheParentBeforeAndAfter) {
  const HWND tree = Make(TVS_EDITLABELS);
  const HTREEITEM a = Insert(tree, "old");

  g_beginAnswer = TRUE;
  EXPECT_EQ(SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(a)), 0) << "the parent refused";
  EXPECT_EQ(SendMessageA(tree, TVM_GETEDITCONTROL, 0, 0), 0);
  g_beginAnswer = FALSE;

  // `seen` is the text the parent is told and `after` the label that results. The rows run in
  // order on one item: the first turns "old" into "new", which the other two must leave alone.
  const struct {
    bool cancel;
    LRESULT answer;
    const char* seen;
    const char* after;
  } cases[] = {
      {false, TRUE, "new", "new"},
      {false, FALSE, "other", "new"},  // the parent rejects the text
      {true, TRUE, "<none>", "new"},   // cancelled
  };
  for (const auto& c : cases) {
    // The refused edit above and each earlier pass left notices behind, which would spoil the
    // count of two.
    g_notices.clear();
    g_labelAnswer = c.answer;
    const auto edit = reinterpret_cast<HWND>(SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(a)));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(tree, TVM_GETEDITCONTROL, 0, 0)), edit);
    EXPECT_EQ(GetParent(edit), tree);
    // The marker is not a text to type. The cancelled row enters "typed" instead, which must reach
    // neither the parent nor the label.
    SetWindowTextA(edit, c.seen[0] == '<' ? "typed" : c.seen);
    EXPECT_TRUE(SendMessageA(tree, TVM_ENDEDITLABELNOW, c.cancel, 0));
    EXPECT_FALSE(IsWindow(edit));
    ASSERT_EQ(g_notices.size(), 2u);
    EXPECT_EQ(g_notices[0].code, TVN_BEGINLABELEDITA);
    EXPECT_EQ(g_notices[1].code, TVN_ENDLABELEDITA);
    EXPECT_EQ(g_notices[1].item, a);
    EXPECT_EQ(g_notices[1].text, c.seen);
    EXPECT_EQ(Text(tree, a), c.after);
  }
  EXPECT_FALSE(SendMessageA(tree, TVM_ENDEDITLABELNOW, 0, 0)) << "nothing is being edited";

  // The editor's own keys: Escape drops the text, Enter keeps it.
  g_labelAnswer = TRUE;
  // Escape has to come first: it must leave the "new" of the table above, and Enter then replaces
  // that with "keyed".
  for (const WPARAM key : {static_cast<WPARAM>(VK_ESCAPE), static_cast<WPARAM>(VK_RETURN)}) {
    const auto edit = reinterpret_cast<HWND>(SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(a)));
    ASSERT_NE(edit, nullptr);
    SetWindowTextA(edit, "keyed");
    SendMessageA(edit, WM_KEYDOWN, key, 0);
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(Text(tree, a), key == VK_ESCAPE ? "new" : "keyed");
  }
}

TEST_F(TreeTest, ADragBeginsOnceThePointerMovesWithTheButtonHeld) {
  for (const DWORD style : {0UL, static_cast<unsigned long>(TVS_DISABLEDRAGDROP)}) {
    // Both trees report to the same parent, so the first one's drag would otherwise count for the
    // second.
    g_notices.clear();
    const HWND tree = Make(style);
    Insert(tree, "a");
    const HTREEITEM b = Insert(tree, "b");
    // Five pixels into the second row, which is b's.
    const int y = kTreeRowHeight + 5;
    SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, y));
    // One pixel each way stays within the drag threshold; the next move, 8 pixels down from the
    // press, passes it.
    SendMessageA(tree, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(6, y + 1));  // not far enough
    SendMessageA(tree, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, y + 8));
    SendMessageA(tree, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, y + 16));  // one drag only
    // The press also reports a selection change, so the drags are picked out by code.
    std::vector<HTREEITEM> drags;
    for (const Notice& n : g_notices)
      if (n.code == TVN_BEGINDRAGA) drags.push_back(n.item);
    EXPECT_EQ(Next(tree, TVGN_CARET), b) << "the press selected it";
    if (style & TVS_DISABLEDRAGDROP) {
      EXPECT_TRUE(drags.empty());
    } else {
      EXPECT_EQ(drags, std::vector<HTREEITEM>{b});
    }
    DestroyWindow(tree);
  }
}

}  // namespace
}  // namespace vqxtest
