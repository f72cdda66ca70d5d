// A plain document as a program prints it, against cairo drawing the same
// text: 1,000 Letter pages of 60 lines of 80 characters, DejaVu Sans and
// DejaVu Serif taking turns line by line at 9 points (`--points 10` for
// its twin; `--pages` for fewer or more), printed through the GDI stand-in on the virtual printer (the
// engine and the driver module vqxgraf1 record the job, a dispatcher in
// this process takes the job file the driver names in its end record), then
// - converted to PDF by CPdfConverter::ConvertFile, against cairo's PDF
//   surface drawing the same text as a program that draws with cairo does
//   (cairo's own layout, glyphs and positions worked out before timing):
//   at most 1.0x its time, a file at most 1.5x its file, and a job at most
//   3x its file;
// - recorded: the printing itself, at most 2.0x cairo's PDF time;
// - drawn: the first 100 pages played by the renderer onto a 150 dpi bitmap,
//   against cairo drawing them on an image surface of the same size (the
//   glyphs where GDI put them, so that the pixels can be compared), at
//   most 1.5x; the reader library's page drawing (vqxdes1a, the viewer's
//   road to the same playback) on the same pages is shown beside it.
// Built a second time as bench_document_images with two pictures a page
// (each its own, 200 x 60 pixels stretched to 600 x 180) between the text,
// and a third time as bench_whole_road: 100 pages through the whole product
// (driver, dispatcher program, viewer library) to the PDF file the viewer
// saves, against cairo's PDF time (RunWholeRoad).
//
// Nothing counts unless both sides made the same thing: the text of both
// PDF files (pdftotext), their page counts and page sizes (pdfinfo) must
// agree, and the renderer's pixels must match cairo's as the renderer's
// tests compare pictures (a pixel counts as different when no pixel of the
// other picture within one pixel is within 32 of it in every channel; at
// most 2% may differ). A round of each side runs first, untimed; then the
// rounds alternate which side goes first, each round gives its ratios and
// the medians are the figures.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchFonts.h"
#include "bench/BenchMachine.h"
#include "bench/BenchPrinter.h"
#include "bench/BenchSummary.h"
#include "bench/PdfFacts.h"
#include "bench/PictureCheck.h"
#include "pdf/converter/CPdfConverter.h"
#include "platform/ddi/printer_dc.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_metrics.h"
#include "platform/gdi/text_out.h"
#include "platform/kernel/files.h"
#include "reader/render/CVqRenderer.h"
#include "reader/vqxdes1a/VqReader.h"
#include "support/base/ProductInfo.h"
#include "support/startup/ProductStartup.h"
#include "support/system/CDll.h"
#include "testing/FakeDispatcher.h"
#include "testing/ProductModules.h"

namespace {

#if defined(VQX_BENCH_IMAGES)
constexpr const char* kProgram = "bench_document_images";
constexpr bool kImages = true;
#elif defined(VQX_BENCH_WHOLE_ROAD)
constexpr const char* kProgram = "bench_whole_road";
constexpr bool kImages = false;
#else
constexpr const char* kProgram = "bench_document";
constexpr bool kImages = false;
#endif

#ifdef VQX_BENCH_WHOLE_ROAD
int pageCount = 100;  // --pages
#else
int pageCount = 1000;  // --pages
#endif
constexpr int kLines = 60;
constexpr int kColumns = 80;
constexpr int kRounds = 5;
constexpr int kDrawnPages = 100;
constexpr double kConversionGoal = 1.0, kRecordingGoal = 2.0, kDrawingGoal = 1.5;
constexpr double kPdfSizeGoal = 1.5, kJobSizeGoal = 3.0;
// The page at 300 dpi; the text starts at this corner of the printable
// area, a line every kLinePitch pixels.
constexpr int kDpi = 300;
constexpr int kLeft = 100, kTop = 100, kLinePitch = 50;
constexpr double kPoint = 72.0 / kDpi;
// Drawn pages: the paper at 150 dpi.
constexpr int kDrawnWidth = 1275, kDrawnHeight = 1650;
// Pictures: the lines where they stand (each takes four lines' room).
constexpr int kImageWidth = 200, kImageHeight = 60, kImageScale = 3;
constexpr int kImageLines[] = {10, 40};
constexpr int kImageRoom = 4;
constexpr char kJobPath[] = "C:\\Jobs\\document.vqx";
constexpr char kPdfPath[] = "C:\\document.pdf";
const char16_t* const kFaces[2] = {u"DejaVu Sans", u"DejaVu Serif"};

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// --- The document ------------------------------------------------------------------------

struct Line {
  int face;  // index into kFaces
  int y;     // top of the line's cell, pixels from the printable area's top
  std::u16string text;
};

struct Picture {
  int y;
  std::vector<uint8_t> bgr;  // bottom-up rows of kImageWidth BGR pixels (no padding: 600 bytes)
};

struct Page {
  std::vector<Line> lines;
  std::vector<Picture> pictures;
};

bool IsPictureLine(int line, int* first) {
  if (!kImages) return false;
  for (int start : kImageLines) {
    if (line >= start && line < start + kImageRoom) {
      *first = line == start;
      return true;
    }
  }
  return false;
}

// Words of common English taken in a fixed pseudo-random order, each line
// filled to exactly kColumns characters (its last word cut to fit).
constexpr const char* kWords[] = {
    "the",    "of",     "and",   "to",     "in",      "a",       "is",      "that",    "for",     "it",      "as",
    "was",    "with",   "be",    "by",     "on",      "not",     "he",      "this",    "are",     "or",      "his",
    "from",   "at",     "which", "but",    "have",    "an",      "had",     "they",    "you",     "were",    "their",
    "one",    "all",    "we",    "can",    "her",     "has",     "there",   "been",    "if",      "more",    "when",
    "will",   "would",  "who",   "so",     "no",      "she",     "other",   "its",     "may",     "these",   "what",
    "them",   "than",   "some",  "him",    "time",    "into",    "only",    "do",      "could",   "new",     "about",
    "two",    "first",  "then",  "also",   "after",   "any",     "many",    "people",  "years",   "work",    "over",
    "such",   "where",  "most",  "should", "between", "through", "before",  "number",  "printer", "page",    "document",
    "letter", "report", "value", "system", "general", "during",  "without", "against", "however", "company", "market"};

std::vector<Page> MakeDocument() {
  uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  std::vector<Page> pages(pageCount);
  for (int p = 0; p < pageCount; ++p) {
    for (int line = 0; line < kLines; ++line) {
      int first = 0;
      const int y = kTop + line * kLinePitch;
      if (IsPictureLine(line, &first)) {
        if (!first) continue;
        Picture picture{y + 10, std::vector<uint8_t>(kImageWidth * kImageHeight * 3)};
        for (int row = 0; row < kImageHeight; ++row) {
          for (int x = 0; x < kImageWidth; ++x) {
            uint8_t* bgr = &picture.bgr[(static_cast<size_t>(row) * kImageWidth + x) * 3];
            bgr[0] = static_cast<uint8_t>(x + p * 3);
            bgr[1] = static_cast<uint8_t>(row * 4 + x / 2 + line);
            bgr[2] = static_cast<uint8_t>((x * row) / 16 + p * 7);
          }
        }
        pages[p].pictures.push_back(std::move(picture));
        continue;
      }
      std::u16string text;
      while (static_cast<int>(text.size()) < kColumns) {
        if (!text.empty()) text.push_back(u' ');
        for (const char* c = kWords[next() % std::size(kWords)]; *c && static_cast<int>(text.size()) < kColumns; ++c)
          text.push_back(static_cast<char16_t>(*c));
      }
      pages[p].lines.push_back(Line{line % 2, y, std::move(text)});
    }
  }
  return pages;
}

HFONT MakeFont(int face, int pixels) {
  LOGFONTW font{};
  font.lfHeight = -pixels;
  font.lfWeight = FW_NORMAL;
  std::char_traits<char16_t>::copy(font.lfFaceName, kFaces[face], std::char_traits<char16_t>::length(kFaces[face]));
  return CreateFontIndirectW(&font);
}

// --- Printing (the recording) ------------------------------------------------------------

bool Print(const std::vector<Page>& pages, int pixels) {
  HDC dc = CreateDCW(u"WINSPOOL", bench::kVirtualPrinter, nullptr, nullptr);
  if (dc == nullptr) return false;
  HFONT fonts[2] = {MakeFont(0, pixels), MakeFont(1, pixels)};
  DOCINFOW info{sizeof(DOCINFOW), u"Document", nullptr, nullptr, 0};
  bool ok = StartDocW(dc, &info) > 0;
  HGDIOBJ old = SelectObject(dc, fonts[0]);
  SetBkMode(dc, TRANSPARENT);
  BITMAPINFO bitmap{};
  bitmap.bmiHeader = BITMAPINFOHEADER{40, kImageWidth, kImageHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  for (const Page& page : pages) {
    ok = ok && StartPage(dc) > 0;
    size_t picture = 0;
    for (const Line& line : page.lines) {
      while (picture < page.pictures.size() && page.pictures[picture].y < line.y) {
        const Picture& p = page.pictures[picture++];
        ok = ok && StretchDIBits(dc, kLeft, p.y, kImageWidth * kImageScale, kImageHeight * kImageScale, 0, 0,
                                 kImageWidth, kImageHeight, p.bgr.data(), &bitmap, DIB_RGB_COLORS, SRCCOPY) != 0;
      }
      SelectObject(dc, fonts[line.face]);
      ok = ok && TextOutW(dc, kLeft, line.y, line.text.c_str(), static_cast<int>(line.text.size()));
    }
    ok = ok && EndPage(dc) > 0;
    if (!ok) break;
  }
  ok = EndDoc(dc) > 0 && ok;
  SelectObject(dc, old);
  DeleteDC(dc);
  for (HFONT font : fonts) DeleteObject(font);
  return ok;
}

// --- cairo's side ------------------------------------------------------------------------

// What the printer DC measures, so that cairo puts each glyph where GDI
// put it: advances and ascent of both faces, and the printable area's
// corner on the paper.
struct Metrics {
  int advances[2][128] = {};
  int ascent[2] = {};
  int offsetX = 0, offsetY = 0;
};

bool Measure(int pixels, Metrics* m) {
  HDC dc = CreateDCW(u"WINSPOOL", bench::kVirtualPrinter, nullptr, nullptr);
  if (dc == nullptr) return false;
  m->offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX);
  m->offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
  bool ok = true;
  for (int face = 0; face < 2; ++face) {
    HFONT font = MakeFont(face, pixels);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ok = ok && GetCharWidthW(dc, 0, 127, m->advances[face]) && GetTextMetricsW(dc, &metrics);
    m->ascent[face] = metrics.tmAscent;
    SelectObject(dc, old);
    DeleteObject(font);
  }
  DeleteDC(dc);
  return ok;
}

// Every page as cairo draws it, in device pixels of the 300 dpi page (the
// caller's transform maps them): the glyphs of each face where cairo's own
// layout puts them (advances of the outlines, unhinted, as a program
// drawing with cairo gets them), for its PDF; where GDI put them, for the
// pictures compared with the renderer's; the pictures as image surfaces.
struct CairoPage {
  std::vector<cairo_glyph_t> laidOut[2];
  std::vector<cairo_glyph_t> placed[2];
  std::vector<std::pair<int, cairo_surface_t*>> pictures;  // top, surface
};

struct CairoDocument {
  std::vector<CairoPage> pages;
  FT_Library library = nullptr;
  FT_Face faces[2] = {};
  cairo_font_face_t* fontFaces[2] = {};
  cairo_scaled_font_t* scaledFonts[2] = {};
  double pixels = 0;
  ~CairoDocument() {
    for (CairoPage& page : pages)
      for (auto& picture : page.pictures) cairo_surface_destroy(picture.second);
    for (int i = 0; i < 2; ++i) {
      if (scaledFonts[i]) cairo_scaled_font_destroy(scaledFonts[i]);
      if (fontFaces[i]) cairo_font_face_destroy(fontFaces[i]);
      if (faces[i]) FT_Done_Face(faces[i]);
    }
    if (library) FT_Done_FreeType(library);
  }
};

bool DescribeForCairo(const std::vector<Page>& pages, const Metrics& m, int pixels, CairoDocument* d) {
  if (FT_Init_FreeType(&d->library)) return false;
  for (int face = 0; face < 2; ++face) {
    const std::string family(kFaces[face], kFaces[face] + std::char_traits<char16_t>::length(kFaces[face]));
    const std::string file = bench::FontFile(family.c_str());
    if (file.empty() || FT_New_Face(d->library, file.c_str(), 0, &d->faces[face])) return false;
    d->fontFaces[face] = cairo_ft_font_face_create_for_ft_face(d->faces[face], 0);
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, pixels, pixels);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    d->scaledFonts[face] = cairo_scaled_font_create(d->fontFaces[face], &size, &identity, options);
    cairo_font_options_destroy(options);
  }
  d->pixels = pixels;
  for (const Page& page : pages) {
    CairoPage out;
    for (const Line& line : page.lines) {
      double x = m.offsetX + kLeft;
      const double y = m.offsetY + line.y + m.ascent[line.face];
      for (char16_t c : line.text) {
        out.placed[line.face].push_back({FT_Get_Char_Index(d->faces[line.face], c), x, y});
        x += m.advances[line.face][c & 0x7F];
      }
      const std::string utf8(line.text.begin(), line.text.end());  // ASCII
      cairo_glyph_t* glyphs = nullptr;
      int count = 0;
      if (cairo_scaled_font_text_to_glyphs(d->scaledFonts[line.face], m.offsetX + kLeft, y, utf8.c_str(),
                                           static_cast<int>(utf8.size()), &glyphs, &count, nullptr, nullptr,
                                           nullptr) != CAIRO_STATUS_SUCCESS)
        return false;
      out.laidOut[line.face].insert(out.laidOut[line.face].end(), glyphs, glyphs + count);
      cairo_glyph_free(glyphs);
    }
    for (const Picture& p : page.pictures) {
      cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kImageWidth, kImageHeight);
      unsigned char* data = cairo_image_surface_get_data(image);
      const int stride = cairo_image_surface_get_stride(image);
      for (int row = 0; row < kImageHeight; ++row) {
        const uint8_t* in = p.bgr.data() + static_cast<size_t>(kImageHeight - 1 - row) * kImageWidth * 3;
        auto* px = reinterpret_cast<uint32_t*>(data + row * stride);
        for (int x = 0; x < kImageWidth; ++x)
          px[x] = static_cast<uint32_t>(in[3 * x + 2]) << 16 | in[3 * x + 1] << 8 | in[3 * x];
      }
      cairo_surface_mark_dirty(image);
      out.pictures.push_back({m.offsetY + p.y, image});
    }
    d->pages.push_back(std::move(out));
  }
  return true;
}

// One page on `cr`, whose transform maps 300 dpi device pixels; the text
// as cairo lays it out, or where GDI put it.
void DrawCairoPage(cairo_t* cr, const CairoDocument& d, const CairoPage& page, const Metrics& m, bool laidOut) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (int face = 0; face < 2; ++face) {
    const std::vector<cairo_glyph_t>& glyphs = laidOut ? page.laidOut[face] : page.placed[face];
    cairo_set_font_face(cr, d.fontFaces[face]);
    cairo_set_font_size(cr, d.pixels);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  }
  for (const auto& [top, image] : page.pictures) {
    cairo_save(cr);
    cairo_translate(cr, m.offsetX + kLeft, top);
    cairo_scale(cr, kImageScale, kImageScale);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
  }
}

bool CairoPdf(const CairoDocument& d, const Metrics& m, const std::string& path) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 612, 792);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, kPoint, kPoint);
  for (const CairoPage& page : d.pages) {
    DrawCairoPage(cr, d, page, m, true);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

// The first kDrawnPages at 150 dpi, one-bit glyphs as the renderer draws
// them on a memory DC; the pixels of the last page stay in `surface`.
void CairoDraw(const CairoDocument& d, const Metrics& m, cairo_surface_t* surface) {
  cairo_t* cr = cairo_create(surface);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  for (int page = 0; page < kDrawnPages; ++page) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_save(cr);
    cairo_scale(cr, 0.5, 0.5);
    DrawCairoPage(cr, d, d.pages[static_cast<size_t>(page)], m, false);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
}

// --- Our drawing -------------------------------------------------------------------------

// A 150 dpi page as a 32-bit DIB section on a memory DC.
struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Canvas() {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, kDrawnWidth, -kDrawnHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  const uint32_t* Pixels() const { return static_cast<const uint32_t*>(bits); }
};

bool RenderPages(Canvas& canvas) {
  CVqRenderer renderer;
  if (!renderer.Open(kJobPath, 0, 0, nullptr)) return false;
  const RECT target{0, 0, kDrawnWidth, kDrawnHeight};
  for (int page = 0; page < kDrawnPages; ++page) {
    PatBlt(canvas.dc, 0, 0, kDrawnWidth, kDrawnHeight, WHITENESS);
    if (!renderer.DrawPage(static_cast<UINT>(page), canvas.dc, &target, 1, 0, nullptr)) return false;
  }
  return true;
}

struct ReaderLibrary {
  CDll library{kNtFileNames.ReaderLibrary};
  decltype(&VqOpenFile) open = nullptr;
  decltype(&VqDrawPage) drawPage = nullptr;
  decltype(&VqCloseFile) close = nullptr;
  bool Bind() {
    if (!library.GetHandle()) return false;
    open = reinterpret_cast<decltype(open)>(library.GetProcAddress("VqOpenFile"));
    drawPage = reinterpret_cast<decltype(drawPage)>(library.GetProcAddress("VqDrawPage"));
    close = reinterpret_cast<decltype(close)>(library.GetProcAddress("VqCloseFile"));
    return open && drawPage && close;
  }
  bool DrawPages(Canvas& canvas) const {
    HVQFILE job = open(kJobPath, 0, 0);
    if (!job) return false;
    const RECT target{0, 0, kDrawnWidth, kDrawnHeight};
    bool ok = true;
    for (int page = 0; ok && page < kDrawnPages; ++page) {
      PatBlt(canvas.dc, 0, 0, kDrawnWidth, kDrawnHeight, WHITENESS);
      ok = drawPage(job, static_cast<UINT>(page), canvas.dc, &target, 1, 0, nullptr) != 0;
    }
    close(job);
    return ok;
  }
};

// --- Checks ------------------------------------------------------------------------------

size_t HostFileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<size_t>(size);
}

}  // namespace

// The document, and what cairo needs to draw it as the printer DC lays it
// out; false (said on standard error) when the fonts are missing.
bool PrepareDocument(int pixels, std::vector<Page>* pages, Metrics* metrics, CairoDocument* cairoDocument) {
  *pages = MakeDocument();
  if (!Measure(pixels, metrics) || !DescribeForCairo(*pages, *metrics, pixels, cairoDocument)) {
    std::fprintf(stderr, "the fonts could not be measured or found\n");
    return false;
  }
  return true;
}

#ifdef VQX_BENCH_WHOLE_ROAD
// --- The whole road ----------------------------------------------------------------------

// How long a round waits for the viewer's PDF file.
constexpr DWORD kWholeRoadWait = 300000;

// The document printed by this program on the virtual printer, through the
// driver, the dispatcher program the driver starts and the viewer library
// that saves the job as PDF (its output action "save"), to the finished PDF
// file, against cairo's PDF surface drawing the same document in this
// process: at most 1.5x its time. The recording (the program's printing
// calls, until EndDoc returns) is shown apart from the rest (the job handed
// over, the viewer library loaded and the conversion).
int RunWholeRoad(const bench::BenchMachine& machine, int pixels) {
  constexpr double kGoal = 1.5;
  // The product's names, as every module of the product takes them from the
  // resource library at its start: the driver, in this process, finds and
  // starts the dispatcher program by them.
  if (!InitProductInfo(GetModuleHandle(nullptr)) || !vqxtest::InstallProductModules(vqxtest::ProgramFolder()) ||
      !vqxtest::ChooseDirectSave("Vellum PDF", kPdfPath)) {
    std::fprintf(stderr, "the product could not be installed\n");
    return 1;
  }
  std::vector<Page> pages;
  Metrics metrics;
  CairoDocument cairoDocument;
  if (!PrepareDocument(pixels, &pages, &metrics, &cairoDocument)) return 1;
  const std::string hostPdf = machine.Root() + "/c/document.pdf";
  const std::string cairoPdf = machine.Root() + "/cairo.pdf";
  double recordTime = 0, wholeTime = 0, cairoTime = 0;
  const auto ours = [&] {
    (void)DeleteFileA(kPdfPath);
    const Clock::time_point start = Clock::now();
    if (!Print(pages, pixels)) {
      std::fprintf(stderr, "the document could not be printed\n");
      return false;
    }
    recordTime = Seconds(start);
    const bool saved = vqxtest::WaitForWholePdf(hostPdf, kWholeRoadWait);
    wholeTime = Seconds(start);
    return saved;
  };
  const auto theirs = [&] {
    const Clock::time_point start = Clock::now();
    const bool ok = CairoPdf(cairoDocument, metrics, cairoPdf);
    cairoTime = Seconds(start);
    return ok;
  };
  // The warm-up round (it starts the dispatcher), whose output is checked.
  bool ok = ours() && theirs() && bench::SameDocument(hostPdf, cairoPdf, pageCount);
  std::vector<double> whole, recording;
  for (int round = 0; ok && round < kRounds; ++round) {
    ok = round % 2 ? (theirs() && ours()) : (ours() && theirs());
    ok = ok && bench::SameDocument(hostPdf, cairoPdf, pageCount);
    whole.push_back(wholeTime / cairoTime);
    recording.push_back(recordTime / cairoTime);
    std::printf("round %d: printed %.3f s, PDF saved by the viewer %.3f s after the first call; cairo PDF %.3f s\n",
                round + 1, recordTime, wholeTime, cairoTime);
  }
  (void)vqxtest::StopInstalledDispatcher();
  if (!ok) {
    std::fprintf(stderr, "a round failed\n");
    return 1;
  }
  std::printf("medians of %d rounds, %d pages: the whole road %.2fx cairo PDF's time, of which the printing %.2fx\n",
              kRounds, pageCount, bench::Median(whole), bench::Median(recording));
  return bench::Summary(kProgram,
                        bench::Times(bench::Median(whole)) + " cairo PDF's time from the first call to the PDF",
                        "at most " + bench::Times(kGoal), bench::Median(whole) <= kGoal);
}
#endif

int main(int argc, char** argv) {
  int points = 9;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--points") == 0) points = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--pages") == 0) pageCount = std::atoi(argv[i + 1]);
  }
  if (points < 4 || points > 72 || pageCount < kDrawnPages) {
    std::fprintf(stderr, "usage: %s [--points 4-72] [--pages %d or more]\n", argv[0], kDrawnPages);
    return 1;
  }
  const int pixels = (points * kDpi + 36) / 72;
  bench::BenchMachine machine(kImages ? "document-images" : "document");
  if (!machine.Ok()) return 1;
  CPdfFile::Unattended = 1;
  if (!CreateDirectoryA("C:\\Jobs", nullptr) || !bench::InstallVirtualPrinter()) {
    std::fprintf(stderr, "the virtual printer could not be set up\n");
    return 1;
  }
#ifdef VQX_BENCH_WHOLE_ROAD
  return RunWholeRoad(machine, pixels);
#endif
  // The dispatcher names no job file: the driver writes the job into a new
  // file of its own in the temporary folder and names it in its end record,
  // from where it is moved to the job's place, untimed.
  vqxtest::FakeDispatcherOptions dispatcherOptions;
  dispatcherOptions.noJobFile = true;
  vqxtest::FakeDispatcher dispatcher(dispatcherOptions);
  const auto placeJob = [&] {
    const std::string ended = dispatcher.EndedFile();
    return !ended.empty() && MoveFileExA(ended.c_str(), kJobPath, MOVEFILE_REPLACE_EXISTING) != 0;
  };
  ReaderLibrary reader;
  if (!reader.Bind()) {
    std::fprintf(stderr, "the reader library could not be loaded\n");
    return 1;
  }

  std::vector<Page> pages;
  Metrics metrics;
  CairoDocument cairoDocument;
  if (!PrepareDocument(pixels, &pages, &metrics, &cairoDocument)) return 1;
  const std::string hostJob = machine.Root() + "/c/Jobs/document.vqx";
  const std::string hostPdf = machine.Root() + "/c/document.pdf";
  const std::string cairoPdf = machine.Root() + "/cairo.pdf";
  Canvas canvas;
  cairo_surface_t* cairoCanvas = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kDrawnWidth, kDrawnHeight);

  // The sides, each timed; false when it failed.
  double recordTime = 0, convertTime = 0, cairoTime = 0, renderTime = 0, libraryTime = 0, cairoDrawTime = 0;
  const auto timed = [](double* seconds, const auto& work) {
    const Clock::time_point start = Clock::now();
    const bool ok = work();
    *seconds = Seconds(start);
    return ok;
  };
  const auto ours = [&] {
    CPdfConverter converter;
    return timed(&recordTime, [&] { return Print(pages, pixels); }) && placeJob() &&
           timed(&convertTime,
                 [&] {
                   return converter.ConvertFile(kJobPath, kPdfPath, nullptr, CConversionOptions(), nullptr) != 0;
                 }) &&
           timed(&renderTime, [&] { return RenderPages(canvas); }) &&
           timed(&libraryTime, [&] { return reader.DrawPages(canvas); });
  };
  const auto theirs = [&] {
    return timed(&cairoTime, [&] { return CairoPdf(cairoDocument, metrics, cairoPdf); }) &&
           timed(&cairoDrawTime, [&] { return CairoDraw(cairoDocument, metrics, cairoCanvas), true; });
  };

  // The warm-up round, whose output is checked.
  if (!ours() || !theirs()) {
    std::fprintf(stderr, "a side failed in the first round\n");
    return 1;
  }
  if (!bench::SameDocument(hostPdf, cairoPdf, pageCount)) return 1;
  // The canvas holds the last drawn page of the reader library, which must
  // be the renderer's: same playback.
  const double drawnDifference = bench::DifferentShare(
      canvas.Pixels(), kDrawnWidth, reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(cairoCanvas)),
      cairo_image_surface_get_stride(cairoCanvas) / 4, kDrawnWidth, kDrawnHeight);
  std::printf("drawn page %d: %.2f%% of the pixels differ from cairo's\n", kDrawnPages, drawnDifference * 100);
  if (drawnDifference > bench::kMostDifferent) {
    std::fprintf(stderr, "the drawn page differs from cairo's in %.2f%% of its pixels\n", drawnDifference * 100);
    return 1;
  }
  const size_t jobBytes = HostFileSize(hostJob), pdfBytes = HostFileSize(hostPdf), cairoBytes = HostFileSize(cairoPdf);

  std::vector<double> recording, conversion, drawing, library;
  for (int round = 0; round < kRounds; ++round) {
    const bool ok = round % 2 ? (theirs() && ours()) : (ours() && theirs());
    if (!ok) {
      std::fprintf(stderr, "round %d failed\n", round + 1);
      return 1;
    }
    // The PDF's creation date and its fonts' subset tags change from run
    // to run, nothing else.
    const size_t pdfNow = HostFileSize(hostPdf);
    if (HostFileSize(hostJob) != jobBytes || pdfNow + 64 < pdfBytes || pdfNow > pdfBytes + 64) {
      std::fprintf(stderr, "round %d wrote files of other sizes: job %zu, PDF %zu bytes (first %zu, %zu)\n", round + 1,
                   HostFileSize(hostJob), HostFileSize(hostPdf), jobBytes, pdfBytes);
      return 1;
    }
    recording.push_back(recordTime / cairoTime);
    conversion.push_back(convertTime / cairoTime);
    drawing.push_back(renderTime / cairoDrawTime);
    library.push_back(libraryTime / cairoDrawTime);
    std::printf(
        "round %d: recording %.3f s, conversion %.3f s, cairo PDF %.3f s; drawing %d pages: renderer %.3f s, "
        "reader library %.3f s, cairo %.3f s\n",
        round + 1, recordTime, convertTime, cairoTime, kDrawnPages, renderTime, libraryTime, cairoDrawTime);
  }
  cairo_surface_destroy(cairoCanvas);

  const double pdfRatio = static_cast<double>(pdfBytes) / static_cast<double>(cairoBytes);
  const double jobRatio = static_cast<double>(jobBytes) / static_cast<double>(cairoBytes);
  std::printf("%d points: job %zu bytes, PDF %zu bytes, cairo's PDF %zu bytes\n", points, jobBytes, pdfBytes,
              cairoBytes);
  std::printf(
      "medians of %d rounds: recording %.2fx, conversion %.2fx cairo PDF's time; renderer %.2fx, reader "
      "library %.2fx cairo's drawing\n",
      kRounds, bench::Median(recording), bench::Median(conversion), bench::Median(drawing), bench::Median(library));
  char figure[256];
  std::snprintf(figure, sizeof figure,
                "conversion %.2fx, recording %.2fx cairo PDF's time, drawing %.2fx cairo's; PDF %.2fx and job %.2fx "
                "cairo's PDF",
                bench::Median(conversion), bench::Median(recording), bench::Median(drawing), pdfRatio, jobRatio);
  const bool met = bench::Median(conversion) <= kConversionGoal && bench::Median(recording) <= kRecordingGoal &&
                   bench::Median(drawing) <= kDrawingGoal && pdfRatio <= kPdfSizeGoal && jobRatio <= kJobSizeGoal;
  return bench::Summary(kProgram, figure, "at most 1.0x, 2.0x, 1.5x; 1.5x and 3x", met);
}
