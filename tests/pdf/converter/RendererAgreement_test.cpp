// The GDI renderer and the PDF converter draw a job alike: every page of
// the showcase job, drawn by the renderer at 100 dpi and converted to PDF
// and rendered by pdftoppm at 100 dpi, differs in at most 2% of its pixels.
// A pixel differs when no pixel of the other picture within one pixel of it
// is within the colour tolerance, so that edges placed a pixel apart (text
// edges, anti-aliasing) do not count. Both pictures go side by side, the
// renderer's on the left, into the build folder's test pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/converter/CPdfConverter.h"
#include "platform/gdi/bitmaps.h"
#include "reader/render/CVqRenderer.h"
#include "testing/JpegBuilder.h"
#include "testing/ShowcaseJob.h"
#include "testing/SpoolBuilder.h"
#include "tests/fixtures/TtfBuilder.h"
#include "tests/pdf/pdf_fixture.h"
#include "tests/pdf/picture_compare.h"
#include "tests/platform/gdi/canvas.h"

namespace vqxtest {
namespace {

constexpr char kMonoFont[] = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";
constexpr int kDpi = 100;
// The largest difference of a colour channel that still counts as alike.
constexpr int kTolerance = 64;
constexpr double kMostDifferent = 0.02;

class RendererAgreementTest : public PdfTest {
 protected:
  // Writes `job` as the job file `jobPath` and converts it into `pdf`.
  void ConvertJob(const fixtures::Bytes& job, const std::string& jobPath, const std::string& pdf) {
    std::filesystem::create_directories(HostPath("C:\\Jobs"));
    std::ofstream(HostPath(jobPath), std::ios::binary)
        .write(reinterpret_cast<const char*>(job.data()), static_cast<std::streamsize>(job.size()));
    ASSERT_TRUE(PutOutputFolder());
    std::vector<CConvertInput> inputs(1);
    inputs[0].Path = jobPath.c_str();
    CPdfConverter converter;
    ASSERT_EQ(converter.ConvertFiles(inputs, PdfPath(pdf).c_str(), nullptr, CConversionOptions(), nullptr), 1);
  }
};

TEST_F(RendererAgreementTest, RendererAndConverterDrawEveryPageAlike) {
  std::ifstream in(kMonoFont, std::ios::binary);
  const fixtures::Bytes font{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(font.empty());
  const std::string jpeg =
      EncodeJpeg(96, 64, JpegKind::Colour, [](int x, int) { return x < 48 ? 0xFF0000u : 0x0000FFu; });
  const fixtures::Bytes job = fixtures::ShowcaseJob("Agree", font, fixtures::Bytes(jpeg.begin(), jpeg.end()));
  const std::string jobPath = "C:\\Jobs\\agree.spl";
  ASSERT_NO_FATAL_FAILURE(ConvertJob(job, jobPath, "agree.pdf"));

  CVqRenderer renderer;
  ASSERT_TRUE(renderer.Open(jobPath.c_str(), 0, 0, nullptr));
  for (int page = 1; page <= 2; ++page) {
    const std::string base = Root() + "/agree-" + std::to_string(page);
    const ToolResult run =
        RunTool("pdftoppm -r " + std::to_string(kDpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page) +
                " -singlefile '" + HostPdfPath("agree.pdf") + "' '" + base + "' 2>&1");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Raster converted = ReadPnm(base + ".ppm");
    ASSERT_GT(converted.width, 0);

    Canvas canvas(converted.width, converted.height);
    const RECT target{0, 0, converted.width, converted.height};
    ASSERT_EQ(renderer.DrawPage(static_cast<UINT>(page - 1), canvas.dc(), &target, 1, 0, nullptr), 1);
    const Raster rendered = RasterOf(canvas);

    const PictureDifference difference = ComparePictures(rendered, converted, kTolerance);
    const long different = difference.different, inked = difference.inked;
    const double share = difference.share;
    EXPECT_GT(inked, 1000) << "page " << page << " is drawn";
    EXPECT_LE(share, kMostDifferent) << "page " << page << ": " << different << " pixels differ";
    std::printf("page %d: %.2f%% of the pixels differ\n", page, share * 100);
    WriteSideBySide(rendered, converted, "agreement-" + std::to_string(page));
  }
}

// --- One kind of content a job ----------------------------------------------

using fixtures::Bytes;
using fixtures::Point16;
using fixtures::Rect16;
using fixtures::SpoolBuilder;

// A one-page job whose page `draw` fills.
Bytes PageJob(const std::function<void(SpoolBuilder&)>& draw) {
  SpoolBuilder b;
  b.StartDoc();
  b.StartPage();
  draw(b);
  b.EndPage(Rect16{0, 0, 2400, 3000});
  b.EndDoc();
  fixtures::TrailerContents trailer;
  trailer.jobName = "Agree";
  return b.Finish(trailer);
}

void SelectFont(SpoolBuilder& b, uint32_t font) {
  fixtures::TextStateFields state;
  state.mask = 0xC0;
  state.font = font;
  b.TextState(state);
}

// A font at `height` pixels, its transform turned by `escapement`: 0 or
// 2700 (the face turned a quarter clockwise, as a vertical face is).
fixtures::FontRecord FontOf(const std::string& face, int16_t height, int escapement = 0) {
  fixtures::FontRecord font;
  font.face = face;
  const float scale = static_cast<float>(height) / 2048;
  font.heightVector = Point16{0, static_cast<int16_t>(-height)};
  font.widthVector = Point16{static_cast<int16_t>(height / 2), 0};
  font.transform[0] = font.transform[3] = scale;
  if (escapement == 2700) {
    font.transform[0] = font.transform[3] = 0;
    font.transform[1] = scale;
    font.transform[2] = -scale;
    font.heightVector = Point16{static_cast<int16_t>(-height), 0};
    font.widthVector = Point16{0, static_cast<int16_t>(height / 2)};
  }
  return font;
}

// Where two pictures put their ink, square by square of `side` pixels: the
// squares inked in either, and those whose darkness (0 white to 255 black,
// averaged over the square) differs by more than `tolerance`. Text drawn
// by two rasterisers differs at its edges, not in where it stands.
struct SquareDifference {
  int inked = 0;
  int different = 0;
};
SquareDifference CompareSquares(const Raster& a, const Raster& b, int side, int tolerance) {
  SquareDifference result;
  auto darkness = [](unsigned pixel) {
    return 255 - static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
  };
  for (int top = 0; top + side <= a.height; top += side) {
    for (int left = 0; left + side <= a.width; left += side) {
      int sumA = 0, sumB = 0;
      for (int y = top; y < top + side; ++y)
        for (int x = left; x < left + side; ++x) {
          sumA += darkness(a.At(x, y));
          sumB += darkness(b.At(x, y));
        }
      const int meanA = sumA / (side * side), meanB = sumB / (side * side);
      if (meanA == 0 && meanB == 0) continue;
      ++result.inked;
      if (std::abs(meanA - meanB) > tolerance) ++result.different;
    }
  }
  return result;
}

// Each job's page drawn by the renderer and by the converter's PDF through
// pdftoppm and through mutool, at 150 dpi: their ink differs in at most a tenth of the
// squares of 12 pixels (2 mm) that either inks.
TEST_F(RendererAgreementTest, EveryKindOfShapeAndTextIsDrawnAlike) {
  constexpr int kCaseDpi = 150;
  constexpr int kSquare = 12;
  constexpr int kDarknessTolerance = 48;
  constexpr double kMostOfInk = 0.1;
  std::u16string crossing(201, u' ');  // 201 bytes, then double-byte characters
  for (int i = 0; i < 54; ++i) crossing.push_back(static_cast<char16_t>(u'\u3042' + i % 40));
  // Fonts of boxes for the job to embed: one of a family of its own, one
  // named as an installed family (whose glyphs are no boxes), and one whose
  // cmap shares a subtable between two records (its glyphs all go through
  // sub-fonts).
  auto boxFont = [](const char* family, bool shared) {
    fixtures::TextFontSpec spec;
    spec.characters = u" ABCDEFGH";
    spec.family = family;
    spec.sharedRecord = shared;
    return fixtures::TextFont(spec);
  };
  auto verticalText = [](const Bytes& font) {
    return [font](SpoolBuilder& b) {
      fixtures::FontRecord vertical = FontOf("", 150, 2700);
      vertical.embeddedId = b.EmbeddedFont(font);
      vertical.clipPrecision = 0x80;
      vertical.embeddedFlags = 0x05;  // the form used, vertical
      SelectFont(b, b.Font(vertical));
      fixtures::TextRun run;
      run.wide = u"ABCDEFGH";
      run.position = Point16{1000, 300};
      run.wideAdvances.assign(run.wide.size(), 200);
      b.TextEx(run);
    };
  };
  const struct {
    const char* name;
    std::function<void(SpoolBuilder&)> draw;
  } cases[] = {
      {"arcs, chords, pies and rounded rectangles",
       [](SpoolBuilder& b) {
         fixtures::DrawStateFields state;
         state.mask = 0x1000 | 0x0080 | 0x0008;
         state.penWidth = 12;
         state.penBrush = 0x40000000 | 0x0000C0;  // red
         state.fillBrush = b.Brush(0, 0xC08040);  // blue
         b.DrawState(state);
         b.Shape(1, {Point16{100, 100}, Point16{900, 700}, Point16{900, 100}, Point16{100, 700}});
         b.Shape(2, {Point16{1100, 100}, Point16{1900, 700}, Point16{1900, 400}, Point16{1100, 700}});
         b.Shape(5, {Point16{100, 900}, Point16{900, 1500}, Point16{900, 1200}, Point16{500, 900}});
         b.Shape(7, {Point16{1100, 900}, Point16{1900, 1500}, Point16{300, 200}});
       }},
      {"old-style text records",
       [](SpoolBuilder& b) {
         SelectFont(b, b.Font(FontOf("DejaVu Sans", 120)));
         b.Text("Old text", Point16{200, 400}, std::vector<int16_t>(8, 70));
       }},
      {"a code page 932 run longer than a piece",
       [&](SpoolBuilder& b) {
         fixtures::FontRecord gothic = FontOf("VL Gothic", 80);
         gothic.charSet = 128;
         SelectFont(b, b.Font(gothic));
         std::vector<int16_t> advances;
         for (const char16_t c : crossing) advances.push_back(c == u' ' ? 1 : 80);
         b.TextUtf16(crossing, Point16{100, 400}, advances);
       }},
      {"characters outside WinAnsi in a font with CFF outlines",
       [](SpoolBuilder& b) {
         SelectFont(b, b.Font(FontOf("Cantarell", 150)));
         fixtures::TextRun run;
         run.wide = u"\u0104\u0105\u0118\u0119\u0141\u0142\u0143\u0144\u0150\u0151";
         run.position = Point16{200, 500};
         run.wideAdvances.assign(run.wide.size(), 110);
         b.TextEx(run);
       }},
      {"vertical text in an embedded font", verticalText(boxFont("Agreement Boxes", false))},
      {"vertical text in an embedded font of an installed family's name", verticalText(boxFont("DejaVu Sans", false))},
      {"vertical text in an embedded font whose cmap shares a subtable",
       verticalText(boxFont("Agreement Shared", true))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string jobPath = "C:\\Jobs\\case.spl";
    ASSERT_NO_FATAL_FAILURE(ConvertJob(PageJob(c.draw), jobPath, "case.pdf"));
    const std::string base = Root() + "/case";
    const std::string dpi = std::to_string(kCaseDpi);
    const ToolResult poppler =
        RunTool("pdftoppm -r " + dpi + " -singlefile '" + HostPdfPath("case.pdf") + "' '" + base + "' 2>&1");
    ASSERT_EQ(poppler.exitCode, 0) << poppler.output;
    const Raster converted = ReadPnm(base + ".ppm");
    ASSERT_GT(converted.width, 0);
    CVqRenderer renderer;
    ASSERT_TRUE(renderer.Open(jobPath.c_str(), 0, 0, nullptr));
    Canvas canvas(converted.width, converted.height);
    const RECT target{0, 0, converted.width, converted.height};
    ASSERT_EQ(renderer.DrawPage(0, canvas.dc(), &target, 1, 0, nullptr), 1);
    renderer.Close();
    const Raster rendered = RasterOf(canvas);
    std::string name = c.name;
    std::replace(name.begin(), name.end(), ' ', '-');
    WriteSideBySide(rendered, converted, "agreement-" + name);
    // mupdf reads the file as poppler does.
    const ToolResult mupdf =
        RunTool("mutool draw -q -r " + dpi + " -o '" + base + "-mupdf.ppm' '" + HostPdfPath("case.pdf") + "' 2>&1");
    ASSERT_EQ(mupdf.exitCode, 0) << mupdf.output;
    EXPECT_EQ(mupdf.output.find("error"), std::string::npos) << mupdf.output;
    const Raster mupdfPicture = ReadPnm(base + "-mupdf.ppm");
    for (const Raster* picture : {&converted, &mupdfPicture}) {
      SCOPED_TRACE(picture == &converted ? "poppler" : "mupdf");
      ASSERT_EQ(picture->width, rendered.width);
      ASSERT_EQ(picture->height, rendered.height);
      const SquareDifference difference = CompareSquares(rendered, *picture, kSquare, kDarknessTolerance);
      EXPECT_GT(difference.inked, 20) << "something is drawn";
      EXPECT_LE(difference.different, difference.inked * kMostOfInk)
          << difference.different << " of " << difference.inked << " inked squares differ";
    }
  }
}

}  // namespace
}  // namespace vqxtest
