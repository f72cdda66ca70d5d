// The Links page: its settings, the controls it shows for them, the colour
// choice, the live sample, and the link style reaching the PDF writer.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font_resources.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/files.h"
#include "platform/shell/shell_execute.h"
#include "platform/user/color_dialog.h"
#include "platform/user/controls.h"
#include "support/protocol/HandlerPlugin.h"
#include "support/system/settings/CUserSettingsKey.h"
#include "testing/SpoolJobs.h"
#include "tests/fixtures/TtfBuilder.h"
#include "tests/viewer/page_fixture.h"
#include "viewer/CPdfPropSheet.h"
#include "viewer/pages/CLinksTab.h"

namespace {

// White as a COLORREF. The custom colour slot checked after loading data of the wrong type is
// expected to hold it.
constexpr COLORREF kWhite = 0xFFFFFF;

// Drives the page with the messages Windows would send it, so its own handlers run. The helpers
// take the page's window, which Create returns.
class LinksPageTest : public vqxtest::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // Set after the base SetUp and before a page exists. The sample link test expects exactly this
    // string to be opened, trailing slash included.
    std::strcpy(MutableProductInfo().UrlHome, "http://www.quillmark.example/");
  }

  static void Select(HWND page, int list, int index) {
    SendDlgItemMessageA(page, list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL changes the selection without sending CBN_SELCHANGE, so the notification is
    // sent by hand. Without it the page would not hear of the new choice.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, list)));
  }
  static void Click(HWND page, int button) {
    const UINT checked = IsDlgButtonChecked(page, button);
    // CheckDlgButton sends no BN_CLICKED either. The box is flipped before the notification goes
    // out, so a handler that reads it sees the new state, as after a real click.
    CheckDlgButton(page, button, checked == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, button)));
  }

  // The sample link drawn by the page into a white bitmap of its size.
  struct Drawing {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    RECT rect;
    ~Drawing() {
      // A bitmap cannot be deleted while it is selected into a DC, so the old object goes back
      // first. The struct owns both handles, so pass it by pointer: a copy would free them twice.
      SelectObject(dc, old);
      DeleteObject(bitmap);
      DeleteDC(dc);
    }
  };
  static void DrawSampleLink(HWND page, Drawing* drawing) {
    const HWND link = GetDlgItem(page, CLinksTab::kSampleLink);
    // A client rectangle starts at 0,0, so right and bottom serve directly as the bitmap's width
    // and height.
    GetClientRect(link, &drawing->rect);
    HDC screen = GetDC(nullptr);
    drawing->dc = CreateCompatibleDC(screen);
    // Made from the screen DC, not the memory DC. A fresh memory DC holds a monochrome bitmap, and
    // one compatible with it could not keep the red the tests look for.
    drawing->bitmap = CreateCompatibleBitmap(screen, drawing->rect.right, drawing->rect.bottom);
    ReleaseDC(nullptr, screen);
    drawing->old = SelectObject(drawing->dc, drawing->bitmap);
    DRAWITEMSTRUCT item = {ODT_STATIC,  CLinksTab::kSampleLink, 0, ODA_DRAWENTIRE, 0, link,
                           drawing->dc, drawing->rect,          0};
    // WM_DRAWITEM goes to the parent of an owner-drawn control, with the control's ID in wParam.
    // SendMessage returns only after the page has drawn, so the pixels can be read at once.
    SendMessageA(page, WM_DRAWITEM, CLinksTab::kSampleLink, reinterpret_cast<LPARAM>(&item));
  }
};

TEST_F(LinksPageTest, SettingsAreReadWithinTheirChoicesAndWrittenBack) {
  {
    // The inner braces end this object's life before the page loads its settings. The values are
    // mostly out of range on purpose; LinkBorderStyle 1 is a valid one that must come through
    // unchanged.
    CUserSettingsKey user(1);
    ASSERT_TRUE(user.SetDword("AutoLinks", 7));
    ASSERT_TRUE(user.SetDword("LinkBorder", 9));
    ASSERT_TRUE(user.SetDword("LinkBorderSize", 0x7FFFFFFF));
    ASSERT_TRUE(user.SetDword("LinkBorderStyle", 1));
    ASSERT_TRUE(user.SetDword("LinkColor", 0x12345678));
    COLORREF colours[16];
    // Each slot holds its own index, so a shifted or truncated array would show: slot 15 must read
    // 15 and slot 3 must read 3.
    for (int n = 0; n < 16; ++n) colours[n] = static_cast<COLORREF>(n);
    ASSERT_TRUE(user.SetBinary("CustomColors", colours, sizeof colours));
  }
  CLinksTab page;
  page.LoadSettings();
  EXPECT_EQ(page.AutoLinks, 1u);
  EXPECT_EQ(page.LinkBorder, 2u) << "no border kind beyond the rectangle";
  EXPECT_EQ(page.LinkBorderSize, 2u) << "a huge thickness would draw as many lines";
  EXPECT_EQ(page.LinkBorderStyle, 1u);
  // Only the low 24 bits hold the colour in a COLORREF, so 0x12345678 comes back as 0x345678.
  EXPECT_EQ(page.LinkColor, 0x345678u);
  EXPECT_EQ(page.CustomColors[15], 15u);

  page.LinkBorder = 0;
  page.SetLinkColor = 1;
  ASSERT_EQ(page.SaveSettings(), 1);
  // A second object does the loading, so the values checked come from the store and not from the
  // memory of the page that saved them.
  CLinksTab again;
  again.LoadSettings();
  EXPECT_EQ(again.LinkBorder, 0u);
  EXPECT_EQ(again.SetLinkColor, 1u);
  EXPECT_EQ(again.CustomColors[3], 3u);
}

TEST_F(LinksPageTest, DefaultsAndCustomColoursOfTheWrongShape) {
  {
    CUserSettingsKey user(1);
    // A string stored where binary data is expected. The page must fall back to white instead of
    // taking the characters as colours.
    ASSERT_TRUE(user.SetString("CustomColors", "not binary"));
  }
  CLinksTab page;
  page.LoadSettings();
  EXPECT_EQ(page.AutoLinks, 1u);
  EXPECT_EQ(page.LinkBorder, 1u);
  // COLORREF keeps blue in the high byte of the three, so 0xFF0000 is blue, not red.
  EXPECT_EQ(page.LinkColor, 0xFF0000u);
  EXPECT_EQ(page.CustomColors[0], kWhite);
  const LinkStyle& style = page.GetLinkStyle();
  EXPECT_EQ(style.LinkBorder, 1);
  EXPECT_EQ(style.LinkColor, 0u) << "no colour of the user's";
  page.SetLinkColor = 1;
  // The style is asked for again after the switch is turned on: the same LinkColor that gave 0
  // before now comes through.
  EXPECT_EQ(page.GetLinkStyle().LinkColor, 0xFF0000u);
}

TEST_F(LinksPageTest, TheControlsShownFollowTheChoices) {
  CLinksTab page;
  // Set before Create, so the checks below see how the page first appears, before any choice is
  // made.
  page.LinkBorder = 0;
  const HWND hwnd = Create(page);
  ASSERT_NE(hwnd, nullptr);
  // The list entries stand for the stored values: border 0 to 2, size 0 to 2, style 0 to 1. That
  // is why Select can pass a setting's value as the index.
  EXPECT_EQ(SendDlgItemMessageA(hwnd, CLinksTab::kBorderList, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendDlgItemMessageA(hwnd, CLinksTab::kSizeList, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendDlgItemMessageA(hwnd, CLinksTab::kStyleList, CB_GETCOUNT, 0, 0), 2);
  EXPECT_TRUE(Shown(hwnd, CLinksTab::kBorderList));
  EXPECT_FALSE(Shown(hwnd, CLinksTab::kStyleList)) << "no border: no style";
  EXPECT_FALSE(Shown(hwnd, CLinksTab::kSizeLabel));
  EXPECT_FALSE(Shown(hwnd, CLinksTab::kColorButton));

  Select(hwnd, CLinksTab::kBorderList, 2);
  Select(hwnd, CLinksTab::kSizeList, 1);
  Click(hwnd, CLinksTab::kSetColor);
  EXPECT_TRUE(Shown(hwnd, CLinksTab::kStyleList));
  EXPECT_TRUE(Shown(hwnd, CLinksTab::kSizeList));
  EXPECT_TRUE(Shown(hwnd, CLinksTab::kColorButton));
  const LinkStyle& style = page.GetLinkStyle();
  EXPECT_EQ(style.LinkBorder, 2);
  EXPECT_EQ(style.LinkBorderSize, 1);
  EXPECT_EQ(style.SetLinkColor, 1);
  Picture(hwnd, "links");

  Click(hwnd, CLinksTab::kAutoLinksCheck);
  // With AutoLinks off, the controls that depend on it disappear, while the check box itself stays
  // so that links can be turned on again.
  for (int id : {CLinksTab::kGroupFirst, CLinksTab::kBorderList, CLinksTab::kSetColor, CLinksTab::kSampleLink,
                 CLinksTab::kSampleAfter})
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(hwnd, id))) << id;
  EXPECT_TRUE(Shown(hwnd, CLinksTab::kAutoLinksCheck));
  Picture(hwnd, "links_off");

  // Applying stores what the controls say.
  PSHNOTIFY apply = {{sheet_, 0, PSN_APPLY}, 0};
  SendMessageA(hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
  CUserSettingsKey user(0);
  // The fallback 9 is not a value the page would store, so a missing entry fails the test.
  // LinkBorder must still be saved as 2 although its list is hidden.
  EXPECT_EQ(user.GetDword("AutoLinks", 9), 0u);
  EXPECT_EQ(user.GetDword("LinkBorder", 9), 2u);
}

TEST_F(LinksPageTest, TheColourDialogSetsTheColourOnlyWhenAccepted) {
  CLinksTab page;
  page.SetLinkColor = 1;
  const HWND hwnd = Create(page);
  ASSERT_NE(hwnd, nullptr);
  // Answers for two dialogs in order: the first is cancelled yet carries a colour, which must not
  // reach the page; the second is accepted, and its callback checks that the custom colour control
  // exists.
  platform::ScriptColorDialogs({{false, RGB(1, 2, 3), {}}, {true, RGB(0, 128, 0), [](HWND dialog) {
                                                              EXPECT_NE(GetDlgItem(dialog, COLOR_CUSTOM1), nullptr);
                                                            }}});
  // Click is not used here because it flips a check state, which this button does not need.
  const auto click = [&] {
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(CLinksTab::kColorButton, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(hwnd, CLinksTab::kColorButton)));
  };
  click();
  EXPECT_EQ(page.LinkColor, 0xFF0000u) << "cancelled";
  click();
  EXPECT_EQ(page.LinkColor, RGB(0, 128, 0));
  const auto log = platform::ColorDialogLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].initial, 0xFF0000u);
  EXPECT_TRUE(log[0].customColours);
  EXPECT_TRUE(log[0].flags & CC_ENABLETEMPLATE);
  Picture(hwnd, "links_colour");
}

// The sample link: its lines at the rows the choice says, in the link's
// colour, dotted when asked.
TEST_F(LinksPageTest, TheSampleDrawsTheChosenBorder) {
  CLinksTab page;
  page.SetLinkColor = 1;
  page.LinkColor = RGB(255, 0, 0);
  const HWND hwnd = Create(page);
  ASSERT_NE(hwnd, nullptr);
  const COLORREF red = RGB(255, 0, 0);

  struct Case {
    const char* name;
    int border, size, style;
  };
  // The columns are border, size and style. Size is an index, so n draws n + 1 lines: 2 gives
  // three. The last case keeps size 2 to show that it has no effect without a border.
  const Case cases[] = {{"underline", 1, 0, 0},
                        {"thick underline", 1, 2, 0},
                        {"rectangle", 2, 1, 0},
                        {"dotted underline", 1, 0, 1},
                        {"none", 0, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(hwnd, CLinksTab::kBorderList, c.border);
    Select(hwnd, CLinksTab::kSizeList, c.size);
    Select(hwnd, CLinksTab::kStyleList, c.style);
    Drawing drawing = {};
    DrawSampleLink(hwnd, &drawing);
    const RECT& r = drawing.rect;
    // The middle column stays clear of the rectangle's sides. In the dotted case this very pixel
    // must fall on a dot, so the width of the sample control matters to the test.
    const int middle = r.right / 2;
    if (c.border == 1) {
      // Lines grow downwards from the third row from the bottom: size 2 fills bottom - 3, bottom -
      // 2 and bottom - 1, and bottom - 4 stays clear.
      for (int i = 0; i <= c.size; ++i) EXPECT_EQ(GetPixel(drawing.dc, middle, r.bottom - 3 + i), red) << i;
      EXPECT_NE(GetPixel(drawing.dc, middle, r.bottom - 4), red) << "above the lines";
      EXPECT_NE(GetPixel(drawing.dc, 2, r.bottom - 3), red) << "the line starts at x = 4";
    } else if (c.border == 2) {
      // The rectangle grows inwards: size 1 colours rows 0 and 1 at the top and the last two
      // columns at the right, and leaves row 2 clear.
      for (int i = 0; i <= c.size; ++i) {
        EXPECT_EQ(GetPixel(drawing.dc, middle, i), red) << "top " << i;
        EXPECT_EQ(GetPixel(drawing.dc, r.right - 1 - i, r.bottom / 2), red) << "right " << i;
      }
      EXPECT_NE(GetPixel(drawing.dc, middle, c.size + 1), red);
    } else {
      EXPECT_NE(GetPixel(drawing.dc, middle, r.bottom - 3), red);
      EXPECT_NE(GetPixel(drawing.dc, middle, 0), red);
    }
    if (c.style == 1) {
      int gaps = 0;
      // Counts the pixels along the first line that are not red, leaving out 4 at each end where
      // no line is expected.
      for (int x = 4; x < r.right - 4; ++x) gaps += GetPixel(drawing.dc, x, r.bottom - 3) != red;
      EXPECT_GT(gaps, 0) << "dotted";
    }
  }

  // The sample link opens the home page.
  platform::ClearShellExecuteLog();
  // The log was cleared just before, so the single entry expected below can only come from this
  // click.
  SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(CLinksTab::kSampleLink, STN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(hwnd, CLinksTab::kSampleLink)));
  const auto opened = platform::ShellExecuteLog();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].file, "http://www.quillmark.example/");
}

// A job with a web address converted with each style: the link annotation
// and its border as the page says, and no link without AutoLinks.
class LinksReachThePdfTest : public LinksPageTest {
 protected:
  void SetUp() override {
    LinksPageTest::SetUp();
    InstallReader();
  }
  // Returns the bytes of the PDF, or a message when a step fails. The caller's check for "%PDF-"
  // catches both and prints the message.
  std::string Convert(const CLinksTab& settings) {
    SpoolBuilderJob();
    CPdfPropSheet sheet("Vellumpage PDF", nullptr, HANDLER_MODE_PROPERTIES);
    CLinksTab& links = sheet.GetLinksPage();
    // The sheet has its own links page, so the settings are copied into it field by field. A new
    // setting must be added here too, or the conversion will not see it.
    links.AutoLinks = settings.AutoLinks;
    links.LinkBorder = settings.LinkBorder;
    links.LinkBorderSize = settings.LinkBorderSize;
    links.LinkBorderStyle = settings.LinkBorderStyle;
    links.SetLinkColor = settings.SetLinkColor;
    links.LinkColor = settings.LinkColor;
    VqJob job = {};
    job.Version = VqJob::kVersion;
    std::strcpy(job.FileName, "C:\\link.spl");
    if (!sheet.CollectedJobs().Add(job)) return "job not collected";
    // The font must stay registered until the conversion ends. It is removed before the result is
    // looked at, so a failed conversion does not leave it behind for the next case.
    const int converted = sheet.ConvertCollectedJobs("C:\\link.pdf");
    (void)RemoveFontResourceA("C:\\Fonts\\linktest.ttf");
    if (!converted) return "not converted: " + Reports();
    std::ifstream file(HostPath("C:\\link.pdf"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  // Returns void because ASSERT_GT needs it. A failed assertion leaves only this function, and
  // Convert carries on.
  void SpoolBuilderJob() {
    fixtures::SpoolBuilder builder(fixtures::JobOptions{});
    builder.StartDoc();
    const uint32_t brush = builder.Brush(0, 0x3366CC);
    // A face whose own codes show the text (a cmap without shared
    // subtables): the writer makes links of such text only.
    fixtures::TextFontSpec spec;
    // Holds every character of the text written below. Another text may need more letters here.
    spec.characters = u" Vadeiklmopqrstuwxy.";
    const fixtures::Bytes bytes = fixtures::TextFont(spec);
    (void)CreateDirectoryA("C:\\Fonts", nullptr);
    WriteMachineFile("C:\\Fonts\\linktest.ttf", bytes);
    // AddFontResourceA returns the number of fonts added, so 0 means that the file was not
    // accepted.
    ASSERT_GT(AddFontResourceA("C:\\Fonts\\linktest.ttf"), 0);
    fixtures::FontRecord face;
    face.face = "Text Test";
    const uint32_t font = builder.Font(face);
    fixtures::WriteTextPage(builder, fixtures::PageSetup(), brush, font, {u"Visit www.quillmark.example today"},
                            fixtures::TextPagesImage());
    builder.EndDoc();
    // The path must match the FileName that Convert puts into the job.
    WriteMachineFile("C:\\link.spl", builder.Finish(fixtures::TrailerContents{}));
  }
};

TEST_F(LinksReachThePdfTest, EachStyleGivesItsAnnotation) {
  struct Case {
    const char* name;
    DWORD autoLinks, border, size, style, setColour;
    const char* expected;  // the annotation's border and colour lines; null: no link
  };
  // Size is an index again: 1 gives a border width of 2, and 0 gives 1. Dotted adds the dash array
  // [3]. Green 128 of 255 is written as 0.5. Each expected text is one unbroken run, so a /C line
  // between /Border and /H would fail the cases without a colour. An underline leaves the
  // annotation itself with border width 0.
  const Case cases[] = {
      // Without a colour of their own the border has the viewer's (black, as
      // the page's sample shows it), whatever LinkColor holds.
      {"rectangle", 1, 2, 1, 0, 0, "/Border [0 0 2]\n/H /I"},
      {"dotted rectangle in green", 1, 2, 0, 1, 1, "/Border [0 0 1 [3]]\n/C [0 0.5 0]\n/H /I"},
      {"underline", 1, 1, 2, 0, 0, "/Border [0 0 0]\n/H /I"},
      {"no border", 1, 0, 0, 0, 0, "/Border [0 0 0]\n/H /I"},
      {"no links", 0, 2, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLinksTab settings;
    settings.AutoLinks = c.autoLinks;
    settings.LinkBorder = c.border;
    settings.LinkBorderSize = c.size;
    settings.LinkBorderStyle = c.style;
    settings.SetLinkColor = c.setColour;
    settings.LinkColor = RGB(0, 128, 0);
    const std::string pdf = Convert(settings);
    ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0) << pdf;
    if (!c.expected) {
      // This case asks for a rectangle, yet with AutoLinks off there must be no annotation at all.
      EXPECT_EQ(pdf.find("/Subtype /Link"), std::string::npos);
      continue;
    }
    EXPECT_NE(pdf.find("/URI (http://www.quillmark.example)"), std::string::npos);
    const size_t link = pdf.find("/Subtype /Link");
    ASSERT_NE(link, std::string::npos);
    // The search starts at the link's subtype, so the same text earlier in the file cannot satisfy
    // it.
    EXPECT_NE(pdf.find(c.expected, link), std::string::npos) << pdf.substr(link, 200);
  }
}

}  // namespace
