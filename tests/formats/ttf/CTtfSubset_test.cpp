// Subsets: every subset loads in FreeType with the source's outlines,
// advances, names and checksums; the loca and cmap forms; name tables.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "formats/ttf/CTtf.h"
#include "formats/ttf/TtfByteOrder.h"
#include "formats/ttf/TtfFaceName.h"
#include "support/base/ProductInfo.h"
#include "tests/fixtures/TtfBuilder.h"
#include "tests/formats/FreeTypeOracle.h"
#include "tests/formats/ttf_fixture.h"

namespace {

using namespace fixtures;
using vqxtest::FreeTypeFace;

class CTtfSubset : public vqxtest::TtfTest {};

// The tables a subset keeps consistent (what the PDF writer's fonts keep).
class SubsetFont : public CTtf {
 public:
  using CTtf::CTtf;
  int KeepTable(const char* tag, int) override {
    static const char* const kKept[] = {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cmap",
                                        "name", "post", "OS/2", "cvt ", "fpgm", "prep"};
    for (const char* kept : kKept) {
      if (std::memcmp(tag, kept, 4) == 0) return 1;
    }
    return 0;
  }
};

// The file GetFontFileData writes for the font.
std::vector<uint8_t> WrittenFile(CTtf& font) {
  BYTE* data = nullptr;
  DWORD size = 0;
  EXPECT_EQ(font.GetFontFileData(&data, &size), 1);
  std::vector<uint8_t> file(data, data + size);
  FreeTableBlock(data);
  return file;
}

struct Directory {
  std::map<std::string, std::pair<size_t, size_t>> tables;  // offset, length
  uint16_t searchRange = 0, entrySelector = 0, rangeShift = 0;
};

// Reads the written directory and checks what every file must satisfy.
Directory CheckFile(const std::vector<uint8_t>& file) {
  Directory d;
  const size_t count = SwappedWord(&file[4]);
  d.searchRange = SwappedWord(&file[6]);
  d.entrySelector = SwappedWord(&file[8]);
  d.rangeShift = SwappedWord(&file[10]);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = &file[12 + 16 * i];
    const size_t offset = SwappedDword(record + 8), length = SwappedDword(record + 12);
    EXPECT_EQ(offset % 4, 0u);
    EXPECT_LE(offset + length, file.size());
    // head's checksum is taken with checkSumAdjustment as 0.
    std::vector<uint8_t> table(file.begin() + static_cast<long>(offset),
                               file.begin() + static_cast<long>(offset + length));
    if (std::memcmp(record, "head", 4) == 0) std::fill(table.begin() + 8, table.begin() + 12, 0);
    EXPECT_EQ(SwappedDword(record + 4), Checksum(table, 0, length)) << std::string(record, record + 4);
    d.tables[std::string(record, record + 4)] = {offset, length};
  }
  EXPECT_EQ(file.size() % 4, 0u);
  EXPECT_EQ(Checksum(file, 0, file.size()), 0xB1B0AFBAu) << "checkSumAdjustment";
  return d;
}

// Slots of the code page: codes 32.. with their characters, and the
// components of composite glyphs appended, as the PDF writer lays them out.
struct Slots {
  std::vector<WORD> unicodes, glyphs;
};

Slots SlotsFor(CTtf& font, const std::u16string& text) {
  Slots s;
  s.unicodes.assign(224, 0);
  s.glyphs.assign(224, 0);
  for (char16_t c : text) {
    const int code = c < 0x80 ? c : 0x80 + (c % 0x60);
    s.unicodes[code - 32] = c;
    s.glyphs[code - 32] = font.CharToGlyph(c);
  }
  for (size_t i = 0; i < s.glyphs.size(); ++i) {
    const BYTE* data;
    DWORD size;
    if (s.glyphs[i] == 0 || font.GetGlyphData(s.glyphs[i], &data, &size) == 0) continue;
    std::vector<uint8_t> copy(data, data + size);
    if (static_cast<int16_t>(SwappedWord(copy.data())) != -1) continue;
    size_t at = 10;
    for (;;) {
      const WORD flags = SwappedWord(&copy[at]);
      const WORD component = SwappedWord(&copy[at + 2]);
      bool present = false;
      for (WORD g : s.glyphs) present |= g == component;
      if (!present) {
        s.unicodes.push_back(0);
        s.glyphs.push_back(component);
      }
      if (!(flags & 0x20)) break;
      at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
    }
  }
  return s;
}

TEST_F(CTtfSubset, RealFontSubsetsMatchTheirSource) {
  const char* fonts[] = {vqxtest::kDejaVuSans, vqxtest::kLiberationSans, vqxtest::kLiberationSansItalic};
  const std::u16string text = u"Hello, World! \u00C0\u00E9\u20AC\u00FC\u00D1";
  for (const char* path : fonts) {
    SCOPED_TRACE(path);
    VQX_REQUIRE_FONT(path, "fonts-liberation fonts-dejavu-core");
    std::vector<uint8_t> source = vqxtest::ReadHostFile(path);
    FreeTypeFace oracle(source);
    SubsetFont font(source.data(), static_cast<DWORD>(source.size()));
    ASSERT_EQ(font.Parse(), 1);
    Slots slots = SlotsFor(font, text);
    const std::vector<WORD> oldGlyphs = slots.glyphs;
    int used = 0;
    for (WORD g : oldGlyphs) used += g != 0;
    ASSERT_EQ(
        font.CreateSubset(slots.unicodes.data(), slots.glyphs.data(), static_cast<int>(slots.glyphs.size()), 0x11), 1);
    font.DropUnwantedTables();
    const std::vector<uint8_t> file = WrittenFile(font);
    CheckFile(file);
    FreeTypeFace subset(file);
    ASSERT_TRUE(subset.Ok());
    EXPECT_EQ(subset.NumGlyphs(), used + 2);
    bool sawComposite = false;
    for (size_t i = 0; i < oldGlyphs.size(); ++i) {
      if (oldGlyphs[i] == 0) continue;
      const WORD newId = slots.glyphs[i];
      if (slots.unicodes[i]) {
        EXPECT_EQ(subset.CharIndex(slots.unicodes[i]), newId) << slots.unicodes[i];
      }
      EXPECT_EQ(subset.Outline(newId), oracle.Outline(oldGlyphs[i])) << "glyph " << oldGlyphs[i];
      EXPECT_EQ(subset.Advance(newId), oracle.Advance(oldGlyphs[i]));
      EXPECT_EQ(subset.GlyphName(newId), oracle.GlyphName(oldGlyphs[i]));
      sawComposite |= i >= 224;
    }
    EXPECT_TRUE(sawComposite) << "accented letters are composites";
    EXPECT_EQ(subset.Outline(0), std::vector<long>());
    EXPECT_EQ(subset.Outline(1), std::vector<long>());
  }
}

// Loca takes 16-bit offsets up to 131070 bytes of even-sized glyphs.
TEST_F(CTtfSubset, LocaFormFollowsSizeAndParity) {
  struct Case {
    std::vector<size_t> sizes;
    int indexToLocFormat;
  } cases[] = {{{65534, 65536}, 0}, {{65536, 65536}, 1}, {{100, 7}, 1}, {{}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sizes.size());
    std::vector<Bytes> glyphs{Bytes()};
    std::map<uint16_t, uint16_t> map;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      Bytes glyph(c.sizes[i], 0);
      glyph[1] = 1;  // one contour: a simple glyph
      glyphs.push_back(glyph);
      map[static_cast<uint16_t>('A' + i)] = static_cast<uint16_t>(i + 1);
    }
    Bytes glyf, loca;
    GlyfLoca(glyphs, true, &glyf, &loca);
    std::vector<Table> tables = MinimalTables(FontSpec());
    const uint16_t numGlyphs = static_cast<uint16_t>(glyphs.size());
    std::vector<std::pair<uint16_t, int16_t>> metrics(numGlyphs, {500, 0});
    for (Table& t : tables) {
      if (t.tag == "glyf") t.data = glyf;
      if (t.tag == "loca") t.data = loca;
      if (t.tag == "head") t.data = HeadTable(2048, 1);
      if (t.tag == "maxp") t.data = MaxpTable(numGlyphs);
      if (t.tag == "hhea") t.data = HheaTable(numGlyphs);
      if (t.tag == "hmtx") t.data = HmtxTable(metrics);
      if (t.tag == "cmap")
        t.data = CmapTable({{3, 1, 0}}, {CmapFormat4(map.empty() ? std::map<uint16_t, uint16_t>{{'A', 0}} : map)});
    }
    Bytes bytes = BuildFont(tables);
    CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
    ASSERT_EQ(font.Parse(), 1);
    std::vector<WORD> unicodes(c.sizes.size() + 1, 0), slots(c.sizes.size() + 1, 0);
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      slots[i] = static_cast<WORD>(i + 1);
      unicodes[i] = static_cast<WORD>('A' + i);
    }
    if (c.sizes.empty()) slots[0] = 0;
    ASSERT_EQ(font.CreateSubset(unicodes.data(), slots.data(), static_cast<int>(slots.size()), 0x10), 1);
    const std::vector<uint8_t> file = WrittenFile(font);
    Directory d = CheckFile(file);
    EXPECT_EQ(SwappedWord(&file[d.tables["head"].first + 50]), c.indexToLocFormat);
    size_t total = 0;
    for (size_t s : c.sizes) total += s;
    EXPECT_EQ(d.tables["glyf"].second, total ? total : 4);
    const size_t entries = c.sizes.size() + 3;
    EXPECT_EQ(d.tables["loca"].second, entries * (c.indexToLocFormat ? 4 : 2));
  }
}

Bytes CmapOf(const std::vector<uint8_t>& file, uint16_t platform) {
  Directory d = CheckFile(file);
  const size_t cmap = d.tables["cmap"].first;
  const size_t records = SwappedWord(&file[cmap + 2]);
  for (size_t r = 0; r < records; ++r) {
    if (SwappedWord(&file[cmap + 4 + 8 * r]) != platform) continue;
    const size_t at = cmap + SwappedDword(&file[cmap + 4 + 8 * r + 4]);
    return Bytes(file.begin() + static_cast<long>(at),
                 file.begin() + static_cast<long>(at + SwappedWord(&file[at + 2])));
  }
  return {};
}

std::vector<uint8_t> SubsetOf(const std::vector<WORD>& unicodes, std::vector<WORD> glyphs, int flags) {
  FontSpec spec;
  spec.glyphs = 10;
  Bytes bytes = MinimalFont(spec);
  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  EXPECT_EQ(font.Parse(), 1);
  EXPECT_EQ(font.CreateSubset(unicodes.data(), glyphs.data(), static_cast<int>(glyphs.size()), flags), 1);
  return WrittenFile(font);
}

TEST_F(CTtfSubset, Format4SegmentsSpanGapsOfAtMostFour) {
  const std::vector<uint8_t> file = SubsetOf({0x41, 0x42, 0x45, 0x4A}, {1, 2, 3, 4}, 0x10);
  const Bytes cmap = CmapOf(file, 3);
  ASSERT_FALSE(cmap.empty());
  EXPECT_EQ(SwappedWord(&cmap[6]), 6);  // two segments and the final one
  EXPECT_EQ(SwappedWord(&cmap[8]), 4);
  EXPECT_EQ(SwappedWord(&cmap[10]), 1);
  EXPECT_EQ(SwappedWord(&cmap[12]), 2);
  const size_t glyphIds = 14 + 4 * 6 + 2;
  const WORD firstRun[] = {2, 3, 0, 0, 4};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SwappedWord(&cmap[glyphIds + 2 * i]), firstRun[i]);
  FreeTypeFace subset(file);
  EXPECT_EQ(subset.CharIndex(0x45), 4u);
  EXPECT_EQ(subset.CharIndex(0x43), 0u);
  EXPECT_EQ(subset.CharIndex(0x4A), 5u);

  const Bytes single = CmapOf(SubsetOf({0x41}, {1}, 0x10), 3);
  EXPECT_EQ(SwappedWord(&single[6]), 4);
  EXPECT_EQ(SwappedWord(&single[8]), 4);
  EXPECT_EQ(SwappedWord(&single[10]), 1);
  EXPECT_EQ(SwappedWord(&single[12]), 0);
}

TEST_F(CTtfSubset, CmapSubtablesFollowTheFlags) {
  struct Case {
    int flags;
    std::vector<std::pair<uint16_t, uint16_t>> records;
  } cases[] = {{0x11, {{1, 0}, {3, 1}}}, {0x01, {{1, 0}}}, {0x40, {{1, 0}}}, {0x51, {{1, 0}, {3, 1}, {1, 0}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const std::vector<uint8_t> file = SubsetOf({'A', 'B', 0, 'D'}, {1, 2, 3, 4}, c.flags);
    Directory d = CheckFile(file);
    const size_t cmap = d.tables["cmap"].first;
    ASSERT_EQ(SwappedWord(&file[cmap + 2]), c.records.size());
    for (size_t r = 0; r < c.records.size(); ++r) {
      EXPECT_EQ(SwappedWord(&file[cmap + 4 + 8 * r]), c.records[r].first);
      EXPECT_EQ(SwappedWord(&file[cmap + 6 + 8 * r]), c.records[r].second);
    }
    FreeTypeFace subset(file);
    ASSERT_TRUE(subset.Ok());
    EXPECT_EQ(subset.NumGlyphs(), 6);
  }
}

TEST_F(CTtfSubset, PostNamesKeepStandardAndRenumberCustom) {
  std::vector<Table> tables = MinimalTables(FontSpec());
  for (Table& t : tables) {
    if (t.tag == "post") t.data = PostTable(0x00020000, {0, 68, 300, 259, 3}, {"a", "custom.one", "x"});
  }
  Bytes bytes = BuildFont(tables);
  // Index 300 names string 42, which this table does not hold; 259 is "custom.one".
  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(font.Parse(), 1);
  std::vector<WORD> unicodes = {'A', 'C', 'B'}, glyphs = {1, 3, 2};
  ASSERT_EQ(font.CreateSubset(unicodes.data(), glyphs.data(), 3, 0x10), 1);
  const std::vector<uint8_t> file = WrittenFile(font);
  FreeTypeFace subset(file);
  EXPECT_EQ(subset.GlyphName(2), "a");           // standard index 68 kept
  EXPECT_EQ(subset.GlyphName(3), "custom.one");  // 259 renumbered to 258
  EXPECT_EQ(subset.GlyphName(4), ".notdef");     // a name the source lacks
  const size_t post = CheckFile(file).tables["post"].first;
  EXPECT_EQ(SwappedWord(&file[post + 34 + 2 * 3]), 258);
}

// Name indices are unsigned 16-bit: a font with more than 32,510 custom
// names (large CJK fonts) names glyphs at indices of 32768 and above.
TEST_F(CTtfSubset, PostNamesAboveIndex32767KeepTheirNames) {
  std::vector<std::string> names;
  for (int n = 0; n < 40000 - 258 + 1; ++n) names.push_back("g" + std::to_string(n));
  std::vector<Table> tables = MinimalTables(FontSpec());
  for (Table& t : tables) {
    if (t.tag == "post") t.data = PostTable(0x00020000, {0, 40000, 32768, 259, 3}, names);
  }
  Bytes bytes = BuildFont(tables);
  FreeTypeFace source(bytes);
  ASSERT_EQ(source.GlyphName(1), "g39742");
  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(font.Parse(), 1);
  std::vector<WORD> unicodes = {'A', 'B', 'C'}, glyphs = {1, 2, 3};
  ASSERT_EQ(font.CreateSubset(unicodes.data(), glyphs.data(), 3, 0x10), 1);
  FreeTypeFace subset(WrittenFile(font));
  EXPECT_EQ(subset.GlyphName(2), "g39742");
  EXPECT_EQ(subset.GlyphName(3), "g32510");
  EXPECT_EQ(subset.GlyphName(4), "g1");
}

TEST_F(CTtfSubset, RepeatedGlyphsAndComponents) {
  std::vector<Table> tables = MinimalTables(FontSpec());
  std::vector<Bytes> glyphs = {Bytes(), SimpleGlyph(3), SimpleGlyph(4), CompositeGlyph({1, 2}), Bytes()};
  Bytes glyf, loca;
  GlyfLoca(glyphs, false, &glyf, &loca);
  for (Table& t : tables) {
    if (t.tag == "glyf") t.data = glyf;
    if (t.tag == "loca") t.data = loca;
  }
  Bytes bytes = BuildFont(tables);
  FreeTypeFace source(bytes);
  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(font.Parse(), 1);
  std::vector<WORD> unicodes = {'A', 'X', 'C', 0, 0, 'E'}, slots = {1, 1, 3, 2, 0, 4};
  ASSERT_EQ(font.CreateSubset(unicodes.data(), slots.data(), 6, 0x10), 1);
  EXPECT_EQ(slots, (std::vector<WORD>{2, 3, 4, 5, 0, 6}));
  const std::vector<uint8_t> file = WrittenFile(font);
  FreeTypeFace subset(file);
  EXPECT_EQ(subset.Outline(2), subset.Outline(3)) << "one source glyph, two copies";
  EXPECT_EQ(subset.Outline(4), source.Outline(3)) << "the composite's components were renumbered";
  EXPECT_EQ(subset.Outline(6), std::vector<long>()) << "an empty glyph stays empty";
  EXPECT_EQ(subset.CharIndex('X'), 3u);
}

TEST_F(CTtfSubset, EmptyGlyphsGiveAFourByteGlyf) {
  std::vector<Table> tables = MinimalTables(FontSpec());
  Bytes glyf, loca;
  GlyfLoca({Bytes(), Bytes(), Bytes()}, false, &glyf, &loca);
  for (Table& t : tables) {
    if (t.tag == "glyf") t.data = Bytes(4, 0);
    if (t.tag == "loca") t.data = Bytes(loca.begin(), loca.end()), t.data.resize(2 * 6, 0);
  }
  Bytes bytes = BuildFont(tables);
  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(font.Parse(), 1);
  std::vector<WORD> unicodes = {'A', 'B'}, slots = {1, 2};
  ASSERT_EQ(font.CreateSubset(unicodes.data(), slots.data(), 2, 0x10), 1);
  const std::vector<uint8_t> file = WrittenFile(font);
  Directory d = CheckFile(file);
  EXPECT_EQ(d.tables["glyf"].second, 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(file[d.tables["glyf"].first + i], 0);
  for (size_t i = 0; i < d.tables["loca"].second; ++i) EXPECT_EQ(file[d.tables["loca"].first + i], 0);
}

TEST_F(CTtfSubset, WrittenDirectoryCountsAndPadsTables) {
  const std::vector<Table> tables = {{"abcd", Bytes(13, 7)},
                                     {"head", HeadTable(1000, 0)},
                                     {"hhea", HheaTable(1)},
                                     {"maxp", MaxpTable(1)},
                                     {"OS/2", Os2Table(1, 0, 32, 32)}};
  Bytes bytes = BuildFont(tables);
  SubsetFont font(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(font.Parse(), 1);
  const std::vector<uint8_t> file = WrittenFile(font);
  Directory d = CheckFile(file);
  EXPECT_EQ(d.tables.size(), 5u);
  EXPECT_EQ(d.searchRange, 64);
  EXPECT_EQ(d.entrySelector, 2);
  EXPECT_EQ(d.rangeShift, 16);
  EXPECT_EQ(d.tables["abcd"].second, 13u);
  EXPECT_EQ(d.tables["head"].first, d.tables["abcd"].first + 16);
  for (int i = 13; i < 16; ++i) EXPECT_EQ(file[d.tables["abcd"].first + i], 0);

  ASSERT_EQ(font.Parse(), 1);
  font.DropUnwantedTables();
  const std::vector<uint8_t> dropped = WrittenFile(font);
  Directory after = CheckFile(dropped);
  EXPECT_EQ(after.tables.size(), 4u);
  EXPECT_EQ(after.tables.count("abcd"), 0u);
}

std::u16string Utf16Be(const std::string& raw) {
  std::u16string out;
  for (size_t i = 0; i + 1 < raw.size(); i += 2)
    out.push_back(static_cast<char16_t>((raw[i] & 0xFF) << 8 | (raw[i + 1] & 0xFF)));
  return out;
}

// VL Gothic has a Japanese family name but its PostScript name only in
// English: every record of the new table is still right, and sorted.
TEST_F(CTtfSubset, RebuiltNamesReadBackInEveryEntry) {
  VQX_REQUIRE_FONT(vqxtest::kVlGothic, "fonts-vlgothic");
  std::strcpy(MutableProductInfo().AppTitleFull, "Vellum Test");
  std::vector<uint8_t> source = vqxtest::ReadHostFile(vqxtest::kVlGothic);
  SubsetFont font(source.data(), static_cast<DWORD>(source.size()));
  ASSERT_EQ(font.Parse(), 1);
  TtfFaceName entries[3] = {};
  entries[0] = {3, 1, 0x411, {}};
  entries[1] = {3, 1, 0x409, {}};
  entries[2] = {1, 0, 0, {}};
  ASSERT_GT(font.GetNameString(3, 1, 0x411, 1, entries[0].faceName, kFaceNameBytes), 0);
  ASSERT_GT(font.GetNameString(3, 1, 0x409, 1, entries[1].faceName, kFaceNameBytes), 0);
  std::strcpy(reinterpret_cast<char*>(entries[2].faceName), "VL Gothic");
  std::vector<WORD> unicodes = {'A'}, glyphs = {font.CharToGlyph('A')};
  ASSERT_EQ(font.CreateSubset(unicodes.data(), glyphs.data(), 1, 0x10), 1);
  ASSERT_EQ(font.RebuildNameTable(entries, 3, 1, 0), 1);
  font.DropUnwantedTables();
  const std::vector<uint8_t> file = WrittenFile(font);
  FreeTypeFace subset(file);
  ASSERT_TRUE(subset.Ok());
  const std::u16string japanese(reinterpret_cast<const char16_t*>(entries[0].faceName));
  EXPECT_EQ(Utf16Be(subset.SfntName(3, 1, 0x411, 1)), japanese);
  EXPECT_EQ(Utf16Be(subset.SfntName(3, 1, 0x411, 2)), u"Bold");
  EXPECT_EQ(Utf16Be(subset.SfntName(3, 1, 0x411, 4)), japanese + u" Bold");
  EXPECT_EQ(Utf16Be(subset.SfntName(3, 1, 0x411, 3)), u"Vellum Test: " + japanese + u" Bold");
  EXPECT_FALSE(subset.SfntName(3, 1, 0x411, 6).empty());
  EXPECT_EQ(Utf16Be(subset.SfntName(3, 1, 0x409, 3)), u"Vellum Test: VL Gothic Bold");
  EXPECT_EQ(Utf16Be(subset.SfntName(3, 1, 0x409, 6)), u"VL-Gothic-Regular");
  EXPECT_EQ(subset.SfntName(1, 0, 0, 4), "VL Gothic Bold");
  // Records in (platform, encoding, language, name ID) order.
  const size_t name = CheckFile(file).tables["name"].first;
  const size_t count = SwappedWord(&file[name + 2]);
  ASSERT_EQ(count, 15u);
  uint64_t previous = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* r = &file[name + 6 + 12 * i];
    const uint64_t key = (uint64_t(SwappedWord(r)) << 48) | (uint64_t(SwappedWord(r + 2)) << 32) |
                         (uint64_t(SwappedWord(r + 4)) << 16) | SwappedWord(r + 6);
    EXPECT_GT(key, previous);
    previous = key;
  }
}

}  // namespace

namespace {

// A font with CFF outlines has no glyf table to cut down: the subset fails
// and says why, rather than losing the font without a word.
TEST_F(CTtfSubset, AFontWithoutTrueTypeOutlinesIsRefusedAndReported) {
  const char* cantarell = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
  VQX_REQUIRE_FONT(cantarell, "fonts-cantarell");
  std::vector<uint8_t> source = vqxtest::ReadHostFile(cantarell);
  CTtf font(source.data(), static_cast<DWORD>(source.size()));
  ASSERT_EQ(font.Parse(), 1);
  WORD unicodes[] = {'A'};
  WORD glyphs[] = {font.CharToGlyph('A')};
  ASSERT_NE(glyphs[0], 0);
  EXPECT_EQ(font.CreateSubset(unicodes, glyphs, 1, 0x11), 0);
  EXPECT_TRUE(Reported("no TrueType outlines"));
}

}  // namespace
