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
#include "tests/platform/gdi/canvas.h"

namespace vqxtest {
namespace {

constexpr char kMonoFont[] = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";
constexpr int kDpi = 100;
// The largest difference of a colour channel that still counts as alike.
constexpr int kTolerance = 64;
constexpr double kMostDifferent = 0.02;

bool Alike(unsigned a, unsigned b) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > kTolerance || d < -kTolerance) return false;
  }
  return true;
}

// Whether some pixel of `other` within one pixel of (x, y) is alike.
bool HasAlikeNeighbour(const Raster& other, int x, int y, unsigned colour) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int ox = x + dx, oy = y + dy;
      if (ox >= 0 && oy >= 0 && ox < other.width && oy < other.height && Alike(other.At(ox, oy), colour)) return true;
    }
  return false;
}

// The renderer's picture as a Raster (0xRRGGBB).
Raster RasterOf(const Canvas& canvas) {
  Raster raster;
  raster.width = canvas.width();
  raster.height = canvas.height();
  raster.pixels.resize(static_cast<size_t>(raster.width) * raster.height);
  for (int y = 0; y < raster.height; ++y)
    for (int x = 0; x < raster.width; ++x) {
      const COLORREF c = canvas.Pixel(x, y);
      raster.pixels[static_cast<size_t>(y) * raster.width + x] = GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
    }
  return raster;
}

// Both pictures side by side, the renderer's on the left.
void WriteSideBySide(const Raster& rendered, const Raster& converted, const std::string& name) {
  Canvas both(rendered.width + converted.width, std::max(rendered.height, converted.height));
  for (const auto& [raster, left] : {std::pair<const Raster*, int>{&rendered, 0}, {&converted, rendered.width}}) {
    std::vector<DWORD> pixels(raster->pixels.begin(), raster->pixels.end());  // 0x00RRGGBB is BGRA in memory
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, raster->width, -raster->height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    (void)StretchDIBits(both.dc(), left, 0, raster->width, raster->height, 0, 0, raster->width, raster->height,
                        pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  }
  both.Picture(name);
}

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

    long different = 0, inked = 0;
    for (int y = 0; y < rendered.height; ++y)
      for (int x = 0; x < rendered.width; ++x) {
        const unsigned a = rendered.At(x, y), b = converted.At(x, y);
        inked += a != 0xFFFFFF || b != 0xFFFFFF;
        different += !HasAlikeNeighbour(converted, x, y, a) || !HasAlikeNeighbour(rendered, x, y, b);
      }
    const double share = static_cast<double>(different) / (static_cast<double>(rendered.width) * rendered.height);
    EXPECT_GT(inked, 1000) << "page " << page << " is drawn";
    EXPECT_LE(share, kMostDifferent) << "page " << page << ": " << different << " pixels differ";
    std::printf("page %d: %.2f%% of the pixels differ\n", page, share * 100);
    WriteSideBySide(rendered, converted, "agreement-" + std::to_string(page));
  }
}

}  // namespace
}  // namespace vqxtest
