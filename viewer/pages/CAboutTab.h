// CAboutTab: the last page of the viewer's sheet and the one every handler
// mode shows (so also the page lent to the printer's device sheet): the
// product's icon, title and version, the copyright line and two links, one
// to the product's web site and one for support, the latter a mail link
// where the resource library has a support mail format (string 10203).
//
// User-interface thread only.
#pragma once

#include "platform/base/types.h"
#include "support/ui/dialogs/CStaticLink.h"
#include "viewer/pages/CSheetPage.h"

class CAboutTab : public CSheetPage {
 public:
  static constexpr int kTemplate = 302;
  static constexpr int kCaption = 10326;
  // The controls of template 302.
  static constexpr int kTitle = 149;
  static constexpr int kIcon = 3087;
  static constexpr int kCopyright = 317;
  static constexpr int kWebIntro = 3085;
  static constexpr int kFirstLink = 193;
  static constexpr int kSecondLink = 192;
  static constexpr int kHiddenControl = 300;
  // The Compatibility bit that hides the line above the links.
  static constexpr DWORD kHideWebIntro = 0x20;

  CAboutTab() : CSheetPage(kTemplate, kCaption) {}

  // The sheet's window changed size by dx, dy: a page without a window
  // takes the change when it is made.
  void OnSheetResize(int dx, int dy);

  // The addresses the links open (empty until the window is made).
  const CString& GetFirstLinkTarget() const { return firstLink_.target.GetText(); }
  const CString& GetSecondLinkTarget() const { return secondLink_.target.GetText(); }

 protected:
  BOOL OnInitDialog() override;

 private:
  void CentreIconAboveTitle();
  void SetUpLinks();
  void HideControl300();

  CStaticLink firstLink_;
  CStaticLink secondLink_;
  SIZE pendingResize_ = {0, 0};
};
