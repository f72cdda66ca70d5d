// CLinksTab: the page of the viewer's sheet that decides whether web and
// mail addresses in the printed text become links in the PDF, and how the
// links look (no border, an underline or a rectangle; solid or dotted; in
// three thicknesses; in the text's colour or one of the user's), with a
// live sample of the choice. Kept in the user's product key.
//
// User-interface thread only.
#pragma once

#include "pdf/writer/LinkStyle.h"
#include "platform/base/types.h"
#include "viewer/pages/CSheetPage.h"
#include "viewer/pages/CTabChangeNotifier.h"

class CPdfPropSheet;

class CLinksTab : public CSheetPage {
 public:
  static constexpr int kTemplate = 102;
  static constexpr int kCaption = 10447;
  // The controls of template 102.
  static constexpr int kAutoLinksCheck = 3032;
  static constexpr int kBorderList = 3037;
  static constexpr int kStyleList = 3035;
  static constexpr int kSizeList = 3034;
  static constexpr int kSetColor = 3152;
  static constexpr int kColorButton = 3036;
  static constexpr int kSampleBefore = 3038;
  static constexpr int kSampleLink = 3043;
  static constexpr int kSampleAfter = 3044;
  static constexpr int kGroupFirst = 3039;
  static constexpr int kBorderLabel = 3045;
  static constexpr int kStyleLabel = 3041;
  static constexpr int kSizeLabel = 3040;
  static constexpr int kSampleLabel = 3042;
  // The colour dialog's template in the resource library.
  static constexpr UINT kColorTemplate = 1005;
  static constexpr int kCustomColorCount = 16;

  CLinksTab();

  void SetSheet(CPdfPropSheet* sheet) { sheet_ = sheet; }
  // Reads the settings; values beyond their lists' choices are taken as
  // the nearest choice.
  void LoadSettings();
  // Takes the controls' values when the page has a window and writes the
  // seven values into the user's product key, made when missing. 1, or 0
  // when a write failed.
  [[nodiscard]] int SaveSettings();
  // The look of the links, with the controls' values when the page has a
  // window; its LinkColor is 0 (none) unless SetLinkColor is on. The block
  // stays the page's.
  const LinkStyle& GetLinkStyle();

  DWORD AutoLinks = 1;
  DWORD LinkBorder = 1;
  DWORD LinkBorderStyle = 0;
  DWORD LinkBorderSize = 0;
  DWORD SetLinkColor = 0;
  COLORREF LinkColor = 0xFF0000;
  COLORREF CustomColors[kCustomColorCount];

 protected:
  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void TakeControls();
  void PutControls();
  void UpdateStates();
  void Refresh();
  void PlaceSample();
  void ChooseColour();
  void DrawSample(const DRAWITEMSTRUCT& item);
  void DrawSampleLink(HDC dc, const RECT& rect);

  CPdfPropSheet* sheet_ = nullptr;
  CTabChangeNotifier notifier_;
  LinkStyle style_ = {};
};
