// Text output in the content stream: the text state written only when it
// changes, the character spacing that places every character, simulated
// bold and italic, rotation and vertical faces, pieces of a font and its
// sub-fonts, and the automatic links. The fonts are the tests' own, so that
// every advance and every cmap is known.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "pdf/writer/CPdfFile.h"
#include "pdf/writer/CPdfFont.h"
#include "pdf/writer/PdfCharSpacing.h"
#include "support/base/ArrayUtilities.h"
#include "tests/pdf/pdf_text_fixture.h"

namespace vqxtest {
namespace {

using fixtures::TextFontSpec;

// 12 points at 600 dpi.
constexpr int kHeight = 100;
constexpr double kSize = 12;

class CPdfFileTextTest : public PdfTextTest {
 protected:
  void SetUp() override {
    PdfTextTest::SetUp();
    AddTextTestFont();
  }

  // The content of a one-page document drawn by `draw` with the test font
  // (embedded) as font 0 at 12 points.
  std::string ContentOf(const std::function<void(CPdfFile&, int)>& draw, const LOGFONTA& font = Describe("Text Test"),
                        int escapement = 0) {
    CPdfFile writer;
    EXPECT_EQ(WriteDocument(writer, "text.pdf", CPdfOptions(), 1,
                            [&](CPdfFile& w) {
                              const int index = w.AddFont(font, 1, nullptr);
                              w.SetFont(index, kHeight, escapement, nullptr, nullptr);
                              draw(w, index);
                            }),
              1);
    ExpectQpdfClean("text.pdf");
    return PageContent("text.pdf");
  }

  // Shows `text` at (x, y) with the font's advances, each changed by the
  // deviation given for it (points).
  void Show(CPdfFile& w, int index, const std::u16string& text, double x, double y,
            const std::vector<double>& deviations = {}) {
    GlyphRun run = Run(w, index, text, kSize);
    for (size_t i = 0; i < deviations.size() && i < run.advances.size(); ++i) run.advances[i] += deviations[i];
    ASSERT_EQ(w.ShowGlyphs(x, y, run.glyphs.data(), run.Count(), run.advances.data()), 1);
  }
};

// Only the text operators: from the first "BT" to the last "ET".
std::string TextPart(const std::string& content) {
  const size_t begin = content.find("BT\n");
  const size_t end = content.rfind("ET");
  if (begin == std::string::npos || end == std::string::npos) return content;
  return content.substr(begin, end + 2 - begin);
}

TEST_F(CPdfFileTextTest, CharacterSpacingPlacesEveryCharacter) {
  const struct {
    const char* name;
    std::u16string text;
    std::vector<double> deviations;
    const char* shown;
  } cases[] = {
      {"advances of the font", u"ABC", {0, 0, 0}, "(ABC) Tj\n"},
      {"the second one point wider", u"ABC", {0, 1, 0}, "(A) Tj\n1 Tc (BC) Tj\n"},
      {"a deviation below 0.05 point", u"ABC", {0.04, 0, 0}, "(ABC) Tj\n"},
      {"one spacing for a stretch", u"ABCDE", {0, 1, 1, 1, 0}, "(A) Tj\n1 Tc (BCDE) Tj\n"},
      {"back to no spacing", u"ABCDE", {0, 1, 0, 0, 0}, "(A) Tj\n1 Tc (B) Tj\n0 Tc (CDE) Tj\n"},
      {"the last code is not corrected", u"ABC", {0, 0, 5}, "(ABC) Tj\n"},
      {"narrower", u"ABC", {-0.5, -0.5, 0}, "-0.5 Tc (ABC) Tj\n"},
      // Small deviations are carried: once they add up past the tolerance
      // the character's own spacing is written, and they stop adding up.
      {"small deviations do not add up", u"ABCDEFGHIJ", std::vector<double>(10, 0.04),
       "(A) Tj\n0.04 Tc (BCDEFGHIJ) Tj\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content =
        ContentOf([&](CPdfFile& w, int index) { Show(w, index, c.text, 72, 700, c.deviations); });
    EXPECT_EQ(TextPart(content), std::string("BT\n/F1 12 Tf\n72 700 TD ") + c.shown + "ET");
  }
}

// What a reader makes of a line of the font's own codes: each character's
// x and the character spacing in force for it, from the operators of
// TextPart (TD, Tc, strings shown with Tj) and the font's advances.
struct PlacedChar {
  char c;
  double x;
  double spacing;
};
std::vector<PlacedChar> ReadLine(const std::string& text, const std::u16string& chars, const GlyphRun& font) {
  std::vector<PlacedChar> placed;
  std::vector<double> operands;
  double x = 0, spacing = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '(') {
      const size_t end = text.find(')', i);
      for (size_t k = i + 1; k < end; ++k) {
        placed.push_back({text[k], x, spacing});
        const size_t at = chars.find(static_cast<char16_t>(text[k]));
        x += (at == std::u16string::npos ? 0 : font.advances[at]) + spacing;
      }
      i = end + 1;
      continue;
    }
    const size_t end = text.find_first_of(" \n(", i);
    const std::string token = text.substr(i, end - i);
    if (token == "TD") x = operands[0];
    if (token == "Tc") spacing = operands[0];
    if (!token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-' || token[0] == '.'))
      operands.push_back(std::stod(token));
    else if (!token.empty())
      operands.clear();
    i = end == std::string::npos ? text.size() : text[end] == '(' ? end : end + 1;
  }
  return placed;
}

// Recorded advances off the font's by up to 0.12 point, a glyph's always by
// the same (as whole device pixels of a hinted font come out): every
// character stays within the tolerance of its place over the whole line,
// spaces and all, and a word after a space is shown with the same spacings
// wherever it stands, whatever came before it.
TEST_F(CPdfFileTextTest, WordsAfterSpacesAreWrittenAlikeAndEveryCharacterStaysInPlace) {
  const std::u16string text = u"DA ABC DDB ABC BC ABC CAB DD ABC ABCABCABCAB";
  const std::u16string letters = u" ABCD";
  const double deviations[] = {0.06, 0.11, -0.09, 0.03, -0.07};
  GlyphRun font;
  const std::string content = TextPart(ContentOf([&](CPdfFile& w, int index) {
    font = Run(w, index, letters, kSize);
    std::vector<double> deviation;
    for (char16_t c : text) deviation.push_back(deviations[letters.find(c)]);
    Show(w, index, text, 72, 700, deviation);
  }));
  const std::vector<PlacedChar> placed = ReadLine(content, letters, font);
  ASSERT_EQ(placed.size(), text.size()) << content;
  double expected = 72;
  for (size_t i = 0; i < text.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(placed[i].c, static_cast<char>(text[i]));
    EXPECT_NEAR(placed[i].x, expected, kPdfSpacingTolerance + 1e-9) << content;
    expected += font.advances[letters.find(text[i])] + deviations[letters.find(text[i])];
  }
  // The spacings in force for the letters of each "ABC" after a space.
  std::vector<std::vector<double>> words;
  for (size_t at = text.find(u" ABC "); at != std::u16string::npos; at = text.find(u" ABC ", at + 1))
    words.push_back({placed[at + 1].spacing, placed[at + 2].spacing, placed[at + 3].spacing});
  ASSERT_EQ(words.size(), 4u);
  for (size_t i = 1; i < words.size(); ++i) EXPECT_EQ(words[i], words[0]) << content;
}

// The same over long lines of words of every length, each glyph off the
// font by its own amount up to 0.12 point either way, with a new set of
// amounts a line.
TEST_F(CPdfFileTextTest, EveryCharacterOfLongLinesStaysInPlace) {
  const std::u16string letters = u" ABCDEFGHIJ";
  std::mt19937 random(20261218);
  std::uniform_real_distribution<double> off(-0.12, 0.12);
  for (int line = 0; line < 12; ++line) {
    SCOPED_TRACE(line);
    std::vector<double> deviations(letters.size());
    for (double& d : deviations) d = std::round(off(random) * 1e4) / 1e4;
    std::u16string text;
    while (text.size() < 200) {
      const size_t length = 1 + random() % 9;
      for (size_t k = 0; k < length; ++k) text.push_back(letters[1 + random() % (letters.size() - 1)]);
      text.push_back(u' ');
    }
    GlyphRun font;
    const std::string content = TextPart(ContentOf([&](CPdfFile& w, int index) {
      font = Run(w, index, letters, kSize);
      std::vector<double> deviation;
      for (char16_t c : text) deviation.push_back(deviations[letters.find(c)]);
      Show(w, index, text, 72, 700, deviation);
    }));
    const std::vector<PlacedChar> placed = ReadLine(content, letters, font);
    ASSERT_EQ(placed.size(), text.size()) << content;
    double expected = 72;
    for (size_t i = 0; i < text.size(); ++i) {
      ASSERT_NEAR(placed[i].x, expected, kPdfSpacingTolerance + 1e-9) << "character " << i << "\n" << content;
      expected += font.advances[letters.find(text[i])] + deviations[letters.find(text[i])];
    }
  }
}

// Advances from a job may be anything: spacings beyond what readers take
// are written at the limit, and an advance that is no number leaves its
// character at the font's own advance, without upsetting the rest.
TEST_F(CPdfFileTextTest, AbsurdAdvancesKeepTheSpacingWithinReadersLimits) {
  const double huge = 1e300;
  const std::string content = ContentOf([&](CPdfFile& w, int index) {
    Show(w, index, u"ABCDEFG", 72, 700, {huge, -huge, std::nan(""), HUGE_VAL, 1e7, 1, 0});
  });
  EXPECT_EQ(TextPart(content),
            "BT\n/F1 12 Tf\n72 700 TD 32767 Tc (A) Tj\n-32767 Tc (B) Tj\n0 Tc (C) Tj\n32767 Tc (DE) Tj\n1 Tc (FG) "
            "Tj\nET");
}

TEST_F(CPdfFileTextTest, TextStateIsWrittenOnlyWhenItChanges) {
  const std::string content = ContentOf([&](CPdfFile& w, int index) {
    Show(w, index, u"AB", 72, 700);
    Show(w, index, u"CD", 100, 680);  // relative to the last position
    w.SetFont(index, 2 * kHeight, 0, nullptr, nullptr);
    GlyphRun run = Run(w, index, u"E", 2 * kSize);
    ASSERT_EQ(w.ShowGlyphs(100, 650, run.glyphs.data(), 1, run.advances.data()), 1);
    w.SetTextColor(RGB(255, 0, 0));
    ASSERT_EQ(w.ShowGlyphs(100, 600, run.glyphs.data(), 1, run.advances.data()), 1);
  });
  EXPECT_EQ(
      TextPart(content),
      "BT\n/F1 12 Tf\n72 700 TD (AB) Tj\n28 -20 TD (CD) Tj\n/F1 24 Tf\n0 -30 TD (E) Tj\n1 0 0 rg 0 -50 TD (E) Tj\n"
      "ET");
}

TEST_F(CPdfFileTextTest, TheFontsMetricsFollowTheSize) {
  CPdfFile writer;
  ASSERT_EQ(WriteDocument(writer, "metrics.pdf", CPdfOptions(), 1,
                          [&](CPdfFile& w) {
                            const int index = w.AddFont(Describe("Text Test"), 1, nullptr);
                            for (double size : {12.0, 36.0}) {
                              w.SetFont(index, static_cast<int>(size * 600 / 72), 0, nullptr, nullptr);
                              ASSERT_EQ(w.SelectMeasuringFont(index, nullptr), 1);
                              const TEXTMETRIC& em = w.GetMeasuringDC().textMetrics;
                              const CPdfFile::FontMetricsPoints& points = w.GetFontMetricsPts();
                              EXPECT_NEAR(points.ascent, em.tmAscent * size / 1000, 1e-9) << size;
                              EXPECT_NEAR(points.descent, em.tmDescent * size / 1000, 1e-9) << size;
                              EXPECT_GT(points.lineSpacing, points.ascent) << size;
                            }
                          }),
            1);
}

// Bold and italic are simulated only for a font program in the file that
// lacks them.
TEST_F(CPdfFileTextTest, SimulatedBoldAndItalic) {
  TextFontSpec boldSpec;
  boldSpec.characters = u"ABC";
  boldSpec.family = "Text Bold";
  boldSpec.macStyle = 1;
  AddFont(fixtures::TextFont(boldSpec), "textbold.ttf");
  const struct {
    const char* name;
    LOGFONTA font;
    int embed;
    bool bold, italic;
  } cases[] = {
      {"regular", Describe("Text Test"), 1, false, false},
      {"bold from regular", Describe("Text Test", 700), 1, true, false},
      {"bold not embedded", Describe("Text Test", 700), 0, false, false},
      {"bold from bold", Describe("Text Bold", 700), 1, false, false},
      {"italic from regular", Describe("Text Test", 400, 1), 1, false, true},
      {"bold italic", Describe("Text Test", 700, 1), 1, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPdfFile writer;
    ASSERT_EQ(WriteDocument(writer, "styles.pdf", CPdfOptions(), 1,
                            [&](CPdfFile& w) {
                              const int index = w.AddFont(c.font, c.embed, nullptr);
                              w.SetFont(index, kHeight, 0, nullptr, nullptr);
                              w.SetTextColor(RGB(0, 0, 255));
                              Show(w, index, u"AB", 72, 700);
                              EXPECT_EQ(w.GetWantedState().RenderMode, 0) << "set back after the text";
                              EXPECT_EQ(w.GetWantedState().LineWidth, 1.0);
                            }),
              1);
    const std::string content = PageContent("styles.pdf");
    EXPECT_EQ(content.find("0.342857 w 2 Tr 0 0 1 RG ") != std::string::npos, c.bold) << content;
    EXPECT_EQ(content.find("1 0 0.333333 1 72 700 Tm ") != std::string::npos, c.italic) << content;
    EXPECT_EQ(content.find(" Tm ") != std::string::npos, c.italic) << content;
  }
}

TEST_F(CPdfFileTextTest, RotationWritesATextMatrixBeforeEachPiece) {
  const struct {
    const char* name;
    LOGFONTA font;
    int escapement;
    const char* matrix;
  } cases[] = {
      {"900", Describe("Text Test"), 900, "0 1 -1 0 72 700 Tm "},
      {"2700", Describe("Text Test"), 2700, "0 -1 1 0 72 700 Tm "},
      {"450", Describe("Text Test"), 450, "0.707107 0.707107 -0.707107 0.707107 72 700 Tm "},
      // The slant is sheared in before the rotation: the glyphs lean along
      // their own baseline.
      // The slant is known only when the codes are shown: a text object
      // of its own then.
      {"900 italic", Describe("Text Test", 400, 1), 900, "ET\nBT\n0 1 -1 0.333333 72 700 Tm "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content =
        ContentOf([&](CPdfFile& w, int index) { Show(w, index, u"AB", 72, 700); }, c.font, c.escapement);
    EXPECT_EQ(TextPart(content), std::string("BT\n/F1 12 Tf\n") + c.matrix + "(AB) Tj\nET");
  }
}

// A run mixing the font's own codes and a sub-font's becomes pieces, each
// with its own font and place; a rotated run keeps its pieces on its
// baseline.
TEST_F(CPdfFileTextTest, PiecesAlternateBetweenTheFontAndItsSubFont) {
  std::string content = ContentOf([&](CPdfFile& w, int index) { Show(w, index, u"AB\u6F22\u5B57CD", 72, 700); });
  // A and B are glyphs 2 and 3 (500 and 550), the ideographs glyphs 25 and
  // 26 (600 and 650).
  EXPECT_EQ(TextPart(content),
            "BT\n/F1 12 Tf\n72 700 TD (AB) Tj\n/F1+1 12 Tf\n12.6 0 TD ( !) Tj\n/F1 12 Tf\n15 0 TD (CD) Tj\nET");
  EXPECT_EQ(Words(PdfToText("text.pdf")), "AB\u6F22\u5B57CD");

  content =
      ContentOf([&](CPdfFile& w, int index) { Show(w, index, u"AB\u6F22", 72, 700); }, Describe("Text Test"), 900);
  EXPECT_EQ(TextPart(content),
            "BT\n/F1 12 Tf\n0 1 -1 0 72 700 Tm (AB) Tj\n/F1+1 12 Tf\n0 1 -1 0 72 712.6 Tm ( ) Tj\nET");
}

// A vertical ("@") face: at 2700 the font's own pieces are turned with the
// line and its sub-font pieces stand upright beside it; at 0 a double-byte
// character stands alone, turned by 900.
TEST_F(CPdfFileTextTest, VerticalFaces) {
  double ascent = 0, descent = 0;
  auto show = [&](CPdfFile& w, int index) {
    w.SetTextCodePage(932);
    Show(w, index, u"AB\u6F22", 72, 700);
    ascent = w.GetFontMetricsPts().ascent;
    descent = w.GetFontMetricsPts().descent;
  };
  std::string content = ContentOf(show, Describe("@Text Test"), 2700);
  char upright[64];
  std::snprintf(upright, sizeof upright, "%g %g TD", 72 - descent, 700 - 12.6 - ascent);
  EXPECT_EQ(TextPart(content),
            std::string("BT\n/F1 12 Tf\n0 -1 1 0 72 700 Tm (AB) Tj\n/F1+1 12 Tf\nET\nBT\n1 0 0 1 0 0 Tm ") + upright +
                " ( ) Tj\nET");
  EXPECT_NEAR(ascent, 10.8, 1e-9) << "usWinAscent 900 of 1000";

  content = ContentOf(show, Describe("@Text Test"), 0);
  std::snprintf(upright, sizeof upright, "0 1 -1 0 %g %g Tm", 72 + 12.6 + ascent, 700 - descent);
  EXPECT_EQ(TextPart(content),
            std::string("BT\n/F1 12 Tf\n72 700 TD (AB) Tj\n/F1+1 12 Tf\nET\nBT\n") + upright + " ( ) Tj\nET");
}

TEST_F(CPdfFileTextTest, AFontWithSharedCmapSubtablesShowsEverythingThroughSubFonts) {
  TextFontSpec spec;
  spec.characters = u"ABC";
  spec.family = "Text Shared";
  spec.sharedRecord = true;
  AddFont(fixtures::TextFont(spec), "textshared.ttf");
  const std::string content =
      ContentOf([&](CPdfFile& w, int index) { Show(w, index, u"ABCA", 72, 700); }, Describe("Text Shared"));
  EXPECT_EQ(TextPart(content), "BT\n/F1+1 12 Tf\n72 700 TD ( !\" ) Tj\nET");
}

// Glyphs without an outline are shown as the space.
TEST_F(CPdfFileTextTest, GlyphsWithoutOutlineBecomeTheSpace) {
  const std::string content = ContentOf([&](CPdfFile& w, int index) {
    GlyphRun run = Run(w, index, u"A B", kSize);
    const WORD glyphs[3] = {run.glyphs[0], 0, run.glyphs[2]};
    ASSERT_EQ(w.ShowGlyphs(72, 700, glyphs, 3, run.advances.data()), 1);
  });
  EXPECT_NE(content.find("(A B) Tj"), std::string::npos) << content;
}

// What is known of a glyph's outline is kept from run to run; a glyph that
// the font does not have (256 past A, so both would share a place in a
// small table) is told apart from A in the same run and in the next.
TEST_F(CPdfFileTextTest, WhatIsKnownOfAnOutlineBelongsToItsGlyph) {
  const std::string content = ContentOf([&](CPdfFile& w, int index) {
    GlyphRun run = Run(w, index, u"AAA", kSize);
    const WORD a = run.glyphs[0], none = static_cast<WORD>(a + 256);
    const WORD first[3] = {a, none, a};
    ASSERT_EQ(w.ShowGlyphs(72, 700, first, 3, run.advances.data()), 1);
    const WORD second[3] = {none, a, a};
    ASSERT_EQ(w.ShowGlyphs(72, 600, second, 3, run.advances.data()), 1);
  });
  // The strings shown, in order, whatever spacings stand between them.
  std::string shown;
  for (size_t open = content.find('('); open != std::string::npos; open = content.find('(', open + 1))
    shown += content.substr(open + 1, content.find(')', open) - open - 1);
  EXPECT_EQ(shown, "A A AA") << content;
  EXPECT_EQ(content.find("/F1+"), std::string::npos) << "the missing glyph went to a sub-font\n" << content;
}

TEST_F(CPdfFileTextTest, AutomaticLinksColourAndUnderlineTheAddress) {
  const LinkStyle style = {1, 2, 1, 1, RGB(0, 0, 255)};
  CPdfFile writer;
  double ascent = 0, lineSpacing = 0, underline = 0;
  GlyphRun run;
  ASSERT_EQ(WriteDocument(writer, "links.pdf", CPdfOptions(), 1,
                          [&](CPdfFile& w) {
                            w.SetAutoLinks(1, &style);
                            const int index = w.AddFont(Describe("Text Test"), 1, nullptr);
                            w.SetFont(index, kHeight, 0, nullptr, nullptr);
                            run = Run(w, index, u"see www.example.com now", kSize);
                            ASSERT_EQ(w.ShowGlyphs(72, 700, run.glyphs.data(), run.Count(), run.advances.data()), 1);
                            ascent = w.GetFontMetricsPts().ascent;
                            lineSpacing = w.GetFontMetricsPts().lineSpacing;
                            underline = w.GetFontMetricsPts().underlinePosition;
                            ASSERT_EQ(w.GetPageLinks().size(), 1u);
                            const PdfLink& link = w.GetPageLinks()[0];
                            EXPECT_EQ(std::string(link.Address), "http://www.example.com");
                            const double x0 = 72 + SumDoubles(run.advances.data(), 4);
                            const double x1 = x0 + SumDoubles(run.advances.data() + 4, run.Count() - 8);
                            EXPECT_DOUBLE_EQ(link.Box[0], x0);
                            EXPECT_DOUBLE_EQ(link.Box[1], 700 + ascent);
                            EXPECT_DOUBLE_EQ(link.Box[2], x1);
                            EXPECT_DOUBLE_EQ(link.Box[3], 700 + ascent - lineSpacing);
                            EXPECT_EQ(link.Style.LinkColor, RGB(0, 0, 255));
                            EXPECT_EQ(w.GetWantedState().TextColor, RGB(0, 0, 0)) << "set back";
                          }),
            1);
  ExpectQpdfClean("links.pdf");
  const std::string content = PageContent("links.pdf");
  // Three strings: before, the link in its colour, after in the text's;
  // between the last two the underline, a dotted line in the link's colour,
  // outside the text object.
  size_t at = 0;
  for (const char* step : {"(see ) Tj", "0 0 1 rg ", "(www.example.com) Tj", "ET\n", "0 0 1 RG ", "1.5 w [1 2] 0 d ",
                           " m\n", " l\nS\n", "BT\n", "( now) Tj"}) {
    at = content.find(step, at);
    ASSERT_NE(at, std::string::npos) << step << " in\n" << content;
  }
  const std::string rest = content.substr(0, content.find("( now) Tj"));
  EXPECT_EQ(rest.substr(rest.rfind(" rg ") - 5, 9), "0 0 0 rg ") << "the rest in the text's colour";
  EXPECT_LT(underline, 0) << "below the baseline";
  EXPECT_EQ(Words(PdfToText("links.pdf")), "see www.example.com now");
}

TEST_F(CPdfFileTextTest, NoLinksWithoutTheSwitchOrInSubFonts) {
  CPdfFile writer;
  ASSERT_EQ(WriteDocument(writer, "nolinks.pdf", CPdfOptions(), 1,
                          [&](CPdfFile& w) {
                            const int index = w.AddFont(Describe("Text Test"), 1, nullptr);
                            w.SetFont(index, kHeight, 0, nullptr, nullptr);
                            Show(w, index, u"www.example.com", 72, 700);
                            EXPECT_TRUE(w.GetPageLinks().empty()) << "switched off";
                            w.SetAutoLinks(1, nullptr);
                            EXPECT_EQ(w.GetLinkStyle().LinkBorder, 2) << "the default style";
                            Show(w, index, u"\u03B1 www.example.com", 72, 650);
                            EXPECT_EQ(w.GetPageLinks().size(), 1u);
                          }),
            1);
  EXPECT_EQ(PageContent("nolinks.pdf").find(" w "), std::string::npos) << "a border, no underline";
}

TEST_F(CPdfFileTextTest, FailuresWriteNothing) {
  CPdfFile writer;
  ASSERT_EQ(WriteDocument(writer, "fails.pdf", CPdfOptions(), 1,
                          [&](CPdfFile& w) {
                            const WORD glyphs[1] = {1};
                            const double advances[1] = {5};
                            EXPECT_EQ(w.ShowGlyphs(72, 700, glyphs, 1, advances), 0) << "no font";
                            const int index = w.AddFont(Describe("Text Test"), 1, nullptr);
                            w.SetFont(index, kHeight, 0, nullptr, nullptr);
                            EXPECT_EQ(w.ShowGlyphs(72, 700, glyphs, 1, nullptr), 0) << "no advances";
                            EXPECT_EQ(w.ShowTextW(POINT{0, 0}, glyphs, 1, nullptr), 0) << "no advances";
                          }),
            1);
  EXPECT_EQ(ObjectText("fails.pdf", 5), "5 0 obj\n0\nendobj\n") << "an empty content stream";
  ExpectQpdfClean("fails.pdf");
}

}  // namespace
}  // namespace vqxtest
