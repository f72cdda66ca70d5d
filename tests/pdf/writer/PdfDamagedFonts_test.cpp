// Broken and hostile fonts from a job: the writer's font work refuses them
// or embeds what it can read, never reading or writing outside the font's
// bytes (the sanitizer builds run these too), and a document whose font
// cannot be read is still written, without that font.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "pdf/writer/CPdfFile.h"
#include "tests/fixtures/PdfFontEmbedding.h"
#include "tests/formats/FreeTypeOracle.h"
#include "tests/pdf/pdf_text_fixture.h"

namespace vqxtest {
namespace {

using fixtures::Bytes;
using fixtures::TextFontSpec;

// The offset of a table in a font file; 0 when it has none.
size_t TableOffset(const Bytes& font, const char* tag) {
  const size_t count = font[4] << 8 | font[5];
  for (size_t i = 0; i < count; ++i) {
    const size_t record = 12 + 16 * i;
    if (std::memcmp(&font[record], tag, 4) == 0)
      return static_cast<size_t>(font[record + 8]) << 24 | font[record + 9] << 16 | font[record + 10] << 8 |
             font[record + 11];
  }
  return 0;
}

void PatchWord(Bytes& font, const char* tag, size_t at, uint16_t value) {
  const size_t table = TableOffset(font, tag);
  ASSERT_NE(table, 0u) << tag;
  font[table + at] = static_cast<uint8_t>(value >> 8);
  font[table + at + 1] = static_cast<uint8_t>(value);
}

TextFontSpec Spec() {
  TextFontSpec spec;
  spec.characters = u" ABCDEFGH\u03B1\u03B2\u6F22";
  return spec;
}

class PdfDamagedFontsTest : public PdfTextTest {};

TEST_F(PdfDamagedFontsTest, DamagedFontsAreRefusedOrEmbeddedWhole) {
  struct Case {
    const char* name;
    std::function<void(TextFontSpec&)> shape;
    std::function<void(Bytes&)> damage;
    bool refused;
  };
  const uint16_t first = static_cast<uint16_t>(Spec().characters.size() + 1);  // the first composite
  const Case cases[] = {
      {"undamaged", {}, {}, false},
      {"a composite of itself",
       [&](TextFontSpec& s) {
         s.composites = {{u'Z', {first}}};
       },
       {},
       false},
      {"two composites of each other",
       [&](TextFontSpec& s) {
         s.composites = {{u'Y', {2, static_cast<uint16_t>(first + 1)}}, {u'Z', {first, 3}}};
       },
       {},
       false},
      {"a component past the glyphs",
       [&](TextFontSpec& s) {
         s.composites = {{u'Z', {60000, 2}}};
       },
       {},
       false},
      {"composites nested twenty deep",
       [&](TextFontSpec& s) {
         s.composites.push_back({u'\u0100', {2}});
         for (uint16_t n = 1; n < 20; ++n)
           s.composites.push_back({static_cast<char16_t>(0x100 + n), {static_cast<uint16_t>(first + n - 1)}});
       },
       {},
       false},
      // loca (short): entry 3 points far past the end of glyf.
      {"glyph data past glyf", {}, [](Bytes& f) { PatchWord(f, "loca", 6, 0xFFF0); }, false},
      // hhea's numberOfHMetrics far beyond hmtx.
      {"metrics past hmtx", {}, [](Bytes& f) { PatchWord(f, "hhea", 34, 0xFFFF); }, true},
      // maxp's numGlyphs beyond loca.
      {"more glyphs than loca holds", {}, [](Bytes& f) { PatchWord(f, "maxp", 4, 0xFFFF); }, true},
      // The first cmap record's subtable offset outside the table.
      {"a cmap subtable outside cmap", {}, [](Bytes& f) { PatchWord(f, "cmap", 8, 0x7FFF); }, true},
      // The name table's count far beyond its records.
      {"name records past the table", {}, [](Bytes& f) { PatchWord(f, "name", 2, 0xFFFF); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextFontSpec spec = Spec();
    if (c.shape) c.shape(spec);
    Bytes font = fixtures::TextFont(spec);
    if (c.damage) c.damage(font);
    const std::vector<std::string> programs = fixtures::EmbedFontBytes(font.data(), font.size());
    EXPECT_EQ(programs.empty(), c.refused);
    for (const std::string& program : programs) {
      FreeTypeFace face(std::vector<uint8_t>(program.begin(), program.end()));
      EXPECT_TRUE(face.Ok()) << "a program that was made is a font";
    }
  }
}

// Random damage to a font with composites: whatever the writer's font work
// makes of it, it stays within the bytes it was given.
TEST_F(PdfDamagedFontsTest, RandomDamageStaysWithinTheFont) {
  TextFontSpec spec = Spec();
  const uint16_t first = static_cast<uint16_t>(spec.characters.size() + 1);
  spec.composites = {{u'Y', {2, 3}}, {u'Z', {first, 4}}};
  const Bytes original = fixtures::TextFont(spec);
  uint32_t state = 2463534242u;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  int embedded = 0;
  for (int round = 0; round < 300; ++round) {
    Bytes font = original;
    const int flips = 1 + static_cast<int>(next() % 8);
    for (int f = 0; f < flips; ++f) font[next() % font.size()] ^= static_cast<uint8_t>(1 + next() % 255);
    if (next() % 4 == 0) font.resize(next() % font.size());
    if (!fixtures::EmbedFontBytes(font.data(), font.size()).empty()) ++embedded;
  }
  EXPECT_GT(embedded, 0) << "some damage leaves a font that embeds";
}

// A font of the job that the writer cannot read: its text is not written,
// and the document is, without the font.
TEST_F(PdfDamagedFontsTest, AFontThatCannotBeReadEmbedsNothing) {
  TextFontSpec spec = Spec();
  spec.family = "Broken Face";
  Bytes font = fixtures::TextFont(spec);
  PatchWord(font, "hhea", 34, 0xFFFF);
  AddFont(font, "broken.ttf");
  ASSERT_EQ(WriteDocument("broken.pdf", CPdfOptions(), 1,
                          [&](CPdfFile& w) {
                            const int index = w.AddFont(Describe("Broken Face"), 1, nullptr);
                            w.SetFont(index, 100, 0, nullptr, nullptr);
                            const WORD glyphs[3] = {2, 3, 4};
                            const double advances[3] = {6, 6, 6};
                            EXPECT_EQ(w.ShowGlyphs(72, 700, glyphs, 3, advances), 0);
                            EXPECT_EQ(w.GetPageFonts().size(), 0u);
                          }),
            1);
  ExpectQpdfClean("broken.pdf");
  EXPECT_TRUE(PdfFonts("broken.pdf").empty());
  EXPECT_EQ(ObjectText("broken.pdf", 5), "5 0 obj\n0\nendobj\n") << "an empty content stream";
}

}  // namespace
}  // namespace vqxtest
