// The GDI renderer against cairo: a generated 100-page job (a coloured band,
// 24 lines of text, a stroked rule and a 24-bit image a page) drawn page by
// page at 150 dpi onto a 32-bit memory bitmap by the renderer, against
// cairo drawing the same content from the same description onto an image
// surface of the same size. The goal is at most 1.5 times cairo.
//
// A first round, untimed, must give alike last pages (the likeness rule of
// the renderer's tests, PictureCheck.h); then rounds alternate which side
// goes first, each gives its ratio, and the median is the figure.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchMachine.h"
#include "bench/BenchSummary.h"
#include "bench/PictureCheck.h"
#include "bench/ReadEveryRecord.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "reader/render/CVqRenderer.h"
#include "testing/SpoolBuilder.h"

namespace {

constexpr int kPages = 100;
constexpr int kRounds = 5;
constexpr double kGoal = 1.5;
constexpr const char* kPath = "C:\\bench-render.spl";
// Letter paper at 300 dpi in the job, drawn at 150 dpi.
constexpr int kPaperWidth = 2550, kPaperLength = 3300;
// This has to agree with the sizes around it: 2550 x 0.5 = 1275 and 3300 x 0.5 = 1650.
constexpr double kScale = 0.5;
constexpr int kWidth = 1275, kHeight = 1650;
// Used for both the job's font record and cairo's size matrix; at half scale it comes to 25
// pixels.
constexpr int kFontHeight = 50;  // spool units
// Both sides place characters at this fixed step, whatever the font's own widths. A line of 70
// takes 1,960 units and ends at 2110, inside the paper's 2550.
constexpr int kAdvance = 28;
constexpr int kImageSide = 48;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// What a page holds, in spool units.
struct PageContent {
  fixtures::Rect16 band;
  COLORREF bandColour;
  std::vector<std::pair<std::string, fixtures::Point16>> lines;
  std::vector<fixtures::Point16> rule;
  fixtures::Rect16 image;
};

// Both sides get their content from here, so a change reaches the job and cairo together. Only the
// text depends on the page; BuildJob relies on the band's colour being the same on every page.
PageContent Describe(int page) {
  PageContent c;
  c.band = fixtures::Rect16{100, 100, 2400, 180};
  c.bandColour = RGB(0xCC, 0x66, 0x33);
  int16_t y = 300;
  for (int line = 0; line < 24; ++line, y = static_cast<int16_t>(y + 100)) {
    std::string text;
    for (int i = 0; i < 70; ++i) text.push_back(static_cast<char>('a' + (page + line * 7 + i * 3) % 26));
    c.lines.push_back({text, fixtures::Point16{150, y}});
  }
  // After the 24 lines y is 2700. The rule is a zigzag of 23 points: x = 150 gives 150 / 100 = 1,
  // odd, so 2740; x = 250 gives 2700.
  for (int16_t x = 150; x <= 2350; x = static_cast<int16_t>(x + 100))
    c.rule.push_back(fixtures::Point16{x, static_cast<int16_t>(y + (x / 100 % 2) * 40)});
  c.image = fixtures::Rect16{2000, static_cast<int16_t>(y + 100), 2320, static_cast<int16_t>(y + 420)};
  return c;
}

// The image's bits: 24-bit BGR rows, bottom-up, 48 x 48 (rows need no padding).
std::vector<uint8_t> ImageBits() {
  std::vector<uint8_t> bits(kImageSide * kImageSide * 3);
  // i / 3 is the pixel and i % 3 the colour byte. The value depends on the column alone, so all
  // rows are equal, and it wraps at 256: column 47 with byte 2 gives 235 + 80 = 315, stored as 59.
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>((i / 3) % kImageSide * 5 + i % 3 * 40);
  return bits;
}

fixtures::Bytes BuildJob() {
  fixtures::SpoolBuilder b;
  b.StartDoc();
  const PageContent first = Describe(0);
  // One brush, made from page 0's colour, serves all pages. If Describe gave pages different
  // colours, only cairo's side would follow.
  const uint32_t brush = b.Brush(0, first.bandColour);
  fixtures::FontRecord fontRecord;
  fontRecord.heightVector = fixtures::Point16{0, -kFontHeight};
  const uint32_t font = b.Font(fontRecord);
  const std::vector<uint8_t> bits = ImageBits();
  const fixtures::Bytes dib =
      fixtures::PackedDib(kImageSide, kImageSide, 24, {}, fixtures::Bytes(bits.begin(), bits.end()));
  for (int page = 0; page < kPages; ++page) {
    const PageContent c = Describe(page);
    fixtures::PageSetup setup;
    setup.paperWidth = kPaperWidth;
    setup.paperLength = kPaperLength;
    setup.pageRect = fixtures::Rect16{0, 0, kPaperWidth, kPaperLength};
    b.StartPage(setup);
    fixtures::DrawStateFields fill;
    fill.mask = 0x0008;
    fill.fillBrush = brush;
    b.DrawState(fill);
    b.FillRect(0xF0, c.band);
    fixtures::TextStateFields text;
    text.mask = 0xC0;
    text.font = font;
    b.TextState(text);
    for (const auto& [line, at] : c.lines) {
      fixtures::TextRun run;
      run.wide.assign(line.begin(), line.end());
      run.position = at;
      // One advance for each character, matching the positions CairoPage sets for its glyphs.
      run.wideAdvances.assign(line.size(), kAdvance);
      b.TextEx(run);
    }
    b.PathEx(fixtures::op::StrokePathEx, 0, {fixtures::Subpath{0x03, c.rule}});
    b.Dib(0xCC, fixtures::Rect16{0, 0, kImageSide, kImageSide}, c.image, dib);
    b.EndPage();
  }
  b.EndDoc();
  return b.Finish();
}

// Every page drawn by the renderer; the pages drawn.
int RenderPages(HDC dc) {
  // Opening the job is part of each run, so its cost counts in the renderer's time.
  CVqRenderer renderer;
  if (!renderer.Open(kPath, 0, 0, nullptr)) return 0;
  const RECT target{0, 0, kWidth, kHeight};
  int drawn = 0;
  for (int page = 0; page < kPages; ++page) {
    // The bitmap still holds the page before, so it is cleared first, as CairoPage does with its
    // white paint.
    PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
    // The results are summed, and main takes the run as complete only if the sum equals kPages.
    drawn += renderer.DrawPage(static_cast<UINT>(page), dc, &target, 1, 0, nullptr);
  }
  return drawn;
}

void CairoPage(cairo_t* cr, const PageContent& c, cairo_surface_t* image, cairo_scaled_font_t* font) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // The save and the restore at the end keep the scale from piling up: without them the second
  // page would be drawn at 0.25.
  cairo_save(cr);
  cairo_scale(cr, kScale, kScale);
  cairo_set_source_rgb(cr, GetRValue(c.bandColour) / 255.0, GetGValue(c.bandColour) / 255.0,
                       GetBValue(c.bandColour) / 255.0);
  cairo_rectangle(cr, c.band.left, c.band.top, c.band.right - c.band.left, c.band.bottom - c.band.top);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_scaled_font(cr, font);
  for (const auto& [line, at] : c.lines) {
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    // With glyphs null, cairo allocates the array, which is freed after drawing. A line that
    // cannot be converted is left out.
    if (cairo_scaled_font_text_to_glyphs(font, at.x, at.y, line.c_str(), static_cast<int>(line.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
      continue;
    // Cairo's own spacing is replaced by the job's: glyph 10 of a line starting at 150 stands at
    // 150 + 280 = 430.
    for (int i = 0; i < count; ++i) glyphs[i].x = at.x + i * kAdvance, glyphs[i].y = at.y;
    cairo_show_glyphs(cr, glyphs, count);
    cairo_glyph_free(glyphs);
  }
  // The width is in spool units, as the scale is already set: 2 units make one pixel.
  cairo_set_line_width(cr, 2);
  for (size_t i = 0; i < c.rule.size(); ++i) (i == 0 ? cairo_move_to : cairo_line_to)(cr, c.rule[i].x, c.rule[i].y);
  cairo_stroke(cr);
  cairo_translate(cr, c.image.left, c.image.top);
  // The 48 pixels are stretched over 320 units, a factor of 6.67; the cast keeps the division from
  // being cut to 6.
  cairo_scale(cr, static_cast<double>(c.image.right - c.image.left) / kImageSide,
              static_cast<double>(c.image.bottom - c.image.top) / kImageSide);
  // The source takes the transformation in force when it is set, so this must follow the translate
  // and the scale. The filter belongs to the current source and must come after it.
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  // Outside its own area a surface source is transparent by default, so painting everything
  // touches only the image's rectangle.
  cairo_paint(cr);
  cairo_restore(cr);
}

// Every page drawn by cairo, each from its description as the job's is.
int CairoPages(cairo_surface_t* surface, cairo_surface_t* image, cairo_scaled_font_t* font) {
  cairo_t* cr = cairo_create(surface);
  for (int page = 0; page < kPages; ++page) CairoPage(cr, Describe(page), image, font);
  cairo_destroy(cr);
  // The pixels are later read straight from the surface's memory, so pending drawing has to be
  // finished.
  cairo_surface_flush(surface);
  return kPages;
}

cairo_surface_t* CairoImage() {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kImageSide, kImageSide);
  const std::vector<uint8_t> bits = ImageBits();
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < kImageSide; ++y)
    for (int x = 0; x < kImageSide; ++x) {
      // The bits are bottom-up and cairo's rows top-down, so row 0 here is taken from row 47.
      const uint8_t* p = bits.data() + (static_cast<size_t>(kImageSide - 1 - y) * kImageSide + x) * 3;
      // The stride counts bytes, so it is added before the cast to pixels. Each pixel is a 32-bit
      // word with red in bits 16 to 23, while the source bytes run blue, green, red.
      uint32_t* out = reinterpret_cast<uint32_t*>(data + y * stride) + x;
      *out = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
  // Cairo must be told that its memory was written directly.
  cairo_surface_mark_dirty(image);
  return image;
}

cairo_scaled_font_t* CairoFont() {
  cairo_font_face_t* face =
      cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, kFontHeight, kFontHeight);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  // Without antialiasing, a glyph's pixels are either fully painted or untouched.
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &identity, options);
  // The scaled font holds what it needs, so the options and the face can be released; the caller
  // destroys the font.
  cairo_font_options_destroy(options);
  cairo_font_face_destroy(face);
  return font;
}

}  // namespace

int main() {
  bench::BenchMachine machine("renderer");
  if (!machine.Ok()) return 1;
  const fixtures::Bytes job = BuildJob();
  if (!bench::WriteJobFile(kPath, job.data(), job.size())) {
    std::fprintf(stderr, "bench_renderer: the job cannot be written\n");
    return 1;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  // The negative height makes the rows top-down, like cairo's, so the two buffers can be compared
  // row by row.
  info.bmiHeader = BITMAPINFOHEADER{40, kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_surface_t* image = CairoImage();
  cairo_scaled_font_t* font = CairoFont();

  // A first round, untimed: the last page of both sides must look alike.
  double render = 0, cairo = 0;
  // Each of the two lambdas leaves its time in render or cairo and returns whether all pages were
  // drawn.
  const auto renderer = [&] {
    const Clock::time_point start = Clock::now();
    const int rendered = RenderPages(dc);
    render = Seconds(start);
    return rendered == kPages;
  };
  const auto byCairo = [&] {
    const Clock::time_point start = Clock::now();
    const int drawn = CairoPages(surface, image, font);
    cairo = Seconds(start);
    return drawn == kPages;
  };
  int status = 0;
  std::vector<double> ratios;
  // A failure here sets the status instead of returning, so the clean-up below still runs.
  if (!renderer() || !byCairo()) {
    std::fprintf(stderr, "bench_renderer: a side did not draw every page\n");
    status = 1;
  }
  // Both buffers hold page 99, the last one drawn. Strides are counted in pixels: 32-bit rows need
  // no padding, so the bitmap's is kWidth, and cairo's byte stride is divided by 4.
  const double difference =
      bench::DifferentShare(static_cast<const uint32_t*>(bits), kWidth,
                            reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface)),
                            cairo_image_surface_get_stride(surface) / 4, kWidth, kHeight);
  std::printf("last page: %.2f%% of the pixels differ from cairo's\n", difference * 100);
  if (status == 0 && difference > bench::kMostDifferent) {
    std::fprintf(stderr, "bench_renderer: the renderer's page differs from cairo's\n");
    status = 1;
  }
  for (int round = 0; status == 0 && round < kRounds; ++round) {
    // Even rounds start with the renderer, odd ones with cairo. The second side is skipped if the
    // first fails, and no ratio is taken then.
    if (!(round % 2 ? byCairo() && renderer() : renderer() && byCairo())) {
      std::fprintf(stderr, "bench_renderer: a side did not draw every page\n");
      status = 1;
      break;
    }
    ratios.push_back(render / cairo);
    std::printf("round %d: renderer %.3f s, cairo %.3f s (%.2fx)\n", round + 1, render, cairo, render / cairo);
  }
  cairo_scaled_font_destroy(font);
  cairo_surface_destroy(image);
  cairo_surface_destroy(surface);
  // The bitmap has to be out of the DC before it is deleted; its bits go with it, so this comes
  // after the comparison.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  if (status != 0) return status;
  const double ratio = bench::Median(ratios);
  std::printf("median of %d rounds, %d pages at 150 dpi\n", kRounds, kPages);
  return bench::Summary("bench_renderer", bench::Times(ratio), "at most " + bench::Times(kGoal), ratio <= kGoal);
}
