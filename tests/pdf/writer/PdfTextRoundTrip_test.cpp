// Text read back from the written files: pdftotext gives the drawn text
// in order, and every character's origin in mutool's structured text lies
// within 0.1 point of where its run placed it, for Latin, Greek, Cyrillic
// and Japanese text, rotated and scaled text, and recorded advances that
// differ from the font's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/CPdfFont.h"
#include "tests/pdf/pdf_text_fixture.h"

namespace vqxtest {
namespace {

constexpr double kPageHeight = 792;
constexpr double kTolerance = 0.1;
// Where each run starts: room on the page in every direction.
constexpr double kX = 150;
constexpr double kY = 400;

class PdfTextRoundTripTest : public PdfTextTest {
 protected:
  void SetUp() override {
    PdfTextTest::SetUp();
    fixtures::TextFontSpec spec;
    spec.characters = u" ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.,\u6F22";
    AddFont(fixtures::TextFont(spec), "texttest.ttf");
  }

  // Writes `text` in the face at 12 points at (kX, kY), with `escapement`
  // and the scales of the two extents; returns the run as written.
  GlyphRun WriteLine(const std::string& name, const char* face, const std::u16string& text, int escapement = 0,
                     SIZE requested = {1, 1}, SIZE natural = {1, 1}, double deviation = 0) {
    GlyphRun run;
    EXPECT_EQ(WriteDocument(name, CPdfOptions(), 1,
                            [&](CPdfFile& w) {
                              const int index = w.AddFont(Describe(face), 1, nullptr);
                              w.SetFont(index, 100, escapement, &requested, &natural);
                              const double scale = static_cast<double>(requested.cx) / natural.cx;
                              run = Run(w, index, text, 12 * scale, true);
                              for (double& advance : run.advances) advance += deviation;
                              ASSERT_EQ(w.ShowGlyphs(kX, kY, run.glyphs.data(), run.Count(), run.advances.data()), 1);
                            }),
              1);
    ExpectQpdfClean(name);
    return run;
  }

  // Every character of the text at its place along the baseline from
  // (kX, kY) in the direction of `escapement`.
  void ExpectPlaced(const std::string& name, const std::u16string& text, const GlyphRun& run, int escapement = 0) {
    const std::vector<StextChar> chars = Stext(name);
    ASSERT_EQ(chars.size(), text.size());
    const double angle = escapement * 3.14159265358979323846 / 1800;
    double along = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(chars[i].c, static_cast<char32_t>(text[i]));
      EXPECT_NEAR(chars[i].x, kX + along * std::cos(angle), kTolerance);
      EXPECT_NEAR(chars[i].y, kPageHeight - (kY + along * std::sin(angle)), kTolerance);
      along += run.advances[i];
    }
  }
};

TEST_F(PdfTextRoundTripTest, ScriptsReadBackInOrderAtTheirPlaces) {
  const struct {
    const char* name;
    const char* face;
    std::u16string text;
  } cases[] = {
      {"latin", "Arial", u"The quick brown fox jumps over the lazy dog, 1234567890."},
      {"latin-serif", "Times New Roman", u"\u00C9t\u00E9 \u00E0 Z\u00FCrich: na\u00EFve \u0153uvre, 50\u20AC"},
      {"greek", "DejaVu Sans",
       u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC \u03B3\u03C1\u03AC\u03BC\u03BC\u03B1\u03C4\u03B1"},
      {"cyrillic", "DejaVu Sans",
       u"\u041A\u0438\u0440\u0438\u043B\u043B\u0438\u0446\u0430: \u0441\u044A\u0435\u0448\u044C \u0436\u0435 "
       u"\u0435\u0449\u0451"},
      {"japanese", "IPAGothic",
       u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3001\u6F22\u5B57\u3068\u304B\u306A"},
      {"through the font itself", "Text Test", u"Plain ASCII text, with a Kanji \u6F22."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(c.name).substr(0, 5) + ".pdf";
    const GlyphRun run = WriteLine(name, c.face, c.text);
    std::string utf8;
    for (char32_t ch : std::u32string(c.text.begin(), c.text.end())) {
      if (ch < 0x80) {
        utf8 += static_cast<char>(ch);
      } else if (ch < 0x800) {
        utf8 += static_cast<char>(0xC0 | (ch >> 6));
        utf8 += static_cast<char>(0x80 | (ch & 0x3F));
      } else {
        utf8 += static_cast<char>(0xE0 | (ch >> 12));
        utf8 += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (ch & 0x3F));
      }
    }
    EXPECT_EQ(Words(PdfToText(name)), Words(utf8));
    ExpectPlaced(name, c.text, run);
    EXPECT_TRUE(WritePng(name));
    // The embedded programs draw: ink on the line, none above or below it.
    const int top = static_cast<int>(kPageHeight - kY);
    const int right = static_cast<int>(kX + run.Width());
    EXPECT_GT(InkPixels(name, static_cast<int>(kX), top - 12, right, top + 4), 40);
    EXPECT_EQ(InkPixels(name, 0, 0, 612, top - 16), 0);
    EXPECT_EQ(InkPixels(name, 0, top + 8, 612, 792), 0);
  }
}

TEST_F(PdfTextRoundTripTest, RotatedAndScaledRunsKeepTheirPlaces) {
  const std::u16string text = u"Turned AB\u6F22CD text";
  for (int escapement : {900, 2700, 450}) {
    SCOPED_TRACE(escapement);
    const GlyphRun run = WriteLine("turned.pdf", "Text Test", text, escapement);
    ExpectPlaced("turned.pdf", text, run, escapement);
  }
  const GlyphRun wide = WriteLine("wide.pdf", "Text Test", text, 0, SIZE{3, 1}, SIZE{2, 1});
  ExpectPlaced("wide.pdf", text, wide);
  const GlyphRun liberation = WriteLine("wide.pdf", "Arial", u"Wide Liberation text", 0, SIZE{3, 1}, SIZE{2, 1});
  ExpectPlaced("wide.pdf", u"Wide Liberation text", liberation);
}

// Each advance 0.04 point wider than the font's: below the tolerance for
// each character, but 2.4 points over the line if nothing made up for it.
TEST_F(PdfTextRoundTripTest, SmallDeviationsDoNotAddUp) {
  const std::u16string text(60, u'a');
  const GlyphRun run = WriteLine("drift.pdf", "Arial", text, 0, SIZE{1, 1}, SIZE{1, 1}, 0.04);
  ExpectPlaced("drift.pdf", text, run);
}

}  // namespace
}  // namespace vqxtest
