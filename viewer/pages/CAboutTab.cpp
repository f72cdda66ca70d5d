#include "viewer/pages/CAboutTab.h"

#include <string>

#include "platform/base/format.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/icons.h"
#include "platform/user/resources.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/ui/WindowPlacement.h"
#include "support/ui/WindowUtilities.h"
#include "viewer/ProductVersion.h"

namespace {

// A support mail address, and a format that shows it on the second link;
// a resource library without the format has a web link there.
constexpr UINT kSupportMailAddress = 10202;
constexpr UINT kSupportMailFormat = 10203;
// The product icon of the resource library.
constexpr UINT kProductIcon = 11;

RECT ItemRect(HWND page, int id) {
  RECT rect = {};
  GetWindowRectInParent(page, GetDlgItem(page, id), &rect);
  return rect;
}

}  // namespace

BOOL CAboutTab::OnInitDialog() {
  HWND page = GetSafeHwnd();
  CentreIconAboveTitle();

  const CStringA title = CStringA(ProductInfo.AppTitleFull) + " " + GetProductVersionText();
  SetDlgItemTextA(page, kTitle, title);
  SetDlgItemTextA(page, kCopyright, ProductInfo.Copyright);

  if (ProductInfo.Compatibility & kHideWebIntro) ShowAndEnableWindow(GetDlgItem(page, kWebIntro), FALSE, FALSE);
  SetUpLinks();

  // Catches up with the size changes collected while the page had no window.
  if (pendingResize_.cx != 0 || pendingResize_.cy != 0) {
    (void)ResizeWindowBy(page, pendingResize_.cx, pendingResize_.cy, nullptr);
    // The window exists by now, so this call adds nothing: it moves control 300 off screen and
    // sets the pending size back to zero.
    OnSheetResize(0, 0);
  }
  HideControl300();
  return TRUE;
}

void CAboutTab::CentreIconAboveTitle() {
  HWND page = GetSafeHwnd();
  HWND icon = GetDlgItem(page, kIcon);
  if (icon == nullptr) return;
  if (HICON image = LoadIconA(ProductInfo.ResourceInstance, MAKEINTRESOURCEA(kProductIcon)))
    SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(image), 0);
  // Both places are measured after STM_SETICON, since a static control can take on the size of its
  // icon.
  const RECT title = ItemRect(page, kTitle);
  const RECT box = ItemRect(page, kIcon);
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  // Centres the icon over the title and halfway between the page's top and the title. With a title
  // from 20 to 220 across and its top at 60, a 32 by 32 icon goes to left 104, top 14.
  const int left = (title.left + title.right) / 2 - width / 2;
  const int top = (title.top - height) / 2;
  SetWindowPos(icon, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CAboutTab::SetUpLinks() {
  HWND page = GetSafeHwnd();
  char format[256] = "";
  // LoadStringA returns 0 for a string that is absent, which selects the web addresses below.
  if (LoadStringA(ProductInfo.ResourceInstance, kSupportMailFormat, format, sizeof format) > 0) {
    char address[128] = "";
    (void)LoadStringA(ProductInfo.ResourceInstance, kSupportMailAddress, address, sizeof address);
    // The format's one string placeholder takes the address; nothing else
    // in the text is read as a conversion.
    std::string text = format;
    const size_t placeholder = text.find("%s");
    if (placeholder != std::string::npos) text.replace(placeholder, 2, address);
    SetDlgItemTextA(page, kSecondLink, text.c_str());
    // Large enough for the longest address: 7 characters of "mailto:", up to 127 from the buffer
    // above and the closing NUL make 135.
    char mailto[160] = "";
    (void)wsprintfA(mailto, "mailto:%s", address);
    secondLink_.target.SetText(mailto);
    firstLink_.target.SetText(nullptr);
  } else {
    firstLink_.target.SetText(ProductInfo.UrlHome);
    secondLink_.target.SetText(ProductInfo.UrlSupport);
  }
  (void)firstLink_.SubclassDlgItem(kFirstLink, page);
  (void)secondLink_.SubclassDlgItem(kSecondLink, page);
  // Sizing comes last, after the second link's text may have been replaced.
  firstLink_.SizeToText();
  secondLink_.SizeToText();
}

void CAboutTab::HideControl300() { MoveWindowOffScreen(GetDlgItem(GetSafeHwnd(), kHiddenControl)); }

void CAboutTab::OnSheetResize(int dx, int dy) {
  // Changes add up until the window is made: (10, 0) followed by (5, -3) leaves (15, -3) for
  // OnInitDialog.
  if (GetSafeHwnd() == nullptr) {
    pendingResize_.cx += dx;
    pendingResize_.cy += dy;
    return;
  }
  HideControl300();
  pendingResize_ = {0, 0};
}
