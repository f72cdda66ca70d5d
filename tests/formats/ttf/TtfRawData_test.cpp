// Functions on raw font bytes: reverse lookups, the characters of a DC's
// font, the private Unicode cmap copy, and renaming a font in place.
#include <gtest/gtest.h>

#include <cstring>

#include "formats/ttf/CTtf.h"
#include "formats/ttf/TtfRawData.h"
#include "platform/gdi/font.h"
#include "support/system/HeapMemory.h"
#include "tests/fixtures/TtfBuilder.h"
#include "tests/formats/FreeTypeOracle.h"
#include "tests/formats/ttf_fixture.h"

namespace {

using namespace fixtures;

class TtfRawData : public vqxtest::TtfTest {};

TEST_F(TtfRawData, GlyphsToCharactersBySegments) {
  FontSpec spec;
  spec.cmapRecords = {{3, 1, 0}};
  spec.cmapSubtables = {CmapFormat4({{'H', 1}, {'i', 2}, {0xE9, 3}, {0xF041, 4}})};
  Bytes bytes = MinimalFont(spec);
  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(font.Parse(), 1);
  const TtfSegmentCmap* reader = &font.SegmentCmap();
  char ansi[8];
  WCHAR wide[8];
  const WORD hi[] = {1, 2, 4};
  EXPECT_EQ(GlyphsToCharsBySegments(reader, hi, 3, ansi, wide), 1);
  EXPECT_STREQ(ansi, "HiA");  // the symbol character keeps its low byte
  EXPECT_EQ(std::u16string(wide), u"Hi\xF041");
  const WORD accented[] = {1, 3};
  EXPECT_EQ(GlyphsToCharsBySegments(reader, accented, 2, ansi, wide), 1);
  EXPECT_STREQ(ansi, "");
  EXPECT_EQ(std::u16string(wide), u"H\u00E9");
  const WORD missing[] = {1, 5};
  EXPECT_EQ(GlyphsToCharsBySegments(reader, missing, 2, ansi, wide), 0);
  EXPECT_STREQ(ansi, "");
  EXPECT_EQ(wide[0], 0);
  EXPECT_EQ(GlyphsToCharsBySegments(reader, accented, 2, ansi, nullptr), 0) << "no output left";

  std::vector<WORD> map(65536, 0);
  BuildGlyphToCharMap(reader, map.data());
  EXPECT_EQ(GlyphsToCharsByMap(map.data(), 65536, hi, 3, ansi, wide), 1);
  EXPECT_STREQ(ansi, "") << "the map form takes no symbol characters";
  EXPECT_EQ(std::u16string(wide), u"Hi\xF041");
  const WORD outside[] = {1, 70};
  EXPECT_EQ(GlyphsToCharsByMap(map.data(), 64, outside, 2, ansi, wide), 0);
}

TEST_F(TtfRawData, CharactersOfTheSelectedFont) {
  FontSpec spec;
  spec.cmapRecords = {{0, 3, 0}, {3, 1, 1}};
  spec.cmapSubtables = {CmapFormat4({{'a', 1}, {'b', 2}}), CmapFormat4({{'A', 1}, {'B', 2}, {'D', 3}})};
  spec.names = {{3, 1, 0x409, 1, "Enum Sans"}};
  AddPrivateFont(MinimalFont(spec), "enum.ttf");
  HDC dc = DcWithFont("Enum Sans");
  WCHAR characters[8] = {};
  EXPECT_EQ(EnumCmapChars(dc, nullptr, 0), 5);
  EXPECT_EQ(EnumCmapChars(dc, characters, 8), 5);
  EXPECT_EQ(std::u16string(characters), u"abABD");
  std::memset(characters, 0, sizeof characters);
  EXPECT_EQ(EnumCmapChars(dc, characters, 3), 3) << "never more than the caller's array holds";
  EXPECT_EQ(std::u16string(characters), u"abA");
}

TEST_F(TtfRawData, PrivateCopyOfTheWindowsUnicodeCmap) {
  VQX_REQUIRE_FONT(vqxtest::kLiberationSans, "fonts-liberation");
  const std::vector<uint8_t> liberation = vqxtest::ReadHostFile(vqxtest::kLiberationSans);
  BYTE* copy = nullptr;
  TtfSegmentCmap reader;
  ASSERT_EQ(FindWindowsUnicodeCmap(liberation.data(), liberation.size(), &copy, &reader), 1);
  ASSERT_NE(copy, nullptr);
  vqxtest::FreeTypeFace oracle(liberation);
  for (WORD c : {u'A', u'z', u'\u20AC', u'\u00E9'}) EXPECT_EQ(SegmentCharToGlyph(reader, c), oracle.CharIndex(c));
  FreeMem(copy);

  FontSpec symbol;
  symbol.cmapRecords = {{3, 0, 0}};
  symbol.cmapSubtables = {CmapFormat4({{0xF041, 1}})};
  const Bytes symbolFont = MinimalFont(symbol);
  EXPECT_EQ(FindWindowsUnicodeCmap(symbolFont.data(), symbolFont.size(), &copy, &reader), 1);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(reader.segCount, 0);

  const Bytes collection = BuildCollection({MinimalTables(FontSpec())});
  EXPECT_EQ(FindWindowsUnicodeCmap(collection.data(), collection.size(), &copy, &reader), 0);
}

std::string FamilyOf(const std::vector<uint8_t>& bytes, unsigned platform, unsigned encoding, unsigned language) {
  vqxtest::FreeTypeFace face(bytes);
  const std::string raw = face.SfntName(platform, encoding, language, 1);
  if (platform == 1) return raw;
  std::string ascii;
  for (size_t i = 1; i < raw.size(); i += 2) ascii.push_back(raw[i]);
  return ascii;
}

TEST_F(TtfRawData, RenameGivesTheFontTheUniqueName) {
  VQX_REQUIRE_FONT(vqxtest::kLiberationSans, "fonts-liberation");
  std::vector<uint8_t> bytes = vqxtest::ReadHostFile(vqxtest::kLiberationSans);
  char oldName[128];
  char newName[128] = "~VQX3F2A";
  EXPECT_EQ(RenameFontInData(bytes.data(), bytes.size(), oldName, sizeof oldName, newName, sizeof newName), 15);
  EXPECT_STREQ(oldName, "Liberation Sans");
  EXPECT_STREQ(newName, "~VQX3F2A");
  EXPECT_EQ(FamilyOf(bytes, 3, 1, 0x409), "~VQX3F2A");
  EXPECT_EQ(FamilyOf(bytes, 1, 0, 0), "~VQX3F2A");
  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  EXPECT_EQ(font.Parse(), 1) << "the bytes stay in file order";
}

// A family shorter than the unique name keeps the name's distinguishing end,
// and the caller learns the name that was written.
TEST_F(TtfRawData, RenameIntoShortFamilyKeepsTheEnd) {
  FontSpec spec;
  spec.names = {{1, 0, 0, 1, "Abcd"}, {3, 1, 0x409, 1, "Abcde"}, {3, 1, 0x409, 4, "Abcde Bold"}};
  Bytes bytes = MinimalFont(spec);
  char oldName[128];
  char newName[128] = "~VQX3F2A";
  EXPECT_EQ(RenameFontInData(bytes.data(), bytes.size(), oldName, sizeof oldName, newName, sizeof newName), 5);
  EXPECT_STREQ(oldName, "Abcde");
  EXPECT_STREQ(newName, "3F2A");
  EXPECT_EQ(FamilyOf(bytes, 3, 1, 0x409), "3F2A");
  EXPECT_EQ(FamilyOf(bytes, 1, 0, 0), "3F2A");

  Bytes untouched = MinimalFont(spec);
  const Bytes original = untouched;
  char empty[128] = "";
  EXPECT_EQ(RenameFontInData(untouched.data(), untouched.size(), oldName, sizeof oldName, empty, sizeof empty), 5);
  EXPECT_STREQ(empty, "Abcde");
  EXPECT_TRUE(untouched == original);
}

TEST_F(TtfRawData, RenameWithoutFamilyChangesNothing) {
  FontSpec spec;
  spec.names = {{3, 1, 0x409, 2, "Regular"}};
  Bytes bytes = MinimalFont(spec);
  const Bytes original = bytes;
  char oldName[128] = "x";
  char newName[128] = "~VQX0001";
  EXPECT_EQ(RenameFontInData(bytes.data(), bytes.size(), oldName, sizeof oldName, newName, sizeof newName), 0);
  EXPECT_STREQ(oldName, "");
  EXPECT_TRUE(bytes == original);
  Bytes collection = BuildCollection({MinimalTables(FontSpec())});
  EXPECT_EQ(RenameFontInData(collection.data(), collection.size(), oldName, sizeof oldName, newName, 128), 0);
}

}  // namespace
