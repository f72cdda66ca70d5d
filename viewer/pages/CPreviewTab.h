// CPreviewTab: the Preview page of the viewer's sheet. It holds the page
// view and, while there are bookmarks, the bookmark pane beside it: the
// bookmark tree on the left, the view on the right.
//
// The tree shows the bookmarks the background conversion places (the
// sheet passes on Za2Doz_WM_ADDBOOKMARK) and the page bookmarks the user
// adds. Every edit the user makes (rename, delete, move, a page bookmark)
// is recorded as a copy of the bookmark with its change flags in the
// tracked list, which the sheet hands to the next conversion so that the
// bookmarks it recreates come out as the user left them. Before a change
// is recorded the sheet's conversion is cancelled, afterwards it is
// started again (the sheet's registered messages, sent to the page's
// parent window).
//
// Tree items carry the index of their bookmark in the shown list as item
// data.
//
// User-interface thread only.
#pragma once

#include <vector>

#include "pdf/converter/CBookmark.h"
#include "platform/base/types.h"
#include "platform/user/tree_view.h"
#include "viewer/CPageView.h"
#include "viewer/pages/CDragTreeCtrl.h"
#include "viewer/pages/CPreviewPageView.h"
#include "viewer/pages/CSheetPage.h"

class CPdfPropSheet;
class CPreviewTab;

// A bookmark in the tree, with its item (null while it has none).
struct CBookmarkItem {
  CBookmark bookmark;
  HTREEITEM item = nullptr;
};

// The Preview page's tree: every change of the outline goes through the
// page, which records it.
class CBookmarkTree : public CDragTreeCtrl {
 public:
  explicit CBookmarkTree(CPreviewTab& page) : page_(page) {}
  BOOL RemoveItem(HTREEITEM item) override;
  HWND RenameItem(HTREEITEM item) override;
  HTREEITEM InsertDropMarker(HTREEITEM dragged, HTREEITEM parent, HTREEITEM after) override;
  CString GetDropMarkerText(HTREEITEM dragged) override;
  HTREEITEM Demote(HTREEITEM item) override;
  BOOL CanDrag() override;
  void OnDrop(HTREEITEM item, HTREEITEM target, HTREEITEM parent, HTREEITEM after) override;
  void OnMoveItem(HTREEITEM item, HTREEITEM parent, HTREEITEM after) override;
  HTREEITEM Promote(HTREEITEM item) override;

 protected:
  void OnItemRecreated(HTREEITEM moved, LPARAM index) override;

 private:
  int IndexOf(HTREEITEM item) const;
  CPreviewTab& page_;
};

class CPreviewTab : public CSheetPage {
 public:
  static constexpr int kTemplate = 57;
  static constexpr int kCaption = 10310;
  static constexpr int kFocusEdit = 300;
  static constexpr int kTree = 3058;
  static constexpr int kPaneCaption = 3059;
  // AddBookmark's flags.
  static constexpr int kInteractive = 1;  // select it and start editing its label
  static constexpr int kByPosition = 2;   // place it by its position in the document
  // The widest band the tree gets by default, in pixels.
  static constexpr int kDefaultBandLimit = 200;
  static constexpr int kLabelLimit = 256;

  CPreviewTab();
  ~CPreviewTab() override;

  // The sheet whose conversion the tree asks about before a drag (null:
  // none runs).
  void SetSheet(CPdfPropSheet* sheet) { sheet_ = sheet; }
  CPdfPropSheet* GetSheet() const { return sheet_; }
  bool IsConversionRunning() const;
  // Whether the children of a deleted bookmark go with it (the user's
  // DeleteChildBookmarks choice).
  void SetDeleteChildren(bool deleteChildren) { deleteChildren_ = deleteChildren; }
  bool GetDeleteChildren() const { return deleteChildren_; }
  CBookmarkTree& GetTree() { return tree_; }

  CPreviewPageView& GetView() { return view_; }

  // Inserts a bookmark into the tree and the shown list: its index there.
  int AddBookmark(const CBookmark* bookmark, int flags);
  // A blank page was inserted at document page `index` of the spool file
  // `spoolFile`: every bookmark at or after it moves down a page in the
  // document, and those of that file also in the file.
  void ShiftBookmarkPages(int index, const CString& spoolFile);
  void ShowBookmarkPane(int show);
  bool IsPaneShown() const { return paneShown_; }
  // Before a conversion: the tree is emptied; the pane goes when the user
  // changed nothing but deletions. The tracked list stays.
  void ResetBookmarks();
  void SetEditing(int on, int notify);
  bool IsEditingBookmarks() const { return editing_ != 0; }

  void MarkBookmarkDeleted(int index);
  // Before the tree moves the bookmark `index` under `parentIndex` (-1: the
  // top level) after `previousIndex` (-1: first).
  void OnBookmarkMoved(int index, int parentIndex, int previousIndex);
  // The recorded change of a bookmark: same title and spool file (exactly),
  // same page in file and y; null when none.
  CBookmark* FindTrackedChange(const CBookmark* bookmark);
  void DropModifiedChanges();
  const std::vector<CBookmark>& GetTrackedChanges() const { return tracked_; }
  const std::vector<CBookmarkItem>& GetShownBookmarks() const { return shown_; }

  // Low word: the sheet window's width, 0 while it is maximised; high
  // word: the tree band's width (0 without the pane).
  DWORD GetLayoutWidths() const;
  // The widths stored the last time (the sheet's BookmarksWidth setting).
  void SetStoredLayoutWidths(DWORD widths) { layoutWidths_ = widths; }
  DWORD GetStoredLayoutWidths() const { return layoutWidths_; }
  // The sheet window grew by (dx, dy).
  void OnSheetResize(int dx, int dy);

 protected:
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class CBookmarkTree;
  HWND Item(int id) const;
  HWND Tree() const { return Item(kTree); }
  // Sends a registered message of the sheet to the page's parent window.
  void TellSheet(UINT message, bool post = false) const;
  RECT PaneRect() const;
  void LayOutPane();
  void ClearTree();
  // The index a tree item carries; -1 for none or the drop marker.
  int IndexOf(HTREEITEM item) const;
  // The recorded change of shown bookmark `index`, made (the shown one
  // marked modified) when there is none.
  CBookmark& TrackedChangeOf(int index);
  void MarkDeleted(HTREEITEM item);
  BOOL OnTreeNotify(const NMHDR& header);

  CPdfPropSheet* sheet_ = nullptr;
  CPreviewPageView view_;
  CBookmarkTree tree_{*this};
  bool deleteChildren_ = true;
  std::vector<CBookmark> tracked_;
  std::vector<CBookmarkItem> shown_;
  DWORD layoutWidths_ = 0;
  int bandWidth_ = 0;
  bool paneShown_ = false;
  int editing_ = 0;
  int repaintTree_ = 0;
  SIZE pendingResize_ = {};
};
