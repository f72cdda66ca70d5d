/*
 * Puts messages to the property sheet around the page view's commands; the sheet is found as the
 * parent of the owner page's window. Before a command the bookmarks are brought up to date and
 * then the conversion is cancelled. After it, codes 2000 to 2004 also refresh the status and the
 * fonts before the conversion starts again. Without an owner page or its window no message goes
 * out.
 */
#include "viewer/pages/CPreviewPageView.h"

#include "platform/user/window.h"
#include "resources/vqxr132_ids.h"
#include "support/base/text/ResourceStrings.h"
#include "viewer/CPdfPropSheet.h"
#include "viewer/CSpoolFile.h"
#include "viewer/pages/CPreviewTab.h"

namespace {

constexpr int kInsertBefore = 2007;
constexpr int kInsertAfter = 2008;
constexpr int kPageBookmark = 2030;

bool IsDeletionOrRestore(int code) { return code >= 2000 && code <= 2004; }

}  // namespace

HWND CPreviewPageView::Sheet() const {
  const HWND page = page_ ? page_->GetSafeHwnd() : nullptr;
  return page ? GetParent(page) : nullptr;
}

void CPreviewPageView::Tell(UINT message) const {
  if (const HWND sheet = Sheet()) SendMessageA(sheet, message, 0, 0);
}

LRESULT CPreviewPageView::ForwardMenuLoop(UINT message, WPARAM wParam) {
  const HWND sheet = Sheet();
  return sheet ? SendMessageA(sheet, message, wParam, 0) : 1;
}

LRESULT CPreviewPageView::OnOtherMessage(UINT message, WPARAM wParam, LPARAM, bool* handled) {
  if (message != WM_ENTERMENULOOP && message != WM_EXITMENULOOP) return 0;
  *handled = true;
  return ForwardMenuLoop(message, wParam);
}

void CPreviewPageView::OnViewChanged() { Tell(GetSheetMessages().scrollChanged); }

void CPreviewPageView::OnBeforeCommand(int code, const CPageRef* page) {
  const bool owned = Sheet() != nullptr;
  if ((code == kInsertBefore || code == kInsertAfter) && owned && page && page->file) {
    int index = 0;
    // Inserting before index 3 shifts bookmarks from index 3 on; inserting after it shifts from 4,
    // so the bookmarks of page 3 itself stay.
    if (GetPageIndex(*page, &index))
      page_->ShiftBookmarkPages(index + (code == kInsertAfter ? 1 : 0), page->file->GetFileName());
  }
  if (code == kPageBookmark) {
    if (!owned || !page || !page->file) return;
    int index = 0;
    if (!GetPageIndex(*page, &index)) return;
    CString number;
    number.Format(TEXT("%d"), index + 1);
    TCHAR name[128], where[128];
    CBookmark bookmark;
    bookmark.title = LoadStringArgs(name, 128, kStrPageBookmark);
    bookmark.title += " (";
    bookmark.title += LoadStringArgs(where, 128, kStrPageNumber, {number});
    bookmark.title += ")";
    bookmark.spoolFile = page->file->GetFileName();
    bookmark.pageInFile = page->page;
    bookmark.documentPage = index;
    bookmark.flags = CBookmark::kPageBookmark;
    // The interactive flag turns editing on, which finishes a running conversion first.
    // OnAfterCommand skips this code, so the restart comes from the page, when the label edit is
    // accepted or editing ends.
    page_->AddBookmark(&bookmark, CPreviewTab::kInteractive | CPreviewTab::kByPosition);
  }
  Tell(GetSheetMessages().cancelConversion);
}

void CPreviewPageView::OnAfterCommand(int code, const CPageRef*) {
  if (code == kPageBookmark || !Sheet()) return;
  if (IsDeletionOrRestore(code)) {
    if (CPdfPropSheet* sheet = page_->GetSheet()) sheet->GetConversion().UpdateConversionStatus();
    // With no visible page left the pane closes, which also empties the tree and the shown list.
    if (GetVisiblePages() == 0) page_->ShowBookmarkPane(0);
    Tell(GetSheetMessages().scanFonts);
  }
  Tell(GetSheetMessages().startConversion);
}
