// Documents printed as an application prints them: GDI calls on a printer
// DC of the virtual printer, whose engine loads the driver module vqxgraf1
// and records the job. Each job is played back by the GDI renderer onto a
// memory DC and compared with the same drawing made directly on a memory
// DC (at most 2% of the pixels differ, see picture_compare.h); both
// pictures go into the build folder's test pictures, and side by side when
// they differ too much. Each job is also converted to PDF: its text comes
// back from the PDF file through pdftotext, and its page, drawn by mupdf at
// the job's 300 dpi, looks like the GDI drawing but in the regions where
// the converter draws otherwise by design, which each document lists. The
// GDI drawing, the PDF's page and a map of their differences go side by
// side into the test pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "pdf/converter/CPdfConverter.h"
#include "platform/base/error.h"
#include "platform/ddi/printer_dc.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text_out.h"
#include "reader/render/CVqRenderer.h"
#include "support/base/ProductInfo.h"
#include "testing/FakeDispatcher.h"
#include "testing/SampleDocument.h"
#include "tests/fixtures/SpoolerSetup.h"
#include "tests/pdf/pdf_fixture.h"
#include "tests/pdf/picture_compare.h"
#include "tests/platform/gdi/canvas.h"

namespace vqxtest {
namespace {

constexpr char16_t kPrinter[] = u"Vellum PDF";
// The renderer and GDI draw with the same rasteriser: colours of a pixel
// agree closely where both drew it.
constexpr int kTolerance = 32;
constexpr double kMostDifferent = 0.02;
// The PDF's page and the GDI drawing come from different rasterisers: the
// edges of curves and wide strokes may lie two pixels apart, and a few
// pixels of sharp joins differ. Outside the listed regions no more than
// this share of pixels may differ.
constexpr int kPdfReach = 2;
constexpr double kMostDifferentFromPdf = 0.0001;

// A region (pixels of the document) where the PDF is drawn otherwise than
// GDI draws, and why.
struct PdfDifference {
  RECT area;
  const char* why;
};

// The converter writes a hatch brush as a tint of its colours.
constexpr char kHatchAsTint[] = "a hatch brush is a tint";
// The converter makes a PDF dash of a pen's eight-step pattern: ten device
// units a step, from its first two runs, whatever the pen's width.
constexpr char kDashOfTenUnits[] = "dashes are ten device units a step";
// Not the converter's: the GDI stand-in draws no synthesised bold for a
// family that has no bold face of its own (the job's embedded Liberation
// Serif is the regular face only), where the PDF, as Windows does, draws
// the face emboldened.
constexpr char kNoSynthesisedBold[] = "the GDI stand-in synthesises no bold";

struct Document {
  const char* name;
  int width, height;  // the area drawn, pixels at 300 dpi from the printable area's top left
  std::function<void(HDC)> draw;
  std::vector<std::string> text;  // what pdftotext gives back, each with single blanks
  std::vector<PdfDifference> pdfDifferences;
};

HFONT Font(const char16_t* face, LONG height, LONG escapement = 0, LONG weight = FW_NORMAL, BYTE italic = 0) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfEscapement = font.lfOrientation = escapement;
  font.lfWeight = weight;
  font.lfItalic = italic;
  std::char_traits<char16_t>::copy(font.lfFaceName, face, std::char_traits<char16_t>::length(face) + 1);
  return CreateFontIndirectW(&font);
}

void Text(HDC dc, HFONT font, COLORREF colour, int x, int y, const std::u16string& text) {
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, colour);
  EXPECT_TRUE(TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size())));
  SelectObject(dc, old);
  DeleteObject(font);
}

// Selects a pen and a brush, calls `draw`, and deletes both.
void WithPenAndBrush(HDC dc, HPEN pen, HBRUSH brush, const std::function<void()>& draw) {
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
  draw();
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

HPEN GeometricPen(DWORD style, DWORD width, COLORREF colour) {
  const LOGBRUSH brush{BS_SOLID, colour, 0};
  return ExtCreatePen(PS_GEOMETRIC | style, width, &brush, 0, nullptr);
}

void DrawFonts(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  Text(dc, Font(u"Liberation Serif", -110, 0, FW_BOLD), RGB(0x10, 0x20, 0x70), 40, 20, u"Serif heading in bold");
  Text(dc, Font(u"DejaVu Sans", -42), RGB(0, 0, 0), 40, 180, u"Plain sans text at ten points, as a letter has it.");
  Text(dc, Font(u"Liberation Mono", -50, 0, FW_NORMAL, 1), RGB(0x80, 0x10, 0x10), 40, 260, u"Monospaced italic 0123");
  Text(dc, Font(u"DejaVu Serif", -70), RGB(0x10, 0x60, 0x20), 40, 350, u"Serif body, larger");
  Text(dc, Font(u"Liberation Sans", -28), RGB(0x40, 0x40, 0x40), 40, 460, u"small print under the rule");
  // Beyond the code page: the converter's sub-fonts.
  Text(dc, Font(u"DejaVu Sans", -36), RGB(0, 0, 0), 40, 505,
       u"\u03A9\u03BC\u03AD\u03B3\u03B1 \u0436\u0443\u043A \u2192 \u2211");
  // A face with CFF outlines: characters beyond the code page must still be drawn.
  Text(dc, Font(u"Cantarell", -36), RGB(0, 0, 0), 900, 505,
       u"Cantarell \u03A9\u03BC\u03AD\u03B3\u03B1 \u0106\u0107\u2192");
}

void DrawAngles(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  const struct {
    LONG escapement;
    const char16_t* word;
  } turns[] = {{0, u"eastward"}, {450, u"northeast"}, {900, u"northward"}, {1800, u"westward"}, {2700, u"southward"}};
  for (const auto& turn : turns)
    Text(dc, Font(u"DejaVu Sans", -48, turn.escapement), RGB(0, 0, 0), 600, 600, turn.word);
}

void DrawOpaqueText(HDC dc) {
  HGDIOBJ old = SelectObject(dc, Font(u"DejaVu Sans", -50));
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(0xFF, 0xE0, 0x40));
  SetTextColor(dc, RGB(0x20, 0x20, 0x80));
  // A cell painted wider than its text, as tables paint their cells.
  const RECT cell{40, 40, 1400, 160};
  const std::u16string label = u"Cell text over a painted cell";
  EXPECT_TRUE(ExtTextOutW(dc, 60, 70, ETO_OPAQUE, &cell, label.c_str(), static_cast<UINT>(label.size()), nullptr));
  SetBkColor(dc, RGB(0x30, 0x30, 0x30));
  SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
  const std::u16string reversed = u"White on a dark background";
  EXPECT_TRUE(TextOutW(dc, 60, 230, reversed.c_str(), static_cast<int>(reversed.size())));
  DeleteObject(SelectObject(dc, old));
}

void DrawShapes(HDC dc) {
  for (int hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch) {
    const int x = 40 + hatch * 160;
    WithPenAndBrush(dc, CreatePen(PS_SOLID, 3, RGB(0, 0, 0)), CreateHatchBrush(hatch, RGB(0x20, 0x40, 0xC0)),
                    [&] { EXPECT_TRUE(Rectangle(dc, x, 40, x + 130, 200)); });
  }
  const DWORD styles[] = {PS_DASH, PS_DOT, PS_DASHDOT};
  for (int i = 0; i < 3; ++i) {
    WithPenAndBrush(dc, CreatePen(static_cast<int>(styles[i]), 1, RGB(0x80, 0, 0)),
                    static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)),
                    [&] { EXPECT_TRUE(Rectangle(dc, 1020 + i * 40, 40 + i * 40, 1500 - i * 40, 300 - i * 40)); });
  }
  WithPenAndBrush(dc, GeometricPen(PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 16, RGB(0x90, 0x10, 0x10)),
                  CreateSolidBrush(RGB(0xF0, 0xA0, 0x28)), [&] { EXPECT_TRUE(Ellipse(dc, 40, 300, 500, 700)); });
  POINT star[5];
  for (int i = 0; i < 5; ++i) {
    const double angle = -M_PI / 2 + i * 4 * M_PI / 5;
    star[i] = {static_cast<LONG>(std::lround(180 * std::cos(angle))),
               static_cast<LONG>(std::lround(180 * std::sin(angle)))};
  }
  for (int mode : {ALTERNATE, WINDING}) {
    POINT placed[5];
    for (int i = 0; i < 5; ++i) placed[i] = {star[i].x + (mode == ALTERNATE ? 750 : 1150), star[i].y + 500};
    SetPolyFillMode(dc, mode);
    WithPenAndBrush(dc, CreatePen(PS_SOLID, 4, RGB(0, 0, 0)), CreateSolidBrush(RGB(0x30, 0xA0, 0x40)),
                    [&] { EXPECT_TRUE(Polygon(dc, placed, 5)); });
  }
  SetPolyFillMode(dc, ALTERNATE);
  WithPenAndBrush(dc, GeometricPen(PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 24, RGB(0x10, 0x80, 0x80)),
                  static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), [&] {
                    const POINT zigzag[5] = {{1450, 850}, {1550, 400}, {1650, 850}, {1750, 400}, {1850, 850}};
                    EXPECT_TRUE(Polyline(dc, zigzag, 5));
                  });
  WithPenAndBrush(dc, GeometricPen(PS_SOLID, 6, RGB(0x40, 0x10, 0x60)), CreateSolidBrush(RGB(0xB0, 0x80, 0xE0)), [&] {
    const POINT curve[3] = {{100, 720}, {700, 760}, {650, 880}};
    EXPECT_TRUE(BeginPath(dc) && MoveToEx(dc, 40, 880, nullptr) && PolyBezierTo(dc, curve, 3) && CloseFigure(dc) &&
                EndPath(dc) && StrokeAndFillPath(dc));
  });
}

// Stripes across three clips: an ellipse, a rectangle cut from the page,
// and a triangle; then a heading clipped by the rectangle.
void DrawClips(HDC dc) {
  const auto stripes = [dc](int left, int top, int right, int bottom) {
    for (int x = left; x < right; x += 50) {
      HBRUSH brush = CreateSolidBrush((x / 50) % 2 ? RGB(0x10, 0x70, 0x90) : RGB(0xE0, 0xD0, 0x30));
      const RECT band{x, top, x + 50, bottom};
      EXPECT_TRUE(FillRect(dc, &band, brush));
      DeleteObject(brush);
    }
  };
  const POINT triangle[3] = {{1300, 700}, {1600, 60}, {1900, 700}};
  HRGN clips[3] = {CreateEllipticRgn(40, 40, 640, 440), CreateRectRgn(700, 100, 1200, 400),
                   CreatePolygonRgn(triangle, 3, ALTERNATE)};
  for (HRGN clip : clips) {
    const int saved = SaveDC(dc);
    EXPECT_NE(SelectClipRgn(dc, clip), ERROR);
    RECT box{};
    GetRgnBox(clip, &box);
    stripes(box.left - 30, box.top - 30, box.right + 30, box.bottom + 30);
    EXPECT_TRUE(RestoreDC(dc, saved));
    DeleteObject(clip);
  }
  const int saved = SaveDC(dc);
  EXPECT_NE(IntersectClipRect(dc, 40, 480, 900, 560), ERROR);
  SetBkMode(dc, TRANSPARENT);
  Text(dc, Font(u"DejaVu Sans", -120, 0, FW_BOLD), RGB(0x90, 0x10, 0x10), 40, 470, u"Clipped");
  EXPECT_TRUE(RestoreDC(dc, saved));
}

void DrawSample(HDC dc) {
  const fixtures::SampleDrawing drawing = fixtures::DrawSampleDocument(dc, true);
  EXPECT_TRUE(drawing.drawn);
  EXPECT_GT(drawing.pictureResult, 0) << drawing.pictureError;
}

// Pictures of few colours (kept without loss): an 8-bit DIB of four
// colours stretched to twice its size, and a one-bit DIB drawn one to one.
void DrawImages(HDC dc) {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[4];
  } eight{{40, 40, 30, 1, 8, BI_RGB, 0, 0, 0, 4, 0},
          {{0x20, 0x40, 0xC0, 0}, {0x30, 0xA0, 0x40, 0}, {0x28, 0xA0, 0xF0, 0}, {0, 0, 0, 0}}};
  std::vector<BYTE> bits(40 * 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) bits[y * 40 + x] = static_cast<BYTE>((x / 10 + y / 10) % 4);
  EXPECT_GT(StretchDIBits(dc, 40, 40, 400, 300, 0, 0, 40, 30, bits.data(), reinterpret_cast<BITMAPINFO*>(&eight),
                          DIB_RGB_COLORS, SRCCOPY),
            0)
      << GetLastError();
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } one{{40, 64, 64, 1, 1, BI_RGB, 0, 0, 0, 2, 0}, {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}}};
  std::vector<BYTE> checker(8 * 64);  // rows of 64 pixels: 8 bytes, no padding
  for (int y = 0; y < 64; ++y)
    for (int b = 0; b < 8; ++b) checker[y * 8 + b] = (y / 8 + b) % 2 ? 0xFF : 0x00;
  EXPECT_GT(StretchDIBits(dc, 500, 40, 64, 64, 0, 0, 64, 64, checker.data(), reinterpret_cast<BITMAPINFO*>(&one),
                          DIB_RGB_COLORS, SRCCOPY),
            0)
      << GetLastError();
}

std::vector<std::string> SampleText() {
  std::vector<std::string> lines;
  for (const char16_t* line : fixtures::kSampleDocumentLines)
    lines.emplace_back(line, line + std::char_traits<char16_t>::length(line));
  return lines;
}

// The hatched rectangles of DrawShapes inside their outlines.
std::vector<PdfDifference> HatchedRectangles() {
  std::vector<PdfDifference> areas;
  for (int hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch) {
    const int x = 40 + hatch * 160;
    areas.push_back({{x + 1, 41, x + 129, 199}, kHatchAsTint});
  }
  areas.push_back({{1016, 36, 1504, 304}, kDashOfTenUnits});  // the three dashed outlines
  return areas;
}

const Document kDocuments[] = {
    {"fonts",
     1900,
     560,
     DrawFonts,
     {"Serif heading in bold", "Plain sans text at ten points, as a letter has it.", "Monospaced italic 0123",
      "Serif body, larger", "small print under the rule",
      "\u03A9\u03BC\u03AD\u03B3\u03B1 \u0436\u0443\u043A \u2192 \u2211"},
     {{{30, 10, 1100, 160}, kNoSynthesisedBold}}},
    // pdftotext reads words at right angles only.
    {"angles", 1200, 1200, DrawAngles, {"eastward", "northward", "westward", "southward"}, {}},
    {"opaque_text", 1500, 320, DrawOpaqueText, {"Cell text over a painted cell", "White on a dark background"}, {}},
    {"shapes", 1950, 920, DrawShapes, {}, HatchedRectangles()},
    {"clips", 1950, 740, DrawClips, {"Clipped"}, {}},
    {"images", 600, 360, DrawImages, {}, {}},
    {"sample_document",
     fixtures::kSampleDocumentWidth,
     fixtures::kSampleDocumentHeight,
     DrawSample,
     SampleText(),
     // The hatched rectangle with its dashed outline.
     {{{146, 496, 554, 854}, kHatchAsTint}}},
};

// Test names and failure messages name the document.
void PrintTo(const Document& document, std::ostream* out) { *out << document.name; }

// Runs of blanks and line ends made one blank.
std::string SingleBlanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

class RoundTripTest : public PdfTest, public ::testing::WithParamInterface<Document> {
 protected:
  void SetUp() override {
    PdfTest::SetUp();
    lstrcpy(MutableProductInfo().PipeName, "\\\\.\\pipe\\VQX1_Dispatcher");
    InstallPrinterOnModule(kPrinter, u"Vellum PDF Driver", u"vqxgraf1.dll");
    ASSERT_GT(fixtures::AddSampleEmbeddedFont(), 0);
    ASSERT_TRUE(PutOutputFolder());
    // No job file is named: the driver makes its own in the temporary folder.
    FakeDispatcherOptions options;
    options.noJobFile = true;
    dispatcher_ = std::make_unique<FakeDispatcher>(options);
  }
  void TearDown() override {
    dispatcher_.reset();
    fixtures::RemoveSampleEmbeddedFont();
    PdfTest::TearDown();
  }

  // The PDF's first page drawn by mupdf at 300 dpi, without anti-aliasing
  // as GDI draws, cut to the document's area (`paper` is where the paper
  // lies in drawing coordinates); white where the page ends.
  Raster DrawPdfPage(const std::string& pdf, const RECT& paper, const Document& document) {
    const std::string picture = Root() + "/page.ppm";
    const ToolResult run = RunTool("mutool draw -q -A 0 -r 300 -o '" + picture + "' '" + HostPath(pdf) + "' 1 2>&1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const Raster page = ReadPnm(picture);
    Raster area{document.width, document.height, {}};
    area.pixels.reserve(static_cast<size_t>(area.width) * area.height);
    for (int y = 0; y < area.height; ++y)
      for (int x = 0; x < area.width; ++x) {
        const int px = x - paper.left, py = y - paper.top;
        const bool inside = px >= 0 && py >= 0 && px < page.width && py < page.height;
        area.pixels.push_back(inside ? page.At(px, py) : 0xFFFFFF);
      }
    return area;
  }

  // The job's page played back by the renderer onto `canvas`, whose origin
  // is the printable area's (`paper` is where the paper lies).
  static void PlayBack(const std::string& job, const RECT& paper, Canvas* canvas) {
    CVqRenderer renderer;
    ASSERT_TRUE(renderer.Open(job.c_str(), 0, 0, nullptr));
    ASSERT_EQ(renderer.DrawPage(0, canvas->dc(), &paper, 1, 0, nullptr), 1);
  }

  // Prints the document as one page; the job file's path, empty on failure.
  // *paper is where the page's paper lies in drawing coordinates.
  std::string Print(const Document& document, RECT* paper) {
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    EXPECT_NE(dc, nullptr) << GetLastError();
    if (dc == nullptr) return "";
    const int left = -GetDeviceCaps(dc, PHYSICALOFFSETX), top = -GetDeviceCaps(dc, PHYSICALOFFSETY);
    *paper = {left, top, left + GetDeviceCaps(dc, PHYSICALWIDTH), top + GetDeviceCaps(dc, PHYSICALHEIGHT)};
    const std::u16string title(document.name, document.name + std::strlen(document.name));
    DOCINFOW info{sizeof(DOCINFOW), title.c_str(), nullptr, nullptr, 0};
    const bool started = StartDocW(dc, &info) > 0 && StartPage(dc) > 0;
    EXPECT_TRUE(started) << GetLastError();
    if (started) document.draw(dc);
    const bool ended = started && EndPage(dc) > 0 && EndDoc(dc) > 0;
    EXPECT_TRUE(ended) << GetLastError();
    DeleteDC(dc);
    return ended ? dispatcher_->EndedFile() : "";
  }

 private:
  std::unique_ptr<FakeDispatcher> dispatcher_;
};

TEST_P(RoundTripTest, APrintedDocumentPlaysBackAsDrawnAndItsTextComesBackFromThePdf) {
  const Document& document = GetParam();
  RECT paper{};
  const std::string job = Print(document, &paper);
  ASSERT_FALSE(job.empty());

  Canvas direct(document.width, document.height);
  document.draw(direct.dc());
  Canvas played(document.width, document.height);
  ASSERT_NO_FATAL_FAILURE(PlayBack(job, paper, &played));
  const Raster drawn = RasterOf(direct), replayed = RasterOf(played);
  const PictureDifference difference = ComparePictures(drawn, replayed, kTolerance);
  direct.Picture(std::string("roundtrip-") + document.name + "-gdi");
  played.Picture(std::string("roundtrip-") + document.name + "-played");
  EXPECT_GT(difference.inked, document.width * document.height / 200) << "the document is drawn";
  EXPECT_LE(difference.share, kMostDifferent) << difference.different << " pixels differ";
  std::printf("%s: %.2f%% of the pixels differ\n", document.name, difference.share * 100);
  if (difference.share > kMostDifferent) {
    WriteSideBySide(drawn, replayed, std::string("roundtrip-") + document.name + "-side-by-side");
  }

  const std::string pdf = PdfPath(std::string(document.name) + ".pdf");
  {
    CPdfConverter converter;
    ASSERT_EQ(converter.ConvertFile(job.c_str(), pdf.c_str(), nullptr, CConversionOptions(), nullptr), 1);
  }
  const ToolResult text = RunTool("pdftotext -enc UTF-8 '" + HostPath(pdf) + "' - 2>&1");
  ASSERT_EQ(text.exitCode, 0) << text.output;
  const std::string words = SingleBlanks(text.output);
  for (const std::string& line : document.text)
    EXPECT_NE(words.find(line), std::string::npos) << line << " in: " << words;

  const Raster page = DrawPdfPage(pdf, paper, document);
  ASSERT_EQ(page.width, document.width);
  std::vector<RECT> allowed;
  for (const PdfDifference& region : document.pdfDifferences) allowed.push_back(region.area);
  Raster map;
  const PictureDifference fromPdf = ComparePictures(drawn, page, kTolerance, allowed, kPdfReach, &map);
  WriteSideBySide(drawn, page, std::string("roundtrip-") + document.name + "-pdf", &map);
  EXPECT_GT(fromPdf.inked, document.width * document.height / 400) << "the page is drawn";
  EXPECT_LE(fromPdf.share, kMostDifferentFromPdf) << fromPdf.different << " pixels differ from the PDF's";
  std::printf("%s: %.3f%% of the pixels differ from the PDF's\n", document.name, fromPdf.share * 100);
}

// The runs of a row of pixels: '#' for ink, '.' for paper, from `left` on.
std::string Row(const Raster& picture, int y, int left, int count) {
  std::string row;
  for (int x = left; x < left + count; ++x) row += picture.At(x, y) == 0xFFFFFF ? '.' : '#';
  return row;
}

// A cosmetic dashed pen stays dashed all the way: the renderer draws it as
// GDI does, and the PDF with the dash the converter makes of its pattern
// (dash six steps, gap two, ten device units a step).
TEST_F(RoundTripTest, ADashedPenIsDashedInThePlayedJobAndInThePdf) {
  const Document line{"dashed_line",
                      800,
                      100,
                      [](HDC dc) {
                        WithPenAndBrush(dc, CreatePen(PS_DASH, 1, RGB(0, 0, 0)),
                                        static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), [&] {
                                          MoveToEx(dc, 20, 50, nullptr);
                                          EXPECT_TRUE(LineTo(dc, 780, 50));
                                        });
                      },
                      {},
                      {}};
  RECT paper{};
  const std::string job = Print(line, &paper);
  ASSERT_FALSE(job.empty());
  Canvas direct(line.width, line.height);
  line.draw(direct.dc());
  Canvas played(line.width, line.height);
  ASSERT_NO_FATAL_FAILURE(PlayBack(job, paper, &played));
  const std::string dash = std::string(18, '#') + std::string(6, '.');
  EXPECT_EQ(Row(RasterOf(direct), 50, 20, 48), dash + dash);
  EXPECT_EQ(Row(RasterOf(played), 50, 20, 48), dash + dash);

  const std::string pdf = PdfPath("dashed_line.pdf");
  {
    CPdfConverter converter;
    ASSERT_EQ(converter.ConvertFile(job.c_str(), pdf.c_str(), nullptr, CConversionOptions(), nullptr), 1);
  }
  const Raster page = DrawPdfPage(pdf, paper, line);
  ASSERT_EQ(page.width, line.width);
  // Dashes and gaps as long as the PDF's dash, give or take the pixel the
  // rasteriser rounds an edge to.
  const std::string row = Row(page, 50, 20, 400);
  std::vector<int> runs;
  for (size_t at = 0; at < row.size();) {
    const size_t end = row.find_first_not_of(row[at], at);
    runs.push_back(static_cast<int>((end == std::string::npos ? row.size() : end) - at));
    at = end == std::string::npos ? row.size() : end;
  }
  ASSERT_GE(runs.size(), 8u) << row;
  EXPECT_EQ(row[0], '#') << "a dash first";
  for (size_t i = 0; i + 1 < runs.size(); ++i) EXPECT_NEAR(runs[i], i % 2 == 0 ? 60 : 20, 1) << i << ": " << row;
}

INSTANTIATE_TEST_SUITE_P(Documents, RoundTripTest, ::testing::ValuesIn(kDocuments),
                         [](const ::testing::TestParamInfo<Document>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vqxtest
