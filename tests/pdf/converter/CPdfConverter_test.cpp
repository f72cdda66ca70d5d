// The spool-to-PDF converter: jobs built with the spool-file builder are
// converted and the PDF files checked with qpdf, poppler and mupdf.
#include "pdf/converter/CPdfConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/sync_objects.h"
#include "platform/user/messagebox.h"
#include "support/system/CWorkerThread.h"
#include "testing/CollectionBuilder.h"
#include "testing/JpegBuilder.h"
#include "testing/ShowcaseJob.h"
#include "testing/SpoolJobs.h"
#include "tests/fixtures/PdfStructureCheck.h"
#include "tests/pdf/pdf_fixture.h"

namespace vqxtest {
namespace {

using fixtures::Bytes;
using fixtures::Point16;
using fixtures::Rect16;
using fixtures::SpoolBuilder;
using fixtures::Subpath;
namespace op = fixtures::op;

constexpr char kLiberationMono[] = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";
// Stock objects are written as the high bit plus the GDI stock number: 0 for the white brush, 4
// for the black one, 5 for the null one. They need no record of their own in the job, and pens
// take them as well.
constexpr uint32_t kStockBlack = 0x80000004;
constexpr uint32_t kStockWhite = 0x80000000;
constexpr uint32_t kStockNull = 0x80000005;

// A missing or unreadable file gives an empty result and no error, so a caller that needs the
// content has to assert that it is not empty.
Bytes ReadHostBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fixtures::TrailerContents Named(const std::string& name) {
  fixtures::TrailerContents trailer;
  trailer.jobName = name;
  return trailer;
}

// A page with a red band and the text `text` in DejaVu Sans.
void TextPage(SpoolBuilder& b, uint32_t brush, uint32_t font, const std::u16string& text,
              const fixtures::PageSetup& page = {}) {
  b.StartPage(page);
  fixtures::DrawStateFields fill;
  fill.mask = 0x0008;
  // The brush and font are handles that the caller made in the same builder. They must come before
  // the first page that uses them, and several pages can share them.
  fill.fillBrush = brush;
  b.DrawState(fill);
  // 0xF0 is the raster operation byte of PATCOPY: the rectangle is painted with the current fill
  // brush alone.
  b.FillRect(0xF0, Rect16{100, 100, 600, 300});
  fixtures::TextStateFields state;
  state.mask = 0xC0;
  state.font = font;
  b.TextState(state);
  fixtures::TextRun run;
  run.wide = text;
  run.position = Point16{100, 400};
  // Needs one advance per character; each is 30 device pixels here, whatever the font's own widths
  // are.
  run.wideAdvances.assign(text.size(), 30);
  b.TextEx(run);
  b.EndPage(Rect16{100, 100, 600, 401});
}

// A one-page job whose page `draw` fills after a default font and brush.
Bytes DrawingJob(const std::function<void(SpoolBuilder&)>& draw, const std::string& name = "Drawing") {
  // Wraps the callback's records in one document with one page. The page's bounds of 2000 by 2000
  // leave room for the drawing cases, so a callback need not give bounds of its own.
  SpoolBuilder b;
  b.StartDoc();
  b.StartPage();
  draw(b);
  b.EndPage(Rect16{0, 0, 2000, 2000});
  b.EndDoc();
  return b.Finish(Named(name));
}

// The mask selects which fields take effect. In these tests 0x0008 goes with the fill brush,
// 0x0088 with pen and fill brush, and 0x0010 with the line style, so a value passed without its
// bit is mere filler.
void DrawState(SpoolBuilder& b, uint16_t mask, uint32_t pen, uint32_t fill, uint8_t style = 0) {
  fixtures::DrawStateFields state;
  state.mask = mask;
  state.penBrush = pen;
  state.fillBrush = fill;
  state.lineStyle = style;
  b.DrawState(state);
}

// A test usually writes a job with WriteJob, runs it through Convert and then asks outside tools
// about the result. The helpers take the bare PDF name and map it to the host path themselves, so
// the same name serves for converting and for checking.
class CPdfConverterTest : public PdfTest {
 protected:
  // Writes `bytes` as C:\Jobs\<name> and gives its Windows path.
  std::string WriteJob(const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(HostPath("C:\\Jobs"));
    const std::string path = "C:\\Jobs\\" + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the converter opens it.
    std::ofstream(HostPath(path), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  int Convert(const std::vector<std::string>& jobs, const std::string& pdf,
              const CConversionOptions& options = CConversionOptions(), CWorkerThread* thread = nullptr) {
    // Returns 0 as well when the output folder cannot be set up, so a result of 1 covers both the
    // folder and the conversion.
    if (!PutOutputFolder()) return 0;
    std::vector<CConvertInput> inputs(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) inputs[i].Path = jobs[i].c_str();
    // A new converter for each call, gone before the test reads the PDF. What it remembers about
    // fonts or bookmarks cannot pass from one conversion to the next.
    CPdfConverter converter;
    return converter.ConvertFiles(inputs, PdfPath(pdf).c_str(), thread, options, nullptr);
  }
  // `after` follows the file name, as in the "-" that sends pdftotext's text to standard output.
  // Error output is mixed in and the exit code is dropped, so a test has to judge the text itself.
  std::string ToolOutput(const std::string& command, const std::string& pdf, const std::string& after = "") {
    return RunTool(command + " '" + HostPdfPath(pdf) + "' " + after + " 2>&1").output;
  }
  // The file rewritten by qpdf with every stream uncompressed.
  std::string Uncompressed(const std::string& pdf) {
    // One fixed name that each call overwrites; the text is read back before returning, so earlier
    // results stay valid.
    const std::string out = Root() + "/qdf.pdf";
    const ToolResult run = RunTool("qpdf --qdf --object-streams=disable '" + HostPdfPath(pdf) + "' " + out);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return ReadHostText(out);
  }
  // The content streams of the file, in order, from qpdf's uncompressed copy.
  std::string Content(const std::string& pdf) {
    const std::string file = Uncompressed(pdf);
    std::string content;
    // qpdf's QDF form puts this remark before each page's content stream. Searching from it skips
    // the streams of fonts and images, which may stand between the pages.
    for (size_t at = file.find("%% Contents for page"); at != std::string::npos;
         at = file.find("%% Contents for page", at + 1)) {
      const size_t begin = file.find("stream\n", at);
      const size_t end = file.find("endstream", begin);
      // The 7 is the length of "stream\n", so the copy starts at the first byte of content and
      // stops before "endstream".
      if (begin != std::string::npos && end != std::string::npos) content += file.substr(begin + 7, end - begin - 7);
    }
    return content;
  }
  int PageCount(const std::string& pdf) {
    const std::string info = ToolOutput("pdfinfo", pdf);
    const size_t at = info.find("Pages:");
    // A file pdfinfo cannot read has no "Pages:" line and gives -1, which makes the comparison in
    // the test fail instead of std::stoi throwing.
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
  }
  bool OutputExists(const std::string& pdf) { return std::filesystem::exists(HostPdfPath(pdf)); }
  // Every page at 72 dpi into <build>/converter_<name>-<page>.png, for a
  // person to look at.
  void WritePng(const std::string& pdf) {
    // The extension is cut off because pdftoppm adds the page number and ".png" to the base name.
    const std::string base = std::string(VQX_TEST_OUTPUT_DIR) + "/converter_" + pdf.substr(0, pdf.rfind('.'));
    const ToolResult run = RunTool("pdftoppm -r 72 -png '" + HostPdfPath(pdf) + "' '" + base + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
  }
};

// --- Jobs and pages -------------------------------------------------------------------

TEST_F(CPdfConverterTest, JobsBecomeTheirPagesInOrder) {
  // Each letter is one page: 'p' plain, 'b' blank, 'd' deleted, 'l' landscape, 'D' deleted and
  // landscape.
  auto job = [](const std::vector<char>& kinds) {
    SpoolBuilder b;
    b.StartDoc();
    const uint32_t brush = b.Brush(0, 0x0000FF);
    const uint32_t font = b.Font(fixtures::FontRecord());
    int n = 0;
    for (char kind : kinds) {
      // The letter advances for blank and deleted pages too, so a text names the page's position
      // in its job. In p, b, d, l the landscape page is therefore "PageD", and "PageC" must be
      // missing.
      const std::u16string text = u"Page" + std::u16string(1, static_cast<char16_t>(u'A' + n++));
      fixtures::PageSetup page;
      if (kind == 'b') {
        b.BlankPage(page);
        continue;
      }
      // The flag marks the page as deleted. Its records are still written in full, so the test
      // shows that the converter skips them and not that they are absent.
      if (kind == 'd' || kind == 'D') page.flags = 0x02;
      if (kind == 'l' || kind == 'D') {
        page.orientation = 2;
        // 3300 by 2550 pixels at 300 dpi is 11 by 8.5 inches, hence the 792 x 612 points expected
        // from pdfinfo below.
        page.paperWidth = 3300;
        page.paperLength = 2550;
        page.pageRect = Rect16{50, 50, 3250, 2500};
      }
      TextPage(b, brush, font, text, page);
    }
    b.EndDoc();
    return b.Finish(Named("Pages"));
  };
  const struct {
    const char* name;
    std::vector<Bytes> jobs;
    int pages;
    std::vector<std::string> texts;  // in order
    std::vector<std::string> absent;
  } cases[] = {
      {"one page", {job({'p'})}, 1, {"PageA"}, {}},
      {"blank and deleted pages", {job({'p', 'b', 'd', 'l'})}, 3, {"PageA", "PageD"}, {"PageC"}},
      {"every page deleted", {job({'d', 'd'})}, 1, {}, {"PageA", "PageB"}},
      {"a job without pages", {job({})}, 1, {}, {}},
      {"two jobs", {job({'p'}), job({'d', 'p'})}, 2, {"PageA", "PageB"}, {}},
      {"a collection of two jobs",
       {fixtures::BuildCollection(1, {{job({'p'}), 0, {}}, {job({'p', 'p'}), 0, {}}})},
       3,
       {"PageA", "PageA", "PageB"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> paths;
    for (size_t i = 0; i < c.jobs.size(); ++i) paths.push_back(WriteJob("job" + std::to_string(i) + ".spl", c.jobs[i]));
    ASSERT_EQ(Convert(paths, "pages.pdf"), 1);
    ExpectQpdfClean("pages.pdf");
    // Blank pages count and deleted ones do not, so p, b, d, l gives 3. A job that would have no
    // page at all still gives 1, so the PDF is never without a page in these cases.
    EXPECT_EQ(PageCount("pages.pdf"), c.pages);
    const std::string text = ToolOutput("pdftotext", "pages.pdf", "-");
    size_t at = 0;
    for (const std::string& wanted : c.texts) {
      at = text.find(wanted, at);
      EXPECT_NE(at, std::string::npos) << wanted << " in order in:\n" << text;
      if (at == std::string::npos) break;
      // Each search goes on behind the last match. The collection's second "PageA" must therefore
      // be a second occurrence and not the first one found again.
      at += wanted.size();
    }
    for (const std::string& unwanted : c.absent) EXPECT_EQ(text.find(unwanted), std::string::npos) << unwanted;
  }
  // The landscape page keeps its paper; so does the empty page of a job
  // whose every page is deleted, and of a collection's last such job.
  const struct {
    const char* name;
    Bytes job;
  } landscapes[] = {
      {"a landscape page", job({'l'})},
      {"every landscape page deleted", job({'D', 'D'})},
      {"a collection whose pages are all deleted",
       fixtures::BuildCollection(1, {{job({'d'}), 0, {}}, {job({'D'}), 0, {}}})},
  };
  for (const auto& c : landscapes) {
    SCOPED_TRACE(c.name);
    // In the collection the first job's deleted page is portrait and the last job's is landscape,
    // so a landscape result shows that the last one decides the paper.
    ASSERT_EQ(Convert({WriteJob("l.spl", c.job)}, "landscape.pdf"), 1);
    EXPECT_EQ(PageCount("landscape.pdf"), 1);
    EXPECT_NE(ToolOutput("pdfinfo", "landscape.pdf").find("792 x 612"), std::string::npos);
  }
}

TEST_F(CPdfConverterTest, EveryPageOfAFaceGetsItsSubstitute) {
  // Windows 9x reads the substitutes from win.ini itself. The converter
  // keeps what it was told for a face, so the third page's font must come
  // from that and not from the face asked for in between.
  UseProfile(vqxtest::ProfileNamed("win98"));
  std::filesystem::create_directories(HostPath("C:\\Windows"));
  // Written before the conversion, since the converter looks up a face's substitute while it runs.
  std::ofstream(HostPath("C:\\Windows\\win.ini"), std::ios::binary) << "[FontSubstitutes]\r\nHelv=DejaVu Sans Mono\r\n";
  SpoolBuilder b;
  b.StartDoc();
  const uint32_t brush = b.Brush(0, 0x0000FF);
  fixtures::FontRecord helv;
  helv.face = "Helv";
  const uint32_t substituted = b.Font(helv);
  const uint32_t plain = b.Font(fixtures::FontRecord());
  // The plain font in the middle makes the converter leave "Helv" and come back to it. A lookup
  // that kept just the latest face would go wrong on page 3.
  for (const uint32_t font : {substituted, plain, substituted}) TextPage(b, brush, font, u"Sub");
  b.EndDoc();
  const std::string job = WriteJob("substitutes.spl", b.Finish(Named("Substitutes")));
  ASSERT_EQ(Convert({job}, "substitutes.pdf"), 1);
  const struct {
    int page;
    const char* font;
    const char* other;
  } pages[] = {{1, "DejaVuSansMono", "Helv"}, {2, "DejaVuSans", "Mono"}, {3, "DejaVuSansMono", "Helv"}};
  for (const auto& page : pages) {
    const std::string number = std::to_string(page.page);
    // Limited to a single page, because a list for the whole file would show both fonts and hide a
    // page that used the wrong one.
    const std::string fonts = ToolOutput("pdffonts -f " + number + " -l " + number, "substitutes.pdf");
    EXPECT_NE(fonts.find(page.font), std::string::npos) << "page " << page.page << ":\n" << fonts;
    // "DejaVuSans" is also found within "DejaVuSansMono", so page 2 needs this second check, which
    // rules out "Mono", to prove that it has the plain font.
    EXPECT_EQ(fonts.find(page.other), std::string::npos) << "page " << page.page << ":\n" << fonts;
  }
}

TEST_F(CPdfConverterTest, TheShowcaseJobKeepsEveryKindOfContent) {
  const Bytes font = ReadHostBytes(kLiberationMono);
  ASSERT_FALSE(font.empty());
  const std::string jpeg =
      EncodeJpeg(96, 64, JpegKind::Colour, [](int x, int) { return x < 48 ? 0xFF0000u : 0x0000FFu; });
  const std::string job =
      WriteJob("showcase.spl", fixtures::ShowcaseJob("Showcase", font, Bytes(jpeg.begin(), jpeg.end())));
  ASSERT_EQ(Convert({job}, "showcase.pdf"), 1);
  ExpectQpdfClean("showcase.pdf");
  EXPECT_EQ(PageCount("showcase.pdf"), 2);
  const std::string file = ReadHostText(HostPdfPath("showcase.pdf"));
  EXPECT_EQ(fixtures::CheckPdfStructure(file, CPdfFile::kMaxSaveDepth + 3), "");
  // The same check on half the file has to report something; otherwise an empty result above would
  // prove nothing.
  EXPECT_NE(fixtures::CheckPdfStructure(file.substr(0, file.size() / 2), CPdfFile::kMaxSaveDepth + 3), "")
      << "the check finds a file cut short";
  // The drawing itself is thrown away. What counts is that a second reader goes through every page
  // without printing an error.
  const std::string mupdf = RunTool("mutool draw -o /dev/null '" + HostPdfPath("showcase.pdf") + "' 2>&1").output;
  EXPECT_EQ(mupdf.find("error"), std::string::npos) << mupdf;

  const std::string text = ToolOutput("pdftotext", "showcase.pdf", "-");
  for (const char16_t* line : {fixtures::kShowcaseTitle, fixtures::kShowcaseMonoLine, fixtures::kShowcaseEmbeddedLine,
                               fixtures::kShowcaseSecondHeading}) {
    // Narrows each UTF-16 unit to one byte, which is right only while the showcase lines are plain
    // ASCII.
    const std::string ascii(line, line + std::char_traits<char16_t>::length(line));
    EXPECT_NE(text.find(ascii), std::string::npos) << ascii << " in:\n" << text;
  }
  const std::string fonts = ToolOutput("pdffonts", "showcase.pdf");
  for (const char* name : {"DejaVuSansMono,Bold", "DejaVuSansMono", "LiberationMono"}) {
    EXPECT_NE(fonts.find(name), std::string::npos) << name << " in:\n" << fonts;
  }
  const std::string images = ToolOutput("pdfimages -list", "showcase.pdf");
  EXPECT_NE(images.find("jpeg"), std::string::npos) << images;
  // The JPEG is 96 by 64, so a row of 64 by 64 in rgb belongs to the other picture, the bitmap
  // that is not stored as JPEG.
  EXPECT_NE(images.find(" 64    64  rgb"), std::string::npos) << images;

  // The picture: the band, the filled curve, the ellipse, the stripes only
  // inside their clip, and both images.
  WritePng("showcase.pdf");
  const Raster page = Render("showcase.pdf", "poppler");
  ASSERT_EQ(page.width, 612);
  // Device (0, 0) is the printable area's corner, 50 pixels into the paper.
  auto at = [&](int x, int y) { return page.At((x + 50) * 72 / 300, (y + 50) * 72 / 300); };
  // Compares the three colour channels one by one and allows a difference of 2 in each, for
  // rounding on the way through the PDF and the renderer.
  auto near = [](unsigned a, unsigned b) {
    for (int shift = 0; shift < 24; shift += 8) {
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) return false;
    }
    return true;
  };
  // Device point (1200, 150) becomes (1250 * 72 / 300, 200 * 72 / 300) = (300, 48) in the 72 dpi
  // picture. The points lie well inside their shapes, so an edge shifted by a pixel does not
  // matter.
  EXPECT_PRED2(near, at(1200, 150), 0x80C0E0u) << "the band";
  EXPECT_PRED2(near, at(550, 1000), 0x208020u) << "the curve's fill";
  EXPECT_PRED2(near, at(1200, 900), 0xC02020u) << "the ellipse";
  EXPECT_EQ(at(1600, 705), 0x000000u) << "a stripe inside the clip";
  EXPECT_EQ(at(1850, 705), 0xFFFFFFu) << "a stripe between the clip's rectangles";
  EXPECT_EQ(at(1450, 705), 0xFFFFFFu) << "a stripe left of the clip";
  EXPECT_NE(at(500, 1600), 0xFFFFFFu) << "the DIB";
  EXPECT_NE(at(1400, 1600), 0xFFFFFFu) << "the JPEG";
}

// --- Drawing ---------------------------------------------------------------------------

TEST_F(CPdfConverterTest, DrawingRecordsBecomeTheirOperators) {
  // In the PDF a device value is shifted by the 50 pixel margin, scaled by 0.24 and, for y,
  // counted from the foot of the 792 point page. So 100 becomes 36 and 400 becomes 108, and the
  // square is "36 684 72 72 re", with 684 = 792 - 108.
  const Subpath square = {0x0B, {Point16{100, 100}, Point16{400, 100}, Point16{400, 400}, Point16{100, 400}}};
  // The first three points share y 600 and become x 36, 84 and 132 at y 636. The middle one adds
  // nothing to the line, so "84 636 l" must not be written, while the corner at 132 stays.
  const Subpath line = {0x03, {Point16{100, 600}, Point16{300, 600}, Point16{500, 600}, Point16{500, 900}}};
  const struct {
    const char* name;
    std::function<void(SpoolBuilder&)> draw;
    std::vector<std::string> present;  // in this order
    std::vector<std::string> absent;
  } cases[] = {
      {"two clips, then a path: only the second is written",
       [&](SpoolBuilder& b) {
         // The first rectangle would begin at (10 + 50) * 0.24 = 14.4, the value that must be
         // missing. A clip is held back until something is drawn, so the second one replaces it
         // before it reaches the file.
         b.ClipRects({Rect16{10, 10, 50, 50}});
         b.ClipRects({Rect16{20, 20, 60, 60}});
         b.PathEx(op::FillPathEx, 0, {square});
       },
       {"16.8 765.6 9.6 9.6 re h W n", "36 684 72 72 re f"},
       {"14.4 "}},
      {"a clip before a save is written before it",
       [&](SpoolBuilder& b) {
         // The clip has to stand before the "q". Written after it, the "Q" would undo it in the
         // PDF although the job's clip is still in force after the restore.
         b.ClipRects({Rect16{20, 20, 60, 60}});
         b.SaveClip();
         b.PathEx(op::FillPathEx, 0, {square});
         b.RestoreClip();
       },
       {"W n", "q", "re f", "Q"},
       {}},
      {"a clip that nothing draws under costs nothing",
       [&](SpoolBuilder& b) {
         // No drawing follows, so the clip that was held back is dropped and neither "W" nor "n"
         // appears.
         b.ClipRects({Rect16{20, 20, 60, 60}});
       },
       {},
       {"W n"}},
      {"collinear points merge",
       [&](SpoolBuilder& b) { b.PathEx(op::StrokePathEx, 0, {line}); },
       {"36 636 m\n132 636 l\n132 564 l\nS"},
       {"84 636 l"}},
      {"a Bezier count that is no multiple of three draws the whole curves only",
       [&](SpoolBuilder& b) {
         // Six points are a start and five more: three make one curve and the last two are left
         // over. They must not turn into a second curve or into straight lines.
         b.PathEx(op::StrokePathEx, 0x01,
                  {Subpath{0x13,
                           {Point16{100, 100}, Point16{200, 0}, Point16{300, 0}, Point16{400, 100}, Point16{500, 200},
                            Point16{600, 200}}}});
       },
       {"36 756 m", " c\nS"},
       {" c\n1", " l\n"}},
      {"stroke and fill without pen is a fill",
       [&](SpoolBuilder& b) {
         // With the null pen the combined operator "B" would still stroke, so the record has to
         // come down to a plain fill.
         DrawState(b, 0x0088, kStockNull, kStockBlack);
         b.PathEx(op::StrokeFillPathEx, 0, {square});
       },
       {"re f"},
       {" S\n", "B"}},
      {"stroke and fill without brush is a stroke",
       [&](SpoolBuilder& b) {
         // The reverse case: the null brush leaves the outline alone. The unwanted operators are
         // sought with their blanks or line ends so that they do not match other text.
         DrawState(b, 0x0088, kStockBlack, kStockNull);
         b.PathEx(op::StrokeFillPathEx, 0, {line});
       },
       {"S"},
       {" f", "B"}},
      {"stroke and fill without either writes nothing",
       [&](SpoolBuilder& b) {
         // With nothing to paint, not even the path may be written: the "m" that would begin it is
         // among the unwanted strings.
         DrawState(b, 0x0088, kStockNull, kStockNull);
         b.PathEx(op::StrokeFillPathEx, 0, {line});
       },
       {},
       {" m", " f", " S", "B"}},
      {"dash 0xF0 is one element",
       [&](SpoolBuilder& b) {
         // The style is eight steps read from the highest bit, a clear bit being pen down. A step
         // is 10 pixels or 2.4 points here, so four steps are 9.6. Equal dashes and gaps need just
         // one number, since PDF repeats it for the gap.
         DrawState(b, 0x0010, kStockBlack, kStockWhite, 0xF0);
         b.PathEx(op::StrokePathEx, 0, {line});
       },
       {"[9.6] 0 d"},
       {}},
      {"dash 0xCC",
       [&](SpoolBuilder& b) {
         // Two steps off and two on, repeated: 2 * 2.4 = 4.8 for the dash and the gap alike.
         DrawState(b, 0x0010, kStockBlack, kStockWhite, 0xCC);
         b.PathEx(op::StrokePathEx, 0, {line});
       },
       {"[4.8] 0 d"},
       {}},
      {"dash 0x07: five steps on, three off, in that order",
       [&](SpoolBuilder& b) {
         // Binary 00000111: five clear bits are 5 * 2.4 = 12 points of line, and three set bits
         // are 7.2 points of gap.
         DrawState(b, 0x0010, kStockBlack, kStockWhite, 0x07);
         b.PathEx(op::StrokePathEx, 0, {line});
       },
       {"[12 7.2] 0 d"},
       {}},
      {"dash 0xE0: three steps off, then five on, on first",
       [&](SpoolBuilder& b) {
         // Binary 11100000 begins with its gap, but a PDF dash array begins with a dash. The
         // pattern is turned so that the five steps of line lead, with the phase left at 0, which
         // gives the same array as 0x07.
         DrawState(b, 0x0010, kStockBlack, kStockWhite, 0xE0);
         b.PathEx(op::StrokePathEx, 0, {line});
       },
       {"[12 7.2] 0 d"},
       {}},
      {"dash 0x00 is solid",
       [&](SpoolBuilder& b) {
         // No bit is set, so there is no gap at all and the "d" operator must not be written.
         DrawState(b, 0x0010, kStockBlack, kStockWhite, 0x00);
         b.PathEx(op::StrokePathEx, 0, {line});
       },
       {"S"},
       {" d\n"}},
      {"FillRect BLACKNESS, then the brush again",
       [&](SpoolBuilder& b) {
         const uint32_t red = b.Brush(0, 0x0000FF);
         DrawState(b, 0x0008, kStockBlack, red);
         // Operation 0x00 is black whatever the brush is. It changes the PDF's fill colour, so the
         // converter has to set the brush's red again for the next rectangle; otherwise that would
         // come out black too.
         b.FillRect(0x00, Rect16{0, 0, 100, 100});
         b.FillRect(0xF0, Rect16{0, 200, 100, 300});
       },
       {"12 756 24 24 re f", "1 0 0 rg 12 708 24 24 re f"},
       {}},
      {"FillRect WHITENESS",
       [&](SpoolBuilder& b) {
         // No brush is chosen here: operation 0xFF is white by itself. The white must still be
         // painted, as it can cover something drawn earlier.
         b.FillRect(0xFF, Rect16{0, 0, 100, 100});
       },
       {"1 1 1 rg", "re f"},
       {}},
      {"FillRect PATINVERT with a black brush draws nothing",
       [&](SpoolBuilder& b) {
         // PATINVERT combines brush and page by exclusive or. Black is all zero bits, so the page
         // stays as it is and nothing needs drawing.
         DrawState(b, 0x0008, kStockBlack, kStockBlack);
         b.FillRect(0x5A, Rect16{0, 0, 100, 100});
       },
       {},
       {"re f"}},
      {"FillRect of the destination draws nothing",
       [&](SpoolBuilder& b) {
         // 0xAA is the operation whose result is the destination itself, so it has no effect with
         // any brush.
         b.FillRect(0xAA, Rect16{0, 0, 100, 100});
       },
       {},
       {"re f"}},
      {"FillRect 0xA0 with a black brush draws black",
       [&](SpoolBuilder& b) {
         // 0xA0 is brush AND page. Black clears every bit, so the result is black whatever lies
         // below, and a plain fill can stand for it.
         DrawState(b, 0x0008, kStockBlack, kStockBlack);
         b.FillRect(0xA0, Rect16{0, 0, 100, 100});
       },
       {"re f"},
       {}},
      {"FillRect 0xA0 with a white brush draws nothing",
       [&](SpoolBuilder& b) {
         // With white, all bits set, the same operation returns the page unchanged, so the brush
         // decides whether anything is written.
         DrawState(b, 0x0008, kStockBlack, kStockWhite);
         b.FillRect(0xA0, Rect16{0, 0, 100, 100});
       },
       {},
       {"re f"}},
      {"a pattern fill with the null brush draws nothing",
       [&](SpoolBuilder& b) {
         // The operation asks for the brush's colour, but the null brush has none, so the
         // rectangle is left out and not filled with a default.
         DrawState(b, 0x0008, kStockBlack, kStockNull);
         b.FillRect(0xF0, Rect16{0, 0, 100, 100});
       },
       {},
       {"re f"}},
      {"a hatched brush is a blend",
       [&](SpoolBuilder& b) {
         // Half black and half white is level 127 of 255, written as 0.498. The hatch lines are
         // not drawn; the area gets one even colour.
         const uint32_t hatch = b.Brush(2, 0x000000, 3, 0xFFFFFF);  // 50 % black on white
         DrawState(b, 0x0008, kStockBlack, hatch);
         b.FillRect(0xF0, Rect16{0, 0, 100, 100});
       },
       {"0.498 0.498 0.498 rg", "re f"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string job = WriteJob("drawing.spl", DrawingJob(c.draw));
    ASSERT_EQ(Convert({job}, "drawing.pdf"), 1);
    ExpectQpdfClean("drawing.pdf");
    const std::string content = Content("drawing.pdf");
    // Set VQX_DUMP in the environment to print each case's content stream, which helps when an
    // expected operator has changed.
    if (getenv("VQX_DUMP")) std::printf("== %s\n%s\n", c.name, content.c_str());
    size_t at = 0;
    for (const std::string& wanted : c.present) {
      at = content.find(wanted, at);
      EXPECT_NE(at, std::string::npos) << "\"" << wanted << "\" in order in:\n" << content;
      // Once a string is missing, `at` is npos and the later searches would fail as well, so the
      // loop ends after the first report.
      if (at == std::string::npos) break;
      at += wanted.size();
    }
    for (const std::string& unwanted : c.absent) {
      EXPECT_EQ(content.find(unwanted), std::string::npos) << "\"" << unwanted << "\" in:\n" << content;
    }
  }
}

// The player joins the text records of one baseline into one run, which
// can then hold more characters than one placement takes.
TEST_F(CPdfConverterTest, ARunOfMoreThan256CharactersIsWrittenWhole) {
  std::u16string line;
  for (int i = 0; i < 300; ++i) line.push_back(static_cast<char16_t>(u'a' + i % 26));
  const std::string job = WriteJob("long.spl", DrawingJob([&](SpoolBuilder& b) {
                                     fixtures::TextStateFields state;
                                     state.mask = 0xC0;
                                     fixtures::FontRecord small;
                                     small.heightVector = Point16{0, -12};
                                     // The transform scales font units to pixels: 2048 units make
                                     // one em, so a 12 pixel font needs 12 / 2048. It has to agree
                                     // with the height vector above.
                                     small.transform[0] = small.transform[3] = 12.0f / 2048;
                                     state.font = b.Font(small);
                                     b.TextState(state);
                                     for (int piece = 0; piece < 3; ++piece) {
                                       fixtures::TextRun run;
                                       run.wide = line.substr(static_cast<size_t>(piece) * 100, 100);
                                       // Each piece holds 100 characters with an advance of 8, so
                                       // the next one starts 800 pixels on, exactly where the last
                                       // one ended. That lets the player join the three records
                                       // into one run of 300.
                                       run.position = Point16{static_cast<int16_t>(piece * 800), 400};
                                       run.wideAdvances.assign(run.wide.size(), 8);
                                       b.TextEx(run);
                                     }
                                   }));
  ASSERT_EQ(Convert({job}, "long.pdf"), 1);
  ExpectQpdfClean("long.pdf");
  std::string text = ToolOutput("pdftotext -raw", "long.pdf", "-");
  // Keeps just the letters a to z, so blanks and line ends that pdftotext adds do not matter while
  // a lost, doubled or misplaced character still does.
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c < 'a' || c > 'z'; }), text.end());
  EXPECT_EQ(text, std::string(line.begin(), line.end()));
}

// Text of a double-byte code page is placed in pieces of at most 256
// bytes: a piece ends before a double-byte character that would cross its
// end, and every character reads back (the short text records of a file of
// UTF-16 strings become such runs of up to 510 bytes).
TEST_F(CPdfConverterTest, ADoubleByteCharacterIsNeverSplitBetweenPieces) {
  std::u16string kana;
  std::string kanaUtf8;
  for (int i = 0; i < 54; ++i) {
    // Steps through 40 characters from U+3042 and starts over, so neighbours differ and a lost or
    // swapped character can be seen.
    const char16_t c = static_cast<char16_t>(u'\u3042' + i % 40);
    kana.push_back(c);
    // Each of these characters takes three bytes in UTF-8: the top four bits, then six, then six.
    // This is the text pdftotext should give back.
    kanaUtf8 += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (c & 0x3F))};
  }
  // 201 one-byte characters put the lead byte of the 28th kana at byte 255.
  const std::u16string text = std::u16string(201, u'a') + kana;
  const std::string job = WriteJob("dbcs.spl", DrawingJob([&](SpoolBuilder& b) {
                                     fixtures::FontRecord gothic;
                                     gothic.face = "VL Gothic";
                                     // 128 is the Shift-JIS character set, in which each kana
                                     // takes two bytes. With 201 + 27 * 2 = 255 bytes before the
                                     // 28th, its second byte would fall beyond a piece of 256, so
                                     // that piece has to end at 255.
                                     gothic.charSet = 128;
                                     gothic.heightVector = Point16{0, -30};
                                     gothic.transform[0] = gothic.transform[3] = 30.0f / 2048;
                                     fixtures::TextStateFields state;
                                     state.mask = 0xC0;
                                     state.font = b.Font(gothic);
                                     b.TextState(state);
                                     b.TextUtf16(text, Point16{100, 400}, std::vector<int16_t>(text.size(), 8));
                                   }));
  ASSERT_EQ(Convert({job}, "dbcs.pdf"), 1);
  ExpectQpdfClean("dbcs.pdf");
  std::string read = ToolOutput("pdftotext -raw", "dbcs.pdf", "-");
  // Removes the filler letters and the white space from the layout, leaving the kana to be
  // compared byte by byte.
  read.erase(std::remove_if(read.begin(), read.end(), [](char c) { return c == 'a' || std::isspace(c); }), read.end());
  EXPECT_EQ(read, kanaUtf8);
}

TEST_F(CPdfConverterTest, OpaqueTextKeepsTheBrushOfLaterFills) {
  const std::string job = WriteJob("opaque.spl", DrawingJob([](SpoolBuilder& b) {
                                     const uint32_t red = b.Brush(0, 0x0000FF);
                                     DrawState(b, 0x0008, kStockBlack, red);
                                     fixtures::TextStateFields state;
                                     // Besides the font, this mask brings in the background colour
                                     // and mode. Mode 2 is OPAQUE, which fills the box behind the
                                     // text before the letters are drawn.
                                     state.mask = 0xC0 | 0x20 | 0x08;
                                     state.font = b.Font(fixtures::FontRecord());
                                     state.background = 0x00FF00;  // green
                                     state.backgroundMode = 2;
                                     b.TextState(state);
                                     fixtures::TextRun run;
                                     run.wide = u"Box";
                                     run.position = Point16{100, 400};
                                     run.wideAdvances = {30, 30, 30};
                                     b.TextEx(run);
                                     b.FillRect(0xF0, Rect16{0, 600, 100, 700});
                                   }));
  ASSERT_EQ(Convert({job}, "opaque.pdf"), 1);
  const std::string content = Content("opaque.pdf");
  const size_t box = content.find("0 1 0 rg");
  ASSERT_NE(box, std::string::npos) << content;
  // The box turns the PDF's fill colour green without changing the job's brush. The red is
  // therefore sought after the box: the converter has to notice that the colour in the file no
  // longer matches the brush.
  EXPECT_NE(content.find("1 0 0 rg", box), std::string::npos) << "the brush's red after the box:\n" << content;
}

// A 16-bit image is written at the smallest depth that holds its colours,
// with its colours kept.
TEST_F(CPdfConverterTest, SixteenBitImagesGoAtTheSmallestDepthThatHoldsTheirColours) {
  // 32 is the range of a five-bit channel. In the second case x and y each fill one, which gives
  // 32 * 32 = 1024 colours, too many for a palette of 256, so the image has to go out as 8-bit
  // rgb.
  constexpr int kSide = 32;
  struct Case {
    const char* name;
    std::function<uint16_t(int x, int y)> pixel;  // 5-5-5, red highest
    const char* listed;                           // pdfimages -list: colour space, components, bits
  };
  const Case cases[] = {
      {"two", [](int x, int) { return static_cast<uint16_t>(x < kSide / 2 ? 0x7C00 : 0x001F); }, "index   1   1"},
      {"many", [](int x, int y) { return static_cast<uint16_t>((x << 10) | (y << 5) | ((x + y) & 0x1F)); },
       "rgb     3   8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bits;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const uint16_t value = c.pixel(x, y);
        // The low byte comes first, as in any DIB. A row is 32 * 2 = 64 bytes, already a multiple
        // of four, so it needs no padding.
        bits.push_back(static_cast<uint8_t>(value & 0xFF));
        bits.push_back(static_cast<uint8_t>(value >> 8));
      }
    }
    // Each case has its own PDF, since the two-colour one is rendered again after the loop.
    const std::string pdf = std::string(c.name) + "16.pdf";
    const std::string job = WriteJob(std::string(c.name) + "16.spl", DrawingJob([&](SpoolBuilder& b) {
                                       b.Dib(0xCC, Rect16{0, 0, kSide, kSide}, Rect16{0, 0, 640, 640},
                                             fixtures::PackedDib(kSide, kSide, 16, {}, bits));
                                     }));
    ASSERT_EQ(Convert({job}, pdf), 1);
    ExpectQpdfClean(pdf);
    const std::string images = ToolOutput("pdfimages -list", pdf);
    EXPECT_NE(images.find(c.listed), std::string::npos) << images;
  }
  // The two-colour image keeps red on the left and blue on the right (its
  // bottom-up rows make no difference across).
  const Raster page = Render("two16.pdf", "poppler");
  auto at = [&](int x, int y) { return page.At((x + 50) * 72 / 300, (y + 50) * 72 / 300); };
  // The image is 640 pixels wide with the colours meeting at 320, so 160 and 480 are the middles
  // of the halves and far from any blending at the edge.
  EXPECT_EQ(at(160, 320), 0xFF0000u);
  EXPECT_EQ(at(480, 320), 0x0000FFu);
}

// --- Failures ---------------------------------------------------------------------------------

class StoppingThread : public CWorkerThread {
 public:
  // Sets the stop event directly, without a thread running. The conversion runs on the test's own
  // thread and is only handed this object to ask whether it should stop.
  void RequestStop() { SetEvent(stopEvent_.get()); }
};

TEST_F(CPdfConverterTest, AFailedConversionLeavesNoOutput) {
  // One answer for each of the six failing inputs below, so that a message box finds its answer
  // without a person there.
  platform::ScriptMessageBoxAnswers({IDOK, IDOK, IDOK, IDOK, IDOK, IDOK});
  const Bytes good = fixtures::OnePageJob();
  Bytes truncated(good.begin(), good.begin() + 200);
  Bytes badPage = good;
  // The patch relies on where the builder puts the table of contents. Should that layout change,
  // this assertion fails instead of some other byte being altered.
  ASSERT_EQ(badPage[290], 0xA6) << "the page's offset in the TOC";
  // The offset is stored low byte first, so the two bytes F0 FF make its low word 0xFFF0, or
  // 65520, far beyond this small file.
  badPage[290] = 0xF0;  // the page starts past the end of the file
  badPage[291] = 0xFF;
  // Images that cannot be written fail their record, and the conversion.
  const Bytes badJpeg = DrawingJob([](SpoolBuilder& b) {
    // The data has a JPEG's start marker but no valid segment after it. The fill that follows is
    // sound, so the test also shows that a later good record does not hide the failure.
    b.Jpeg(0xCC, Rect16{0, 0, 8, 8}, Rect16{0, 0, 80, 80}, Bytes{0xFF, 0xD8, 0x00, 0x00});
    b.FillRect(0xFF, Rect16{0, 0, 100, 100});
  });
  // Run-length bits that run past their record: a run of four, then no end.
  const Bytes badRle = DrawingJob([](SpoolBuilder& b) {
    // The last argument, 1, is BI_RLE8. The bytes 04 01 are a run of four pixels of colour 1,
    // which fills one of the four rows; the data then ends without an end-of-bitmap code.
    b.Dib(0xCC, Rect16{0, 0, 4, 4}, Rect16{0, 0, 80, 80},
          fixtures::PackedDib(4, 4, 8, {0x000000, 0xFFFFFF}, Bytes{0x04, 0x01}, 1));
    b.FillRect(0xFF, Rect16{0, 0, 100, 100});
  });
  const std::string missing = "C:\\Jobs\\missing.spl";
  const std::string goodPath = WriteJob("good.spl", good);
  // Two of the inputs begin with a good job, so pages have been converted by the time the second
  // file fails. The partly written PDF must then be gone too.
  for (const auto& inputs : std::vector<std::vector<std::string>>{{missing},
                                                                  {goodPath, missing},
                                                                  {WriteJob("cut.spl", truncated)},
                                                                  {goodPath, WriteJob("bad.spl", badPage)},
                                                                  {WriteJob("jpeg.spl", badJpeg)},
                                                                  {WriteJob("rle.spl", badRle)}}) {
    SCOPED_TRACE(inputs.back());
    platform::ClearMessageBoxLog();
    EXPECT_EQ(Convert(inputs, "failed.pdf"), 0);
    EXPECT_FALSE(OutputExists("failed.pdf"));
    if (inputs.back().find("jpeg") != std::string::npos || inputs.back().find("rle") != std::string::npos) {
      EXPECT_EQ(platform::MessageBoxLog().size(), 1u) << "the image's failure is reported once";
    }
  }
  StoppingThread thread;
  thread.RequestStop();
  // The stop is set before the conversion begins and is expected to give the same outcome as an
  // error: result 0 and no file.
  EXPECT_EQ(Convert({goodPath}, "stopped.pdf", CConversionOptions(), &thread), 0);
  EXPECT_FALSE(OutputExists("stopped.pdf"));
  // Shows that the stop alone caused the result above, as neither the job nor the machine has
  // changed.
  EXPECT_EQ(Convert({goodPath}, "good.pdf"), 1) << "the same job converts without the stop";
}

// Whatever stops a conversion, the user hears of it once: from the step
// that met the fault, not again from the steps that give up after it.
TEST_F(CPdfConverterTest, EveryFailedConversionIsReportedOnce) {
  const Bytes good = fixtures::OnePageJob();
  Bytes truncated(good.begin(), good.begin() + 200);
  Bytes badPage = good;
  badPage[290] = 0xF0;  // the page starts past the end of the file
  badPage[291] = 0xFF;
  // The trailer's first record is the TOC: an opcode no reader knows.
  Bytes noToc = good;
  // The file ends with the trailer's offset, low byte first. Two bytes of it are enough because
  // this job is smaller than 64 KB, and the assertion below confirms that they lead to the table
  // of contents.
  const size_t trailer = noToc[noToc.size() - 4] | noToc[noToc.size() - 3] << 8;
  ASSERT_EQ(noToc[trailer], op::Toc);
  noToc[trailer] = 0x7E;
  Bytes farMember = fixtures::BuildCollection(1, {{good, 0, {}}, {good, 0, {}}});
  // Sends the second member's location far past the end while the first stays readable, so the
  // fault is met when the collection is taken apart.
  fixtures::PatchDword(farMember, fixtures::CollectionLocationOffset(1, 1), 0x7FFF0000);
  // A font height past every coordinate: measured, its widths would run
  // past an int.
  const Bytes tallFont = DrawingJob([](SpoolBuilder& b) {
    fixtures::TextStateFields state;
    state.mask = 0xC0;
    fixtures::FontRecord tall;
    // At this height a width measured in pixels no longer fits an int once several of the eight
    // wide letters are added up. The conversion has to refuse the font rather than place text with
    // a wrapped width.
    tall.height = -2000000000;
    state.font = b.Font(tall);
    b.TextState(state);
    fixtures::TextRun run;
    run.wide = u"WWWWWWWW";
    run.position = Point16{100, 400};
    run.wideAdvances.assign(run.wide.size(), 30);
    b.TextEx(run);
  });
  const struct {
    const char* name;
    Bytes bytes;
    // Words the message box must contain, which tie the report to the step that met the fault.
    const char* said;
  } cases[] = {
      {"a file cut short", truncated, ""},
      {"a page beyond the end", badPage, ""},
      {"no table of contents", noToc, "table of contents"},
      {"a collection member beyond the end", farMember, "could not extract file"},
      {"a font higher than a page", tallFont, "font"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is emptied for each case, so the count of one below belongs to this conversion
    // alone.
    platform::ClearMessageBoxLog();
    EXPECT_EQ(Convert({WriteJob("failing.spl", c.bytes)}, "failing.pdf"), 0);
    EXPECT_FALSE(OutputExists("failing.pdf"));
    const auto boxes = platform::MessageBoxLog();
    EXPECT_EQ(boxes.size(), 1u);
    for (const auto& box : boxes) EXPECT_NE(box.text.find(c.said), std::string::npos) << box.text;
  }
}

TEST_F(CPdfConverterTest, PageRecordsOutOfPlaceStillMakeWholePages) {
  // A page start inside a page, and a page whose records end without a
  // page end (found by the fuzz target: the PDF's objects were broken).
  SpoolBuilder b;
  b.StartDoc();
  b.StartPage();
  b.FillRect(0x00, Rect16{0, 0, 100, 100});
  // Written as a raw record, since the page opened above has not been ended. The converter has to
  // close that page before it begins the next.
  b.Record(op::StartPageEx, Bytes{0x00});
  b.FillRect(0x00, Rect16{0, 0, 100, 100});
  b.EndPage(Rect16{0, 0, 100, 100});
  b.StartPage();
  b.FillRect(0x00, Rect16{0, 0, 100, 100});
  // The document ends while a page is open. That page must be finished as well, or its content
  // stream and page object would be incomplete in the PDF.
  b.Record(op::EndDoc, Bytes{});
  b.EndPage(Rect16{0, 0, 100, 100});
  b.EndDoc();
  const std::string job = WriteJob("nested.spl", b.Finish(Named("Nested")));
  ASSERT_EQ(Convert({job}, "nested.pdf"), 1);
  ExpectQpdfClean("nested.pdf");
  EXPECT_EQ(fixtures::CheckPdfStructure(ReadHostText(HostPdfPath("nested.pdf")), CPdfFile::kMaxSaveDepth + 3), "");
  // Two regular page starts and the raw one between them make three pages, each with its own fill.
  EXPECT_EQ(PageCount("nested.pdf"), 3);
}

// --- Bookmarks --------------------------------------------------------------------------------

TEST_F(CPdfConverterTest, HeadingsAndJobsBecomeTheOutline) {
  auto job = [](const std::string& name, const std::vector<std::u16string>& headings) {
    SpoolBuilder b;
    b.StartDoc();
    const uint32_t brush = b.Brush(0, 0x0000FF);
    fixtures::FontRecord big;
    big.weight = 700;
    // 67 pixels at 300 dpi is 16.08 points. Together with the weight of 700 this fits the 16 point
    // bold heading format set in the options below, so each page's text becomes a bookmark.
    big.heightVector = Point16{0, -67};
    const uint32_t font = b.Font(big);
    for (const std::u16string& heading : headings) TextPage(b, brush, font, heading);
    b.EndDoc();
    return b.Finish(Named(name));
  };
  const std::string first = WriteJob("first.spl", job("First job", {u"Intro", u"Usage"}));
  const std::string second = WriteJob("second.spl", job("Second job", {u"Notes"}));
  CConversionOptions options;
  options.HeadingLevelCount = 1;
  LOGFONTA heading = {};
  // Heading formats count in tenths of a point and not in pixels, so 160 is 16 points.
  heading.lfHeight = 160;
  heading.lfWeight = 700;
  std::strcpy(heading.lfFaceName, "DejaVu Sans");
  options.HeadingFormats[0] = HeadingFormatFromLogFont(heading);

  ASSERT_EQ(Convert({first}, "headings.pdf", options), 1);
  // mupdf counts from the page's top: the heading's top is 400 + 50 - 62
  // (its ascent) pixels down, 93.12 points.
  EXPECT_EQ(ToolOutput("mutool show", "headings.pdf", "outline"),
            "|\t\"Intro\"\t#page=1&view=FitH,93.119998\n|\t\"Usage\"\t#page=2&view=FitH,93.119998\n");

  options.BookmarkEachJob = 1;
  ASSERT_EQ(Convert({first}, "single.pdf", options), 1);
  EXPECT_EQ(ToolOutput("mutool show", "single.pdf", "outline").find("First job"), std::string::npos)
      << "a single job gets no job bookmark";
  // With two jobs each one gets a bookmark at the top level, and the headings move one level below
  // it. Page numbers run through the whole PDF, so the second job starts at page 3.
  ASSERT_EQ(Convert({first, second}, "jobs.pdf", options), 1);
  const std::string outline = ToolOutput("mutool show", "jobs.pdf", "outline");
  // In mutool's list "+" marks an entry with children and the extra tab a deeper level. A job's
  // bookmark has no place on the page; it points 8 points above the top edge, so a viewer shows
  // the page from its beginning.
  EXPECT_EQ(outline,
            "+\t\"First job\"\t#page=1&view=FitH,-8\n"
            "|\t\t\"Intro\"\t#page=1&view=FitH,93.119998\n"
            "|\t\t\"Usage\"\t#page=2&view=FitH,93.119998\n"
            "+\t\"Second job\"\t#page=3&view=FitH,-8\n"
            "|\t\t\"Notes\"\t#page=3&view=FitH,93.119998\n")
      << outline;
}

}  // namespace
}  // namespace vqxtest
