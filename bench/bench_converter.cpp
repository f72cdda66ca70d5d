// The converter against the two roads a Linux user has to the same PDF: a
// generated 1,000-page job (24 lines of text, a filled band, a ruled line
// and one 48 x 48 image a page; the benchmark job of the spool-file
// builder) converted by CPdfConverter, against the same pages drawn from
// the same description through cairo's PDF surface, and through cairo's
// PostScript surface followed by Ghostscript's pdfwrite, in the same run. The goal: faster
// than both, a file no larger than either, and a converter whose resident
// memory at 2,000 pages is within 1 MB of that at 1,000.
//
// Fairness: cairo's glyph ids and positions and its image are made once,
// before any timing; the converter reads the job from its spool file, which
// is its work. A first round, untimed, must give files that agree (the
// words of their text, their page count and page sizes); then rounds
// alternate the roads, each gives its ratios, and the medians count. The memory is the peak resident size of a child
// process that does nothing but convert, so that nothing of the other roads counts.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <ft2build.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchFonts.h"
#include "bench/BenchMachine.h"
#include "bench/BenchSummary.h"
#include "bench/PdfFacts.h"
#include "pdf/converter/CPdfConverter.h"
#include "support/base/ProductInfo.h"
#include "testing/SpoolJobs.h"

namespace {

constexpr int kPages = 1000;
constexpr int kRounds = 5;
constexpr double kPoint = 72.0 / 300;  // one device pixel at the job's 300 dpi
constexpr double kLeftEdge = 50;       // the printable area's corner on the paper
constexpr double kTopEdge = 50;
constexpr int kLineAdvance = 28;
constexpr double kFontPixels = 50;  // the job's font: 50 pixels, 12 points
constexpr long kMemoryGoal = 1024;  // kB

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

size_t FileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<size_t>(size);
}

struct Result {
  double seconds = 0;
  size_t bytes = 0;
  bool ok = false;
};

// What cairo draws: per page the glyphs of its lines, placed, and the image.
struct Description {
  std::vector<std::vector<cairo_glyph_t>> pages;
  cairo_surface_t* image = nullptr;
};

Description Describe(FT_Face face, int pages) {
  Description d;
  for (int page = 0; page < pages; ++page) {
    std::vector<cairo_glyph_t> glyphs;
    double y = 300;
    for (const std::u16string& line : fixtures::TextPageLines(page)) {
      double x = 150;
      for (char16_t c : line) {
        glyphs.push_back({FT_Get_Char_Index(face, c), (kLeftEdge + x) * kPoint, (kTopEdge + y) * kPoint});
        x += kLineAdvance;
      }
      y += 100;
    }
    d.pages.push_back(std::move(glyphs));
  }
  // The job's DIB: bottom-up BGR rows after a 40-byte header.
  const fixtures::Bytes dib = fixtures::TextPagesImage();
  d.image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 48, 48);
  unsigned char* pixels = cairo_image_surface_get_data(d.image);
  const int stride = cairo_image_surface_get_stride(d.image);
  for (int row = 0; row < 48; ++row) {
    const uint8_t* in = dib.data() + 40 + static_cast<size_t>(47 - row) * 48 * 3;
    auto* out = reinterpret_cast<uint32_t*>(pixels + row * stride);
    for (int x = 0; x < 48; ++x) out[x] = (in[3 * x + 2] << 16) | (in[3 * x + 1] << 8) | in[3 * x];
  }
  cairo_surface_mark_dirty(d.image);
  return d;
}

// The pages of the job, drawn on any cairo surface.
void Draw(cairo_t* cr, cairo_font_face_t* face, const Description& d) {
  for (const std::vector<cairo_glyph_t>& glyphs : d.pages) {
    cairo_set_source_rgb(cr, 0xCC / 255.0, 0x66 / 255.0, 0x33 / 255.0);
    cairo_rectangle(cr, (kLeftEdge + 100) * kPoint, (kTopEdge + 100) * kPoint, 2300 * kPoint, 80 * kPoint);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, kFontPixels * kPoint);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    const double rule = (kTopEdge + 2700) * kPoint;
    cairo_set_line_width(cr, kPoint);
    cairo_move_to(cr, (kLeftEdge + 150) * kPoint, rule);
    cairo_line_to(cr, (kLeftEdge + 2350) * kPoint, rule);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, (kLeftEdge + 2000) * kPoint, rule);
    cairo_scale(cr, 320 * kPoint / 48, 320 * kPoint / 48);
    cairo_set_source_surface(cr, d.image, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_show_page(cr);
  }
}

Result Cairo(bool postScript, cairo_font_face_t* face, const Description& d, const std::string& pdf) {
  Result result;
  const Clock::time_point start = Clock::now();
  const std::string ps = pdf + ".ps";
  cairo_surface_t* surface =
      postScript ? cairo_ps_surface_create(ps.c_str(), 612, 792) : cairo_pdf_surface_create(pdf.c_str(), 612, 792);
  cairo_t* cr = cairo_create(surface);
  Draw(cr, face, d);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  result.ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (postScript && result.ok) {
    const std::string command =
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile='" + pdf + "' '" + ps + "' >/dev/null 2>&1";
    result.ok = std::system(command.c_str()) == 0;
  }
  result.seconds = Seconds(start);
  result.bytes = FileSize(pdf);
  return result;
}

Result Convert(const char* job, const char* pdf, const std::string& hostPdf) {
  Result result;
  const Clock::time_point start = Clock::now();
  CPdfConverter converter;
  result.ok = converter.ConvertFile(job, pdf, nullptr, CConversionOptions(), nullptr) != 0;
  result.seconds = Seconds(start);
  result.bytes = FileSize(hostPdf);
  return result;
}

long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// The peak resident size of a child that converts `job`; -1 on failure.
long ConversionPeakKb(const char* job, const char* pdf) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    CPdfConverter converter;
    long peak = converter.ConvertFile(job, pdf, nullptr, CConversionOptions(), nullptr) ? PeakResidentKb() : -1;
    if (write(pipeEnds[1], &peak, sizeof peak) != sizeof peak) _exit(1);
    _exit(0);
  }
  close(pipeEnds[1]);
  long peak = -1;
  if (child < 0 || read(pipeEnds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  close(pipeEnds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return peak;
}

bool WriteJob(const std::string& hostPath, int pages) {
  const fixtures::Bytes job = fixtures::TextPagesJob(pages);
  std::ofstream out(hostPath, std::ios::binary);
  out.write(reinterpret_cast<const char*>(job.data()), static_cast<std::streamsize>(job.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main() {
  bench::BenchMachine machine("converter");
  if (!machine.Ok()) return 1;
  MutableProductInfo().Silent = 1;
  CPdfFile::Unattended = 1;
  const std::string c = machine.Root() + "/c";
  std::filesystem::create_directories(c);
  if (!WriteJob(c + "/job1000.spl", kPages) || !WriteJob(c + "/job2000.spl", 2 * kPages)) return 1;

  // Memory first, in children that start from this small process.
  const long peak1000 = ConversionPeakKb("C:\\job1000.spl", "C:\\memory1000.pdf");
  const long peak2000 = ConversionPeakKb("C:\\job2000.spl", "C:\\memory2000.pdf");
  if (peak1000 < 0 || peak2000 < 0) {
    std::printf("the conversions for the memory figure failed\n");
    return 1;
  }
  std::printf("peak resident memory: %ld kB at %d pages, %ld kB at %d pages\n", peak1000, kPages, peak2000, 2 * kPages);

  FT_Library library = nullptr;
  FT_Face face = nullptr;
  const std::string fontFile = bench::FontFile("DejaVu Sans");
  if (FT_Init_FreeType(&library) || fontFile.empty() || FT_New_Face(library, fontFile.c_str(), 0, &face)) return 1;
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  const Description description = Describe(face, kPages);
  const bool haveGs = std::system("gs --version >/dev/null 2>&1") == 0;
  if (!haveGs) std::printf("Ghostscript (gs) is not installed: the PostScript road is not measured\n");

  // A warm-up round whose files must agree; then rounds that alternate
  // which road goes first, each giving its ratios.
  const auto roads = [&](bool converterFirst, Result* o, Result* p, Result* s) {
    if (converterFirst) *o = Convert("C:\\job1000.spl", "C:\\ours.pdf", c + "/ours.pdf");
    *p = Cairo(false, cairoFace, description, c + "/cairo.pdf");
    *s = haveGs ? Cairo(true, cairoFace, description, c + "/cairo-gs.pdf") : Result{0, 0, true};
    if (!converterFirst) *o = Convert("C:\\job1000.spl", "C:\\ours.pdf", c + "/ours.pdf");
    if (o->ok && p->ok && s->ok) return true;
    std::printf("a road failed (converter %d, cairo PDF %d, cairo PS + gs %d)\n", o->ok, p->ok, s->ok);
    return false;
  };
  Result ours, pdf, ps;
  if (!roads(true, &ours, &pdf, &ps)) return 1;
  if (!bench::SameDocument(c + "/ours.pdf", c + "/cairo.pdf", kPages) ||
      (haveGs && !bench::SameDocument(c + "/ours.pdf", c + "/cairo-gs.pdf", kPages)))
    return 1;
  std::vector<double> toPdf, toPs, seconds;
  for (int round = 0; round < kRounds; ++round) {
    if (!roads(round % 2 == 1, &ours, &pdf, &ps)) return 1;
    std::printf("round %d: converter %.3f s %zu bytes, cairo PDF %.3f s %zu bytes, cairo PS + gs %.3f s %zu bytes\n",
                round + 1, ours.seconds, ours.bytes, pdf.seconds, pdf.bytes, ps.seconds, ps.bytes);
    toPdf.push_back(ours.seconds / pdf.seconds);
    toPs.push_back(haveGs ? ours.seconds / ps.seconds : 0.0);
    seconds.push_back(ours.seconds);
  }
  cairo_font_face_destroy(cairoFace);
  cairo_surface_destroy(description.image);
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  const double converterSeconds = bench::Median(seconds), pdfRatio = bench::Median(toPdf),
               psRatio = bench::Median(toPs);
  std::printf(
      "medians of %d rounds, %d pages: converter %.3f s (%.0f pages/s), %.2fx cairo PDF's time, %.2fx cairo "
      "PS + gs's\n",
      kRounds, kPages, converterSeconds, kPages / converterSeconds, pdfRatio, psRatio);
  std::printf("files: converter %zu bytes, cairo PDF %zu bytes, cairo PS + gs %zu bytes\n", ours.bytes, pdf.bytes,
              ps.bytes);
  const long growth = peak2000 - peak1000;
  const bool fasterThanBoth = pdfRatio < 1 && (!haveGs || psRatio < 1);
  const bool noLarger = ours.bytes <= pdf.bytes && (!haveGs || ours.bytes <= ps.bytes);
  char figure[256];
  std::snprintf(
      figure, sizeof figure,
      "%.0f pages/s, %.2fx cairo PDF's time and %.2fx cairo PS + gs's, file %.3fx and %.3fx, memory +%ld kB "
      "from %d to %d pages",
      kPages / converterSeconds, pdfRatio, psRatio, static_cast<double>(ours.bytes) / static_cast<double>(pdf.bytes),
      haveGs ? static_cast<double>(ours.bytes) / static_cast<double>(ps.bytes) : 0.0, growth, kPages, 2 * kPages);
  return bench::Summary("bench_converter", figure,
                        "faster than both, file no larger than either, memory within 1024 kB",
                        haveGs && fasterThanBoth && noLarger && growth <= kMemoryGoal);
}
