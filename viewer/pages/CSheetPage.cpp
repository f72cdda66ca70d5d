/*
 * Connects a C++ page object to its property sheet dialog. Describe hands the object's address to
 * the sheet, DialogProc stores it in the window at WM_INITDIALOG, and later messages go through it
 * to the virtual handlers until WM_NCDESTROY breaks the link.
 */
#include "viewer/pages/CSheetPage.h"

#include "platform/user/dialog.h"
#include "platform/user/window.h"

CSheetPage::~CSheetPage() {
  // A page whose object goes first must not leave its window calling it.
  if (hwnd_ != nullptr) {
    // Cut before the window is destroyed, so DialogProc finds no page and calls no handler of the
    // derived part, which is already gone.
    SetWindowLongPtrA(hwnd_, DWLP_USER, 0);
    (void)DestroyWindow(hwnd_);
  }
}

PROPSHEETPAGEA CSheetPage::Describe(HINSTANCE resources) {
  PROPSHEETPAGEA page = {};
  page.dwSize = sizeof(page);
  page.dwFlags = PSP_USETITLE;
  page.hInstance = resources;
  page.pszTemplate = MAKEINTRESOURCEA(templateId_);
  page.pszTitle = MAKEINTRESOURCEA(captionId_);
  page.pfnDlgProc = DialogProc;
  // The object must stay at this address until the sheet has created the page.
  page.lParam = reinterpret_cast<LPARAM>(this);
  return page;
}

BOOL CSheetPage::OnMessage(UINT, WPARAM, LPARAM) { return FALSE; }

void CSheetPage::SetModified(BOOL changed) {
  HWND sheet = hwnd_ != nullptr ? GetParent(hwnd_) : nullptr;
  if (sheet != nullptr) {
    SendMessageA(sheet, changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(hwnd_), 0);
  }
}

CStringA CSheetPage::ItemText(int id) const {
  const HWND item = hwnd_ != nullptr ? GetDlgItem(hwnd_, id) : nullptr;
  if (item == nullptr) return CStringA();
  CStringA text;
  const int length = GetWindowTextLengthA(item);
  char* buffer = text.GetBuffer(length);
  GetWindowTextA(item, buffer, length + 1);
  text.ReleaseBuffer();
  return text;
}

BOOL CSheetPage::OnNotify(const NMHDR& header) {
  LRESULT result = 0;
  switch (header.code) {
    case PSN_SETACTIVE:
      OnSetActive();
      break;
    case PSN_KILLACTIVE:
      // The sheet reads TRUE as a refusal to leave, the reverse of OnKillActive's answer.
      result = OnKillActive() ? FALSE : TRUE;
      break;
    case PSN_APPLY:
      result = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
      break;
    case PSN_RESET:
      OnReset();
      break;
    default:
      return FALSE;
  }
  // A dialog procedure's return value only says that the message was handled; the sheet reads the
  // answer from this slot.
  SetWindowLongPtrA(hwnd_, DWLP_MSGRESULT, result);
  return TRUE;
}

INT_PTR CALLBACK CSheetPage::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* description = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
    auto* page = reinterpret_cast<CSheetPage*>(description->lParam);
    SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
    page->hwnd_ = hwnd;
    return page->OnInitDialog();
  }
  auto* page = reinterpret_cast<CSheetPage*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no page is stored yet.
  if (page == nullptr) {
    return FALSE;
  }
  if (message == WM_NCDESTROY) {
    page->hwnd_ = nullptr;
    SetWindowLongPtrA(hwnd, DWLP_USER, 0);
    return FALSE;
  }
  if (message == WM_NOTIFY && page->OnNotify(*reinterpret_cast<const NMHDR*>(lParam))) {
    return TRUE;
  }
  return page->OnMessage(message, wParam, lParam);
}
