// Character mapping, metrics, names and placement on parsed fonts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "formats/ttf/CTtf.h"
#include "formats/ttf/TtfRawData.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "support/base/ProductInfo.h"
#include "tests/fixtures/TtfBuilder.h"
#include "tests/formats/FreeTypeOracle.h"
#include "tests/formats/ttf_fixture.h"

namespace {

using namespace fixtures;
using vqxtest::FreeTypeFace;
using vqxtest::ReadHostFile;

class CTtfQueries : public vqxtest::TtfTest {
 protected:
  // Parses `bytes` (kept by the fixture) into `font_`.
  CTtf& Load(Bytes bytes) {
    bytes_ = std::move(bytes);
    font_ = std::make_unique<CTtf>(bytes_.data(), static_cast<DWORD>(bytes_.size()));
    EXPECT_EQ(font_->Parse(), 1);
    return *font_;
  }
  Bytes bytes_;
  std::unique_ptr<CTtf> font_;
};

// A (3,1) format-4 subtable by hand: segment 'A'..'C' through a run whose
// entry for 'B' is 0 with idDelta 5, segment 'X' with idDelta, and 0xFFFF.
Bytes RunWithHole() {
  BigEndian b;
  b.U16(4).U16(0).U16(0).U16(6).U16(4).U16(1).U16(2);
  b.U16('C').U16('X').U16(0xFFFF).U16(0);               // endCode, pad
  b.U16('A').U16('X').U16(0xFFFF);                      // startCode
  b.U16(5).U16(static_cast<uint16_t>(3 - 'X')).U16(1);  // idDelta
  b.U16(6).U16(0).U16(0);                               // idRangeOffset: segment 0 reaches the run
  b.U16(1).U16(0).U16(2);                               // run: 'A' -> 1+5, 'B' -> missing, 'C' -> 2+5
  b.PatchU16(2, b.Size());
  return b.bytes;
}

TEST_F(CTtfQueries, SegmentMappingInBothDirections) {
  FontSpec spec;
  spec.glyphs = 8;
  spec.cmapRecords = {{3, 1, 0}};
  spec.cmapSubtables = {RunWithHole()};
  CTtf& font = Load(MinimalFont(spec));
  struct {
    WORD character, glyph;
  } forward[] = {{'A', 6}, {'B', 0}, {'C', 7}, {'X', 3}, {'@', 0}, {'Y', 0}, {0xFFFF, 0}};
  for (const auto& f : forward) EXPECT_EQ(font.CharToGlyph(f.character), f.glyph) << f.character;
  EXPECT_EQ(font.GlyphToChar(6), 'A');
  EXPECT_EQ(font.GlyphToChar(7), 'C');
  EXPECT_EQ(font.GlyphToChar(3), 'X');
  EXPECT_EQ(font.GlyphToChar(5), 0) << "the hole at 'B' (0 + idDelta 5) never answers";
  EXPECT_EQ(font.GlyphToChar(0), 0);
}

// A glyph reached from two characters answers with the earlier segment's,
// and the glyph-to-character map keeps the lowest.
TEST_F(CTtfQueries, SharedGlyphGivesTheLowestCharacter) {
  FontSpec spec;
  spec.cmapRecords = {{3, 1, 0}};
  spec.cmapSubtables = {CmapFormat4({{'A', 1}, {'M', 2}, {'Z', 1}})};
  CTtf& font = Load(MinimalFont(spec));
  EXPECT_EQ(font.GlyphToChar(1), 'A');
  std::vector<WORD> map(65536, 0);
  EXPECT_EQ(BuildGlyphToCharMap(&font.SegmentCmap(), map.data()), font.HasSegmentCmap());
  EXPECT_EQ(map[1], 'A');
  EXPECT_EQ(map[2], 'M');
}

TEST_F(CTtfQueries, LiberationSharesSpaceAndHyphenGlyphs) {
  VQX_REQUIRE_FONT(vqxtest::kLiberationSans, "fonts-liberation");
  CTtf& font = Load(ReadHostFile(vqxtest::kLiberationSans));
  std::vector<WORD> map(65536, 0);
  BuildGlyphToCharMap(&font.SegmentCmap(), map.data());
  EXPECT_EQ(font.CharToGlyph(0xA0), font.CharToGlyph(0x20));
  EXPECT_EQ(map[font.CharToGlyph(0xA0)], 0x20);
  EXPECT_EQ(map[font.CharToGlyph(0xAD)], 0x2D);
  EXPECT_EQ(font.GlyphToChar(font.CharToGlyph(0xA0)), 0x20);
}

// Only a (1,0) format-0 cmap: characters go through Mac OS Roman.
TEST_F(CTtfQueries, ByteCmapMapsThroughMacRoman) {
  FontSpec spec;
  spec.cmapRecords = {{1, 0, 0}};
  spec.cmapSubtables = {CmapFormat0({{0x41, 1}, {0xDB, 2}, {0x10, 3}})};
  CTtf& font = Load(MinimalFont(spec));
  EXPECT_EQ(font.CharToGlyph('A'), 1);
  EXPECT_EQ(font.CharToGlyph(0x20AC), 2);  // the euro sign is Mac OS Roman 0xDB
  EXPECT_EQ(font.CharToGlyph(0x4E00), 0);
  EXPECT_EQ(font.GlyphToChar(2), 0x20AC);
  EXPECT_EQ(font.GlyphToChar(3), 0) << "codes below 32 have no character";
}

TEST_F(CTtfQueries, MetricsBeyondTheLongMetrics) {
  FontSpec spec;
  spec.glyphs = 5;
  spec.longMetrics = 2;
  CTtf& font = Load(MinimalFont(spec));
  TtfHorzMetrics metrics;
  ASSERT_EQ(font.GetHorzMetrics(5, &metrics), 1);
  EXPECT_EQ(metrics.advanceWidth, 600);  // the last long metric's
  EXPECT_EQ(metrics.lsb, -5);            // its own bearing
  EXPECT_EQ(font.GetHorzMetrics(6, &metrics), 0);
  EXPECT_EQ(metrics.advanceWidth, 0);
}

TEST_F(CTtfQueries, ScaledAdvanceRoundsToNearest) {
  std::vector<Table> tables = MinimalTables(FontSpec());
  for (Table& t : tables) {
    if (t.tag == "hmtx") t.data = HmtxTable({{0, 0}, {1229, 0}, {1024, 0}, {1023, 0}, {0, 0}});
  }
  CTtf& font = Load(BuildFont(tables));
  EXPECT_EQ(font.GetScaledAdvance(1, 12), 7);  // (14748 + 1024) / 2048
  EXPECT_EQ(font.GetScaledAdvance(2, 1), 1);   // exactly half rounds up
  EXPECT_EQ(font.GetScaledAdvance(3, 1), 0);
  EXPECT_EQ(font.GetScaledAdvance(99, 12), 0);
}

TEST_F(CTtfQueries, SpaceGlyphOnlyWithoutOutline) {
  VQX_REQUIRE_FONT(vqxtest::kDejaVuSans, "fonts-dejavu-core");
  CTtf& real = Load(ReadHostFile(vqxtest::kDejaVuSans));
  EXPECT_EQ(real.GetSpaceGlyph(), real.CharToGlyph(' '));
  EXPECT_NE(real.GetSpaceGlyph(), 0);

  FontSpec spec;
  spec.cmapRecords = {{3, 1, 0}};
  spec.cmapSubtables = {CmapFormat4({{' ', 1}})};  // glyph 1 has an outline
  CTtf& drawn = Load(MinimalFont(spec));
  EXPECT_EQ(drawn.GetSpaceGlyph(), 0);
  EXPECT_EQ(drawn.GetSpaceGlyph(), 0);
}

TEST_F(CTtfQueries, NameStringsAreCutToTheBuffer) {
  FontSpec spec;
  spec.names = {{3, 1, 0x409, 1, std::string(100, 'N')}, {1, 0, 0, 1, std::string(100, 'm')}};
  CTtf& font = Load(MinimalFont(spec));
  BYTE buffer[66 + 8];
  std::memset(buffer, 0xEE, sizeof buffer);
  EXPECT_EQ(font.GetNameString(3, 1, 0x409, 1, buffer, 66), 64);
  EXPECT_EQ(buffer[64], 0);
  EXPECT_EQ(buffer[65], 0);
  EXPECT_EQ(buffer[66], 0xEE) << "nothing past the buffer";
  EXPECT_EQ(font.GetNameString(1, 0, 0, 1, buffer, 66), 64);
  EXPECT_EQ(font.GetNameString(3, 1, 0x411, 1, buffer, 66), 0);
}

TEST_F(CTtfQueries, StylesFromOs2) {
  VQX_REQUIRE_FONT(vqxtest::kLiberationSansItalic, "fonts-liberation");
  CTtf& italic = Load(ReadHostFile(vqxtest::kLiberationSansItalic));
  EXPECT_NE(italic.IsItalic(), 0);
  EXPECT_EQ(italic.IsBold(), 0);
}

// A font whose only cmap is (3,2): placement goes through code page 932.
Bytes ShiftJisFont() {
  FontSpec spec;
  spec.glyphs = 4;
  spec.cmapRecords = {{3, 2, 0}};
  spec.cmapSubtables = {CmapFormat4({{0x61, 1}, {0x62, 2}, {0x63, 3}, {0x82A0, 4}})};
  return MinimalFont(spec);
}

TEST_F(CTtfQueries, PlacementOfDoubleByteCmapUsesTheCodePage) {
  CTtf& font = Load(ShiftJisFont());
  const std::u16string text = u"abc\u3042";
  WCHAR glyphs[4];
  int dx[4];
  UINT order[4];
  GCP_RESULTSW results = {};
  results.lStructSize = sizeof results;
  results.lpGlyphs = glyphs;
  results.lpDx = dx;
  results.lpOrder = order;
  HDC dc = DcWithFont("DejaVu Sans", -2048);
  ASSERT_EQ(font.GetCharacterPlacement(dc, text.data(), 4, 0, &results, 0), 1u);
  EXPECT_EQ(std::u16string(glyphs, 4), std::u16string(u"\x0001\x0002\x0003\x0004"));
  EXPECT_EQ(results.nGlyphs, 4u);
  EXPECT_EQ(dx[0], 600);  // em 2048 = unitsPerEm: the advances themselves
  EXPECT_EQ(dx[3], 900);
  EXPECT_EQ(order[3], 3u);
}

// Runs longer than the original 512-byte buffer keep all their glyphs.
TEST_F(CTtfQueries, LongDoubleByteRunsKeepEveryGlyph) {
  CTtf& font = Load(ShiftJisFont());
  const std::u16string text(400, u'\u3042');
  std::vector<WCHAR> glyphs(text.size(), 0xFFFF);
  GCP_RESULTSW results = {};
  results.lStructSize = sizeof results;
  results.lpGlyphs = glyphs.data();
  ASSERT_EQ(font.GetCharacterPlacement(nullptr, text.data(), static_cast<int>(text.size()), 0, &results, 0), 1u);
  for (WCHAR g : glyphs) ASSERT_EQ(g, 4);
}

TEST_F(CTtfQueries, GdiAgreementIsTestedOnceOnNt) {
  VQX_REQUIRE_FONT(vqxtest::kDejaVuSans, "fonts-dejavu-core");
  MutableProductInfo().NtLevel = 3;
  CTtf& font = Load(ReadHostFile(vqxtest::kDejaVuSans));
  HDC same = DcWithFont("DejaVu Sans");
  EXPECT_EQ(font.MatchesGdiGlyphs(same), 1);
  // A DC whose font maps '!' (the first character with an outline) elsewhere.
  AddPrivateFont(MinimalFont(FontSpec()), "testsans.ttf");
  HDC other = DcWithFont("Test Sans");
  EXPECT_EQ(font.MatchesGdiGlyphs(other), 1) << "cached for the font";

  // Bytes of its own: the loaded font has turned its bytes in place.
  Bytes own = ReadHostFile(vqxtest::kDejaVuSans);
  CTtf fresh(own.data(), static_cast<DWORD>(own.size()));
  ASSERT_EQ(fresh.Parse(), 1);
  EXPECT_EQ(fresh.MatchesGdiGlyphs(other), 0);
}

TEST_F(CTtfQueries, GdiAgreementOnWindows9x) {
  MutableProductInfo().Win9xLevel = 2;
  Bytes plain = MinimalFont(FontSpec());
  CTtf& font = Load(plain);
  EXPECT_EQ(font.MatchesGdiGlyphs(nullptr), 1);
  CTtf& shiftJis = Load(ShiftJisFont());
  EXPECT_EQ(shiftJis.MatchesGdiGlyphs(nullptr), 0);
}

// On NT, a font that GDI maps the same way is placed by GDI itself.
TEST_F(CTtfQueries, PlacementGoesToGdiWhenItAgrees) {
  VQX_REQUIRE_FONT(vqxtest::kDejaVuSans, "fonts-dejavu-core");
  MutableProductInfo().NtLevel = 3;
  CTtf& font = Load(ReadHostFile(vqxtest::kDejaVuSans));
  HDC dc = DcWithFont("DejaVu Sans", -2048);
  const std::u16string text = u"Wa\u20AC";
  WCHAR glyphs[3];
  int dx[3];
  GCP_RESULTSW results = {};
  results.lStructSize = sizeof results;
  results.lpGlyphs = glyphs;
  results.nGlyphs = 3;
  results.lpDx = dx;
  EXPECT_NE(font.GetCharacterPlacement(dc, text.data(), 3, 0, &results, 0), 0u);
  FreeTypeFace oracle(ReadHostFile(vqxtest::kDejaVuSans));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(glyphs[i], oracle.CharIndex(text[i]));
    EXPECT_EQ(dx[i], oracle.Advance(glyphs[i]));
  }
}

}  // namespace
