// CPreviewPageView: the page view of the Preview page. Around each of the
// view's edits of the job document it keeps the rest of the window in
// step: before an edit the sheet's conversion is cancelled and, for an
// inserted page, the page's bookmarks move down; after it the sheet's
// title and fonts are refreshed and the conversion starts again. The
// view's page-bookmark command becomes a bookmark in the page's tree, and
// scrolling or zooming tells the sheet to refresh its status bar.
//
// The sheet's registered messages go to the sheet window (the page's
// parent), sent, so that the conversion is cancelled before the document
// changes. Window's thread only.
#pragma once

#include "viewer/CPageView.h"

class CPreviewTab;

class CPreviewPageView : public CPageView {
 public:
  // The page whose tree and sheet window the view serves (null: none).
  void SetOwner(CPreviewTab* page) { page_ = page; }

  // Menu-loop messages for the sheet: its answer, 1 without one.
  LRESULT ForwardMenuLoop(UINT message, WPARAM wParam);

 protected:
  void OnViewChanged() override;
  void OnBeforeCommand(int code, const CPageRef* page) override;
  void OnAfterCommand(int code, const CPageRef* page) override;
  LRESULT OnOtherMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;

 private:
  HWND Sheet() const;
  void Tell(UINT message) const;

  CPreviewTab* page_ = nullptr;
};
