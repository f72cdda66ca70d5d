// The sheet's pages on screen: a tab for each page description, in tab
// order, in the tab control 12320; a page's window made from its
// description the first time its tab is chosen and kept, hidden, until the
// sheet's window goes; and the property sheet's conversation with the
// pages: PSN_KILLACTIVE before a tab is left (a page whose input is not
// valid keeps its tab), PSN_SETACTIVE when one is shown, PSN_APPLY to every
// page made so far on OK and Apply, PSN_RESET on Cancel, and PSM_CHANGED
// and PSM_UNCHANGED, which enable and disable Apply.
#include <algorithm>
#include <string>

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/show_commands.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/ui/WindowPlacement.h"
#include "viewer/CPdfPropSheet.h"

namespace {

// The tab captions of the pages, resource strings of the resource library;
// an empty page that stands in for a page not built yet shows its page's.
UINT CaptionOf(SheetPage page) {
  switch (page) {
    case SheetPage::Preview:
      return 10310;
    case SheetPage::Fonts:
      return 10320;
    case SheetPage::DocInfo:
      return 10321;
    case SheetPage::Security:
      return 10429;
    case SheetPage::Links:
      return 10447;
    case SheetPage::Bookmarks:
      return 10477;
    case SheetPage::Settings:
      return 10201;
    case SheetPage::About:
      return 10326;
  }
  return 0;
}

// A child dialog without controls; the sheet sizes it to its place.
std::vector<WORD> EmptyPageTemplate() {
  const DWORD style = WS_CHILD;
  return {LOWORD(style), HIWORD(style), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

// The tab's text: the description's title, a string or a resource string
// of its module; none without PSP_USETITLE.
std::string PageCaption(const PROPSHEETPAGEA& page) {
  if (!(page.dwFlags & PSP_USETITLE) || !page.pszTitle) return std::string();
  if (!IS_INTRESOURCE(page.pszTitle)) return page.pszTitle;
  char text[256] = "";
  (void)LoadStringA(page.hInstance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(page.pszTitle)), text, sizeof text);
  return text;
}

LRESULT NotifyPage(HWND sheet, HWND page, UINT code) {
  PSHNOTIFY notification = {{sheet, 0, code}, 0};
  return SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notification));
}

}  // namespace

void CPdfPropSheet::DescribePages() {
  emptyPageTemplate_ = EmptyPageTemplate();
  for (SheetPage tab : tabs_) {
    CSheetPage* page = PageObject(tab);
    if (page) {
      AddPage(page->Describe(ProductInfo.ResourceInstance));
      continue;
    }
    emptyPages_.push_back(std::make_unique<CSheetPage>(0, static_cast<int>(CaptionOf(tab))));
    PROPSHEETPAGEA description = emptyPages_.back()->Describe(ProductInfo.ResourceInstance);
    description.dwFlags |= PSP_DLGINDIRECT;
    description.pResource = reinterpret_cast<const DLGTEMPLATE*>(emptyPageTemplate_.data());
    AddPage(description);
  }
}

// A tab per page; the active page shown.
void CPdfPropSheet::ShowPageTabs() {
  pageWindows_.assign(pages_.size(), nullptr);
  changedPages_.clear();
  HWND tabs = TabControl();
  if (!tabs) return;
  SendMessageA(tabs, TCM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < pages_.size(); ++i) {
    std::string caption = PageCaption(pages_[i]);
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = caption.data();
    SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  const auto active = std::find(tabs_.begin(), tabs_.end(), activePage_);
  (void)ShowTab(active == tabs_.end() ? 0 : static_cast<int>(active - tabs_.begin()));
}

int CPdfPropSheet::CurrentTab() const {
  HWND tabs = TabControl();
  return tabs ? static_cast<int>(SendMessageA(tabs, TCM_GETCURSEL, 0, 0)) : -1;
}

BOOL CPdfPropSheet::SetActivePage(SheetPage page) {
  const auto tab = std::find(tabs_.begin(), tabs_.end(), page);
  if (tab == tabs_.end()) return FALSE;
  if (!TabControl()) {
    activePage_ = page;
    return TRUE;
  }
  return SelectTab(static_cast<int>(tab - tabs_.begin()));
}

// The page's window, made from its description: a child of the sheet in
// the display area of the tabs, above the tab control so that it is drawn
// over the frame.
HWND CPdfPropSheet::CreatePageWindow(int index) {
  PROPSHEETPAGEA& page = pages_[static_cast<size_t>(index)];
  const auto lParam = reinterpret_cast<LPARAM>(&page);
  HWND hwnd = (page.dwFlags & PSP_DLGINDIRECT)
                  ? CreateDialogIndirectParamA(page.hInstance, page.pResource, window_, page.pfnDlgProc, lParam)
                  : CreateDialogParamA(page.hInstance, page.pszTemplate, window_, page.pfnDlgProc, lParam);
  if (!hwnd) return nullptr;
  SetWindowLongPtrA(hwnd, GWL_EXSTYLE, GetWindowLongPtrA(hwnd, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
  HWND tabs = TabControl();
  RECT area = {};
  GetWindowRectInParent(window_, tabs, &area);
  SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  HWND above = GetWindow(tabs, GW_HWNDPREV);
  SetWindowPos(hwnd, above ? above : HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOACTIVATE);
  pageWindows_[static_cast<size_t>(index)] = hwnd;
  // The preview's view shows the sheet's document from its first showing.
  if (static_cast<size_t>(index) < tabs_.size() && tabs_[static_cast<size_t>(index)] == SheetPage::Preview)
    preview_.GetView().SetDocument(&document_);
  return hwnd;
}

// Shows the tab's page (made when first shown) in place of the one shown.
bool CPdfPropSheet::ShowTab(int index) {
  if (index < 0 || static_cast<size_t>(index) >= pageWindows_.size()) return false;
  HWND page = pageWindows_[static_cast<size_t>(index)];
  if (!page) page = CreatePageWindow(index);
  if (!page) return false;
  SendMessageA(TabControl(), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  (void)NotifyPage(window_, page, PSN_SETACTIVE);
  ShowWindow(page, SW_SHOW);
  for (HWND other : pageWindows_)
    if (other && other != page && IsWindowVisible(other)) ShowWindow(other, SW_HIDE);
  if (static_cast<size_t>(index) < tabs_.size()) activePage_ = tabs_[static_cast<size_t>(index)];
  return true;
}

// The page shown may be left unless its input is not valid.
bool CPdfPropSheet::LeaveCurrentPage() {
  const int current = CurrentTab();
  if (current < 0 || static_cast<size_t>(current) >= pageWindows_.size()) return true;
  HWND page = pageWindows_[static_cast<size_t>(current)];
  return !page || !NotifyPage(window_, page, PSN_KILLACTIVE);
}

bool CPdfPropSheet::SelectTab(int index) {
  if (index == CurrentTab()) return true;
  return LeaveCurrentPage() && ShowTab(index);
}

bool CPdfPropSheet::ApplyPages() {
  if (!LeaveCurrentPage()) return false;
  for (size_t i = 0; i < pageWindows_.size(); ++i) {
    if (!pageWindows_[i]) continue;
    const LRESULT answer = NotifyPage(window_, pageWindows_[i], PSN_APPLY);
    // PSNRET_INVALID brings the refusing page to the front;
    // PSNRET_INVALID_NOCHANGEPAGE leaves the tab as it is.
    if (answer == PSNRET_INVALID) (void)ShowTab(static_cast<int>(i));
    if (answer == PSNRET_INVALID || answer == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  changedPages_.clear();
  EnableWindow(Item(kApplyButton), FALSE);
  return true;
}

void CPdfPropSheet::ResetPages() {
  for (HWND page : pageWindows_)
    if (page) (void)NotifyPage(window_, page, PSN_RESET);
}

void CPdfPropSheet::SetPageChanged(HWND page, bool changed) {
  const auto known = std::find(changedPages_.begin(), changedPages_.end(), page);
  if (changed && known == changedPages_.end()) changedPages_.push_back(page);
  if (!changed && known != changedPages_.end()) changedPages_.erase(known);
  EnableWindow(Item(kApplyButton), changedPages_.empty() ? FALSE : TRUE);
}

BOOL CPdfPropSheet::OnPageHostMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || !window_ || header->hwndFrom != TabControl()) return FALSE;
      if (header->code == TCN_SELCHANGING) {
        *result = LeaveCurrentPage() ? FALSE : TRUE;
        return TRUE;
      }
      if (header->code == TCN_SELCHANGE) {
        // The tab control has selected the new tab already; a page that
        // cannot be made gives the tab back to the page still shown.
        if (!ShowTab(CurrentTab())) {
          const auto shown = std::find_if(pageWindows_.begin(), pageWindows_.end(),
                                          [](HWND page) { return page && IsWindowVisible(page); });
          if (shown != pageWindows_.end())
            SendMessageA(TabControl(), TCM_SETCURSEL, static_cast<WPARAM>(shown - pageWindows_.begin()), 0);
        }
        *result = 0;
        return TRUE;
      }
      return FALSE;
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED:
      SetPageChanged(reinterpret_cast<HWND>(wParam), message == PSM_CHANGED);
      *result = 0;
      return TRUE;
    case PSM_GETTABCONTROL:
      *result = reinterpret_cast<LRESULT>(TabControl());
      return TRUE;
    case PSM_INDEXTOHWND:
      *result = wParam < pageWindows_.size() ? reinterpret_cast<LRESULT>(pageWindows_[wParam]) : 0;
      return TRUE;
    default:
      return FALSE;
  }
}

// The property sheet's own keys: Ctrl+Tab and Ctrl+Page Down choose the
// next tab, Ctrl+Shift+Tab and Ctrl+Page Up the one before, going round.
BOOL CPdfPropSheet::TranslateTabKeys(const MSG& message) {
  if (message.message != WM_KEYDOWN || GetKeyState(VK_CONTROL) >= 0) return FALSE;
  const bool tab = message.wParam == VK_TAB;
  if (!tab && message.wParam != VK_NEXT && message.wParam != VK_PRIOR) return FALSE;
  HWND tabs = TabControl();
  const int count = tabs ? static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
  if (count == 0) return FALSE;
  const bool back = tab ? GetKeyState(VK_SHIFT) < 0 : message.wParam == VK_PRIOR;
  const int next = (std::max(CurrentTab(), 0) + (back ? count - 1 : 1)) % count;
  SendMessageA(tabs, TCM_SETCURFOCUS, static_cast<WPARAM>(next), 0);
  return TRUE;
}
