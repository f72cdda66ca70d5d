/*
 * Lets the user rearrange the items of an existing tree-view control by mouse, menu and keyboard.
 * Messages reach SubclassProc, which finds the object through the window's user data and calls the
 * virtual WindowProc; what that does not take goes on to the control's earlier procedure.
 * OnBeginDrag opens a drag, mouse moves keep a temporary marker item and the landing place in the
 * drop fields, and EndDrag clears both away before it calls OnDrop. Promote and Demote build on
 * MoveSubtree, which recreates items instead of moving them, so item handles kept across these
 * calls go stale. Attach must come before the item methods, which send to window_.
 */
#include "viewer/pages/CDragTreeCtrl.h"

#include <cstring>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/menu.h"
#include "platform/user/window.h"
#include "resources/vqxr132_ids.h"
#include "support/base/text/ResourceStrings.h"

namespace {

// Counts the terminating zero, so GetItemText returns at most 511 characters.
constexpr int kTextSize = 512;

CString Load(StringId id, std::initializer_list<LPCTSTR> arguments = {}) {
  TCHAR text[kTextSize];
  return CString(LoadStringArgs(text, kTextSize, id, arguments));
}

}  // namespace

// Gives the window its own procedure back, as SubclassProc would otherwise go on using a destroyed
// object.
CDragTreeCtrl::~CDragTreeCtrl() { Detach(); }

bool CDragTreeCtrl::Attach(HWND tree) {
  // One object serves one tree at a time; the old tree is let go even if the new handle turns out
  // invalid.
  Detach();
  if (!IsWindow(tree)) return false;
  window_ = tree;
  // Stored before the procedure is replaced, because SubclassProc looks here for its object from
  // the first message on. The tree's user data is therefore taken while attached.
  SetWindowLongPtrA(tree, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  previous_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CDragTreeCtrl::SubclassProc)));
  return true;
}

void CDragTreeCtrl::Detach() {
  if (!window_) return;
  if (IsWindow(window_)) {
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
  }
  window_ = nullptr;
  previous_ = nullptr;
  dragging_ = false;
}

LRESULT CALLBACK CDragTreeCtrl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CDragTreeCtrl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!self) return DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // This is the window's last message, and it bypasses the virtual WindowProc. The previous
    // procedure is called directly because Default would use window_, which is already null here;
    // with window_ null, a later Detach does nothing.
    const WNDPROC previous = self->previous_;
    self->window_ = nullptr;
    self->dragging_ = false;
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    return CallWindowProcA(previous, window, message, wParam, lParam);
  }
  return self->WindowProc(message, wParam, lParam);
}

LRESULT CDragTreeCtrl::Default(UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(previous_, window_, message, wParam, lParam);
}

// --- Items -------------------------------------------------------------------

HTREEITEM CDragTreeCtrl::GetNextItem(HTREEITEM item, UINT relation) const {
  return reinterpret_cast<HTREEITEM>(SendMessageA(window_, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

CString CDragTreeCtrl::GetItemText(HTREEITEM item) const {
  char text[kTextSize] = "";
  TVITEMA tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = kTextSize;
  SendMessageA(window_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
  return CString(text);
}

// A result of 0 means either a stored 0 or a failed read.
LPARAM CDragTreeCtrl::GetItemData(HTREEITEM item) const {
  TVITEMA tv{};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  return SendMessageA(window_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)) ? tv.lParam : 0;
}

void CDragTreeCtrl::SetItemData(HTREEITEM item, LPARAM data) {
  TVITEMA tv{};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  tv.lParam = data;
  SendMessageA(window_, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
}

HTREEITEM CDragTreeCtrl::InsertItem(LPCTSTR text, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<LPSTR>(text);
  return reinterpret_cast<HTREEITEM>(SendMessageA(window_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

void CDragTreeCtrl::SelectItem(HTREEITEM item) {
  SendMessageA(window_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

void CDragTreeCtrl::Expand(HTREEITEM item) {
  // Callers pass TVI_ROOT for the top level; it is a placeholder and not an item that can be
  // expanded.
  if (item && item != TVI_ROOT) SendMessageA(window_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

// The handle is copied in as bytes because a RECT need not be aligned for a pointer. Use the
// rectangle only after true: an item under a collapsed parent has none, and the handle's bytes are
// then no coordinates.
bool CDragTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const {
  // The message takes the item in the rectangle's place.
  std::memcpy(rect, &item, sizeof item);
  return SendMessageA(window_, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(rect)) != 0;
}

HTREEITEM CDragTreeCtrl::GetLastChild(HTREEITEM item) const {
  HTREEITEM last = nullptr;
  for (HTREEITEM child = item == TVI_ROOT || !item ? GetNextItem(nullptr, TVGN_ROOT) : GetChildItem(item); child;
       child = GetNextSiblingItem(child))
    last = child;
  return last;
}

BOOL CDragTreeCtrl::IsDescendant(HTREEITEM ancestor, HTREEITEM item) const {
  if (!ancestor || ancestor == TVI_ROOT) return TRUE;
  // The walk starts at the parent, so an item does not count as its own descendant; OnMouseMove
  // tests that case separately.
  for (HTREEITEM up = GetParentItem(item); up; up = GetParentItem(up))
    if (up == ancestor) return TRUE;
  return FALSE;
}

// Copies the item to its new place, moves the children over one by one, then deletes the emptied
// original. `parent` must lie outside the item's subtree, which is deleted at the end. The copy is
// expanded whatever the original's state was, and the selection is left to the caller.
HTREEITEM CDragTreeCtrl::MoveSubtree(HTREEITEM item, HTREEITEM parent, HTREEITEM after) {
  OnMoveItem(item, parent, after);
  const HTREEITEM moved = InsertItem(GetItemText(item), parent, after);
  if (!moved) return nullptr;
  const LPARAM data = GetItemData(item);
  SetItemData(moved, data);
  // The value now belongs to the copy. With -1 in the original, a RemoveItem override can tell
  // this deletion from one that gives up the data.
  SetItemData(item, -1);
  OnItemRecreated(moved, data);
  for (HTREEITEM child = GetChildItem(item); child;) {
    // Fetched first, because MoveSubtree deletes `child` and its handle could not be asked for a
    // sibling afterwards.
    const HTREEITEM next = GetNextSiblingItem(child);
    MoveSubtree(child, moved, TVI_LAST);
    child = next;
  }
  RemoveItem(item);
  Expand(moved);
  Expand(parent);
  return moved;
}

// --- Virtual operations ----------------------------------------------------------

BOOL CDragTreeCtrl::RemoveItem(HTREEITEM item) {
  // Deletes everything below the item too. An override is called not only for the user's deletions
  // but also for the drop marker and for the originals that MoveSubtree leaves behind.
  return static_cast<BOOL>(SendMessageA(window_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
}

HWND CDragTreeCtrl::RenameItem(HTREEITEM item) {
  return reinterpret_cast<HWND>(SendMessageA(window_, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(item)));
}

CString CDragTreeCtrl::GetDropMarkerText(HTREEITEM dragged) {
  const CString text = GetItemText(dragged);
  return Load(kStrDropMarker, {text});
}

HTREEITEM CDragTreeCtrl::InsertDropMarker(HTREEITEM dragged, HTREEITEM parent, HTREEITEM after) {
  // The marker is a real item, so walks through the tree meet it until RemoveMarker has run.
  const HTREEITEM marker = InsertItem(GetDropMarkerText(dragged), parent, after);
  TVITEMA tv{};
  tv.mask = TVIF_STATE;
  tv.hItem = marker;
  tv.state = TVIS_BOLD;
  tv.stateMask = TVIS_BOLD;
  SendMessageA(window_, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
  Expand(parent);
  return marker;
}

HTREEITEM CDragTreeCtrl::Demote(HTREEITEM item) {
  const HTREEITEM previous = item ? GetPrevSiblingItem(item) : nullptr;
  if (!previous) return nullptr;
  const HTREEITEM moved = MoveSubtree(item, previous, TVI_LAST);
  // Its children stay at their depth: they follow it under the same parent.
  HTREEITEM after = moved;
  // Each move takes the first child away, so asking for the first child again reaches the next.
  // With A followed by B(b1, b2), B first lands in A with both children; then b1 goes behind B and
  // b2 behind b1, giving A(B, b1, b2).
  for (HTREEITEM child = GetChildItem(moved); child; child = GetChildItem(moved))
    after = MoveSubtree(child, previous, after);
  SelectItem(moved);
  return moved;
}

HTREEITEM CDragTreeCtrl::Promote(HTREEITEM item) {
  const HTREEITEM parent = item ? GetParentItem(item) : nullptr;
  if (!parent) return nullptr;
  std::vector<HTREEITEM> following;
  // Collected before the move, which deletes `item` and with it the way to its siblings.
  for (HTREEITEM next = GetNextSiblingItem(item); next; next = GetNextSiblingItem(next)) following.push_back(next);
  const HTREEITEM grandparent = GetParentItem(parent);
  const HTREEITEM moved = MoveSubtree(item, grandparent ? grandparent : TVI_ROOT, parent);
  // The former siblings go ahead of the item's own children. Promoting X in P(A, X(x1), B, C) puts
  // B first in X and C behind B, giving P(A) followed by X(B, C, x1).
  HTREEITEM after = TVI_FIRST;
  for (HTREEITEM sibling : following) after = MoveSubtree(sibling, moved, after);
  SelectItem(moved);
  return moved;
}

// --- Dragging -------------------------------------------------------------------

LRESULT CDragTreeCtrl::OnBeginDrag(const NMTREEVIEWA& notification) {
  const LONG style = GetWindowLongA(window_, GWL_STYLE);
  // A single item has nowhere else to go, so no drag starts.
  if ((style & TVS_DISABLEDRAGDROP) || SendMessageA(window_, TVM_GETCOUNT, 0, 0) <= 1 || !CanDrag()) return 0;
  dragItem_ = notification.itemNew.hItem;
  target_ = marker_ = dropParent_ = dropAfter_ = nullptr;
  addedStyle_ = 0;
  if (!(style & TVS_NOTOOLTIPS)) {
    // Remembers the style only when it is added here, so that EndDrag leaves a tree that had it
    // from the start unchanged.
    addedStyle_ = TVS_NOTOOLTIPS;
    SetWindowLongA(window_, GWL_STYLE, style | addedStyle_);
  }
  SetCapture(window_);
  dragging_ = true;
  return 0;
}

void CDragTreeCtrl::RemoveMarker() {
  if (!marker_) return;
  const HTREEITEM marker = marker_;
  // Cleared before the deletion, so that code run by RemoveItem no longer sees a marker through
  // GetDropMarker.
  marker_ = nullptr;
  RemoveItem(marker);
}

void CDragTreeCtrl::OnMouseMove(POINT point) {
  TVHITTESTINFO hit{};
  hit.pt = point;
  SendMessageA(window_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  const HTREEITEM item = hit.hItem;
  // The pointer rests on the marker itself, so the landing place stands. This also keeps the
  // marker from becoming a target or the `after` item.
  if (item && item == marker_) return;
  bool accepted = item && item != dragItem_ && !IsDescendant(dragItem_, item);
  HTREEITEM parent = TVI_ROOT, after = TVI_FIRST;
  if (accepted) {
    if (hit.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMRIGHT)) {
      parent = item;
      // On the label the item would become the first child, which is no move if it already is. On
      // the icon, indent or button it would follow the row's item, which is no move if it already
      // does.
      accepted = GetChildItem(item) != dragItem_;
    } else if (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON)) {
      const HTREEITEM itemParent = GetParentItem(item);
      parent = itemParent ? itemParent : TVI_ROOT;
      after = item;
      accepted = !(GetParentItem(dragItem_) == itemParent && GetPrevSiblingItem(dragItem_) == item);
      if (accepted && !itemParent && !GetPrevSiblingItem(item)) {
        RECT row{};
        GetItemRect(item, &row, FALSE);
        // Only the first top-level row has a place above it that no other row offers. For a row
        // from 0 to 16, y = 7 lands before the item and y = 8 after it.
        if (point.y < (row.top + row.bottom) / 2) after = TVI_FIRST;
      }
    }
  }
  if (accepted) {
    // The marker is rebuilt only when the place changes, not on every mouse move.
    if (item != target_ || parent != dropParent_ || after != dropAfter_) {
      RemoveMarker();
      marker_ = InsertDropMarker(dragItem_, parent, after);
      target_ = item;
      dropParent_ = parent;
      dropAfter_ = after;
    }
  } else {
    RemoveMarker();
    target_ = nullptr;
  }
  SendMessageA(window_, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(marker_ ? marker_ : dragItem_));
}

// Ends the drag; with `drop` the stored position is handed to OnDrop.
void CDragTreeCtrl::EndDrag(bool drop) {
  // Must precede ReleaseCapture, which sends WM_CAPTURECHANGED at once; with the flag still set,
  // WindowProc would enter EndDrag(false) and lose the target.
  dragging_ = false;
  if (GetCapture() == window_) ReleaseCapture();
  SendMessageA(window_, TVM_SELECTITEM, TVGN_DROPHILITE, 0);
  // OnDrop must find a tree without the marker.
  RemoveMarker();
  if (addedStyle_) {
    SetWindowLongA(window_, GWL_STYLE, GetWindowLongA(window_, GWL_STYLE) & ~addedStyle_);
    addedStyle_ = 0;
  }
  if (!drop) {
    target_ = nullptr;
    return;
  }
  SelectItem(dragItem_);
  SetFocus(window_);
  const HTREEITEM target = target_;
  target_ = nullptr;
  // Without an accepted place the dragged item is merely selected.
  if (target) OnDrop(dragItem_, target, dropParent_, dropAfter_);
}

// --- Menu and keys -----------------------------------------------------------------

void CDragTreeCtrl::OnContextMenu(POINT screen) {
  const HTREEITEM item = GetSelectedItem();
  if (!item) return;
  RECT label{};
  // Both coordinates are -1 when the menu is opened from the keyboard. It then appears one indent
  // right of the label's left edge, at mid-height: a label at left 40, top 20, bottom 36 with
  // indent 19 gives (59, 28).
  if (screen.x == -1 && screen.y == -1) {
    SendMessageA(window_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    SetFocus(window_);
    GetItemRect(item, &label, TRUE);
    screen = POINT{label.left + static_cast<LONG>(SendMessageA(window_, TVM_GETINDENT, 0, 0)),
                   (label.top + label.bottom) / 2};
    ClientToScreen(window_, &screen);
  } else {
    TVHITTESTINFO hit{};
    hit.pt = screen;
    ScreenToClient(window_, &hit.pt);
    SendMessageA(window_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.hItem != item || !(hit.flags & TVHT_ONITEMLABEL)) return;
  }
  const HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, kRenameCommand, Load(kStrRenameBookmark));
  AppendMenuA(menu, MF_STRING, kDeleteCommand, Load(kStrDeleteBookmark));
  // The same conditions under which Demote and Promote do anything.
  if (GetPrevSiblingItem(item)) AppendMenuA(menu, MF_STRING, kDemoteCommand, Load(kStrDemoteBookmark));
  if (GetParentItem(item)) AppendMenuA(menu, MF_STRING, kPromoteCommand, Load(kStrPromoteBookmark));
  // The choice comes back as the return value, with no WM_COMMAND; 0 means the menu was dismissed.
  const UINT command = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_NONOTIFY | TPM_RETURNCMD, screen.x, screen.y, 0, window_, nullptr));
  DestroyMenu(menu);
  switch (command) {
    case kRenameCommand:
      RenameItem(item);
      break;
    case kDeleteCommand:
      RemoveItem(item);
      break;
    case kDemoteCommand:
      Demote(item);
      break;
    case kPromoteCommand:
      Promote(item);
      break;
    default:
      break;
  }
}

// True when the key is taken (no default processing).
bool CDragTreeCtrl::OnKeyDown(WPARAM key) {
  const HTREEITEM item = GetSelectedItem();
  const bool control = GetKeyState(VK_CONTROL) < 0;
  if (control && key == VK_LEFT) {
    if (item) Promote(item);
    // Not taken, so the control still processes the key after the move.
    return false;
  }
  if (control && key == VK_RIGHT) {
    if (item) Demote(item);
    return false;
  }
  if (key != VK_DELETE && key != VK_F2) return false;
  if (item) {
    SendMessageA(window_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    if (key == VK_DELETE) {
      RemoveItem(item);
    } else {
      RenameItem(item);
    }
  }
  return true;
}

LRESULT CDragTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      // The signed casts matter under capture, when the pointer can be left of or above the client
      // area: 65531 becomes -5.
      if (dragging_) OnMouseMove(POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
      break;
    case WM_LBUTTONUP:
      if (dragging_) EndDrag(true);
      break;
    case WM_CAPTURECHANGED:
      // Lost to another window: the drag ends without a drop, so that the
      // tree does not stay in it.
      if (dragging_ && reinterpret_cast<HWND>(lParam) != window_) EndDrag(false);
      break;
    case WM_RBUTTONDOWN: {
      TVHITTESTINFO hit{};
      hit.pt = POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      SendMessageA(window_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (hit.hItem && (hit.flags & TVHT_ONITEM)) {
        SelectItem(hit.hItem);
        SetFocus(window_);
      }
      // The control does not see this press. The item is already selected when WM_CONTEXTMENU
      // arrives, as OnContextMenu expects.
      return 0;
    }
    case WM_CONTEXTMENU:
      OnContextMenu(POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
      return 0;
    case WM_KEYDOWN:
      if (OnKeyDown(wParam)) return 0;
      break;
    default:
      break;
  }
  return Default(message, wParam, lParam);
}
