// The PDF writer's text against cairo's PDF surface: a 1,000-page document
// of 60 lines of 80 characters a page, the lines in two fonts by turns
// (Liberation Sans and Liberation Serif, both embedded as subsets), each
// glyph placed at its recorded advance, written through CPdfFile (glyph
// runs with advances in device units, as the converter hands them over)
// and through a cairo PDF surface (the same glyphs at the same places, the
// same font files through FreeType), in the same run. The goal is at most
// cairo's time and at most its file size.
//
// Fairness: the glyph ids and advances of every line are computed once,
// before any timing, for both sides; both write their file into the same
// folder. A first round, untimed, must give files with the same text, pages
// and page sizes; then rounds alternate which side goes first and the
// median of their ratios counts.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include <stdlib.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchFonts.h"
#include "bench/BenchSummary.h"
#include "bench/PdfFacts.h"
#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/CPdfOptions.h"
#include "platform/base/machine.h"

namespace {

constexpr int kPages = 1000;
constexpr int kLines = 60;
constexpr int kColumns = 80;
constexpr int kRounds = 5;
constexpr int kResolution = 600;
// 10 points at 600 dpi, lines 12 points apart from 36 points below the top.
constexpr int kHeight = 83;
constexpr double kSize = kHeight * 72.0 / kResolution;
constexpr int kLineStep = 100;
constexpr int kTop = 300;
constexpr int kLeft = 600;
constexpr const char* kFaces[2] = {"Liberation Sans", "Liberation Serif"};
constexpr const char* kWriterPath = "C:\\bench-text.pdf";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// One line of one page: the glyphs of a font, their advances in device
// units and the pen positions cairo places them at, in points.
struct Line {
  int font = 0;
  std::vector<WORD> glyphs;
  std::vector<int> advances;
  std::vector<cairo_glyph_t> placed;
};

// Text of words drawn from a fixed list, 80 characters a line.
std::string LineText(int page, int line) {
  static const char* const kWords[] = {"print", "Quill",   "vellum", "page,",  "ledger", "JOB",      "42",   "text;",
                                       "font",  "(spool)", "glyph",  "Embed!", "width",  "x-height", "7.5%", "kerning",
                                       "Zebra", "quartz",  "fjord",  "Vex",    "wharf",  "[draft]"};
  constexpr int kWordCount = sizeof kWords / sizeof kWords[0];
  std::string text;
  unsigned state = static_cast<unsigned>(page * 7919 + line * 104729 + 1);
  while (text.size() < kColumns) {
    state = state * 1103515245u + 12345u;
    if (!text.empty()) text += ' ';
    text += kWords[(state >> 16) % kWordCount];
  }
  text.resize(kColumns);
  return text;
}

// Every line of the document for both sides.
bool MakeLines(FT_Face faces[2], std::vector<Line>* lines) {
  for (int f = 0; f < 2; ++f) {
    if (FT_Set_Char_Size(faces[f], 0, static_cast<FT_F26Dot6>(kSize * 64), 72, 72)) return false;
  }
  lines->reserve(static_cast<size_t>(kPages) * kLines);
  for (int page = 0; page < kPages; ++page) {
    for (int n = 0; n < kLines; ++n) {
      Line line;
      line.font = n % 2;
      FT_Face face = faces[line.font];
      const double baseline = (kTop + n * kLineStep) * 72.0 / kResolution;
      double x = kLeft * 72.0 / kResolution;
      for (char c : LineText(page, n)) {
        const WORD glyph = static_cast<WORD>(FT_Get_Char_Index(face, static_cast<unsigned char>(c)));
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE)) return false;
        const double points = face->glyph->advance.x * kSize / face->units_per_EM;
        const int device = static_cast<int>(std::lround(points * kResolution / 72));
        line.glyphs.push_back(glyph);
        line.advances.push_back(device);
        line.placed.push_back({glyph, x, baseline});
        x += device * 72.0 / kResolution;
      }
      lines->push_back(std::move(line));
    }
  }
  return true;
}

struct Result {
  double seconds = 0;
  size_t bytes = 0;
  bool ok = false;
};

size_t FileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<size_t>(size);
}

Result WriteWithWriter(const std::vector<Line>& lines, const std::string& hostPath) {
  Result result;
  const Clock::time_point start = Clock::now();
  CPdfFile pdf;
  const RECT paper{0, 0, 17 * kResolution / 2, 11 * kResolution};
  result.ok = pdf.Open(kWriterPath, CPdfOptions());
  int fonts[2] = {-1, -1};
  for (int f = 0; result.ok && f < 2; ++f) {
    LOGFONTA description = {};
    description.lfHeight = -kHeight;
    description.lfWeight = FW_NORMAL;
    std::strcpy(description.lfFaceName, kFaces[f]);
    fonts[f] = pdf.AddFont(description, 1, nullptr);
    result.ok = fonts[f] >= 0;
  }
  size_t at = 0;
  for (int page = 0; result.ok && page < kPages; ++page) {
    result.ok = pdf.StartPage(paper, paper, kResolution);
    for (int n = 0; result.ok && n < kLines; ++n, ++at) {
      const Line& line = lines[at];
      pdf.SetFont(fonts[line.font], kHeight, 0, nullptr, nullptr);
      const POINT origin{kLeft, kTop + n * kLineStep};
      result.ok = pdf.ShowTextW(origin, line.glyphs.data(), static_cast<int>(line.glyphs.size()), line.advances.data());
    }
    result.ok = result.ok && pdf.EndPage();
  }
  result.ok = result.ok && pdf.Finish(nullptr, nullptr);
  result.seconds = Seconds(start);
  result.bytes = FileSize(hostPath);
  return result;
}

Result WriteWithCairo(const std::vector<Line>& lines, cairo_font_face_t* faces[2], const std::string& path) {
  Result result;
  const Clock::time_point start = Clock::now();
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 612, 792);
  cairo_t* cr = cairo_create(surface);
  cairo_set_font_size(cr, kSize);
  size_t at = 0;
  for (int page = 0; page < kPages; ++page) {
    for (int n = 0; n < kLines; ++n, ++at) {
      const Line& line = lines[at];
      cairo_set_font_face(cr, faces[line.font]);
      cairo_set_font_size(cr, kSize);
      cairo_show_glyphs(cr, line.placed.data(), static_cast<int>(line.placed.size()));
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  result.ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  result.seconds = Seconds(start);
  result.bytes = FileSize(path);
  return result;
}

}  // namespace

int main() {
  // A machine of its own, so that runs side by side do not meet.
  std::string pattern = (std::filesystem::temp_directory_path() / "vqx-bench-pdf-text-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const std::string root = pattern;
  const struct Removal {
    std::string folder;
    ~Removal() {
      if (!std::getenv("VQX_BENCH_KEEP")) std::filesystem::remove_all(folder);
    }
  } removal{root};
  platform::SetMachineRoot(root);

  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library)) return 1;
  FT_Face faces[2] = {};
  cairo_font_face_t* cairoFaces[2] = {};
  for (int f = 0; f < 2; ++f) {
    const std::string file = bench::FontFile(kFaces[f]);
    if (file.empty() || FT_New_Face(library, file.c_str(), 0, &faces[f])) {
      std::printf("no font file for %s\n", kFaces[f]);
      return 1;
    }
    std::printf("font %d: %s\n", f + 1, file.c_str());
    cairoFaces[f] = cairo_ft_font_face_create_for_ft_face(faces[f], 0);
  }
  std::vector<Line> lines;
  if (!MakeLines(faces, &lines)) {
    std::printf("the glyphs of the text could not be read\n");
    return 1;
  }

  const std::string writerFile = root + "/c/bench-text.pdf";
  const std::string cairoFile = root + "/c/bench-text-cairo.pdf";
  // A first round, untimed, whose files must agree (the words of their
  // text, their pages and page sizes); then rounds alternate which side
  // goes first, each gives its ratio, and the median is the figure.
  Result writer, cairo;
  const auto both = [&](bool writerFirst) {
    if (writerFirst) writer = WriteWithWriter(lines, writerFile);
    cairo = WriteWithCairo(lines, cairoFaces, cairoFile);
    if (!writerFirst) writer = WriteWithWriter(lines, writerFile);
    if (writer.ok && cairo.ok) return true;
    std::printf("writing the document failed (writer %d, cairo %d)\n", writer.ok, cairo.ok);
    return false;
  };
  if (!both(true) || !bench::SameDocument(writerFile, cairoFile, kPages)) return 1;
  std::vector<double> ratios;
  for (int round = 0; round < kRounds; ++round) {
    if (!both(round % 2 == 0)) return 1;
    ratios.push_back(writer.seconds / cairo.seconds);
    std::printf("round %d: writer %.3f s %zu bytes, cairo %.3f s %zu bytes\n", round + 1, writer.seconds, writer.bytes,
                cairo.seconds, cairo.bytes);
  }
  const double timeRatio = bench::Median(ratios);
  const double sizeRatio = static_cast<double>(writer.bytes) / static_cast<double>(cairo.bytes);
  std::printf("pages %d, lines %d of %d characters a page, two fonts embedded\n", kPages, kLines, kColumns);
  std::printf("median of %d rounds: %.2fx\n", kRounds, timeRatio);
  std::printf("file: writer %zu bytes, cairo %zu bytes\n", writer.bytes, cairo.bytes);

  for (int f = 0; f < 2; ++f) {
    cairo_font_face_destroy(cairoFaces[f]);
    FT_Done_Face(faces[f]);
  }
  FT_Done_FreeType(library);
  char sizes[64];
  std::snprintf(sizes, sizeof sizes, ", file %.3fx cairo's", sizeRatio);
  return bench::Summary("bench_pdf_text", bench::Times(timeRatio) + " cairo's time" + sizes,
                        "time at most 1.00x, file at most 1.000x", timeRatio <= 1.0 && sizeRatio <= 1.0);
}
