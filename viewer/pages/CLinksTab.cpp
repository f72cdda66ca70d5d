/*
 * Runs the settings page for how links look: whether they are made automatically, their border,
 * line style, thickness and colour, with a live sample. The member values are the centre:
 * LoadSettings fills them, PutControls shows them, and TakeControls reads them back before they
 * are saved, handed out or drawn. A change in a control goes through Refresh, which adjusts the
 * other controls, repaints the sample and tells the notifier. The colours sit in no control, so
 * ChooseColour sets the link colour directly. Load the settings before the dialog is created,
 * since OnInitDialog shows whatever the members hold.
 */
#include "viewer/pages/CLinksTab.h"

#include <algorithm>
#include <string>

#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_extent.h"
#include "platform/gdi/text_out.h"
#include "platform/user/controls.h"
#include "platform/user/cursor.h"
#include "platform/user/dialog.h"
#include "platform/user/painting.h"
#include "platform/user/window.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/ResourceStrings.h"
#include "support/gdi/OwnedGdi.h"
#include "support/system/SystemServices.h"
#include "support/system/settings/CUserSettingsKey.h"
#include "support/ui/WindowUtilities.h"
#include "support/ui/dialogs/CColorDialogEx.h"
#include "support/ui/dialogs/CStaticLink.h"
#include "support/ui/dialogs/ListUtilities.h"

namespace {

// These names identify the stored values; after renaming one, LoadSettings no longer finds what
// was saved and uses the default.
constexpr char kAutoLinks[] = "AutoLinks";
constexpr char kLinkBorder[] = "LinkBorder";
constexpr char kLinkBorderStyle[] = "LinkBorderStyle";
constexpr char kLinkBorderSize[] = "LinkBorderSize";
constexpr char kSetLinkColor[] = "SetLinkColor";
constexpr char kLinkColor[] = "LinkColor";
constexpr char kCustomColors[] = "CustomColors";

// The largest index of each list: no border, underline, rectangle; solid,
// dotted; one to three lines.
constexpr DWORD kLastBorder = 2;
constexpr DWORD kLastStyle = 1;
constexpr DWORD kLastSize = 2;

// The sample link's text: the home page followed by a full stop.
std::string SampleLinkText() { return std::string(ProductInfo.UrlHome) + "."; }

// `before` is put in front of the loaded text; callers use it for the space that separates the
// last piece from the link.
std::string SampleText(StringId id, const char* before = "") {
  char text[256] = "";
  return before + std::string(LoadStringArgs(text, sizeof text, id));
}

int ListIndex(HWND page, int id, DWORD fallback) {
  const LRESULT index = SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
  // With nothing selected in the list, the value held so far stays.
  return index == CB_ERR ? static_cast<int>(fallback) : static_cast<int>(index);
}

}  // namespace

// The custom colours are white until LoadSettings finds saved ones.
CLinksTab::CLinksTab() : CSheetPage(kTemplate, kCaption) { std::fill_n(CustomColors, kCustomColorCount, 0xFFFFFF); }

void CLinksTab::LoadSettings() {
  CUserSettingsKey user(0);
  AutoLinks = user.GetDword(kAutoLinks, 1) != 0 ? 1 : 0;
  // A value from elsewhere that no list offers would draw the sample (and
  // the links) with as many lines as it says.
  LinkBorder = std::min(user.GetDword(kLinkBorder, 1), kLastBorder);
  LinkBorderStyle = std::min(user.GetDword(kLinkBorderStyle, 0), kLastStyle);
  // A stored 7 becomes 2, which DrawSampleLink draws as three lines.
  LinkBorderSize = std::min(user.GetDword(kLinkBorderSize, 0), kLastSize);
  // Any nonzero value becomes 1, because UpdateStates and DrawSampleLink compare with 1.
  SetLinkColor = user.GetDword(kSetLinkColor, 0) != 0 ? 1 : 0;
  // A COLORREF keeps blue in its third byte, so the default is pure blue. The mask drops the top
  // byte, which is no part of an RGB colour.
  LinkColor = user.GetDword(kLinkColor, 0xFF0000) & 0xFFFFFF;
  // Read into a local array first, so that a failed read leaves the members as they were.
  COLORREF colours[kCustomColorCount];
  if (user.GetBinaryInto(kCustomColors, colours, sizeof colours)) std::copy_n(colours, kCustomColorCount, CustomColors);
}

int CLinksTab::SaveSettings() {
  CUserSettingsKey user(1);
  if (user.GetHandle() == nullptr) return 0;
  // Before the page has a window the members are saved as they stand.
  if (GetSafeHwnd() != nullptr) TakeControls();
  // The results are joined with & rather than &&, so each value is written even after an earlier
  // one failed; a single 0 makes the result 0.
  int written = user.SetDword(kAutoLinks, AutoLinks);
  written &= user.SetDword(kLinkBorder, LinkBorder);
  written &= user.SetDword(kLinkBorderStyle, LinkBorderStyle);
  written &= user.SetDword(kLinkBorderSize, LinkBorderSize);
  written &= user.SetDword(kSetLinkColor, SetLinkColor);
  written &= user.SetDword(kLinkColor, LinkColor);
  written &= user.SetBinary(kCustomColors, CustomColors, sizeof CustomColors);
  return written;
}

// Refills and returns the same member on each call, so a reference kept by the caller changes with
// the next call.
const LinkStyle& CLinksTab::GetLinkStyle() {
  if (GetSafeHwnd() != nullptr) TakeControls();
  style_.LinkBorder = static_cast<int32_t>(LinkBorder);
  style_.LinkBorderSize = static_cast<int32_t>(LinkBorderSize);
  style_.LinkBorderStyle = static_cast<int32_t>(LinkBorderStyle);
  style_.SetLinkColor = static_cast<int32_t>(SetLinkColor);
  // The writer colours a rectangle's border whenever it has a colour; the
  // sample shows it black without one of the user's, and so shall the PDF.
  style_.LinkColor = SetLinkColor ? LinkColor : 0;
  return style_;
}

void CLinksTab::TakeControls() {
  HWND page = GetSafeHwnd();
  AutoLinks = IsDlgButtonChecked(page, kAutoLinksCheck) == BST_CHECKED ? 1 : 0;
  SetLinkColor = IsDlgButtonChecked(page, kSetColor) == BST_CHECKED ? 1 : 0;
  LinkBorder = static_cast<DWORD>(ListIndex(page, kBorderList, LinkBorder));
  LinkBorderStyle = static_cast<DWORD>(ListIndex(page, kStyleList, LinkBorderStyle));
  LinkBorderSize = static_cast<DWORD>(ListIndex(page, kSizeList, LinkBorderSize));
}

void CLinksTab::PutControls() {
  HWND page = GetSafeHwnd();
  CheckDlgButton(page, kAutoLinksCheck, AutoLinks ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, kSetColor, SetLinkColor ? BST_CHECKED : BST_UNCHECKED);
  // The lists must be filled by now, as an index can only be selected if its entry exists. Setting
  // controls this way sends no click or selection-change notice, so Refresh is not triggered.
  SendDlgItemMessageA(page, kBorderList, CB_SETCURSEL, LinkBorder, 0);
  SendDlgItemMessageA(page, kStyleList, CB_SETCURSEL, LinkBorderStyle, 0);
  SendDlgItemMessageA(page, kSizeList, CB_SETCURSEL, LinkBorderSize, 0);
}

BOOL CLinksTab::OnInitDialog() {
  HWND page = GetSafeHwnd();
  FillComboWithStrings(GetDlgItem(page, kBorderList), kStrLinkBorderNone, kStrLinkBorderRectangle, -1);
  FillComboWithStrings(GetDlgItem(page, kStyleList), kStrLinkStyleSolid, kStrLinkStyleDotted, -1);
  FillComboWithStrings(GetDlgItem(page, kSizeList), kStrLinkSizeThin, kStrLinkSizeThick, -1);
  PutControls();
  notifier_.Init(sheet_, page);
  PlaceSample();
  // Comes after PutControls because it first reads the controls back into the members.
  UpdateStates();
  return TRUE;
}

BOOL CLinksTab::OnApply() {
  (void)SaveSettings();
  return TRUE;
}

// The three pieces of the sample side by side at their texts' sizes (the
// link's with room for its border), the line centred in the link group.
void CLinksTab::PlaceSample() {
  HWND page = GetSafeHwnd();
  HWND pieces[3] = {GetDlgItem(page, kSampleBefore), GetDlgItem(page, kSampleLink), GetDlgItem(page, kSampleAfter)};
  if (!pieces[0] || !pieces[1] || !pieces[2]) return;
  const std::string texts[3] = {SampleText(kStrLinkSampleBefore), SampleLinkText(),
                                SampleText(kStrLinkSampleAfter, " ")};
  HDC dc = GetDC(page);
  // Without a font set for the page, the text is measured in the font the device context already
  // has.
  const auto font = reinterpret_cast<HFONT>(SendMessageA(page, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE sizes[3] = {};
  for (int n = 0; n < 3; ++n)
    (void)GetTextExtentPoint32A(dc, texts[n].c_str(), static_cast<int>(texts[n].size()), &sizes[n]);
  if (old) SelectObject(dc, old);
  ReleaseDC(page, dc);
  // Taken before the border room is added, so that the text alone is centred.
  const int width = sizes[0].cx + sizes[1].cx + sizes[2].cx;
  // The link piece has room for its border; its text starts 4 pixels in,
  // where the first piece's text ends.
  sizes[1].cx += 8;
  sizes[1].cy += 8;

  RECT first = {};
  (void)GetChildWindowRect(pieces[0], &first);
  RECT group = {};
  (void)GetChildWindowRect(GetDlgItem(page, kGroupFirst), &group);
  // The link's window starts 4 pixels left of its text and 4 above the line, so the three texts
  // join without a gap. With text widths 50, 80 and 30 in a group from 0 to 300, x starts at 70;
  // the link's window goes to 116 with width 88, its text to 120, and the last piece to 200.
  int x = (group.left + group.right - width) / 2;
  const int tops[3] = {first.top, first.top - 4, first.top};
  for (int n = 0; n < 3; ++n) {
    (void)PlaceWindow(pieces[n], n == 1 ? x - 4 : x, tops[n], sizes[n].cx, sizes[n].cy, nullptr);
    x += n == 1 ? sizes[n].cx - 8 : sizes[n].cx;
  }
}

void CLinksTab::UpdateStates() {
  HWND page = GetSafeHwnd();
  // The states below depend on the members, so the current choices are taken first.
  TakeControls();
  if (AutoLinks) {
    auto show = [page](int id, bool on) { ShowAndEnableWindow(GetDlgItem(page, id), on ? TRUE : FALSE, -1); };
    for (int id :
         {kGroupFirst, kBorderLabel, kBorderList, kSetColor, kSampleLabel, kSampleBefore, kSampleLink, kSampleAfter})
      show(id, true);
    // Style and thickness have a meaning only with a border, and the colour button only with a
    // colour of the user's own.
    for (int id : {kStyleLabel, kStyleList, kSizeLabel, kSizeList}) show(id, LinkBorder != 0);
    show(kColorButton, SetLinkColor == 1);
  } else {
    // Every control of the link group, in tab order.
    HWND last = GetDlgItem(page, kSampleAfter);
    // Follows the window order from the group box to the last sample piece, so the dialog template
    // must keep the group's controls together between these two. A control added there is switched
    // off here but must also join a list above to come back.
    for (HWND control = GetDlgItem(page, kGroupFirst); control; control = GetWindow(control, GW_HWNDNEXT)) {
      ShowAndEnableWindow(control, FALSE, FALSE);
      if (control == last) break;
    }
  }
  InvalidateRect(page, nullptr, TRUE);
}

void CLinksTab::Refresh() {
  UpdateStates();
  // No erasing is asked for, as DrawSampleLink has the background painted itself.
  InvalidateRect(GetDlgItem(GetSafeHwnd(), kSampleLink), nullptr, FALSE);
  notifier_.NotifyChanged(CTabChangeNotifier::kStartNow);
}

void CLinksTab::ChooseColour() {
  CColorDialogEx dialog(LinkColor, CustomColors, GetSafeHwnd(), kColorTemplate);
  // Cancelling keeps the old colour and reports no change.
  if (dialog.DoModal() != IDOK) return;
  LinkColor = dialog.GetColor();
  Refresh();
}

void CLinksTab::DrawSample(const DRAWITEMSTRUCT& item) {
  // The pieces were measured in the page's font.
  const HGDIOBJ oldFont =
      SelectObject(item.hDC, reinterpret_cast<HGDIOBJ>(SendMessageA(GetSafeHwnd(), WM_GETFONT, 0, 0)));
  SetBkMode(item.hDC, TRANSPARENT);
  if (item.CtlID == kSampleLink) {
    DrawSampleLink(item.hDC, item.rcItem);
  } else if (item.CtlID == kSampleBefore || item.CtlID == kSampleAfter) {
    // Must be the same texts as in PlaceSample, which sized the pieces from them.
    const std::string text =
        item.CtlID == kSampleBefore ? SampleText(kStrLinkSampleBefore) : SampleText(kStrLinkSampleAfter, " ");
    SetTextColor(item.hDC, 0);
    (void)TextOutA(item.hDC, 0, 0, text.c_str(), static_cast<int>(text.size()));
  }
  if (oldFont) SelectObject(item.hDC, oldFont);
}

void CLinksTab::DrawSampleLink(HDC dc, const RECT& rect) {
  // Clears the border drawn last time, which may have been thicker or of another kind.
  SendMessageA(GetDlgItem(GetSafeHwnd(), kSampleLink), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  TakeControls();
  // Black without a colour of the user's, as in GetLinkStyle.
  const COLORREF colour = SetLinkColor == 1 ? LinkColor : 0;
  const std::string text = SampleLinkText();
  SetTextColor(dc, colour);
  (void)TextOutA(dc, 4, 4, text.c_str(), static_cast<int>(text.size()));
  if (LinkBorder == 0) return;

  // Width 0 gives a line one pixel wide. Dotted pens need that, so thicker borders are drawn as
  // several lines side by side.
  const OwnedPen pen(CreatePen(LinkBorderStyle == 1 ? PS_DOT : PS_SOLID, 0, colour));
  const HGDIOBJ oldPen = SelectObject(dc, pen.get());
  const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const int lines = static_cast<int>(LinkBorderSize) + 1;
  for (int i = 0; i < lines; ++i) {
    // An underline runs below the text, over its width only: for a piece 88 by 24 it covers x from
    // 4 to 83, with its lines at y 21, 22 and 23. A rectangle nests its lines inwards, the first
    // with corners (0, 0) and (87, 23), the second (1, 1) and (86, 22). Three lines still fit in
    // the 4-pixel margin, clear of the text.
    if (LinkBorder == 1) {
      (void)MoveToEx(dc, 4, rect.bottom - 3 + i, nullptr);
      (void)LineTo(dc, rect.right - 4, rect.bottom - 3 + i);
    } else {
      (void)MoveToEx(dc, rect.left + i, rect.top + i, nullptr);
      (void)LineTo(dc, rect.right - 1 - i, rect.top + i);
      (void)LineTo(dc, rect.right - 1 - i, rect.bottom - 1 - i);
      (void)LineTo(dc, rect.left + i, rect.bottom - 1 - i);
      (void)LineTo(dc, rect.left + i, rect.top + i);
    }
  }
  SelectObject(dc, oldBrush);
  // The pen must be out of the device context before `pen` deletes it at the end of the function.
  SelectObject(dc, oldPen);
}

BOOL CLinksTab::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND page = GetSafeHwnd();
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if ((id == kAutoLinksCheck || id == kSetColor) && code == BN_CLICKED) {
        Refresh();
      } else if ((id == kBorderList || id == kStyleList || id == kSizeList) && code == CBN_SELCHANGE) {
        Refresh();
      } else if (id == kColorButton && code == BN_CLICKED) {
        ChooseColour();
      } else if (id == kSampleLink && code == STN_CLICKED) {
        (void)ShellOpenFile(ProductInfo.UrlHome, page);
      } else {
        return FALSE;
      }
      return TRUE;
    }
    case WM_DRAWITEM:
      DrawSample(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      // A dialog hands a message's result back through DWLP_MSGRESULT; the TRUE returned only says
      // that the message was handled.
      SetWindowLongPtrA(page, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == GetDlgItem(page, kSampleLink)) {
        // If the cursor cannot be loaded, the message counts as unhandled and the default cursor
        // applies.
        if (HCURSOR cursor = LoadCursorA(ProductInfo.ResourceInstance, MAKEINTRESOURCEA(kLinkCursorId))) {
          SetCursor(cursor);
          SetWindowLongPtrA(page, DWLP_MSGRESULT, TRUE);
          return TRUE;
        }
      }
      return FALSE;
    case WM_TIMER:
      // Only the notifier's own timer is handled here; other timers are passed on as unhandled.
      if (wParam != CTabChangeNotifier::kTimer) return FALSE;
      notifier_.OnTimer();
      return TRUE;
    default:
      return FALSE;
  }
}
