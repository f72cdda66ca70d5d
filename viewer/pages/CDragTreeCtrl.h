// CDragTreeCtrl: a tree view in which the user rearranges an outline: an
// item is dragged with its subtree to a new place, shown meanwhile by a
// bold marker item where it would land; items are promoted and demoted
// with Ctrl+Left/Right or the context menu, renamed with F2 and deleted
// with Delete.
//
// The class moves nothing on a drop and keeps no data beyond the drag: what
// an item means, what a drop and a deletion do, is decided by a subclass
// through the virtual operations below. It subclasses a tree control that
// exists (Attach); the tree's parent hands it the begin-drag notification
// (OnBeginDrag), as a control's own notifications are its business.
//
// User-interface thread only.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"
#include "platform/user/tree_view.h"

class CDragTreeCtrl {
 public:
  // The context menu's commands.
  static constexpr UINT kRenameCommand = 2200;
  static constexpr UINT kDeleteCommand = 2201;
  static constexpr UINT kDemoteCommand = 2202;
  static constexpr UINT kPromoteCommand = 2203;

  CDragTreeCtrl() = default;
  virtual ~CDragTreeCtrl();
  CDragTreeCtrl(const CDragTreeCtrl&) = delete;
  CDragTreeCtrl& operator=(const CDragTreeCtrl&) = delete;

  // Takes over the tree control `tree` (until it is destroyed or Detach).
  bool Attach(HWND tree);
  void Detach();
  HWND GetSafeHwnd() const { return window_; }

  // TVN_BEGINDRAG of the control, handed on by its parent; the result is
  // the notification's (0).
  LRESULT OnBeginDrag(const NMTREEVIEWA& notification);
  bool IsDragging() const { return dragging_; }
  HTREEITEM GetDropMarker() const { return marker_; }

  // Moves `item` with its subtree under `parent` after `after` (an item,
  // TVI_FIRST or TVI_LAST): its new handle. Only texts and data values
  // travel; the old handles are gone.
  HTREEITEM MoveSubtree(HTREEITEM item, HTREEITEM parent, HTREEITEM after);
  HTREEITEM GetLastChild(HTREEITEM item) const;
  // Whether `ancestor` (null or TVI_ROOT: always) is a parent of `item`'s
  // or further up; the item itself is not compared.
  BOOL IsDescendant(HTREEITEM ancestor, HTREEITEM item) const;

  // The tree's items.
  HTREEITEM GetNextItem(HTREEITEM item, UINT relation) const;
  HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  CString GetItemText(HTREEITEM item) const;
  LPARAM GetItemData(HTREEITEM item) const;
  void SetItemData(HTREEITEM item, LPARAM data);
  HTREEITEM InsertItem(LPCTSTR text, HTREEITEM parent, HTREEITEM after);
  void SelectItem(HTREEITEM item);
  void Expand(HTREEITEM item);
  // The item's row (`textOnly`: its label) in client coordinates; false
  // when it has none.
  bool GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const;

  // What the subclass decides; the defaults do what the names say.
  virtual BOOL RemoveItem(HTREEITEM item);
  // Starts editing the item's label: the label's edit control.
  virtual HWND RenameItem(HTREEITEM item);
  virtual HTREEITEM InsertDropMarker(HTREEITEM dragged, HTREEITEM parent, HTREEITEM after);
  virtual CString GetDropMarkerText(HTREEITEM dragged);
  // Makes the item the last child of its previous sibling (its children
  // stay at their depth): its new handle, null without a previous sibling.
  virtual HTREEITEM Demote(HTREEITEM item);
  virtual BOOL CanDrag() { return TRUE; }
  virtual void OnDrop(HTREEITEM, HTREEITEM, HTREEITEM, HTREEITEM) {}
  // Before MoveSubtree moves an item.
  virtual void OnMoveItem(HTREEITEM, HTREEITEM, HTREEITEM) {}
  // Makes the item the next sibling of its parent, its following siblings
  // its first children: its new handle, null at the top level.
  virtual HTREEITEM Promote(HTREEITEM item);

 protected:
  // MoveSubtree made `moved` in the place of an item whose data it took.
  virtual void OnItemRecreated(HTREEITEM, LPARAM) {}
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnMouseMove(POINT point);
  void EndDrag(bool drop);
  void RemoveMarker();
  void OnContextMenu(POINT screen);
  bool OnKeyDown(WPARAM key);

  HWND window_ = nullptr;
  WNDPROC previous_ = nullptr;
  bool dragging_ = false;
  HTREEITEM dragItem_ = nullptr;
  HTREEITEM target_ = nullptr;
  HTREEITEM marker_ = nullptr;
  HTREEITEM dropParent_ = nullptr;
  HTREEITEM dropAfter_ = nullptr;
  LONG addedStyle_ = 0;
};
