// The "SysTreeView32" control: items in a hierarchy, the selection, the
// drop highlight, label editing in an edit control and the begin-drag
// notification. Rows and hit areas follow the fixed measures of
// tree_view.h, so that a program (or a test) can aim at a part of a row.
//
// Handles are numbers that are never given out twice: a handle of a
// deleted item names nothing, and every message given one answers as for
// a missing item.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_extent.h"
#include "platform/gdi/text_out.h"
#include "platform/user/controls.h"
#include "platform/user/controls/control_drawing.h"
#include "platform/user/painting.h"
#include "platform/user/system_parameters.h"
#include "platform/user/tree_view.h"
#include "platform/user/windows/window_object.h"

namespace platform {
namespace {

// kState holds the pointer to the window's Tree, kFont the font handle used both for measuring and
// for drawing labels.
enum Slot { kState, kFont };

// The default indent, and how far the pointer moves with the button held
// before a drag begins.
constexpr int kDefaultIndent = 19;
// The narrowest indent the tree takes, as Windows keeps a minimum of its
// own: below it the levels could not be told apart.
constexpr int kMinimumIndent = 8;
constexpr int kDragDistance = 4;
// Added to the text width to give the label's width. Draw starts the text half of it in, so 3
// pixels lie on either side.
constexpr int kLabelPadding = 6;

using Id = ULONG_PTR;

// Links are ids, not pointers, and run both ways: a node with parent 0 stands in Tree::roots, any
// other in its parent's `children`. Insert and Delete must keep both ends in step.
struct Node {
  std::u16string text;
  LPARAM data = 0;
  UINT state = 0;
  Id parent = 0;
  std::vector<Id> children;
};

// Id 0 means "none" throughout, which is why `next` starts at 1. Forget resets `caret`, `drop` and
// `pressed` when their item goes, so they can be used with nodes[] unchecked. `edit` and `editing`
// belong together, and EndEdit clears both.
struct Tree {
  std::unordered_map<Id, Node> nodes;
  std::vector<Id> roots;
  Id next = 1;
  Id caret = 0;
  Id drop = 0;
  int indent = kDefaultIndent;
  HWND edit = nullptr;
  Id editing = 0;
  Id pressed = 0;  // the item under the left button, until it is released or a drag begins
  POINT pressPoint{};
};

// The state lives as long as the control; only its own thread reaches it.
Tree* State(HWND window) { return reinterpret_cast<Tree*>(ControlState(window, kState)); }
DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }

Id IdOf(HTREEITEM item) { return reinterpret_cast<Id>(item); }
HTREEITEM HandleOf(Id id) { return reinterpret_cast<HTREEITEM>(id); }

// Item handles from messages pass through here before their id is used with nodes[], which would
// otherwise create an empty node for an unknown id and raise the item count. The pointer stays
// good until that node is erased; adding other nodes does not move it.
Node* Find(Tree& tree, HTREEITEM item) {
  const auto found = tree.nodes.find(IdOf(item));
  return found == tree.nodes.end() ? nullptr : &found->second;
}

// The list that holds the children of `parent`, or the top-level items for 0. A nonzero parent
// must exist.
std::vector<Id>& Siblings(Tree& tree, Id parent) { return parent ? tree.nodes[parent].children : tree.roots; }

// Counts the steps up to a top-level item: 0 for a root, 1 for its child.
int Depth(Tree& tree, Id id) {
  int depth = 0;
  for (Id p = tree.nodes[id].parent; p; p = tree.nodes[p].parent) ++depth;
  return depth;
}

// The items shown, top to bottom: each item, then its children while it
// is expanded.
std::vector<Id> Rows(Tree& tree) {
  std::vector<Id> rows;
  // A stack, filled in reverse so that the first item is popped first. With roots 1 and 4, and 1
  // expanded over 2 and 3, it starts as 4, 1; popping 1 pushes 3, 2, and the rows come out as 1,
  // 2, 3, 4.
  std::vector<Id> pending(tree.roots.rbegin(), tree.roots.rend());
  while (!pending.empty()) {
    const Id id = pending.back();
    pending.pop_back();
    rows.push_back(id);
    const Node& node = tree.nodes[id];
    if (node.state & TVIS_EXPANDED) pending.insert(pending.end(), node.children.rbegin(), node.children.rend());
  }
  return rows;
}

// Gives -1 for an item below a collapsed ancestor. The rows are built anew on each call, so loops
// over rows pass the row number along instead.
int RowOf(Tree& tree, Id id) {
  const std::vector<Id> rows = Rows(tree);
  const auto found = std::find(rows.begin(), rows.end(), id);
  return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

// With an indent of 19, an item at depth 2 starts at 38, or at 57 with TVS_LINESATROOT, which adds
// one step for every level.
int LabelLeft(HWND window, Tree& tree, Id id) {
  return Depth(tree, id) * tree.indent + ((Style(window) & TVS_LINESATROOT) ? tree.indent : 0);
}

int TextWidth(HWND window, const std::u16string& text) {
  const HDC dc = GetDC(window);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlState(window, kFont)));
  SIZE size{};
  GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &size);
  // The old font goes back before the DC is released, as GDI expects of a borrowed DC.
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size.cx;
}

// Takes the row from the caller, who mostly has it already. At a left of 19, a text 40 wide gives
// a right edge of 19 + 40 + 6 = 65.
RECT LabelRect(HWND window, Tree& tree, Id id, int row) {
  const int left = LabelLeft(window, tree, id);
  return RECT{left, row * kTreeRowHeight, left + TextWidth(window, tree.nodes[id].text) + kLabelPadding,
              (row + 1) * kTreeRowHeight};
}

// Asks the parent anew for each notification which form it wants. Without a parent, or with any
// answer but NFR_UNICODE, the ANSI code is chosen.
UINT NotifyCode(HWND window, UINT ansi, UINT wide) {
  const HWND parent = GetParent(window);
  return parent && SendMessageW(parent, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(window), NF_QUERY) == NFR_UNICODE
             ? wide
             : ansi;
}

// Without a parent the answer is 0: EditLabel takes that as leave to begin, EndEdit as a refusal
// of the new text.
LRESULT SendNotify(HWND window, NMHDR* header) {
  header->hwndFrom = window;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
  const HWND parent = GetParent(window);
  return parent ? SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
}

// Fills `item` (either form) with what the notification says of `id`; the
// text of an ANSI item is kept in `ansi`.
template <typename Item>
void Describe(Tree& tree, Id id, Item* item, std::string* ansi) {
  // Leaves the zeroed item as it is, as for the old item when nothing was selected before.
  if (!id) return;
  const Node& node = tree.nodes[id];
  item->mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_TEXT;
  item->hItem = HandleOf(id);
  item->state = node.state;
  item->lParam = node.data;
  // The size of a character tells the two forms apart at compile time. Either way the item only
  // borrows its text, from `ansi` or from the node, so the caller keeps `ansi` alive until the
  // notification has been answered.
  if constexpr (sizeof(*item->pszText) == 1) {
    *ansi = AnsiFromUtf16(node.text);
    item->pszText = ansi->data();
  } else {
    (void)ansi;
    item->pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(node.text.c_str()));
  }
}

template <typename NM>
LRESULT NotifyTree(HWND window, Tree& tree, UINT code, UINT action, Id oldId, Id newId, POINT point) {
  NM nm{};
  nm.hdr.code = code;
  nm.action = action;
  // One buffer for each item, since both ANSI texts must exist at the same time while the message
  // is sent.
  std::string oldText, newText;
  Describe(tree, oldId, &nm.itemOld, &oldText);
  Describe(tree, newId, &nm.itemNew, &newText);
  nm.ptDrag = point;
  return SendNotify(window, &nm.hdr);
}

// The code picked by NotifyCode also decides the structure, so the parent never gets a wide code
// with an ANSI structure or the reverse.
LRESULT NotifyTree(HWND window, Tree& tree, UINT ansi, UINT wide, UINT action, Id oldId, Id newId, POINT point) {
  const UINT code = NotifyCode(window, ansi, wide);
  return code == wide ? NotifyTree<NMTREEVIEWW>(window, tree, code, action, oldId, newId, point)
                      : NotifyTree<NMTREEVIEWA>(window, tree, code, action, oldId, newId, point);
}

// A label notification: the item, with `text` as its text (null: none).
LRESULT NotifyLabel(HWND window, Tree& tree, UINT ansi, UINT wide, Id id, const std::u16string* text) {
  const UINT code = NotifyCode(window, ansi, wide);
  std::string ansiText;
  std::u16string wideText;
  if (code == wide) {
    NMTVDISPINFOW info{};
    info.hdr.code = code;
    Describe(tree, id, &info.item, &ansiText);
    // A copy, so that a parent writing into the buffer changes neither the caller's string nor the
    // node. It replaces the text that Describe filled in.
    if (text) wideText = *text;
    info.item.pszText = text ? reinterpret_cast<LPWSTR>(wideText.data()) : nullptr;
    return SendNotify(window, &info.hdr);
  }
  NMTVDISPINFOA info{};
  info.hdr.code = code;
  Describe(tree, id, &info.item, &ansiText);
  if (text) ansiText = AnsiFromUtf16(*text);
  info.item.pszText = text ? ansiText.data() : nullptr;
  return SendNotify(window, &info.hdr);
}

void Redraw(HWND window) { InvalidateRect(window, nullptr, TRUE); }

template <typename InsertStruct>
LRESULT Insert(HWND window, Tree& tree, const InsertStruct& insert) {
  // A null parent and TVI_ROOT both mean the top level, while an unknown handle fails the whole
  // insertion.
  Id parent = 0;
  if (insert.hParent && insert.hParent != TVI_ROOT) {
    if (!Find(tree, insert.hParent)) return 0;
    parent = IdOf(insert.hParent);
  }
  Node node;
  node.parent = parent;
  const auto& item = insert.item;
  if ((item.mask & TVIF_TEXT) && item.pszText) {
    if constexpr (sizeof(*item.pszText) == 1) {
      node.text = Utf16FromAnsi(item.pszText);
    } else {
      node.text = reinterpret_cast<const char16_t*>(item.pszText);
    }
  }
  if (item.mask & TVIF_PARAM) node.data = item.lParam;
  // Only bits named in stateMask are taken. TVIS_SELECTED is dropped because the selection is
  // `caret`, which Select alone sets; a flag without it would show up in GetItem for an item that
  // is not selected.
  if (item.mask & TVIF_STATE) node.state = item.state & item.stateMask & ~TVIS_SELECTED;
  const Id id = tree.next++;
  std::vector<Id>& siblings = Siblings(tree, parent);
  auto at = siblings.end();
  if (insert.hInsertAfter == TVI_FIRST) {
    // Goes before the first sibling that sorts after the new text, so equal texts keep their order
    // of insertion: "b" added to "a", "b", "c" lands behind the old "b". Siblings already there
    // are not reordered, so the result is sorted only if they were.
    at = siblings.begin();
  } else if (insert.hInsertAfter == TVI_SORT) {
    at = std::find_if(siblings.begin(), siblings.end(),
                      [&](Id other) { return CompareNoCase(node.text, tree.nodes[other].text) < 0; });
  } else if (insert.hInsertAfter != TVI_LAST) {
    // After a sibling; an item that is not one appends.
    const auto after = std::find(siblings.begin(), siblings.end(), IdOf(insert.hInsertAfter));
    if (after != siblings.end()) at = after + 1;
  }
  siblings.insert(at, id);
  // The node is moved last, since the TVI_SORT search above still reads its text.
  tree.nodes.emplace(id, std::move(node));
  Redraw(window);
  return reinterpret_cast<LRESULT>(HandleOf(id));
}

// Erases the item with all below it, children first. It does not touch the list that holds `id`;
// the caller unlinks that. Walking `children` while the child nodes are erased works because an
// unordered_map keeps references to its other elements valid.
void Forget(Tree& tree, Id id) {
  for (Id child : tree.nodes[id].children) Forget(tree, child);
  if (tree.caret == id) tree.caret = 0;
  if (tree.drop == id) tree.drop = 0;
  if (tree.pressed == id) tree.pressed = 0;
  tree.nodes.erase(id);
}

void EndEdit(HWND window, Tree& tree, bool cancel);

LRESULT Delete(HWND window, Tree& tree, HTREEITEM item) {
  // Done before the lookup: ending the edit notifies the parent, whose handler may itself change
  // the tree, and a Node pointer taken earlier could then be stale.
  if (tree.editing) EndEdit(window, tree, true);
  // No item at all, like TVI_ROOT, empties the whole tree.
  if (!item || item == TVI_ROOT) {
    for (Id root : std::vector<Id>(tree.roots)) Forget(tree, root);
    tree.roots.clear();
    Redraw(window);
    return TRUE;
  }
  Node* node = Find(tree, item);
  if (!node) return FALSE;
  // The item is unlinked while its node still exists, because the node's `parent` says which list
  // to search.
  std::vector<Id>& siblings = Siblings(tree, node->parent);
  siblings.erase(std::find(siblings.begin(), siblings.end(), IdOf(item)));
  Forget(tree, IdOf(item));
  Redraw(window);
  return TRUE;
}

LRESULT Expand(HWND window, Tree& tree, UINT code, HTREEITEM item) {
  Node* node = Find(tree, item);
  if (!node) return FALSE;
  // The action is in the low two bits: collapse is 1, expand 2 and toggle 3. Flags above them are
  // ignored, and an action of 0 is refused below.
  const UINT action = code & 0x3;
  const bool open = action == TVE_EXPAND || (action == TVE_TOGGLE && !(node->state & TVIS_EXPANDED));
  if (action != TVE_EXPAND && action != TVE_COLLAPSE && action != TVE_TOGGLE) return FALSE;
  // TVIS_EXPANDEDONCE stays set after a collapse, as a record that the item was open at some time.
  node->state = open ? (node->state | TVIS_EXPANDED | TVIS_EXPANDEDONCE) : (node->state & ~TVIS_EXPANDED);
  Redraw(window);
  return TRUE;
}

// A null item is valid and clears the selection or the drop highlight; a handle that names nothing
// fails. `action` is passed on to the parent as the cause of the change.
LRESULT Select(HWND window, Tree& tree, WPARAM code, HTREEITEM item, UINT action) {
  const Id id = item ? IdOf(item) : 0;
  if (id && !Find(tree, item)) return FALSE;
  switch (code) {
    case TVGN_CARET: {
      // Selecting the same item again sends no notification.
      if (id == tree.caret) return TRUE;
      const Id old = tree.caret;
      if (old) tree.nodes[old].state &= ~TVIS_SELECTED;
      tree.caret = id;
      if (id) {
        tree.nodes[id].state |= TVIS_SELECTED;
        // Opens every ancestor, so that the selected item has a row.
        for (Id p = tree.nodes[id].parent; p; p = tree.nodes[p].parent) tree.nodes[p].state |= TVIS_EXPANDED;
      }
      Redraw(window);
      // Sent last, when the tree is in its new state: the parent may send messages back from its
      // handler, even delete the item. Nothing here reads the tree afterwards.
      NotifyTree(window, tree, TVN_SELCHANGEDA, TVN_SELCHANGEDW, action, old, id, POINT{});
      return TRUE;
    }
    case TVGN_DROPHILITE:
      // The flag is taken from the former target before the new one gets it, which also works when
      // both are the same item. While `drop` is set, Draw leaves the selection unmarked.
      if (tree.drop) tree.nodes[tree.drop].state &= ~TVIS_DROPHILITED;
      tree.drop = id;
      if (id) tree.nodes[id].state |= TVIS_DROPHILITED;
      Redraw(window);
      return TRUE;
    case TVGN_FIRSTVISIBLE:
      return TRUE;  // every row is shown from the top
    default:
      return FALSE;
  }
}

LRESULT NextItem(Tree& tree, WPARAM relation, HTREEITEM item) {
  auto result = [](Id id) { return reinterpret_cast<LRESULT>(HandleOf(id)); };
  // These relations concern the tree as a whole and ignore `item`. Those in the second switch need
  // an existing item and answer 0 without one.
  switch (relation) {
    case TVGN_ROOT:
      return result(tree.roots.empty() ? 0 : tree.roots.front());
    case TVGN_CARET:
      return result(tree.caret);
    case TVGN_DROPHILITE:
      return result(tree.drop);
    case TVGN_FIRSTVISIBLE:
      return result(tree.roots.empty() ? 0 : tree.roots.front());
    // The last row of all expanded items, even when it lies below the client area.
    case TVGN_LASTVISIBLE: {
      const std::vector<Id> rows = Rows(tree);
      return result(rows.empty() ? 0 : rows.back());
    }
    default:
      break;
  }
  Node* node = Find(tree, item);
  if (!node) return 0;
  const Id id = IdOf(item);
  switch (relation) {
    case TVGN_PARENT:
      return result(node->parent);
    case TVGN_CHILD:
      return result(node->children.empty() ? 0 : node->children.front());
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      const std::vector<Id>& siblings = Siblings(tree, node->parent);
      const auto at = std::find(siblings.begin(), siblings.end(), id);
      // The item is sure to be in its parent's list, so `at` can be used without a check against
      // end().
      if (relation == TVGN_NEXT) return result(at + 1 == siblings.end() ? 0 : *(at + 1));
      return result(at == siblings.begin() ? 0 : *(at - 1));
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      const std::vector<Id> rows = Rows(tree);
      const auto at = std::find(rows.begin(), rows.end(), id);
      // An item under a collapsed ancestor has no row and so no visible neighbours.
      if (at == rows.end()) return 0;
      if (relation == TVGN_NEXTVISIBLE) return result(at + 1 == rows.end() ? 0 : *(at + 1));
      return result(at == rows.begin() ? 0 : *(at - 1));
    }
    default:
      return 0;
  }
}

// Fills in just the fields asked for by `mask`; the others keep what the caller had in them.
template <typename Item>
LRESULT GetItem(Tree& tree, Item* item) {
  if (!item) return FALSE;
  Node* node = Find(tree, item->hItem);
  if (!node) return FALSE;
  if (item->mask & TVIF_PARAM) item->lParam = node->data;
  // Bits outside stateMask read as zero, whatever the item holds.
  if (item->mask & TVIF_STATE) item->state = node->state & item->stateMask;
  if (item->mask & TVIF_CHILDREN) item->cChildren = node->children.empty() ? 0 : 1;
  if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
    // One place is kept for the terminator: a cchTextMax of 5 returns at most 4 characters. Longer
    // text is cut and the call still succeeds.
    const size_t room = static_cast<size_t>(item->cchTextMax) - 1;
    if constexpr (sizeof(*item->pszText) == 1) {
      const std::string text = AnsiFromUtf16(node->text).substr(0, room);
      std::copy(text.begin(), text.end(), item->pszText);
      item->pszText[text.size()] = 0;
    } else {
      const std::u16string text = node->text.substr(0, room);
      std::copy(text.begin(), text.end(), reinterpret_cast<char16_t*>(item->pszText));
      item->pszText[text.size()] = 0;
    }
  }
  return TRUE;
}

template <typename Item>
LRESULT SetItem(HWND window, Tree& tree, const Item* item) {
  if (!item) return FALSE;
  Node* node = Find(tree, item->hItem);
  if (!node) return FALSE;
  if (item->mask & TVIF_PARAM) node->data = item->lParam;
  if (item->mask & TVIF_STATE) {
    // The selection and the drop highlight have owners of their own.
    const UINT mask = item->stateMask & ~(TVIS_SELECTED | TVIS_DROPHILITED);
    // Replaces the bits under the mask and keeps the rest: an expanded item set with TVIS_BOLD as
    // both state and mask ends up expanded and bold.
    node->state = (node->state & ~mask) | (item->state & mask);
  }
  // A null text pointer leaves the old text in place.
  if ((item->mask & TVIF_TEXT) && item->pszText) {
    if constexpr (sizeof(*item->pszText) == 1) {
      node->text = Utf16FromAnsi(item->pszText);
    } else {
      node->text = reinterpret_cast<const char16_t*>(item->pszText);
    }
  }
  Redraw(window);
  return TRUE;
}

LRESULT ItemRect(HWND window, Tree& tree, BOOL textOnly, RECT* rect) {
  if (!rect) return FALSE;
  HTREEITEM item = nullptr;
  // TVM_GETITEMRECT passes the item handle in the first bytes of the very rectangle that receives
  // the answer. It has to be read out before anything is written there, and memcpy does so without
  // treating a RECT as a handle.
  std::memcpy(&item, rect, sizeof item);
  if (!Find(tree, item)) return FALSE;
  const int row = RowOf(tree, IdOf(item));
  // An item hidden by a collapsed ancestor has no rectangle; the caller's buffer is left as it
  // was.
  if (row < 0) return FALSE;
  if (textOnly) {
    *rect = LabelRect(window, tree, IdOf(item), row);
  } else {
    RECT client{};
    GetClientRect(window, &client);
    *rect = RECT{0, row * kTreeRowHeight, client.right, (row + 1) * kTreeRowHeight};
  }
  return TRUE;
}

// Returns the item and leaves the exact part of the row in `flags`. Every point of a row inside
// the client area yields its item, the indent and the space right of the label included.
LRESULT HitTest(HWND window, Tree& tree, TVHITTESTINFO* info) {
  if (!info) return 0;
  RECT client{};
  GetClientRect(window, &client);
  const POINT pt = info->pt;
  info->hItem = nullptr;
  info->flags = 0;
  if (pt.y < 0) info->flags |= TVHT_ABOVE;
  if (pt.y >= client.bottom) info->flags |= TVHT_BELOW;
  if (pt.x < 0) info->flags |= TVHT_TOLEFT;
  if (pt.x >= client.right) info->flags |= TVHT_TORIGHT;
  // Outside the client area the flags may combine, as above and to the left, and no item is
  // reported. Past this point pt.y is not negative, so the cast to size_t below holds.
  if (info->flags) return 0;
  const std::vector<Id> rows = Rows(tree);
  const size_t row = static_cast<size_t>(pt.y / kTreeRowHeight);
  if (row >= rows.size()) {
    info->flags = TVHT_NOWHERE;
    return 0;
  }
  const Id id = rows[row];
  const RECT label = LabelRect(window, tree, id, static_cast<int>(row));
  // The row splits into bands from left to right. At depth 1 with an indent of 19 and
  // TVS_LINESATROOT, x below 19 is indent, 19 to 37 is the button (or more indent for an item
  // without children), and the label starts at 38.
  const int indentEnd = Depth(tree, id) * tree.indent;
  const bool hasButton = (Style(window) & TVS_HASBUTTONS) && !tree.nodes[id].children.empty();
  if (pt.x < indentEnd) {
    info->flags = TVHT_ONITEMINDENT;
  } else if (pt.x < label.left) {
    info->flags = hasButton ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  } else if (pt.x < label.right) {
    info->flags = TVHT_ONITEMLABEL;
  } else {
    info->flags = TVHT_ONITEMRIGHT;
  }
  info->hItem = HandleOf(id);
  return reinterpret_cast<LRESULT>(info->hItem);
}

// The label editor: Enter keeps the text, Escape drops it, and so does
// leaving it keep it, as in any tree view.
LRESULT CALLBACK LabelEditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND window = GetParent(edit);
  Tree* tree = State(window);
  // False once EndEdit has cleared tree.edit, so the messages that arrive while the window is
  // being destroyed go to EditProcedure alone.
  const bool editing = tree && tree->edit == edit;
  // Without this a dialog would take Enter and Escape for its default and cancel buttons.
  if (editing && message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  if (editing && message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
    EndEdit(window, *tree, wParam == VK_ESCAPE);
    // The edit window no longer exists here, so the key must not go on to EditProcedure.
    return 0;
  }
  const LRESULT result = EditProcedure(edit, message, wParam, lParam);
  // Runs after the edit control has dealt with losing the focus, since EndEdit destroys the
  // window.
  if (editing && message == WM_KILLFOCUS) EndEdit(window, *tree, false);
  return result;
}

// Returns the edit window, or 0 when the item is unknown, the parent refuses or the window cannot
// be made. An edit already under way is finished first and its text offered to the parent.
LRESULT EditLabel(HWND window, Tree& tree, HTREEITEM item) {
  if (tree.editing) EndEdit(window, tree, false);
  if (!Find(tree, item)) return 0;
  const Id id = IdOf(item);
  // The item needs a row for the editor to be placed on, so its ancestors are opened.
  for (Id p = tree.nodes[id].parent; p; p = tree.nodes[p].parent) tree.nodes[p].state |= TVIS_EXPANDED;
  const std::u16string current = tree.nodes[id].text;
  // A nonzero answer from the parent forbids the editing.
  if (NotifyLabel(window, tree, TVN_BEGINLABELEDITA, TVN_BEGINLABELEDITW, id, &current)) return 0;
  if (!Find(tree, item)) return 0;  // the parent deleted it meanwhile
  RECT client{};
  GetClientRect(window, &client);
  const RECT label = LabelRect(window, tree, id, RowOf(tree, id));
  // Read again rather than taken from `current`, as the parent may have set another text during
  // the notification.
  const std::u16string& text = tree.nodes[id].text;
  // The editor reaches to the right edge of the client area, or is as wide as the label if that is
  // more. With the label at 38 to 84 and a client width of 200 it is max(46, 162) = 162 wide.
  tree.edit = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"edit"), reinterpret_cast<LPCWSTR>(text.c_str()),
                              WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, label.left, label.top,
                              std::max<int>(label.right - label.left, client.right - label.left), kTreeRowHeight,
                              window, nullptr, nullptr, nullptr);
  if (!tree.edit) return 0;
  tree.editing = id;
  // Routes the messages of this one edit window through LabelEditProcedure, which passes on what
  // it does not handle.
  SetWindowLongPtrW(tree.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LabelEditProcedure));
  SendMessageW(tree.edit, WM_SETFONT, static_cast<WPARAM>(ControlState(window, kFont)), 0);
  // Selects the whole text, so that typing replaces it.
  SendMessageW(tree.edit, EM_SETSEL, 0, -1);
  SetFocus(tree.edit);
  return reinterpret_cast<LRESULT>(tree.edit);
}

// Ends the label editing under way: the parent sees the new text (none
// when cancelled) and a nonzero answer makes it the item's.
void EndEdit(HWND window, Tree& tree, bool cancel) {
  const Id id = tree.editing;
  const HWND edit = tree.edit;
  if (!id || !edit) return;
  // Cleared before anything else: destroying the window or moving the focus can bring WM_KILLFOCUS
  // back into LabelEditProcedure, and a nested EndEdit must find nothing to do.
  tree.editing = 0;
  tree.edit = nullptr;
  const int length = GetWindowTextLengthW(edit);
  // One character more than the text, for the terminator GetWindowTextW writes; the resize
  // afterwards cuts it off.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  GetWindowTextW(edit, reinterpret_cast<LPWSTR>(text.data()), length + 1);
  text.resize(static_cast<size_t>(length));
  // Asked before the window goes. The tree takes the focus back only from its own editor, so a
  // click into another window keeps the focus there.
  const bool hadFocus = GetFocus() == edit;
  DestroyWindow(edit);
  if (hadFocus) SetFocus(window);
  // The item may have been deleted by now, and nodes[] would bring it back empty.
  if (!tree.nodes.count(id)) return;
  const LRESULT accepted =
      NotifyLabel(window, tree, TVN_ENDLABELEDITA, TVN_ENDLABELEDITW, id, cancel ? nullptr : &text);
  // Looked up once more, because the parent's handler may have deleted the item while answering.
  if (!cancel && accepted && tree.nodes.count(id)) {
    tree.nodes[id].text = text;
    Redraw(window);
  }
}

void OnButtonDown(HWND window, Tree& tree, LPARAM lParam) {
  if (tree.editing) EndEdit(window, tree, false);
  TVHITTESTINFO hit{};
  // The halves of lParam are signed: 0xFFFF is -1, not 65535, as when the pointer is left of the
  // window.
  hit.pt = POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  SetFocus(window);
  if (!HitTest(window, tree, &hit)) return;
  // The button only opens or closes the item; the selection stays and no drag can start from it.
  if (hit.flags & TVHT_ONITEMBUTTON) {
    Expand(window, tree, TVE_TOGGLE, hit.hItem);
    return;
  }
  Select(window, tree, TVGN_CARET, hit.hItem, TVC_BYMOUSE);
  // Select notifies the parent, which may have deleted the item. Only an item that still exists is
  // remembered as the possible start of a drag.
  if (tree.nodes.count(IdOf(hit.hItem))) {
    tree.pressed = IdOf(hit.hItem);
    tree.pressPoint = hit.pt;
  }
}

void OnMouseMove(HWND window, Tree& tree, WPARAM keys, LPARAM lParam) {
  // A release outside the window may never arrive as WM_LBUTTONUP. A move without the button held
  // therefore ends the press.
  if (!tree.pressed || !(keys & MK_LBUTTON)) {
    tree.pressed = 0;
    return;
  }
  const POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  // Either axis is enough: a move of 3 pixels both ways is still a click, 4 pixels one way starts
  // the drag.
  if (std::abs(pt.x - tree.pressPoint.x) < kDragDistance && std::abs(pt.y - tree.pressPoint.y) < kDragDistance) {
    return;
  }
  const Id id = tree.pressed;
  // Cleared before the notification, so one press begins at most one drag, and also when the style
  // forbids dragging.
  tree.pressed = 0;
  if (Style(window) & TVS_DISABLEDRAGDROP) return;
  // The parent gets the point where the button went down, not the current one, and the dragged
  // item as the new item.
  NotifyTree(window, tree, TVN_BEGINDRAGA, TVN_BEGINDRAGW, TVC_UNKNOWN, 0, id, tree.pressPoint);
}

void Draw(HWND window, Tree& tree, HDC hdc, const RECT& client) {
  // Paints the entire background, which is why WM_ERASEBKGND can report the work as done.
  FillSolid(hdc, client, GetSysColor(COLOR_WINDOW));
  const HFONT font = reinterpret_cast<HFONT>(ControlState(window, kFont));
  const bool focused = GetFocus() == window;
  const std::vector<Id> rows = Rows(tree);
  for (size_t row = 0; row < rows.size(); ++row) {
    const Id id = rows[row];
    const Node& node = tree.nodes[id];
    const RECT label = LabelRect(window, tree, id, static_cast<int>(row));
    // Rows only go further down, so the first one below the client area ends the loop.
    if (label.top >= client.bottom) break;
    if ((Style(window) & TVS_HASBUTTONS) && !node.children.empty() && label.left >= tree.indent) {
      // A box with a minus while open, a plus while closed.
      const int cx = label.left - tree.indent / 2 - 1, cy = (label.top + label.bottom) / 2;
      // The box is 9 pixels square around its centre. With the label at 38 and an indent of 19,
      // the centre is 38 - 9 - 1 = 28 and the box spans 24 to 32.
      const RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
      FillSolid(hdc, box, GetSysColor(COLOR_GRAYTEXT));
      FillSolid(hdc, RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, GetSysColor(COLOR_WINDOW));
      FillSolid(hdc, RECT{cx - 2, cy, cx + 3, cy + 1}, GetSysColor(COLOR_WINDOWTEXT));
      if (!(node.state & TVIS_EXPANDED))
        FillSolid(hdc, RECT{cx, cy - 2, cx + 1, cy + 3}, GetSysColor(COLOR_WINDOWTEXT));
    }
    // A drop target is marked regardless of focus. The selected item is marked only while there is
    // no drop target, and then only with the focus or TVS_SHOWSELALWAYS.
    const bool marked = (node.state & TVIS_DROPHILITED) ||
                        (id == tree.caret && !tree.drop && (focused || (Style(window) & TVS_SHOWSELALWAYS)));
    if (marked) FillSolid(hdc, label, GetSysColor(COLOR_HIGHLIGHT));
    const COLORREF colour = marked ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
    const RECT text{label.left + kLabelPadding / 2, label.top + 1, label.right, label.bottom};
    DrawLabel(hdc, text, node.text, font, colour, TextAlign::Left);
    if (node.state & TVIS_BOLD) {
      // The stand-in's bold: the text again, one pixel to the right.
      const RECT bold{text.left + 1, text.top, text.right + 1, text.bottom};
      DrawLabel(hdc, bold, node.text, font, colour, TextAlign::Left);
    }
  }
}

}  // namespace

// The Tree exists from WM_NCCREATE to WM_NCDESTROY. Messages outside that span find a null pointer
// and go to the default procedure.
LRESULT TreeViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Tree* tree = State(window);
  switch (message) {
    case WM_NCCREATE:
      SetControlState(window, kState, reinterpret_cast<LONG_PTR>(new Tree));
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_NCDESTROY:
      delete tree;
      // Emptied so that no later message reaches the deleted Tree.
      SetControlState(window, kState, 0);
      return DefWindowProcW(window, message, wParam, lParam);
    default:
      break;
  }
  if (!tree) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT handled = 0;
  // Goes before the tree's own messages. WM_SETTEXT is held back from it and ends in the default
  // procedure.
  if (message != WM_SETTEXT && TextAndFontMessage(window, message, wParam, lParam, kFont, &handled)) return handled;
  switch (message) {
    case TVM_INSERTITEMA:
      return lParam ? Insert(window, *tree, *reinterpret_cast<const TVINSERTSTRUCTA*>(lParam)) : 0;
    case TVM_INSERTITEMW:
      return lParam ? Insert(window, *tree, *reinterpret_cast<const TVINSERTSTRUCTW*>(lParam)) : 0;
    case TVM_DELETEITEM:
      return Delete(window, *tree, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND:
      return Expand(window, *tree, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETITEMRECT:
      return ItemRect(window, *tree, static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam));
    case TVM_GETCOUNT:
      return static_cast<LRESULT>(tree->nodes.size());
    case TVM_GETINDENT:
      return tree->indent;
    case TVM_SETINDENT:
      // A request for 3 gives 8. Reading the value as int makes a negative one end at the minimum
      // too.
      tree->indent = std::max(kMinimumIndent, static_cast<int>(wParam));
      Redraw(window);
      return 0;
    case TVM_GETNEXTITEM:
      return NextItem(*tree, wParam, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_SELECTITEM:
      return Select(window, *tree, wParam, reinterpret_cast<HTREEITEM>(lParam), TVC_UNKNOWN);
    case TVM_GETITEMA:
      return GetItem(*tree, reinterpret_cast<TVITEMA*>(lParam));
    case TVM_GETITEMW:
      return GetItem(*tree, reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMA:
      return SetItem(window, *tree, reinterpret_cast<const TVITEMA*>(lParam));
    case TVM_SETITEMW:
      return SetItem(window, *tree, reinterpret_cast<const TVITEMW*>(lParam));
    case TVM_EDITLABELA:
    case TVM_EDITLABELW:
      return EditLabel(window, *tree, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETEDITCONTROL:
      return reinterpret_cast<LRESULT>(tree->edit);
    case TVM_ENDEDITLABELNOW:
      if (!tree->editing) return FALSE;
      // For this message a nonzero wParam means cancel, which discards the typed text.
      EndEdit(window, *tree, wParam != 0);
      return TRUE;
    case TVM_GETVISIBLECOUNT: {
      RECT client{};
      GetClientRect(window, &client);
      // Counts whole rows only; one cut off at the bottom edge is not included.
      return client.bottom / kTreeRowHeight;
    }
    case TVM_HITTEST:
      return HitTest(window, *tree, reinterpret_cast<TVHITTESTINFO*>(lParam));
    case TVM_ENSUREVISIBLE: {
      Node* node = Find(*tree, reinterpret_cast<HTREEITEM>(lParam));
      if (!node) return FALSE;
      // Opens the ancestors but not the item itself; there is no scrolling to do, as rows are laid
      // out from the top.
      for (Id p = node->parent; p; p = tree->nodes[p].parent) tree->nodes[p].state |= TVIS_EXPANDED;
      Redraw(window);
      return TRUE;
    }
    case WM_LBUTTONDOWN:
      OnButtonDown(window, *tree, lParam);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(window, *tree, wParam, lParam);
      return 0;
    case WM_LBUTTONUP:
      // A release before the drag distance was reached makes the press a plain click.
      tree->pressed = 0;
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The mark on the selected item depends on the focus, so it has to be drawn again.
      Redraw(window);
      return 0;
    case WM_GETDLGCODE:
      // Keeps a dialog from using the arrow keys to move between its controls.
      return DLGC_WANTARROWS;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintClient(window, [window, tree](HDC hdc, const RECT& client) { Draw(window, *tree, hdc, client); });
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace platform
