// The GDI stand-in's paths against cairo: 10,000 random paths (lines and
// cubic Béziers, one-pixel and five-pixel pens, solid and hatched brushes)
// filled and stroked on a 2,550 x 3,300 32-bit DIB section through
// BeginPath ... StrokeAndFillPath, and the same paths drawn by cairo
// straight onto the same pixels, without anti-aliasing (as GDI draws), in
// the same run. The goal is at most 1.5 times cairo's time. A second
// figure, with the XOR ROP2 that needs our own compositor, is printed for
// information. The pictures of a first, untimed round must agree; then the
// rounds alternate which side goes first and the medians count.
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/BenchSummary.h"
#include "platform/base/machine.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_out.h"

namespace {

constexpr int kWidth = 2550;
constexpr int kHeight = 3300;
constexpr int kPaths = 10000;
constexpr int kSpan = 300;  // each path lies in a box of this size
constexpr int kRounds = 5;
constexpr double kGoal = 1.5;
// The share of pixels in which GDI's picture may differ from cairo's
// before the comparison is taken to be of different work.
constexpr double kMostDiffering = 0.05;

using Clock = std::chrono::steady_clock;

struct Segment {
  bool curve;
  POINT points[3];
};

struct RandomPath {
  POINT start;
  std::vector<Segment> segments;
  int penWidth;  // 1 or 5
  bool hatched;
  COLORREF penColour, brushColour;
};

std::vector<RandomPath> MakePaths() {
  std::mt19937 random(24);
  std::uniform_int_distribution<int> cx(0, kWidth - 1), cy(0, kHeight - 1), offset(-kSpan / 2, kSpan / 2);
  std::uniform_int_distribution<int> count(2, 6), coin(0, 1), colour(0, 0xFFFFFF);
  std::vector<RandomPath> paths(kPaths);
  for (RandomPath& path : paths) {
    const int x = cx(random), y = cy(random);
    auto point = [&] { return POINT{x + offset(random), y + offset(random)}; };
    path.start = point();
    const int segments = count(random);
    for (int i = 0; i < segments; ++i) {
      Segment segment{coin(random) == 1, {point(), point(), point()}};
      path.segments.push_back(segment);
    }
    path.penWidth = coin(random) ? 5 : 1;
    path.hatched = coin(random) == 1;
    path.penColour = static_cast<COLORREF>(colour(random));
    path.brushColour = static_cast<COLORREF>(colour(random));
  }
  return paths;
}

double DrawWithGdi(HDC dc, const std::vector<RandomPath>& paths, int rop2) {
  SetROP2(dc, rop2);
  SetBkMode(dc, TRANSPARENT);
  const auto start = Clock::now();
  for (const RandomPath& path : paths) {
    HPEN pen = CreatePen(PS_SOLID, path.penWidth, path.penColour);
    HBRUSH brush = path.hatched ? CreateHatchBrush(HS_DIAGCROSS, path.brushColour) : CreateSolidBrush(path.brushColour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    BeginPath(dc);
    MoveToEx(dc, path.start.x, path.start.y, nullptr);
    for (const Segment& segment : path.segments) {
      if (segment.curve)
        PolyBezierTo(dc, segment.points, 3);
      else
        LineTo(dc, segment.points[0].x, segment.points[0].y);
    }
    CloseFigure(dc);
    EndPath(dc);
    StrokeAndFillPath(dc);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The 8 x 8 diagonal-cross hatch as a cairo pattern of the brush colour.
cairo_pattern_t* HatchPattern(COLORREF colour) {
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  unsigned char* data = cairo_image_surface_get_data(tile);
  const int stride = cairo_image_surface_get_stride(tile);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool line = x == y || x + y == 7;
      const uint32_t pixel =
          line ? 0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour) : 0u;
      *reinterpret_cast<uint32_t*>(data + y * stride + 4 * x) = pixel;
    }
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  // Anchored at the surface's corner, as the brush origin (0, 0) is, not
  // at the half-pixel offset of the paths.
  cairo_matrix_t anchor;
  cairo_matrix_init_translate(&anchor, 0.5, 0.5);
  cairo_pattern_set_matrix(pattern, &anchor);
  cairo_surface_destroy(tile);
  return pattern;
}

double DrawWithCairo(unsigned char* pixels, const std::vector<RandomPath>& paths) {
  const auto start = Clock::now();
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, kWidth, kHeight, kWidth * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  // GDI's wide PS_SOLID pens join with round corners.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_translate(cr, 0.5, 0.5);
  for (const RandomPath& path : paths) {
    cairo_move_to(cr, path.start.x, path.start.y);
    for (const Segment& segment : path.segments) {
      if (segment.curve)
        cairo_curve_to(cr, segment.points[0].x, segment.points[0].y, segment.points[1].x, segment.points[1].y,
                       segment.points[2].x, segment.points[2].y);
      else
        cairo_line_to(cr, segment.points[0].x, segment.points[0].y);
    }
    cairo_close_path(cr);
    if (path.hatched) {
      cairo_pattern_t* hatch = HatchPattern(path.brushColour);
      cairo_set_source(cr, hatch);
      cairo_pattern_destroy(hatch);
    } else {
      cairo_set_source_rgb(cr, GetRValue(path.brushColour) / 255.0, GetGValue(path.brushColour) / 255.0,
                           GetBValue(path.brushColour) / 255.0);
    }
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, path.penWidth);
    cairo_set_source_rgb(cr, GetRValue(path.penColour) / 255.0, GetGValue(path.penColour) / 255.0,
                         GetBValue(path.penColour) / 255.0);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double DifferingShare(const uint32_t* a, const uint32_t* b, size_t count) {
  size_t differing = 0;
  for (size_t i = 0; i < count; ++i) differing += ((a[i] ^ b[i]) & 0xFFFFFF) != 0;
  return static_cast<double>(differing) / static_cast<double>(count);
}

}  // namespace

int main() {
  const std::vector<RandomPath> paths = MakePaths();
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{40, kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP page = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (page == nullptr || bits == nullptr) {
    std::fprintf(stderr, "bench_gdi_paths: no %d x %d surface\n", kWidth, kHeight);
    return 1;
  }
  HGDIOBJ old = SelectObject(dc, page);
  const auto* pixels = static_cast<const uint32_t*>(bits);
  const size_t pixelCount = static_cast<size_t>(kWidth) * kHeight;
  std::vector<uint32_t> cairoPicture;
  // A first round, untimed, gives the pictures that must agree; then the
  // rounds alternate which side goes first, each gives its ratios, and the
  // medians are the figures.
  double gdi = 0, gdiXor = 0, cairo = 0;
  const auto byCairo = [&] {
    PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
    cairo = DrawWithCairo(static_cast<unsigned char*>(bits), paths);
  };
  const auto byGdi = [&] {
    PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
    gdi = DrawWithGdi(dc, paths, R2_COPYPEN);
  };
  byCairo();
  cairoPicture.assign(pixels, pixels + pixelCount);
  byGdi();
  const double differing = DifferingShare(cairoPicture.data(), pixels, pixelCount);
  std::vector<double> ratios, xorRatios;
  for (int round = 0; round < kRounds; ++round) {
    bench::Alternate(round, byCairo, byGdi);
    PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
    gdiXor = DrawWithGdi(dc, paths, R2_XORPEN);
    ratios.push_back(gdi / cairo);
    xorRatios.push_back(gdiXor / cairo);
  }
  SelectObject(dc, old);
  DeleteObject(page);
  DeleteDC(dc);
  const double ratio = bench::Median(ratios);
  std::printf("medians of %d rounds: GDI stand-in %.2fx cairo's time, with R2_XORPEN %.2fx\n", kRounds, ratio,
              bench::Median(xorRatios));
  // Both drew the same picture, but for GDI's own pixel rules (cosmetic
  // lines, the outline's half pixel) along the edges.
  std::printf("pixels that differ between the two pictures: %.2f%%\n", 100 * differing);
  if (differing > kMostDiffering) {
    std::fprintf(stderr, "bench_gdi_paths: the pictures differ in more than %.0f%% of the pixels\n",
                 100 * kMostDiffering);
    return 1;
  }
  return bench::Summary("bench_gdi_paths", bench::Times(ratio) + " cairo", bench::Times(kGoal) + " cairo",
                        ratio <= kGoal);
}
