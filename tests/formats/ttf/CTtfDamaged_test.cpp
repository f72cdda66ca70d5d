// Damaged fonts: counts and offsets that point outside their tables are
// refused with a clear error or clipped, never followed.
#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "formats/ttf/CTtf.h"
#include "formats/ttf/TtfByteOrder.h"
#include "platform/user/messagebox.h"
#include "tests/fixtures/TtfBuilder.h"
#include "tests/formats/ttf_fixture.h"

namespace {

using namespace fixtures;

class CTtfDamaged : public vqxtest::TtfTest {
 protected:
  // Parses a copy of the font in a block of exactly its size and asks every
  // query of every glyph; returns Parse's result.
  int ParseAndQuery(const Bytes& font) {
    std::vector<uint8_t> exact(font);
    CTtf ttf(exact.data(), static_cast<DWORD>(exact.size()));
    const int parsed = ttf.Parse();
    for (DWORD g = 0; g < 40; ++g) {
      TtfHorzMetrics metrics;
      const BYTE* data;
      DWORD size;
      ttf.GetHorzMetrics(static_cast<WORD>(g), &metrics);
      ttf.GetGlyphData(static_cast<WORD>(g), &data, &size);
      ttf.GlyphToChar(static_cast<WORD>(g));
      ttf.GetVerticalGlyph(static_cast<WORD>(g));
    }
    for (DWORD c = 0; c < 0x10000; c += 97) ttf.CharToGlyph(static_cast<WORD>(c));
    BYTE name[66];
    ttf.GetNameString(3, 1, 0x409, 1, name, sizeof name);
    ttf.IsBold();
    ttf.GetSpaceGlyph();
    if (parsed) {
      CTtf copy(ttf);
      copy.CharToGlyph('A');
      BYTE copiedName[66];
      copy.GetNameString(3, 1, 0x409, 1, copiedName, sizeof copiedName);
      std::vector<WORD> unicodes = {'A', 'B', 0, 'D', 0x20AC}, glyphs = {1, 2, 3, 4, 60};
      (void)ttf.CreateSubset(unicodes.data(), glyphs.data(), 5, 0x51);  // damaged fonts: only safety is checked
    }
    ttf.SetByteOrder(0);
    return parsed;
  }

  static size_t RecordOf(const Bytes& font, const char* tag) {
    const size_t count = (font[4] << 8) | font[5];
    for (size_t i = 0; i < count; ++i) {
      if (std::equal(tag, tag + 4, font.begin() + static_cast<long>(12 + 16 * i))) return 12 + 16 * i;
    }
    return 0;
  }
  static size_t TableOffset(const Bytes& font, const char* tag) {
    const size_t record = RecordOf(font, tag);
    return record ? SwappedDword(&font[record + 8]) : 0;
  }
};

void Put16(Bytes& b, size_t at, uint16_t v) { WriteBigWord(&b[at], v); }
void Put32(Bytes& b, size_t at, uint32_t v) { WriteBigDword(&b[at], v); }

// Each mutation names the field it breaks and what Parse must do.
TEST_F(CTtfDamaged, BrokenFieldsAreRefusedOrClipped) {
  const Bytes good = MinimalFont(FontSpec());
  struct Mutation {
    const char* name;
    void (*apply)(Bytes&, size_t (*)(const Bytes&, const char*), size_t (*)(const Bytes&, const char*));
    int parse;             // expected result
    const char* reported;  // text of the report, or null for none
  } mutations[] = {
      {"numTables beyond the file", [](Bytes& b, auto, auto) { Put16(b, 4, 0xFFFF); }, 0, "damaged 'dir '"},
      {"cmap offset outside the file", [](Bytes& b, auto, auto record) { Put32(b, record(b, "cmap") + 8, 0xFFFFFFF0); },
       1, nullptr},
      {"head length past the end", [](Bytes& b, auto, auto record) { Put32(b, record(b, "head") + 12, 0xFFFFFFFF); }, 0,
       nullptr},
      {"cmap record count", [](Bytes& b, auto table, auto) { Put16(b, table(b, "cmap") + 2, 0xFFFF); }, 0,
       "damaged 'cmap'"},
      {"cmap subtable offset", [](Bytes& b, auto table, auto) { Put32(b, table(b, "cmap") + 8, 0x7FFFFFFF); }, 0,
       "damaged 'cmap'"},
      // Found by the fuzz target: a subtable offset into the cmap's own
      // header, whose version word reads as format 0.
      {"subtable offset into the header", [](Bytes& b, auto table, auto) { Put32(b, table(b, "cmap") + 8, 0); }, 0,
       "damaged 'cmap'"},
      {"format-4 segment count", [](Bytes& b, auto table, auto) { Put16(b, table(b, "cmap") + 12 + 6, 0xFFFE); }, 0,
       "damaged 'cmap'"},
      {"name record count", [](Bytes& b, auto table, auto) { Put16(b, table(b, "name") + 2, 0x7FFF); }, 0,
       "damaged 'name'"},
      {"name string offset", [](Bytes& b, auto table, auto) { Put16(b, table(b, "name") + 4, 0xFFF0); }, 1, nullptr},
      {"numberOfHMetrics zero", [](Bytes& b, auto table, auto) { Put16(b, table(b, "hhea") + 34, 0); }, 0,
       "damaged 'hmtx'"},
      {"numberOfHMetrics above numGlyphs", [](Bytes& b, auto table, auto) { Put16(b, table(b, "hhea") + 34, 0x4000); },
       0, "damaged 'hmtx'"},
      {"numGlyphs beyond loca", [](Bytes& b, auto table, auto) { Put16(b, table(b, "maxp") + 4, 0xFFFF); }, 0,
       "damaged 'loca'"},
      {"head cut short", [](Bytes& b, auto, auto record) { Put32(b, record(b, "head") + 12, 20); }, 0,
       "damaged 'head'"},
      {"maxp cut short", [](Bytes& b, auto, auto record) { Put32(b, record(b, "maxp") + 12, 4); }, 0, "damaged 'maxp'"},
      {"post name count", [](Bytes& b, auto table, auto) { Put32(b, table(b, "post"), 0x00020000); }, 0,
       "damaged 'post'"},
      {"OS/2 cut short", [](Bytes& b, auto, auto record) { Put32(b, record(b, "OS/2") + 12, 40); }, 1, nullptr},
  };
  for (const Mutation& m : mutations) {
    SCOPED_TRACE(m.name);
    platform::ClearMessageBoxLog();
    Bytes bad = good;
    m.apply(bad, TableOffset, RecordOf);
    EXPECT_EQ(ParseAndQuery(bad), m.parse);
    if (m.reported) {
      EXPECT_TRUE(Reported(m.reported));
    } else if (m.parse) {
      EXPECT_EQ(ReportCount(), 0u);
    }
  }
}

// Glyph runs, loca entries and strings that leave their tables read as
// missing instead of reading past them.
TEST_F(CTtfDamaged, OutOfRangeEntriesReadAsMissing) {
  Bytes font = MinimalFont(FontSpec());
  const size_t loca = TableOffset(font, "loca");
  Put16(font, loca + 4, 0xFFFF);  // glyph 1 ends far beyond glyf; glyph 2 runs backwards
  std::vector<uint8_t> exact(font);
  CTtf ttf(exact.data(), static_cast<DWORD>(exact.size()));
  ASSERT_EQ(ttf.Parse(), 1);
  const BYTE* data = nullptr;
  EXPECT_EQ(ttf.GetGlyphData(1, &data, nullptr), 0u);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(ttf.GetGlyphData(2, &data, nullptr), 0u);
  EXPECT_GT(ttf.GetGlyphData(3, &data, nullptr), 0u);
}

// Found by the fuzz target (its input, kept as it was found): tables that
// overlap, so that turning a later one changes the cmap after it was
// checked; the copy then trusted the cmap's changed offsets. What a copy or a
// second parse trusts is now checked again (the sanitizer build sees any
// stray read).
const uint8_t kOverlappingTables[] = {
    0x00, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x80, 0x00, 0x03, 0x00, 0x20, 0x4F, 0x53, 0x2F, 0x32, 0x59, 0x75, 0x59,
    0x7E, 0x00, 0x00, 0x00, 0xAC, 0x00, 0x00, 0x00, 0x56, 0x63, 0x6D, 0x61, 0x70, 0x00, 0x54, 0x00, 0x85, 0x00, 0x00,
    0x01, 0x04, 0x00, 0x00, 0x00, 0x34, 0x67, 0x6C, 0x79, 0x66, 0xD7, 0xD2, 0xC2, 0xAF, 0x00, 0x00, 0x01, 0x38, 0x00,
    0x00, 0x00, 0x50, 0x68, 0x65, 0x61, 0x64, 0x62, 0xFB, 0x48, 0xE5, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x36,
    0x68, 0x68, 0x65, 0x61, 0x07, 0x0A, 0x03, 0x26, 0x00, 0x00, 0x01, 0xC0, 0x00, 0x04, 0x00, 0x24, 0x68, 0x6D, 0x74,
    0x78, 0x0D, 0xAC, 0x00, 0x0A, 0x00, 0x00, 0x01, 0xE4, 0x00, 0x00, 0x00, 0x14, 0x6C, 0x6F, 0x63, 0x61, 0x00, 0x28,
    0x00, 0x3D, 0x00, 0x00, 0x01, 0xF8, 0x00, 0x00, 0x00, 0x0C, 0x6D, 0x61, 0x78, 0x70, 0x00, 0x06, 0x00, 0x01, 0x00,
    0x00, 0x02, 0x04, 0x00, 0x00, 0x00, 0x20, 0x6E, 0x61, 0x6D, 0x65, 0xBB, 0x79, 0x69, 0x2A, 0x00, 0x00, 0x02, 0x24,
    0x00, 0x00, 0x00, 0x7F, 0x70, 0x6F, 0x73, 0x74, 0xFF, 0x9F, 0x00, 0x32, 0x00, 0x00, 0x02, 0xA4, 0x00, 0x00, 0x00,
    0x20, 0x00, 0x01, 0x01, 0xF4, 0x01, 0x90, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x54, 0x45, 0x53, 0x54, 0x00, 0x40, 0x00, 0x41, 0x00, 0x44, 0x03, 0x20, 0xFF, 0x39, 0x00, 0x00, 0x03,
    0x84, 0x01, 0x2C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x04, 0x00, 0x28, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x44, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x41, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5F, 0x0F, 0x3C, 0xF5, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x9C, 0x00, 0x32, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

TEST_F(CTtfDamaged, OverlappingTablesAreCheckedAgain) {
  const Bytes font(std::begin(kOverlappingTables), std::end(kOverlappingTables));
  ParseAndQuery(font);
  std::vector<uint8_t> exact(font);
  CTtf ttf(exact.data(), static_cast<DWORD>(exact.size()));
  (void)ttf.Parse();  // the copy is what is compared
  CTtf copy(ttf);
  EXPECT_EQ(copy.Parse(), ttf.Parse());
}

TEST_F(CTtfDamaged, TruncatedFontsNeverReadPastTheirBytes) {
  FontSpec spec;
  spec.extraTables = {{"GSUB", GsubVertTable({{1, 2}}, 2, 1)}};
  const Bytes font = MinimalFont(spec);
  for (size_t length = 0; length < font.size(); length += 3) {
    ParseAndQuery(Bytes(font.begin(), font.begin() + static_cast<long>(length)));
  }
}

// A fixed sample of random damage over every byte of the font: whatever
// Parse says, nothing reads or writes outside the bytes (the sanitizer
// build checks that).
TEST_F(CTtfDamaged, RandomDamageIsContained) {
  FontSpec spec;
  spec.extraTables = {{"GSUB", GsubVertTable({{1, 2}, {3, 4}}, 2, 1)}};
  spec.names = {{3, 1, 0x409, 1, "Family"}, {3, 1, 0x409, 4, "Fam", -1, 0}};
  const Bytes font = MinimalFont(spec);
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    Bytes bad = font;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int f = 0; f < flips; ++f) bad[random() % bad.size()] = static_cast<uint8_t>(random());
    ParseAndQuery(bad);
  }
}

}  // namespace
