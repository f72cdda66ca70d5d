// Collections: splitting, parsing the members, and putting the bytes back.
#include <gtest/gtest.h>

#include "formats/ttf/CTtc.h"
#include "tests/fixtures/TtfBuilder.h"
#include "tests/formats/FreeTypeOracle.h"
#include "tests/formats/ttf_fixture.h"

namespace {

using namespace fixtures;

class CTtcTest : public vqxtest::TtfTest {};

TEST_F(CTtcTest, RealCollectionMembersAgreeWithFreeType) {
  VQX_REQUIRE_FONT(vqxtest::kWqyMicroHei, "fonts-wqy-microhei");
  // The collection works on bytes and changes table offsets in it, so an unchanged copy is kept
  // for FreeType and for the comparison at the end.
  const std::vector<uint8_t> original = vqxtest::ReadHostFile(vqxtest::kWqyMicroHei);
  std::vector<uint8_t> bytes = original;
  {
    CTtc collection(bytes.data(), static_cast<DWORD>(bytes.size()));
    ASSERT_EQ(collection.FontCount(), 2u);
    DWORD index = 0;
    // The collection itself keeps the place of the walk; index runs beside it only to open the
    // same member in FreeType.
    for (CTtf* font = collection.FirstFont(); font != nullptr; font = collection.NextFont(), ++index) {
      SCOPED_TRACE(index);
      vqxtest::FreeTypeFace oracle(original, static_cast<int>(index));
      // Each member has to be parsed before its glyph count, cmap and metrics are asked for.
      ASSERT_EQ(font->Parse(), 1);
      EXPECT_EQ(font->NumGlyphs(), oracle.NumGlyphs());
      for (WORD c : {u'A', u'g', u'\u4E2D', u'\u6587', u'\uFF01'}) {
        const WORD glyph = font->CharToGlyph(c);
        EXPECT_EQ(glyph, oracle.CharIndex(c));
        TtfHorzMetrics metrics;
        font->GetHorzMetrics(glyph, &metrics);
        EXPECT_EQ(metrics.advanceWidth, oracle.Advance(glyph));
      }
    }
    // Two fonts have the indexes 0 and 1, so 2 is the first one past the end and gives null.
    EXPECT_EQ(collection.GetFont(2), nullptr);
    collection.RestoreOffsets();
  }
  EXPECT_TRUE(bytes == original) << "parsing never turns the shared bytes, and the offsets go back";
}

// The second font's shared tables lie before its own directory: their
// offsets become negative and are still found.
TEST_F(CTtcTest, TablesStoredBeforeAMembersDirectory) {
  FontSpec first, second;
  second.glyphs = 6;
  second.names = {{3, 1, 0x409, 1, "Second"}};
  // The named tables are stored once and used by both members, so the second directory has to
  // point back to them.
  const Bytes original = BuildCollection({MinimalTables(first), MinimalTables(second)}, {"glyf", "cmap", "head"});
  Bytes bytes = original;
  CTtc collection(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(collection.FontCount(), 2u);
  CTtf* font = collection.GetFont(1);
  ASSERT_EQ(font->Parse(), 1);
  EXPECT_EQ(font->CharToGlyph('B'), 2);
  // The spec's 6 glyphs come out as 7, one more than was asked for.
  EXPECT_EQ(font->NumGlyphs(), 7);
  EXPECT_GT(font->GetGlyphData(2, nullptr, nullptr), 0u);
  WCHAR name[16];
  // The size passed and the length returned are both in bytes: "Second" is 6 characters of 2
  // bytes, so 12.
  EXPECT_EQ(font->GetNameString(3, 1, 0x409, 1, name, sizeof name), 12);
  CTtf copy(*font);
  EXPECT_EQ(copy.CharToGlyph('B'), 2) << "a copy reaches the tables before the member too";
  EXPECT_GT(copy.GetGlyphData(2, nullptr, nullptr), 0u);
  collection.RestoreOffsets();
  EXPECT_TRUE(bytes == original);
}

TEST_F(CTtcTest, DamagedHeadersAreRefusedUntouched) {
  const Bytes good = BuildCollection({MinimalTables(FontSpec()), MinimalTables(FontSpec())});
  // The count is at byte 8 of the header and the second offset at 16. 0x40000000 offsets of 4
  // bytes make 2^32, which is 0 in 32 bits, and 0xFFFFFFF0 wraps to 0 once 16 is added, so both
  // could slip past a plain sum.
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
  } cases[] = {{"font count", 8, 0x40000000}, {"second offset", 16, 0xFFFFFFF0}, {"offset at the end", 16, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bad = good;
    // A value of 0 stands for four bytes before the end, which lies inside the data but leaves no
    // room for a font's 12-byte header.
    const uint32_t value = c.value ? c.value : static_cast<uint32_t>(bad.size() - 4);
    // Font files store numbers high byte first, so the shifts run 24, 16, 8, 0.
    for (int i = 0; i < 4; ++i) bad[c.at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    const Bytes before = bad;
    CTtc collection(bad.data(), static_cast<DWORD>(bad.size()));
    // One bad offset refuses the whole collection, although the first member's offset is still
    // good.
    EXPECT_EQ(collection.FontCount(), 0u);
    EXPECT_EQ(collection.GetFont(0), nullptr);
    EXPECT_TRUE(bad == before);
    EXPECT_TRUE(Reported("CTtc::Split"));
  }
}

}  // namespace
