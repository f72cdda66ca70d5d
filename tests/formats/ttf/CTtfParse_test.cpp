// Parsing fonts: real fonts against FreeType, the byte-order round trip,
// and the table cases that only synthetic fonts have.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "formats/ttf/CTtc.h"
#include "formats/ttf/CTtf.h"
#include "formats/ttf/CTtfTable.h"
#include "platform/kernel/files/faults.h"
#include "platform/kernel/paths.h"
#include "tests/fixtures/TtfBuilder.h"
#include "tests/formats/FreeTypeOracle.h"
#include "tests/formats/ttf_fixture.h"

namespace {

using namespace fixtures;
using vqxtest::FreeTypeFace;
using vqxtest::ReadHostFile;

// Checks CTtf parsing on installed fonts and on fonts built in memory, comparing its answers with
// FreeType's or with numbers known from how a font was built. Parse turns the tables in place
// inside the caller's buffer, so tests that need the file's own bytes keep a separate copy, and
// the buffer has to outlive the font. SetByteOrder(0) turns the tables back, which the round-trip
// tests verify byte for byte. The CTtfFiles tests at the end cover the paths through files:
// loading a font or collection by name, and a write that fails partway.
class CTtfParse : public vqxtest::TtfTest {};

struct RealFont {
  const char* path;
  const char* package;
};

const RealFont kRealFonts[] = {
    {vqxtest::kDejaVuSans, "fonts-dejavu-core"},          {vqxtest::kDejaVuSansMono, "fonts-dejavu-core"},
    {vqxtest::kLiberationSans, "fonts-liberation"},       {vqxtest::kLiberationMono, "fonts-liberation"},
    {vqxtest::kLiberationSansItalic, "fonts-liberation"}, {vqxtest::kVlGothic, "fonts-vlgothic"},
};

TEST_F(CTtfParse, RealFontsAgreeWithFreeType) {
  for (const RealFont& real : kRealFonts) {
    SCOPED_TRACE(real.path);
    VQX_REQUIRE_FONT(real.path, real.package);
    std::vector<uint8_t> bytes = ReadHostFile(real.path);
    // FreeType has to open the bytes here, while they are still in file order; the Parse call
    // below turns tables inside this same vector.
    FreeTypeFace oracle(bytes);
    ASSERT_TRUE(oracle.Ok());
    CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
    ASSERT_EQ(font.Parse(), 1);
    EXPECT_EQ(font.NumGlyphs(), oracle.NumGlyphs());
    EXPECT_EQ(font.GetUnitsPerEm(), oracle.UnitsPerEm());
    for (long glyph = 0; glyph < oracle.NumGlyphs(); ++glyph) {
      TtfHorzMetrics metrics;
      ASSERT_EQ(font.GetHorzMetrics(static_cast<WORD>(glyph), &metrics), 1);
      ASSERT_EQ(metrics.advanceWidth, oracle.Advance(static_cast<unsigned>(glyph))) << "glyph " << glyph;
    }
    int compared = 0;
    for (const auto& [character, glyph] : oracle.CharMap()) {
      // CharToGlyph takes a WORD, so a larger code would be cut to a different character: U+1F600
      // would be looked up as 0xF600. Such codes are left out of the comparison.
      if (character > 0xFFFF) continue;
      ASSERT_EQ(font.CharToGlyph(static_cast<WORD>(character)), glyph) << "U+" << std::hex << character;
      ++compared;
    }
    // Without this lower bound the loop would also pass if the oracle listed no characters at all.
    EXPECT_GT(compared, 200);
  }
}

TEST_F(CTtfParse, ByteOrderRoundTripRestoresEveryByte) {
  for (const RealFont& real : kRealFonts) {
    SCOPED_TRACE(real.path);
    VQX_REQUIRE_FONT(real.path, real.package);
    const std::vector<uint8_t> original = ReadHostFile(real.path);
    std::vector<uint8_t> bytes = original;
    CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
    ASSERT_EQ(font.Parse(), 1);
    const WORD glyphOfA = font.CharToGlyph('A');
    ASSERT_NE(bytes, original);  // the tables were turned in place
    font.SetByteOrder(0);
    ASSERT_TRUE(bytes == original);
    // After SetByteOrder(0) the buffer is in file order again, so the same object can be parsed a
    // second time. A table left in the wrong order would show here as a failed Parse or a
    // different glyph for 'A'.
    ASSERT_EQ(font.Parse(), 1);
    EXPECT_EQ(font.CharToGlyph('A'), glyphOfA);
  }
}

// A directory that names a tag twice: the first entry is the font's table,
// as FreeType takes it; the second is kept as it is and never read, and a
// subset leaves it out.
TEST_F(CTtfParse, ASecondEntryOfATagIsNotTheFontsTable) {
  fixtures::FontSpec spec;
  // The count leaves out glyph 0, so 4 here gives a numGlyphs of 5.
  spec.glyphs = 4;
  std::vector<fixtures::Table> tables = fixtures::MinimalTables(spec);
  const auto maxp = std::find_if(tables.begin(), tables.end(), [](const auto& t) { return t.tag == "maxp"; });
  ASSERT_NE(maxp, tables.end());
  // The second entry differs clearly from the first, built for 40 glyphs against 4, so the glyph
  // count alone shows which one was read. The insertion can invalidate the iterator, which is not
  // used after this.
  tables.insert(maxp + 1, fixtures::Table{"maxp", fixtures::MaxpTable(40)});
  const fixtures::Bytes file = fixtures::BuildFont(tables);
  vqxtest::FreeTypeFace oracle(file);
  ASSERT_TRUE(oracle.Ok());
  ASSERT_EQ(oracle.NumGlyphs(), 5);
  fixtures::Bytes bytes = file;
  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_TRUE(font.Parse());
  EXPECT_EQ(font.NumGlyphs(), 5);

  std::vector<WORD> unicodes = {'A', 'B'}, glyphs = {1, 2};
  ASSERT_EQ(font.CreateSubset(unicodes.data(), glyphs.data(), 2, 0x10), 1);
  BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_EQ(font.GetFontFileData(&data, &size), 1);
  // GetFontFileData hands over a block that the caller releases with FreeTableBlock, so its
  // content is copied out before the block goes.
  const fixtures::Bytes written(data, data + size);
  FreeTableBlock(data);
  int maxpEntries = 0;
  // Walks the table directory: 16-byte records after a 12-byte header. Byte 5 is the low half of
  // numTables, enough for fewer than 256 tables. With 10 tables the offsets run from 12 to 156,
  // since 156 + 16 = 172 = 12 + 16 * 10. The second condition keeps the four tag bytes inside the
  // written file should the count be too large.
  for (size_t at = 12; at + 16 <= 12 + 16 * size_t{written[5]} && at + 16 <= written.size(); at += 16) {
    maxpEntries += std::equal(written.begin() + static_cast<std::ptrdiff_t>(at),
                              written.begin() + static_cast<std::ptrdiff_t>(at + 4), "maxp");
  }
  EXPECT_EQ(maxpEntries, 1) << "a subset names each table once";
  vqxtest::FreeTypeFace subset(written);
  ASSERT_TRUE(subset.Ok());
  fixtures::Bytes again = written;
  CTtf reread(again.data(), static_cast<DWORD>(again.size()));
  ASSERT_TRUE(reread.Parse());
  EXPECT_EQ(reread.NumGlyphs(), subset.NumGlyphs());
  EXPECT_EQ(subset.NumGlyphs(), 4) << "the two glyphs, glyph 0 and the one after it";
}

// A damaged directory whose maxp entry lies over the head table: each is
// read as FreeType reads it, neither is turned twice.
TEST_F(CTtfParse, TablesThatShareBytesAreEachReadAsWritten) {
  fixtures::FontSpec spec;
  spec.glyphs = 1;
  fixtures::Bytes bytes = fixtures::BuildFont(fixtures::MinimalTables(spec));
  // Reads a big-endian word from the live buffer, so it gives file values only until Parse turns
  // the tables.
  const auto word = [&](size_t at) { return static_cast<uint32_t>(bytes[at] << 8 | bytes[at + 1]); };
  // Returns where the tag's directory record starts, or 0 if there is none; 0 cannot be a real
  // record because the first one starts at 12.
  const auto record = [&](const char* tag) {
    for (size_t at = 12; at + 16 <= 12 + 16 * word(4); at += 16) {
      if (std::equal(tag, tag + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at))) return at;
    }
    return size_t{0};
  };
  const size_t head = record("head"), maxp = record("maxp");
  ASSERT_NE(head, 0u);
  ASSERT_NE(maxp, 0u);
  // Bytes 8 to 11 of a directory record are the table's offset. Copying head's into maxp's record
  // makes both tables start at the same byte, while maxp keeps its own length. The numGlyphs word
  // at offset 4 of maxp then falls on head's fontRevision, so the expected count is taken from
  // FreeType and not from the spec.
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(head + 8), 4,
              bytes.begin() + static_cast<std::ptrdiff_t>(maxp + 8));
  const fixtures::Bytes file = bytes;
  FreeTypeFace oracle(file);
  ASSERT_TRUE(oracle.Ok());

  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_TRUE(font.Parse());
  EXPECT_EQ(font.NumGlyphs(), oracle.NumGlyphs());
  EXPECT_EQ(font.GetUnitsPerEm(), oracle.UnitsPerEm());
}

// A font without tables is not an error: Parse succeeds, and the queries answer null or 0.
TEST_F(CTtfParse, EmptyDirectoryParsesWithoutTables) {
  Bytes bytes = BuildFont({});
  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  EXPECT_EQ(font.Parse(), 1);
  EXPECT_EQ(font.FindTable("cmap"), nullptr);
  EXPECT_EQ(font.CharToGlyph('A'), 0);
  EXPECT_EQ(font.NumGlyphs(), 0);
}

// Which cmap serves: the first format-0 subtable of any platform, the first
// format-4 subtable of platform 3 whatever its encoding.
TEST_F(CTtfParse, CmapSubtablesAreChosenByFormatAndPlatform) {
  // Each subtable leads to a different glyph, so the answer for 'A' tells which one served: 3 is
  // the byte cmap, 1 the Unicode one. The symbol cmap holds only 0xF041, so when it is chosen 'A'
  // gives 0 even if a Unicode subtable follows.
  const Bytes byteCmap = CmapFormat0({{'A', 3}});
  const Bytes unicode = CmapFormat4({{'A', 1}});
  const Bytes symbol = CmapFormat4({{0xF041, 2}});
  // HasSegmentCmap returns a segment count, not just a flag: one mapped character makes one
  // segment, and the closing 0xFFFF segment makes it 2. The last number of each record is an index
  // into subtables. A shared subtable is not counted for the first record that uses it, so three
  // records on one subtable give 2.
  struct Case {
    const char* name;
    std::vector<CmapRecord> records;
    std::vector<Bytes> subtables;
    int segCount;  // 0: no segment cmap
    int encoding;  // of the segment cmap
    bool byte;     // a byte cmap is present
    WORD glyphOfA;
    int shared = 0;      // records whose subtable an earlier record has
    DWORD codePage = 0;  // of the segment cmap's encoding
  } cases[] = {
      {"mac format 0 and windows format 4", {{1, 0, 0}, {3, 1, 1}}, {byteCmap, unicode}, 2, 1, true, 1},
      {"format 4 of platform 0 only", {{0, 3, 0}}, {unicode}, 0, 0, false, 0},
      {"platform 0 format 4 beside a byte cmap", {{0, 3, 0}, {1, 0, 1}}, {unicode, byteCmap}, 0, 0, true, 3},
      {"symbol before unicode", {{3, 0, 0}, {3, 1, 1}}, {symbol, unicode}, 2, 0, false, 0},
      {"records sharing a subtable", {{0, 3, 0}, {3, 1, 0}}, {unicode}, 2, 1, false, 1, 1},
      {"three records on one subtable, one apart",
       {{0, 3, 0}, {1, 0, 1}, {3, 1, 0}, {3, 10, 0}},
       {unicode, byteCmap},
       2,
       1,
       true,
       1,
       2},
      {"a Shift-JIS cmap", {{3, 2, 0}}, {unicode}, 2, 2, false, 1, 0, 932},
      {"a Wansung cmap", {{3, 5, 0}}, {unicode}, 2, 5, false, 1, 0, 949},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FontSpec spec;
    spec.cmapRecords = c.records;
    spec.cmapSubtables = c.subtables;
    const Bytes original = MinimalFont(spec);
    Bytes bytes = original;
    CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
    ASSERT_EQ(font.Parse(), 1);
    EXPECT_EQ(font.HasSegmentCmap(), c.segCount);
    if (c.segCount) {
      EXPECT_EQ(font.SegmentCmap().encodingId, c.encoding);
    }
    EXPECT_EQ(font.HasByteCmap() != 0, c.byte);
    EXPECT_EQ(font.CharToGlyph('A'), c.glyphOfA);
    EXPECT_EQ(font.GetSharedCmapSubtables(), c.shared);
    EXPECT_EQ(font.GetCmapCodePage(), c.codePage);
    font.SetByteOrder(0);
    EXPECT_TRUE(bytes == original) << "every subtable turned exactly once";
  }
}

// Records that share a string, or a prefix of one, or have empty strings:
// each byte is turned once, so the round trip is exact and every name reads.
TEST_F(CTtfParse, SharedNameStringsAreTurnedOnce) {
  // Turning a string twice would put it back into file order, so a string turned once for each
  // record that points at it would read with its bytes swapped. The prefix case matters because
  // its range starts inside bytes that another record already covers.
  FontSpec spec;
  spec.names = {{3, 1, 0x409, 1, "Shared Family"}, {3, 1, 0x411, 1, "Shared Family", 0},
                {3, 1, 0x409, 4, "Shared", -1, 0}, {3, 1, 0x409, 6, ""},
                {3, 1, 0x409, 3, "Unique"},        {1, 0, 0, 1, "Mac Family"}};
  const Bytes original = MinimalFont(spec);
  Bytes bytes = original;
  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(font.Parse(), 1);
  WCHAR text[64];
  // Sizes and results are in bytes, without the terminator: 13 characters of two bytes give 26.
  // The platform 1 name below has one byte per character, so its 10 characters give 10.
  ASSERT_EQ(font.GetNameString(3, 1, 0x411, 1, text, sizeof text), 26);
  EXPECT_EQ(std::u16string(text), u"Shared Family");
  ASSERT_EQ(font.GetNameString(3, 1, 0x409, 4, text, sizeof text), 12);
  EXPECT_EQ(std::u16string(text), u"Shared");
  ASSERT_EQ(font.GetNameString(3, 1, 0x409, 3, text, sizeof text), 12);
  EXPECT_EQ(std::u16string(text), u"Unique");
  char mac[32];
  ASSERT_EQ(font.GetNameString(1, 0, 0, 1, mac, sizeof mac), 10);
  EXPECT_STREQ(mac, "Mac Family");
  font.SetByteOrder(0);
  EXPECT_TRUE(bytes == original);
}

// A version-0.5 maxp (6 bytes, as in CFF-flavoured fonts) at the very end
// of an exactly sized buffer: only version and numGlyphs are turned.
TEST_F(CTtfParse, ShortMaxpIsReadWithinItsSixBytes) {
  std::vector<Table> tables = {{"head", HeadTable(1000, 0)}, {"maxp", MaxpTable(7, true)}};
  Bytes padded = BuildFont(tables, 0x4F54544F);
  // Six bytes of maxp are padded to eight, so dropping two ends the buffer exactly at the table's
  // last byte. Treating the table as a full-length maxp would then run past the allocation.
  const size_t end = padded.size() - 2;  // the maxp's padding cut off
  std::vector<uint8_t> exact(padded.begin(), padded.begin() + static_cast<long>(end));
  CTtf font(exact.data(), static_cast<DWORD>(exact.size()));
  ASSERT_EQ(font.Parse(), 1);
  EXPECT_EQ(font.NumGlyphs(), 7);
  font.SetByteOrder(0);
  // The padded font was never parsed, so it still holds the original bytes to compare with.
  EXPECT_TRUE(std::equal(exact.begin(), exact.end(), padded.begin()));
}

TEST_F(CTtfParse, VerticalPairsComeOnlyFromSingleSubstFormat2WithCoverage1) {
  // Only the first case, substitution format 2 with coverage format 1, yields the pairs 1 to 3 and
  // 2 to 4. In the other two the pairs are ignored and a glyph comes back as itself. Glyph 3 is
  // only ever a result of a pair, so it maps to itself in all cases.
  const std::vector<std::pair<uint16_t, uint16_t>> pairs = {{1, 3}, {2, 4}};
  struct Case {
    int substFormat, coverageFormat;
    WORD verticalOf1, verticalOf2;
  } cases[] = {{2, 1, 3, 4}, {1, 1, 1, 2}, {2, 2, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.substFormat << "/" << c.coverageFormat);
    FontSpec spec;
    spec.extraTables = {{"GSUB", GsubVertTable(pairs, c.substFormat, c.coverageFormat)}};
    Bytes bytes = MinimalFont(spec);
    CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
    ASSERT_EQ(font.Parse(), 1);
    EXPECT_EQ(font.GetVerticalGlyph(1), c.verticalOf1);
    EXPECT_EQ(font.GetVerticalGlyph(2), c.verticalOf2);
    EXPECT_EQ(font.GetVerticalGlyph(3), 3);
  }
}

TEST_F(CTtfParse, JapaneseFontHasVerticalForms) {
  VQX_REQUIRE_FONT(vqxtest::kVlGothic, "fonts-vlgothic");
  std::vector<uint8_t> bytes = ReadHostFile(vqxtest::kVlGothic);
  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(font.Parse(), 1);
  const WORD comma = font.CharToGlyph(0x3001);  // IDEOGRAPHIC COMMA
  ASSERT_NE(comma, 0);
  EXPECT_NE(font.GetVerticalGlyph(comma), comma);
  EXPECT_LT(font.GetVerticalGlyph(comma), font.NumGlyphs());
  // A glyph with no vertical form is returned unchanged, not as 0.
  EXPECT_EQ(font.GetVerticalGlyph(font.CharToGlyph('A')), font.CharToGlyph('A'));
}

// OS/2 too short for its version is not used: the styles come from head.
TEST_F(CTtfParse, ShortOs2FallsBackToHeadStyle) {
  std::vector<Table> tables = MinimalTables(FontSpec());
  // Both tables are changed together: the italic bit is set in head so that the answer can be
  // traced to it. Bit 0 of macStyle, bold, stays clear, hence the 0 from IsBold.
  for (Table& t : tables) {
    if (t.tag == "OS/2") t.data.resize(80);                    // version 1 needs 86 bytes
    if (t.tag == "head") t.data = HeadTable(2048, 0, 0x0002);  // macStyle italic
  }
  Bytes bytes = BuildFont(tables);
  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(font.Parse(), 1);
  WORD first, last;
  // A null result means there is no usable OS/2 table; first and last are not looked at
  // afterwards.
  EXPECT_EQ(font.GetOS2CharRange(&first, &last), nullptr);
  EXPECT_EQ(font.IsItalic(), 1);
  EXPECT_EQ(font.IsBold(), 0);
}

TEST_F(CTtfParse, CopyParsesAsItCopies) {
  VQX_REQUIRE_FONT(vqxtest::kLiberationSans, "fonts-liberation");
  std::vector<uint8_t> bytes = ReadHostFile(vqxtest::kLiberationSans);
  // Held by pointer so that the original can be destroyed before the copy is asked anything.
  auto font = std::make_unique<CTtf>(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(font->Parse(), 1);
  CTtf copy(*font);
  const WORD glyph = font->CharToGlyph(0x20AC);
  font.reset();
  bytes.assign(bytes.size(), 0);  // the copy holds its own bytes
  EXPECT_EQ(copy.CharToGlyph(0x20AC), glyph);
  // Rules out an empty match: had the character been unmapped in the original, a copy reading
  // zeroed bytes would agree with it.
  EXPECT_NE(glyph, 0);
  TtfHorzMetrics metrics;
  EXPECT_EQ(copy.GetHorzMetrics(glyph, &metrics), 1);
  EXPECT_GT(metrics.advanceWidth, 0);
}

}  // namespace

namespace {

class CTtfFiles : public vqxtest::TtfTest {};

TEST_F(CTtfFiles, FontsAndCollectionsAreReadFromFiles) {
  const Bytes single = MinimalFont(FontSpec());
  const Bytes collection = BuildCollection({MinimalTables(FontSpec()), MinimalTables(FontSpec())});
  std::filesystem::create_directories(HostPath("C:\\fonts"));
  // The stream is a temporary, closed at the end of the statement, so the file is complete on disk
  // before CTtf opens it. The test writes through HostPath, while the fonts are opened by their
  // Windows path.
  std::ofstream(HostPath("C:\\fonts\\one.ttf"), std::ios::binary)
      .write(reinterpret_cast<const char*>(single.data()), static_cast<std::streamsize>(single.size()));
  std::ofstream(HostPath("C:\\fonts\\two.ttc"), std::ios::binary)
      .write(reinterpret_cast<const char*>(collection.data()), static_cast<std::streamsize>(collection.size()));
  CTtf font("C:\\fonts\\one.ttf");
  ASSERT_EQ(font.Parse(), 1);
  EXPECT_EQ(font.CharToGlyph('C'), 3);
  BYTE* data;
  DWORD size;
  font.GetWholeFontData(&data, &size);
  EXPECT_EQ(size, single.size());
  CTtc pair("C:\\fonts\\two.ttc");
  ASSERT_EQ(pair.FontCount(), 2u);
  ASSERT_EQ(pair.GetFont(1)->Parse(), 1);
  EXPECT_EQ(pair.GetFont(1)->CharToGlyph('B'), 2);

  // The constructor gives no result, so a file that cannot be read shows up as Parse returning 0.
  // Queries on such a font still answer 0.
  CTtf missing("C:\\fonts\\missing.ttf");
  EXPECT_EQ(missing.Parse(), 0);
  EXPECT_EQ(missing.CharToGlyph('A'), 0);
  EXPECT_GT(ReportCount(), 0u) << "the file operation reports its own failure";
}

// A write that fails midway gives no font bytes and leaves no file behind.
TEST_F(CTtfFiles, FailedWriteOfTheFontFile) {
  Bytes bytes = MinimalFont(FontSpec());
  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(font.Parse(), 1);
  // Set only after Parse has succeeded, so that the fault hits the writing and not the loading.
  platform::InjectFault({platform::FaultOp::Write, u"", 3, ERROR_DISK_FULL});
  // Deliberately wrong starting values: the checks below pass only if a failed call itself resets
  // both outputs.
  BYTE* data = reinterpret_cast<BYTE*>(1);
  DWORD size = 7;
  EXPECT_EQ(font.GetFontFileData(&data, &size), 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
  platform::ClearFaults();
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(HostPath(temp)));
  // After the failed write the font is parsed again before its data is requested once more. The
  // fault has to be cleared by then, or the second write could fail too.
  ASSERT_EQ(font.Parse(), 1);
  ASSERT_EQ(font.GetFontFileData(&data, &size), 1) << "the font is whole again after Parse";
  // No subset was made, so the written file is as long as the source.
  EXPECT_EQ(size, bytes.size());
  FreeTableBlock(data);
}

}  // namespace
