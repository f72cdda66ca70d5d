// The page view's drawing over the real reader library: a page drawn by
// the view against the same page drawn by the reader directly, the sheet's
// geometry, deleted pages, the sample sheet and the page's text.
#include "viewer/CPageView.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/spool/TextRecords.h"
#include "platform/base/clock.h"
#include "platform/base/memory.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/png.h"
#include "platform/user/clipboard.h"
#include "platform/user/cursor.h"
#include "platform/user/menu.h"
#include "platform/user/metrics.h"
#include "platform/user/painting.h"
#include "platform/user/scroll_bars.h"
#include "platform/user/system_parameters.h"
#include "platform/user/window.h"
#include "support/base/ProductInfo.h"
#include "support/gdi/OwnedGdi.h"
#include "support/system/CGlobalBuffer.h"
#include "support/ui/WindowPlacement.h"
#include "testing/SpoolBuilder.h"
#include "testing/SpoolJobs.h"
#include "tests/viewer/reader_fixture.h"
#include "viewer/CSpoolFileList.h"
#include "viewer/HookContext.h"
#include "viewer/ReaderTable.h"

namespace {

// A 32-bit top-down surface of its own, white, with a DC drawing on it.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    dc_.reset(CreateCompatibleDC(nullptr));
    selected_ = SelectedObject(dc_.get(), bitmap_.get());
    bits_ = static_cast<const uint32_t*>(bits);
    RECT all{0, 0, width, height};
    FillRect(dc_.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }

  HDC dc() const { return dc_.get(); }
  // 0x00RRGGBB
  uint32_t At(int x, int y) const { return bits_[y * width_ + x] & 0xFFFFFF; }
  int CountIn(const RECT& rect, uint32_t colour) const {
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.right; ++x) count += At(x, y) == colour ? 1 : 0;
    return count;
  }
  void Write(const std::string& name) const {
    const std::string folder = VQX_TEST_PICTURES;
    mkdir(folder.c_str(), 0755);
    EXPECT_TRUE(WriteDcPng(dc_.get(), (folder + "/" + name + ".png").c_str()));
  }

 private:
  int width_, height_;
  OwnedBitmap bitmap_;
  OwnedDC dc_;
  SelectedObject selected_;
  const uint32_t* bits_ = nullptr;
};

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kRed = 0xFF0000;

class PageViewTest : public vqxtest::ReaderLibraryTest {
 protected:
  void SetUp() override {
    ReaderLibraryTest::SetUp();
    InstallReader();
  }

  // A three-page job of text pages in `document_`.
  void OpenThreePages() {
    WriteMachineFile("C:\\three.spl", fixtures::TextPagesJob(3));
    ASSERT_EQ(document_.OpenFile("C:\\three.spl", 1, 0, nullptr), 1) << Reports();
  }

  CSpoolFileList document_;
};

// At 100 % the page area of the sheet is the reader's own drawing of the
// page into that rectangle, pixel for pixel; the sheet around it is white
// with a black frame.
TEST_F(PageViewTest, DrawsThePageAsTheReaderDoes) {
  OpenThreePages();
  CPageView view;
  view.SetDocument(&document_);
  view.SetZoomLevel(kZoom100);
  Canvas byView(900, 1100);
  ASSERT_TRUE(view.PaintSheet(byView.dc(), 0, 1, nullptr, kSheetToDc, nullptr, nullptr));
  byView.Write("viewer_pageview_page2_100");

  const SheetGeometry geometry = ComputeSheetGeometry(view.GetPaper(), kZoom100, RECT{}, true, 96, 96);
  EXPECT_EQ(geometry.sheet.right, 816) << "letter at 96 dpi";
  EXPECT_EQ(geometry.pageArea.left, 12) << "an eighth of an inch";
  Canvas direct(900, 1100);
  CPageRef ref;
  ASSERT_TRUE(view.GetPageRef(1, &ref));
  ASSERT_EQ(vq::VqDrawPage(ref.file->GetHandle(), static_cast<UINT>(ref.page), direct.dc(), &geometry.pageArea, 1, 0,
                           nullptr),
            1);

  int differing = 0, inked = 0;
  const RECT& area = geometry.pageArea;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      differing += byView.At(x, y) != direct.At(x, y) ? 1 : 0;
      inked += direct.At(x, y) != kWhite ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(inked, 1000) << "the page has content";
  EXPECT_EQ(byView.At(0, 500), kBlack) << "frame";
  EXPECT_EQ(byView.At(815, 500), kBlack) << "frame";
  EXPECT_EQ(byView.At(5, 500), kWhite) << "sheet fill";
  EXPECT_EQ(byView.At(850, 500), kWhite) << "outside the sheet nothing is drawn";
}

// A page on a custom paper (5 x 10 inches at 300 dpi) is drawn on a sheet
// of its own size, not stretched over the view's letter paper; a page on a
// standard form takes that form.
TEST_F(PageViewTest, SheetTakesThePagesOwnPaper) {
  fixtures::JobOptions options;
  options.resolution = 300;
  fixtures::SpoolBuilder builder(options);
  builder.StartDoc();
  const uint32_t brush = builder.Brush(0, 0x3366CC);
  const uint32_t font = builder.Font(fixtures::FontRecord());
  fixtures::PageSetup custom;
  custom.paperId = 256;
  custom.paperWidth = 1500;
  custom.paperLength = 3000;
  custom.pageRect = {0, 0, 1500, 3000};
  fixtures::WriteTextPage(builder, custom, brush, font, {u"custom"}, fixtures::TextPagesImage());
  fixtures::PageSetup a4;
  a4.paperId = 9;
  fixtures::WriteTextPage(builder, a4, brush, font, {u"a4"}, fixtures::TextPagesImage());
  builder.EndDoc();
  WriteMachineFile("C:\\papers.spl", builder.Finish(fixtures::TrailerContents()));
  ASSERT_EQ(document_.OpenFile("C:\\papers.spl", 1, 0, nullptr), 1) << Reports();
  CPageView view;
  view.SetDocument(&document_);
  view.SetZoomLevel(kZoom100);
  const struct {
    int sheet;
    int width, height;  // pixels at 96 dpi
  } cases[] = {{0, 480, 960}, {1, 794, 1123}};
  for (const auto& c : cases) {
    Canvas canvas(1000, 1200);
    ASSERT_TRUE(view.PaintSheet(canvas.dc(), 0, c.sheet, nullptr, kSheetToDc, nullptr, nullptr));
    canvas.Write("viewer_pageview_paper_" + std::to_string(c.sheet + 1));
    EXPECT_EQ(canvas.At(c.width - 1, 400), kBlack) << "right edge of sheet " << c.sheet;
    EXPECT_EQ(canvas.At(c.width + 1, 400), kWhite) << "beyond sheet " << c.sheet;
    EXPECT_EQ(canvas.At(200, c.height - 1), kBlack) << "bottom edge of sheet " << c.sheet;
    EXPECT_EQ(canvas.At(200, c.height + 1), kWhite) << "below sheet " << c.sheet;
  }
  EXPECT_EQ(view.GetPaper().id, 1) << "the view keeps its own paper";
}

TEST_F(PageViewTest, SheetGeometryFollowsLevelPaperAndWindow) {
  const ViewPaper letter{1, 215900, 279400, 1};
  const ViewPaper letterLandscape{1, 215900, 279400, 2};
  const struct {
    const char* what;
    ViewPaper paper;
    int level;
    RECT client;
    bool child;
    RECT sheet, pageArea;
    int displayedHeight, sheetHeight;
  } cases[] = {
      {"100 %", letter, kZoom100 | kZoomBySelf, {}, true, {0, 0, 816, 1056}, {12, 12, 804, 1044}, 1056, 1056},
      {"200 %", letter, kZoom200, {}, true, {0, 0, 1632, 2112}, {24, 24, 1608, 2088}, 2112, 1056},
      {"400 %", letter, kZoom400, {}, true, {0, 0, 3264, 4224}, {48, 48, 3216, 4176}, 4224, 1056},
      {"landscape 100 %", letterLandscape, kZoom100, {}, true, {0, 0, 1056, 816}, {12, 12, 1044, 804}, 816, 816},
      // Normal: the client less 4 pixels each side, the sheet fitted to its
      // width and centred in its height.
      {"normal, child", letter, kZoomBySelf, {0, 0, 408, 536}, true, {4, 9, 404, 527}, {10, 15, 398, 521}, 518, 1056},
      {"fit, popup", letter, kZoomFit, {0, 0, 600, 528}, false, {96, 0, 504, 528}, {102, 6, 498, 522}, 528, 1056},
  };
  for (const auto& c : cases) {
    const SheetGeometry g = ComputeSheetGeometry(c.paper, c.level, c.client, c.child, 96, 96);
    EXPECT_EQ(g.sheet.left, c.sheet.left) << c.what;
    EXPECT_EQ(g.sheet.top, c.sheet.top) << c.what;
    EXPECT_EQ(g.sheet.right, c.sheet.right) << c.what;
    EXPECT_EQ(g.sheet.bottom, c.sheet.bottom) << c.what;
    EXPECT_EQ(g.pageArea.left, c.pageArea.left) << c.what;
    EXPECT_EQ(g.pageArea.top, c.pageArea.top) << c.what;
    EXPECT_EQ(g.pageArea.right, c.pageArea.right) << c.what;
    EXPECT_EQ(g.pageArea.bottom, c.pageArea.bottom) << c.what;
    EXPECT_EQ(g.displayedHeight, c.displayedHeight) << c.what;
    EXPECT_EQ(g.sheetHeight, c.sheetHeight) << c.what;
  }
}

// A deleted page is hidden until deleted pages are shown; then it is drawn
// crossed out in red, and the other pages are not.
TEST_F(PageViewTest, ShowsDeletedPagesCrossedOut) {
  OpenThreePages();
  ASSERT_EQ(document_.GetFile(0)->DeletePage(1), 1);
  CPageView view;
  view.SetDocument(&document_);
  EXPECT_EQ(view.GetVisiblePages(), 2);
  CPageRef ref;
  ASSERT_TRUE(view.GetPageRef(1, &ref));
  EXPECT_EQ(ref.page, 2) << "the deleted page is skipped";

  view.SetShowDeleted(1);
  EXPECT_EQ(view.GetVisiblePages(), 3);
  view.SetZoomLevel(kZoom100);
  const RECT area = ComputeSheetGeometry(view.GetPaper(), kZoom100, RECT{}, true, 96, 96).pageArea;
  int red[3] = {};
  for (int sheet = 0; sheet < 3; ++sheet) {
    Canvas canvas(816, 1056);
    ASSERT_TRUE(view.PaintSheet(canvas.dc(), 0, sheet, nullptr, kSheetToDc, nullptr, nullptr));
    red[sheet] = canvas.CountIn(area, kRed);
    if (sheet == 1) canvas.Write("viewer_pageview_deleted_100");
  }
  EXPECT_EQ(red[0], 0);
  EXPECT_GT(red[1], 1000) << "two diagonals across three fifths of the page";
  EXPECT_EQ(red[2], 0);
}

// The cross's pen is a fortieth of an inch, at least one pixel.
TEST_F(PageViewTest, CrossWidthFollowsTheResolution) {
  const RECT page{0, 0, 100, 100};
  int across[2] = {};
  const int resolutions[] = {72, 96};
  for (int i = 0; i < 2; ++i) {
    Canvas canvas(100, 100);
    CPageView::DrawDeletedCross(canvas.dc(), page, resolutions[i]);
    // Row 30 meets both diagonals away from where they cross.
    across[i] = canvas.CountIn(RECT{0, 30, 100, 31}, kRed);
  }
  EXPECT_GE(across[0], 2) << "one pixel wide at 72 dpi, one per diagonal";
  EXPECT_LE(across[0], 4);
  EXPECT_GT(across[1], across[0]) << "two pixels wide at 96 dpi";
}

// The folded corner: the outline's cut corner shows the window's
// background, the fold is black-edged, the inside white.
TEST_F(PageViewTest, NormalSheetHasAFoldedCorner) {
  Canvas canvas(200, 200);
  const RECT sheet{10, 10, 110, 150};
  RECT background{0, 0, 200, 200};
  OwnedBrush face(CreateSolidBrush(RGB(0, 128, 0)));
  FillRect(canvas.dc(), &background, face.get());
  CPageView::DrawSheetFrame(canvas.dc(), sheet, true);
  canvas.Write("viewer_pageview_frame");
  EXPECT_EQ(canvas.At(10, 80), kBlack) << "left edge";
  EXPECT_EQ(canvas.At(109, 80), kBlack) << "right edge";
  EXPECT_EQ(canvas.At(60, 149), kBlack) << "bottom edge";
  EXPECT_EQ(canvas.At(60, 80), kWhite) << "inside";
  EXPECT_EQ(canvas.At(100, 12), kBlack) << "the fold's edge";
  EXPECT_NE(canvas.At(108, 11), kWhite) << "the cut corner is not paper";
  EXPECT_EQ(canvas.At(60, 160), 0x008000u) << "nothing outside";
}

// An empty document shows one sample sheet, numbered 1, on pale yellow.
TEST_F(PageViewTest, EmptyDocumentShowsTheSampleSheet) {
  CPageView view;
  view.SetDocument(&document_);
  EXPECT_EQ(view.GetVisiblePages(), 0);
  EXPECT_EQ(view.CountSheets(), 1);
  view.SetZoomLevel(kZoom100);
  Canvas canvas(816, 1056);
  ASSERT_TRUE(view.PaintSheet(canvas.dc(), 0, 0, nullptr, kSheetToDc, nullptr, nullptr));
  canvas.Write("viewer_pageview_sample");
  const RECT area = ComputeSheetGeometry(view.GetPaper(), kZoom100, RECT{}, true, 96, 96).pageArea;
  const int area_pixels = (area.right - area.left) * (area.bottom - area.top);
  EXPECT_GT(canvas.CountIn(area, 0xFFFFC0), area_pixels * 9 / 10);
  // The badge: black, with white figures in it, near the top-left corner.
  const RECT badgeZone{area.left, area.top, area.left + 80, area.top + 60};
  EXPECT_GT(canvas.CountIn(badgeZone, kBlack), 20);
  EXPECT_GT(canvas.CountIn(badgeZone, kWhite), 0) << "the number";
}

// The page's text as the reader's text hook gives it: a line per line of
// the page, CR LF between them, ending with a 0 byte.
TEST_F(PageViewTest, CopiesThePageText) {
  OpenThreePages();
  CPageView view;
  view.SetDocument(&document_);
  Canvas canvas(10, 10);
  HANDLE text = nullptr;
  TextCopyOptions options;
  ASSERT_TRUE(view.PaintSheet(canvas.dc(), 0, 2, nullptr, kSheetToText, &options, &text));
  ASSERT_NE(text, nullptr);
  std::string expected;
  for (const std::u16string& line : fixtures::TextPageLines(2)) {
    if (!expected.empty()) expected += "\r\n";
    expected += std::string(line.begin(), line.end());
  }
  const char* got = static_cast<const char*>(GlobalLock(text));
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::string(got), expected);
  GlobalUnlock(text);
  GlobalFree(text);
}

// Runs handed to the text hook as the reader hands them.
TEST_F(PageViewTest, JoinsTextRunsBySpaceAndLine) {
  struct Run {
    const char* text;
    short x, y;
  };
  const struct {
    const char* what;
    std::vector<Run> runs;
    int lineBreaks;
    const char* expected;
  } cases[] = {
      {"gap on one line", {{"ab", 0, 10}, {"cd", 50, 10}}, 1, "ab cd"},
      {"touching", {{"ab", 0, 10}, {"cd", 20, 10}}, 1, "abcd"},
      {"space before", {{"ab ", 0, 10}, {"cd", 50, 10}}, 1, "ab cd"},
      {"space after", {{"ab", 0, 10}, {"c ", 50, 10}}, 1, "abc "},
      {"new line", {{"ab", 0, 10}, {"cd", 0, 30}}, 1, "ab\r\ncd"},
      {"new line without breaks", {{"ab", 0, 10}, {"cd", 0, 30}}, 0, "abcd"},
      {"empty run ignored", {{"ab", 0, 10}, {"", 70, 50}, {"cd", 50, 10}}, 1, "ab cd"},
  };
  for (const auto& c : cases) {
    CGlobalBuffer buffer;
    ASSERT_EQ(buffer.Alloc(16, GMEM_MOVEABLE, 16), 1);
    TextCopyOptions options;
    options.lineBreaks = c.lineBreaks;
    TextExtraction state;
    state.buffer = &buffer;
    state.options = &options;
    PageDrawingHooks hooks{nullptr, &state};
    HookContext context(&hooks);
    for (const Run& run : c.runs) {
      const int widths[] = {10, 10, 10};
      TextRunInfo info{};
      info.position = static_cast<DWORD>(static_cast<WORD>(run.x)) | static_cast<DWORD>(run.y) << 16;
      info.ansi = run.text;
      info.ansiCount = static_cast<WORD>(std::strlen(run.text));
      info.ansiWidths = widths;
      EXPECT_EQ(CPageView::CollectText(nullptr, &info, context.number()), 0);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetPos()), c.expected) << c.what;
  }
}

// A wide run longer than any fixed buffer is copied whole.
TEST_F(PageViewTest, CopiesLongWideRunsWhole) {
  CGlobalBuffer buffer;
  ASSERT_EQ(buffer.Alloc(16, GMEM_MOVEABLE, 16), 1);
  TextExtraction state;
  state.buffer = &buffer;
  PageDrawingHooks hooks{nullptr, &state};
  HookContext context(&hooks);
  std::vector<WCHAR> wide(700, u'x');
  std::vector<int> widths(700, 5);
  TextRunInfo info{};
  info.wide = wide.data();
  info.wideCount = 700;
  info.wideWidths = widths.data();
  (void)CPageView::CollectText(nullptr, &info, context.number());
  EXPECT_EQ(buffer.GetPos(), 700u);
}

}  // namespace

namespace {

// The view as a child of a top-level window, recording its edit hooks.
class RecordingView : public CPageView {
 public:
  std::vector<std::string> calls;
  int paints = 0;

 protected:
  void OnAfterPaint() override { ++paints; }
  void OnBeforeCommand(int code, const CPageRef* page) override { Note("before", code, page); }
  void OnAfterCommand(int code, const CPageRef* page) override { Note("after", code, page); }

 private:
  void Note(const char* when, int code, const CPageRef* page) {
    calls.push_back(std::string(when) + " " + std::to_string(code) +
                    (page ? " page " + std::to_string(page->page) : ""));
  }
};

class PageViewWindowTest : public PageViewTest {
 protected:
  void SetUp() override {
    PageViewTest::SetUp();
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    cls.lpszClassName = "PageViewTestFrame";
    RegisterClassA(&cls);
    frame_ = CreateWindowExA(0, "PageViewTestFrame", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 800, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(frame_, nullptr);
    const RECT place{10, 10, 300, 400}, zoom{0, 0, 600, 800};
    ASSERT_TRUE(view_.Create(frame_, place, 0, &zoom, 1));
  }
  void TearDown() override {
    if (frame_) DestroyWindow(frame_);
    PageViewTest::TearDown();
  }

  // Runs the thread's messages until every paint is done and the redraw
  // thread is idle (at most a while).
  bool PumpUntilDrawn() {
    for (int round = 0; round < 2000; ++round) {
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
      RECT update{};
      // A hidden frame (behind the full-screen view) is not painted.
      if (!view_.IsRedrawing() && !GetUpdateRect(view_.GetSafeHwnd(), &update, FALSE) &&
          (!IsWindowVisible(frame_) || !GetUpdateRect(frame_, &update, FALSE))) {
        return true;
      }
      Sleep(5);
    }
    return false;
  }
  // The window as the redraw thread left it.
  void Picture(const std::string& name) {
    ASSERT_TRUE(PumpUntilDrawn());
    const std::string folder = VQX_TEST_PICTURES;
    mkdir(folder.c_str(), 0755);
    HDC dc = GetDC(frame_);
    EXPECT_TRUE(WriteDcPng(dc, (folder + "/viewer_pageview_" + name + ".png").c_str()));
    ReleaseDC(frame_, dc);
  }
  void Paint(const RECT* rect) {
    InvalidateRect(view_.GetSafeHwnd(), rect, FALSE);
    SendMessageA(view_.GetSafeHwnd(), WM_PAINT, 0, 0);
  }
  POINT ClientCentre() const {
    RECT client{};
    GetClientRect(view_.GetSafeHwnd(), &client);
    return POINT{client.right / 2, client.bottom / 2};
  }
  void Click(POINT at, bool shift = false) {
    SendMessageA(view_.GetSafeHwnd(), WM_LBUTTONDOWN, shift ? MK_SHIFT : 0,
                 static_cast<LPARAM>(static_cast<WORD>(at.x) | static_cast<DWORD>(static_cast<WORD>(at.y)) << 16));
  }

  HWND frame_ = nullptr;
  RecordingView view_;
};

// A three-page job with its second page deleted, shown crossed out, in
// the window at the normal level and enlarged to 100 %.
TEST_F(PageViewWindowTest, ShowsAJobAtTwoZooms) {
  OpenThreePages();
  ASSERT_EQ(document_.GetFile(0)->DeletePage(1), 1);
  view_.SetDocument(&document_);
  view_.CarryOutCommand(2005, -1);
  ASSERT_EQ(view_.GetShowDeleted(), 1);
  HWND window = view_.GetSafeHwnd();
  int low = 0, high = 0;
  GetScrollRange(window, SB_VERT, &low, &high);
  EXPECT_EQ(high, 2) << "a unit per sheet";
  for (int sheet = 0; sheet < 3; ++sheet) {
    view_.ScrollToSheet(sheet);
    EXPECT_EQ(view_.GetCurrentSheet(), sheet);
    Picture("normal_" + std::to_string(sheet + 1));
  }
  view_.SetZoom(1, kZoom100);
  EXPECT_EQ(view_.GetCurrentSheet(), 1);
  EXPECT_STREQ(view_.GetZoomText().GetString(), "zoom: 100%");
  RECT placed{};
  GetWindowRect(window, &placed);
  EXPECT_EQ(placed.right - placed.left, 600) << "the zoom rectangle";
  Picture("100_2");
  view_.SetZoom(-1, kZoomBySelf);
  GetWindowRect(window, &placed);
  EXPECT_EQ(placed.right - placed.left, 290) << "back in its place";
}

// At 100 % on letter paper at 96 dpi a unit is 15 pixels: 55 x 71 units a
// sheet, 40 x 53 of them in the 600 x 800 window; the vertical bar snaps to
// sheets.
TEST_F(PageViewWindowTest, ScrollsInUnitsAndSnapsToSheets) {
  OpenThreePages();
  view_.SetDocument(&document_);
  view_.SetZoom(0, kZoom100);
  HWND window = view_.GetSafeHwnd();
  EXPECT_EQ(view_.GetUnitHeight(), 15);
  EXPECT_EQ(view_.GetUnitsPerSheetY(), 71);
  EXPECT_EQ(view_.GetVisibleUnitsY(), 53);
  // The vertical bar of the normal level was there when the units were
  // counted: 584 / 15 = 38 units across.
  int low = 0, high = 0;
  GetScrollRange(window, SB_HORZ, &low, &high);
  EXPECT_EQ(high, 55 - 38) << "the sheet's last unit can be reached";
  GetScrollRange(window, SB_VERT, &low, &high);
  EXPECT_EQ(high, 3 * 71 - 53);

  const struct {
    int from, code, thumb, to;
  } cases[] = {
      {0, SB_PAGEDOWN, 0, 18},        {18, SB_PAGEDOWN, 0, 71},
      {71, SB_PAGEUP, 0, 18},         {80, SB_PAGEUP, 0, 71},
      {71, SB_LINEUP, 0, 18},         {18, SB_LINEDOWN, 0, 71},
      {10, SB_LINEDOWN, 0, 11},       {10, SB_THUMBPOSITION, 100, 71},
      {10, SB_THUMBPOSITION, 15, 15}, {0, SB_BOTTOM, 0, 142},
      {150, SB_LINEDOWN, 0, 151},     {160, SB_PAGEDOWN, 0, 160},
      {0, SB_LINEUP, 0, 0},           {90, SB_TOP, 0, 0},
      {10, SB_THUMBTRACK, 100, 10},
  };
  for (const auto& c : cases) {
    SetScrollPos(window, SB_VERT, c.from, FALSE);
    SendMessageA(window, WM_VSCROLL, static_cast<WPARAM>(c.code | c.thumb << 16), 0);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), c.to) << "from " << c.from << " code " << c.code;
  }
  SetScrollPos(window, SB_VERT, 75, FALSE);
  SendMessageA(window, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(view_.GetOffset().y, -(76 - 71) * 15) << "drawn from the sheet's sixth unit";
  SendMessageA(window, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(view_.GetOffset().x, -15);

  // A wheel turn of any size is one unit.
  SetScrollPos(window, SB_VERT, 5, FALSE);
  SendMessageA(window, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(-360)) << 16, 0);
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 6);
  SendMessageA(window, WM_MOUSEWHEEL, static_cast<WPARAM>(30) << 16, 0);
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 5);
}

// A click on a page enlarges to 100 % with the clicked spot under the
// cursor; a click while enlarged returns to normal.
TEST_F(PageViewWindowTest, ClickZoomsAroundTheClickedSpot) {
  OpenThreePages();
  view_.SetDocument(&document_);
  HWND window = view_.GetSafeHwnd();
  RECT page{};
  ASSERT_EQ(view_.HitTest(ClientCentre().x, ClientCentre().y, &page), 0);
  // A third across and a quarter down the page.
  const POINT spot{page.left + (page.right - page.left) / 3, page.top + (page.bottom - page.top) / 4};
  POINT screen = spot;
  ClientToScreen(window, &screen);
  Click(spot);
  EXPECT_EQ(view_.GetZoomLevel(), kZoomBySelf | kZoom100);
  POINT under = screen;
  ScreenToClient(window, &under);
  RECT enlarged{};
  ASSERT_EQ(view_.HitTest(under.x, under.y, &enlarged), 0);
  const int width = enlarged.right - enlarged.left, height = enlarged.bottom - enlarged.top;
  // Whole units only: the target unit is counted on the sheet (the page
  // lies an eighth of an inch inside it) and the offset is cut to units.
  const int inset = 12;
  EXPECT_NEAR(under.x - enlarged.left, width / 3, 2 * view_.GetUnitWidth() + inset);
  EXPECT_NEAR(under.y - enlarged.top, height / 4, 2 * view_.GetUnitHeight() + inset);
  Picture("clicked");

  Click(under);
  EXPECT_EQ(view_.GetZoomLevel(), kZoomBySelf);
  int low = 0, high = 0;
  GetScrollRange(window, SB_HORZ, &low, &high);
  EXPECT_EQ(high, 0) << "no horizontal bar at the normal level";
}

TEST_F(PageViewWindowTest, EditsAreWrappedInCommandHooks) {
  OpenThreePages();
  view_.SetDocument(&document_);
  view_.CarryOutCommand(2007, 1);
  EXPECT_EQ(view_.GetVisiblePages(), 4);
  view_.CarryOutCommand(2000, 1);
  view_.CarryOutCommand(2030, 0);
  view_.CarryOutCommand(2004, -1);
  const std::vector<std::string> expected = {"before 2007 page 1", "after 2007 page 1", "before 2000", "after 2000",
                                             "before 2030 page 0", "after 2030 page 0", "before 2004", "after 2004"};
  EXPECT_EQ(view_.calls, expected);
  EXPECT_EQ(view_.GetVisiblePages(), 4) << "restored";
  view_.calls.clear();
  view_.CarryOutCommand(2000, 9);
  EXPECT_TRUE(view_.calls.empty()) << "no page, no edit";
}

// The text copy puts the current page's text on the clipboard and leaves
// the zoom and the coloured text as they were; an image that cannot be
// made is reported.
TEST_F(PageViewWindowTest, CopiesThePageTextToTheClipboard) {
  OpenThreePages();
  view_.SetDocument(&document_);
  view_.ScrollToSheet(1);
  view_.CarryOutCommand(2009, 1);
  EXPECT_EQ(view_.GetZoomLevel(), kZoomBySelf);
  EXPECT_EQ(view_.GetColoredTextType(), 0);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE text = GetClipboardData(CF_TEXT);
  ASSERT_NE(text, nullptr);
  const std::string copied(static_cast<const char*>(GlobalLock(text)));
  GlobalUnlock(text);
  CloseClipboard();
  const std::u16string first = fixtures::TextPageLines(1).front();
  EXPECT_EQ(copied.substr(0, first.size()), std::string(first.begin(), first.end()));
  EXPECT_NE(copied.find("\r\n"), std::string::npos);
  EXPECT_TRUE(Reports().empty()) << Reports();

  view_.CarryOutCommand(2010, 1);
  EXPECT_NE(Reports().find("could not create page image"), std::string::npos) << Reports();
  EXPECT_EQ(view_.GetZoomLevel(), kZoomBySelf);
}

// Deleting the only visible page of an enlarged view returns it to normal.
TEST_F(PageViewWindowTest, DeletingTheLastPageWhileEnlargedReturnsToNormal) {
  WriteMachineFile("C:\\one.spl", fixtures::TextPagesJob(1));
  ASSERT_EQ(document_.OpenFile("C:\\one.spl", 1, 0, nullptr), 1) << Reports();
  view_.SetDocument(&document_);
  view_.SetZoom(0, kZoom200);
  EXPECT_EQ(view_.GetZoomLevel(), kZoom200);
  view_.CarryOutCommand(2000, 0);
  EXPECT_EQ(view_.GetVisiblePages(), 0);
  EXPECT_EQ(view_.GetZoomLevel() & 0xFFFF, kZoomNormal);
  int low = 0, high = 0;
  GetScrollRange(view_.GetSafeHwnd(), SB_VERT, &low, &high);
  EXPECT_EQ(high, 0) << "one sample sheet";
}

// With deleted pages shown a click toggles the page; Shift extends the
// anchor's action over the range, either way round.
TEST_F(PageViewWindowTest, ClicksToggleDeletedPagesOverShiftRanges) {
  OpenThreePages();
  view_.SetDocument(&document_);
  view_.SetShowDeleted(1);
  CSpoolFile* file = document_.GetFile(0);
  view_.ScrollToSheet(2);
  Click(ClientCentre(), true);  // no anchor yet: a plain click
  EXPECT_EQ(file->GetDeletedPageCount(), 1);
  EXPECT_EQ(file->IsDeletedPage(2), 1);
  view_.ScrollToSheet(0);
  Click(ClientCentre(), true);
  EXPECT_EQ(file->GetDeletedPageCount(), 3) << "pages 0 to 2 take the anchor's deletion";
  view_.ScrollToSheet(1);
  Click(ClientCentre());
  EXPECT_EQ(file->IsDeletedPage(1), 0) << "a plain click on a deleted page restores it";
  EXPECT_EQ(file->GetDeletedPageCount(), 2);
}

// Regions exposed while a pass draws are drawn together by exactly one
// following pass.
TEST_F(PageViewWindowTest, RedrawCollectsExposesIntoOnePass) {
  OpenThreePages();
  view_.SetDocument(&document_);
  ASSERT_TRUE(PumpUntilDrawn());
  view_.paints = 0;
  Paint(nullptr);
  EXPECT_TRUE(view_.IsRedrawing());
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(view_.GetSafeHwnd(), &update, FALSE)) << "validated at once";
  const RECT first{0, 0, 50, 50}, second{100, 100, 150, 150};
  Paint(&first);
  Paint(&second);
  ASSERT_TRUE(PumpUntilDrawn());
  EXPECT_EQ(view_.paints, 2);
  Sleep(50);
  ASSERT_TRUE(PumpUntilDrawn());
  EXPECT_EQ(view_.paints, 2) << "nothing more";

  // A paint with nothing to update starts nothing.
  ValidateRect(view_.GetSafeHwnd(), nullptr);
  SendMessageA(view_.GetSafeHwnd(), WM_PAINT, 0, 0);
  EXPECT_FALSE(view_.IsRedrawing());
  Picture("redrawn");
}

// Scrolling during a pass stops it; what was collected meanwhile is not
// drawn by a pass of its own but repainted from the new position.
TEST_F(PageViewWindowTest, ScrollingStopsThePassWithoutRestartingIt) {
  OpenThreePages();
  view_.SetDocument(&document_);
  ASSERT_TRUE(PumpUntilDrawn());
  view_.paints = 0;
  Paint(nullptr);
  EXPECT_EQ(view_.KeyCommand(VK_NEXT, 1, 0x4000), 1) << "an auto-repeated key";
  EXPECT_EQ(view_.GetCurrentSheet(), 0) << "is dropped while the pass draws";
  const RECT exposed{0, 0, 40, 40};
  Paint(&exposed);
  view_.ScrollToSheet(2);
  EXPECT_FALSE(view_.IsRedrawing()) << "stopped, and no pass started from under the change";
  EXPECT_EQ(view_.paints, 1) << "its completion was handled";
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(view_.GetSafeHwnd(), &update, FALSE));
  ASSERT_TRUE(PumpUntilDrawn());
  EXPECT_EQ(view_.paints, 2);
  EXPECT_EQ(view_.GetCurrentSheet(), 2);
}

// A view destroyed while its pass draws stops the pass; nothing is posted
// to the window that is gone.
TEST_F(PageViewWindowTest, DestroyingTheViewDuringAPassEndsIt) {
  OpenThreePages();
  {
    CPageView view;
    const RECT place{310, 10, 590, 400};
    ASSERT_TRUE(view.Create(frame_, place, 0, nullptr, 1));
    view.SetDocument(&document_);
    InvalidateRect(view.GetSafeHwnd(), nullptr, FALSE);
    SendMessageA(view.GetSafeHwnd(), WM_PAINT, 0, 0);
    EXPECT_TRUE(view.IsRedrawing());
  }
  ASSERT_TRUE(PumpUntilDrawn());
}

// A menu as a line: command ids ("*" when checked), "|" for a separator,
// a submenu in brackets.
std::string MenuLine(HMENU menu) {
  std::string line;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (!line.empty()) line += ' ';
    const UINT id = GetMenuItemID(menu, i);
    if (id == static_cast<UINT>(-1)) {
      line += "[" + MenuLine(GetSubMenu(menu, i)) + "]";
    } else if (id == 0) {
      line += "|";
    } else {
      line += std::to_string(id) + ((GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) ? "*" : "");
    }
  }
  return line;
}

// The context menu offers what the state allows: zoom entries only for a
// page with zooming, the level's mark, restore for deleted pages, and
// "restore everything" only while something is deleted.
TEST_F(PageViewWindowTest, ContextMenuFollowsTheState) {
  OpenThreePages();
  view_.SetDocument(&document_);
  const auto line = [&](int page) {
    HMENU menu = view_.BuildContextMenu(page);
    if (!menu) return std::string("none");
    std::string text = MenuLine(menu);
    DestroyMenu(menu);
    return text;
  };
  const std::string edits = "| [2007 2008] 2009 | 2030";
  EXPECT_EQ(line(0), "[2011* 2013 2014 2015] | 2000 2002 2005 " + edits) << "normal";
  EXPECT_EQ(line(-1), "none") << "no page, nothing deleted";
  view_.SetZoom(0, kZoom200);
  EXPECT_EQ(line(0), "2011 [2011 2013 2014* 2015] | 2000 2002 2005 " + edits) << "200 %";
  view_.SetZoom(0, kZoomBySelf);
  Click(ClientCentre());
  EXPECT_EQ(line(0), "2011 [2011 2013* 2014 2015] | 2000 2002 2005 " + edits) << "100 % by a click";
  Click(ClientCentre());
  ASSERT_EQ(document_.GetFile(0)->DeletePage(1), 1);
  view_.SetShowDeleted(1);
  EXPECT_EQ(line(1), "[2011* 2013 2014 2015] | 2001 2002 2006 2004 " + edits) << "a deleted page shown";
  EXPECT_EQ(line(-1), "2006 2004") << "no page, something deleted";

  CPageView still;
  const RECT place{310, 10, 590, 400};
  ASSERT_TRUE(still.Create(frame_, place, 0, nullptr, 1));
  still.SetDocument(&document_);
  EXPECT_EQ(MenuLine(still.BuildContextMenu(0)), "2000 2002 2005 2004 " + edits) << "no zooming";
}

// The menu opens where the user asked for it, and its pick is carried out
// on the page it was opened for; from the keyboard it opens at the page's
// corner; with Compatibility bit 0x800 it does not open.
TEST_F(PageViewWindowTest, ContextMenuCarriesOutThePick) {
  OpenThreePages();
  view_.SetDocument(&document_);
  view_.ScrollToSheet(1);
  HWND window = view_.GetSafeHwnd();
  POINT screen = ClientCentre();
  ClientToScreen(window, &screen);
  const auto contextMenu = [&](POINT at) {
    SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                 static_cast<LPARAM>(static_cast<WORD>(at.x) | static_cast<DWORD>(static_cast<WORD>(at.y)) << 16));
  };
  platform::ScriptPopupMenus({{2000, nullptr}});
  contextMenu(screen);
  ASSERT_EQ(platform::PopupMenuLog().size(), 1u);
  const platform::PopupMenuRecord shown = platform::PopupMenuLog().back();
  EXPECT_EQ(shown.x, screen.x);
  EXPECT_EQ(shown.y, screen.y);
  EXPECT_EQ(shown.flags & (TPM_RETURNCMD | TPM_RIGHTBUTTON), static_cast<UINT>(TPM_RETURNCMD | TPM_RIGHTBUTTON));
  EXPECT_EQ(document_.GetFile(0)->IsDeletedPage(1), 1) << "the page under the point";
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"before 2000", "after 2000"}));

  // From the keyboard (no point): at the current page's top-left corner.
  platform::ScriptPopupMenus({{0, nullptr}});
  contextMenu(POINT{-1, -1});
  ASSERT_EQ(platform::PopupMenuLog().size(), 2u);
  RECT page{};
  ASSERT_GE(view_.HitTest(ClientCentre().x, ClientCentre().y, &page), 0);
  POINT corner{page.left, page.top};
  ClientToScreen(window, &corner);
  EXPECT_EQ(platform::PopupMenuLog().back().x, corner.x);
  EXPECT_EQ(platform::PopupMenuLog().back().y, corner.y);
  EXPECT_EQ(view_.calls.size(), 2u) << "dismissed: nothing done";

  MutableProductInfo().Compatibility |= 0x800;
  const RECT place{10, 10, 300, 400}, zoom{0, 0, 600, 800};
  ASSERT_TRUE(view_.Create(frame_, place, 0, &zoom, 1));
  window = view_.GetSafeHwnd();
  contextMenu(screen);
  EXPECT_EQ(platform::PopupMenuLog().size(), 2u) << "no menu";
}

// While the scroll box is dragged a tip left of the pointer names the
// sheet under it, without scrolling; letting go snaps to that sheet's
// start and takes the tip away.
TEST_F(PageViewWindowTest, DraggingTheScrollBoxShowsTheSheetInATip) {
  OpenThreePages();
  view_.SetDocument(&document_);
  HWND window = view_.GetSafeHwnd();
  SetCursorPos(500, 300);
  const auto tipText = [] {
    HWND tip = FindWindowA("VqxTipWnd", nullptr);
    char text[64] = {};
    if (tip && IsWindowVisible(tip)) GetWindowTextA(tip, text, sizeof text);
    return std::string(text);
  };
  SendMessageA(window, WM_VSCROLL, SB_THUMBTRACK | 1 << 16, 0);
  EXPECT_EQ(tipText(), "Page 2 of 3");
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 0) << "no scrolling while dragging";
  RECT tip{};
  ASSERT_TRUE(GetWindowRect(FindWindowA("VqxTipWnd", nullptr), &tip));
  EXPECT_EQ(tip.right, 500 - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_LE(std::abs(tip.top + tip.bottom - 600), 1) << "centred on the pointer";
  EXPECT_GT(tip.right - tip.left, 0);
  SendMessageA(window, WM_VSCROLL, SB_THUMBTRACK | 2 << 16, 0);
  EXPECT_EQ(tipText(), "Page 3 of 3");
  SendMessageA(window, WM_VSCROLL, SB_THUMBPOSITION | 2 << 16, 0);
  EXPECT_EQ(FindWindowA("VqxTipWnd", nullptr), nullptr);
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 2);

  // Enlarged the box moves in 4 mm units: 71 a sheet at 100 %.
  view_.SetZoom(0, kZoom100);
  SendMessageA(window, WM_VSCROLL, SB_THUMBTRACK | 150 << 16, 0);
  EXPECT_EQ(tipText(), "Page 3 of 3");
  SendMessageA(window, WM_VSCROLL, SB_THUMBPOSITION | 100 << 16, 0);
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 71) << "the start of the sheet under the box";
  ASSERT_TRUE(PumpUntilDrawn());
}

// Over a page the pointer shows what a click does: zoom in at the normal
// level, zoom out when enlarged, toggle while deleted pages are shown; the
// arrow elsewhere. The resource library holds no cursors, so the stock
// stand-ins show. After a zoom the cursor is set again 100 ms later, once.
TEST_F(PageViewWindowTest, CursorShowsWhatAClickDoes) {
  OpenThreePages();
  view_.SetDocument(&document_);
  HWND window = view_.GetSafeHwnd();
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW), zoomIn = LoadCursorA(nullptr, IDC_CROSS),
                zoomOut = LoadCursorA(nullptr, IDC_UPARROW), toggle = LoadCursorA(nullptr, IDC_HAND);
  const auto moveTo = [&](POINT client) {
    POINT screen = client;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageA(window, WM_MOUSEMOVE, 0,
                 static_cast<LPARAM>(static_cast<WORD>(client.x) | static_cast<DWORD>(client.y) << 16));
    return GetCursor();
  };
  EXPECT_EQ(moveTo(POINT{1, 1}), arrow) << "beside the page";
  EXPECT_EQ(moveTo(ClientCentre()), zoomIn);
  view_.SetShowDeleted(1);
  EXPECT_EQ(moveTo(ClientCentre()), toggle);
  view_.SetShowDeleted(0);

  platform::UseTestClock(SYSTEMTIME{2026, 1, 5, 12, 10, 0, 0, 0});
  view_.SetZoom(0, kZoom100);
  EXPECT_EQ(GetCursor(), zoomOut) << "set with the zoom";
  SetCursor(arrow);
  MSG message;
  platform::AdvanceTestClock(99);
  EXPECT_FALSE(PeekMessageA(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE));
  platform::AdvanceTestClock(1);
  ASSERT_TRUE(PeekMessageA(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE));
  DispatchMessageA(&message);
  EXPECT_EQ(GetCursor(), zoomOut) << "set again by the timer";
  SetCursor(arrow);
  platform::AdvanceTestClock(500);
  EXPECT_FALSE(PeekMessageA(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE)) << "once";
  platform::UseRealClock();
  ASSERT_TRUE(PumpUntilDrawn());
}

// Full screen, a click enlarges the page into a popup over the work area,
// fitted, with the view's top-level window hidden and disabled and the
// title naming the page; Esc, or closing the popup, brings the view back
// into its place.
TEST_F(PageViewWindowTest, FullScreenEnlargesIntoAPopup) {
  OpenThreePages();
  std::strcpy(MutableProductInfo().AppTitle, "Vellumpage");
  const RECT place{10, 10, 300, 400}, zoom{0, 0, 600, 800};
  ASSERT_TRUE(view_.Create(frame_, place, 0, &zoom, 1, 1));
  view_.SetDocument(&document_);
  view_.ScrollToSheet(1);
  Click(ClientCentre());
  EXPECT_EQ(view_.GetZoomLevel(), kZoomBySelf | kZoomFit);
  HWND popup = view_.GetSafeHwnd();
  EXPECT_EQ(GetWindowLongA(popup, GWL_STYLE) & WS_CHILD, 0);
  RECT work{}, placed{};
  GetWorkArea(&work);
  GetWindowRect(popup, &placed);
  EXPECT_EQ(placed.left, work.left);
  EXPECT_EQ(placed.top, work.top);
  EXPECT_EQ(placed.right, work.right);
  EXPECT_EQ(placed.bottom, work.bottom);
  EXPECT_FALSE(IsWindowVisible(frame_));
  EXPECT_FALSE(IsWindowEnabled(frame_));
  EXPECT_EQ(view_.GetCurrentSheet(), 1);
  ASSERT_TRUE(PumpUntilDrawn());
  char title[128] = {};
  GetWindowTextA(popup, title, sizeof title);
  EXPECT_STREQ(title, "Vellumpage - page 2 of 3");
  HMENU menu = view_.BuildContextMenu(1);
  EXPECT_EQ(MenuLine(menu), "2011 [2011 2012 2013 2014 2015] | 2000 2002 2005 | [2007 2008] 2009 | 2030")
      << "the fit a click chose carries no mark";
  DestroyMenu(menu);
  const std::string folder = VQX_TEST_PICTURES;
  mkdir(folder.c_str(), 0755);
  HDC dc = GetDC(popup);
  EXPECT_TRUE(WriteDcPng(dc, (folder + "/viewer_pageview_fullscreen.png").c_str()));
  ReleaseDC(popup, dc);

  SendMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(view_.GetZoomLevel(), kZoomBySelf);
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(GetParent(view_.GetSafeHwnd()), frame_);
  EXPECT_TRUE(IsWindowVisible(frame_));
  EXPECT_TRUE(IsWindowEnabled(frame_));
  GetWindowRect(view_.GetSafeHwnd(), &placed);
  EXPECT_EQ(placed.right - placed.left, 290) << "back in its place";
  EXPECT_EQ(view_.GetCurrentSheet(), 1);

  Click(ClientCentre());
  popup = view_.GetSafeHwnd();
  SendMessageA(popup, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(view_.GetZoomLevel(), kZoomBySelf);
  EXPECT_TRUE(IsWindow(view_.GetSafeHwnd()));
  EXPECT_TRUE(IsWindowVisible(frame_));
  ASSERT_TRUE(PumpUntilDrawn());
}

TEST_F(PageViewTest, UndoStackRestoresWhatEachPushSaved) {
  CPageView view;
  view.SetZoomLevel(kZoom200);
  view.SetColoredTextType(0);
  view.PushSettings(0x40 | 0x80);
  view.SetZoomLevel(kZoom100);
  view.SetColoredTextType(1);
  view.PushSettings(0x40);
  view.SetZoomLevel(kZoom400);
  view.PopSettings();
  EXPECT_EQ(view.GetZoomLevel(), kZoom100);
  EXPECT_EQ(view.GetColoredTextType(), 1) << "not saved by that push";
  view.PopSettings();
  EXPECT_EQ(view.GetZoomLevel(), kZoom200);
  EXPECT_EQ(view.GetColoredTextType(), 0);
  view.PopSettings();  // empty: nothing
  EXPECT_EQ(view.GetZoomLevel(), kZoom200);

  // Pushes a full stack refuses are popped without touching the entries.
  for (int i = 0; i < 8; ++i) view.PushSettings(0x40);
  view.SetZoomLevel(kZoom400);
  view.PushSettings(0x40);
  view.SetZoomLevel(kZoom100);
  view.PopSettings();
  EXPECT_EQ(view.GetZoomLevel(), kZoom100) << "the refused push restores nothing";
  view.PopSettings();
  EXPECT_EQ(view.GetZoomLevel(), kZoom200);
}

}  // namespace
