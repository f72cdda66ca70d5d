// The GDI renderer and the PDF converter draw a job alike: every page of
// the showcase job, drawn by the renderer at 100 dpi and converted to PDF
// and rendered by pdftoppm at 100 dpi, differs in at most 2% of its pixels.
// A pixel differs when no pixel of the other picture within one pixel of it
// is within the colour tolerance, so that edges placed a pixel apart (text
// edges, anti-aliasing) do not count. Both pictures go side by side, the
// renderer's on the left, into the build folder's test pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/CPdfConverter.h"
#include "platform/gdi/bitmaps.h"
#include "reader/render/CVqRenderer.h"
#include "tests/fixtures/JpegBuilder.h"
#include "tests/fixtures/ShowcaseJob.h"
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

class RendererAgreementTest : public PdfTest {};

TEST_F(RendererAgreementTest, RendererAndConverterDrawEveryPageAlike) {
  std::ifstream in(kMonoFont, std::ios::binary);
  const fixtures::Bytes font{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(font.empty());
  const std::string jpeg =
      EncodeJpeg(96, 64, JpegKind::Colour, [](int x, int) { return x < 48 ? 0xFF0000u : 0x0000FFu; });
  const fixtures::Bytes job = fixtures::ShowcaseJob("Agree", font, fixtures::Bytes(jpeg.begin(), jpeg.end()));
  std::filesystem::create_directories(HostPath("C:\\Jobs"));
  const std::string jobPath = "C:\\Jobs\\agree.spl";
  std::ofstream(HostPath(jobPath), std::ios::binary)
      .write(reinterpret_cast<const char*>(job.data()), static_cast<std::streamsize>(job.size()));
  ASSERT_TRUE(PutOutputFolder());
  std::vector<CConvertInput> inputs(1);
  inputs[0].Path = jobPath.c_str();
  {
    CPdfConverter converter;
    ASSERT_EQ(converter.ConvertFiles(inputs, PdfPath("agree.pdf").c_str(), nullptr, CConversionOptions(), nullptr), 1);
  }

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

}  // namespace
}  // namespace vqxtest
