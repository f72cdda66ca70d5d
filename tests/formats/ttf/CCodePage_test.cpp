// Code-page tables: the preset tables against iconv, the lookups, and
// filling a font's table through a DC.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <vector>

#include "formats/ttf/CCodePage.h"
#include "formats/ttf/CMacRomanCodePage.h"
#include "formats/ttf/CTtf.h"
#include "formats/ttf/CWinAnsiCodePage.h"
#include "support/base/ProductInfo.h"
#include "tests/fixtures/TtfBuilder.h"
#include "tests/formats/FreeTypeOracle.h"
#include "tests/formats/ttf_fixture.h"

namespace {

class CCodePageTest : public vqxtest::TtfTest {};

// The characters of bytes 0x80 to 0xFF in the published Mac OS Roman
// mapping, as Python's 'mac_roman' codec has it (glibc's MACINTOSH differs
// at 0xC6); empty when Python cannot be run.
std::vector<WORD> PublishedMacRoman() {
  FILE* pipe = popen(
      "/usr/bin/python3 -c \"import sys; sys.stdout.write(' '.join(str(ord(bytes([b]).decode("
      "'mac_roman'))) for b in range(128, 256)))\" 2>/dev/null",
      "r");
  std::vector<WORD> characters;
  if (pipe == nullptr) return characters;
  unsigned value = 0;
  while (std::fscanf(pipe, "%u", &value) == 1) characters.push_back(static_cast<WORD>(value));
  pclose(pipe);
  if (characters.size() != 128) characters.clear();
  return characters;
}

// The character of one byte in an iconv code page; 0 when it has none.
WORD IconvCharacter(const char* codePage, unsigned char byte) {
  iconv_t cd = iconv_open("UTF-16LE", codePage);
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0xFFFF;
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inp = in;
  char* outp = out;
  size_t inLeft = 1, outLeft = sizeof out;
  const size_t result = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1) || outLeft != sizeof out - 2) return 0;
  return static_cast<WORD>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
}

TEST_F(CCodePageTest, PresetTablesFollowThePublishedCodePages) {
  const std::vector<WORD> macRomanHigh = PublishedMacRoman();
  ASSERT_EQ(macRomanHigh.size(), 128u) << "install python3";
  const CWinAnsiCodePage winAnsi;
  const CMacRomanCodePage macRoman;
  EXPECT_EQ(winAnsi.winAnsi, 1);
  EXPECT_EQ(macRoman.winAnsi, 0);
  for (int code = 0x20; code <= 0xFF; ++code) {
    SCOPED_TRACE(code);
    WORD expected = IconvCharacter("CP1252", static_cast<unsigned char>(code));
    if (code == 0x7F) expected = 0;
    EXPECT_EQ(winAnsi.CodeToChar(code), expected);
    expected = code < 0x80 ? static_cast<WORD>(code) : macRomanHigh[code - 0x80];
    if (code == 0x7F || code == 0xF0) expected = 0;
    if (code == 0xBD) expected = 0x2126;
    EXPECT_EQ(macRoman.CodeToChar(code), expected);
    if (code == 0xC6) {
      EXPECT_EQ(macRoman.CodeToChar(code), 0x2206) << "INCREMENT, not GREEK CAPITAL DELTA";
    }
    EXPECT_EQ(winAnsi.glyphs[code - 32], 0);
  }
}

TEST_F(CCodePageTest, LookupsTakeTheLowestCode) {
  CCodePage page;
  page.characters[0x41 - 32] = 'A';
  page.characters[0xC0 - 32] = 'A';
  page.glyphs[0x41 - 32] = 36;
  page.glyphs[0xC0 - 32] = 36;
  EXPECT_EQ(page.CharToCode('A'), 0x41);
  EXPECT_EQ(page.CharToGlyph('A'), 36);
  EXPECT_LT(page.CharToCode('B'), 0);
  EXPECT_EQ(page.CharToGlyph('B') & 0xFFFF, 0);
  int code = -1;
  WORD character = 1;
  EXPECT_EQ(page.FindGlyph(36, &code, &character), 1);
  EXPECT_EQ(code, 0x41);
  EXPECT_EQ(character, 'A');
  EXPECT_EQ(page.FindGlyph(37, &code, &character), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(character, 0);
  EXPECT_LT(CWinAnsiCodePage().CharToCode(0x7F), 0);
  EXPECT_LT(CMacRomanCodePage().CharToCode(0x7F), 0);
  EXPECT_EQ(page.CodeToChar(31), 0);
  EXPECT_EQ(page.CodeToChar(256), 0);
}

TEST_F(CCodePageTest, FontThatRoundTripsWindows1252IsWinAnsi) {
  VQX_REQUIRE_FONT(vqxtest::kDejaVuSans, "fonts-dejavu-core");
  MutableProductInfo().NtLevel = 3;
  std::vector<uint8_t> bytes = vqxtest::ReadHostFile(vqxtest::kDejaVuSans);
  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(font.Parse(), 1);
  CCodePage page;
  ASSERT_EQ(page.LoadFromFont(DcWithFont("DejaVu Sans"), &font), 1);
  EXPECT_EQ(page.winAnsi, 1);
  EXPECT_EQ(page.glyphs[0x80 - 32], font.CharToGlyph(0x20AC));
  EXPECT_EQ(page.CharToCode(0x20AC), 0x80);
}

// Liberation draws U+00A0 with the space glyph and U+00AD with the hyphen
// glyph, so those codes get the first character of their glyph.
TEST_F(CCodePageTest, SharedGlyphsGiveTheFirstCharacter) {
  VQX_REQUIRE_FONT(vqxtest::kLiberationSans, "fonts-liberation");
  MutableProductInfo().NtLevel = 3;
  std::vector<uint8_t> bytes = vqxtest::ReadHostFile(vqxtest::kLiberationSans);
  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(font.Parse(), 1);
  CCodePage page;
  ASSERT_EQ(page.LoadFromFont(DcWithFont("Liberation Sans"), &font), 1);
  EXPECT_EQ(page.winAnsi, 0);
  EXPECT_EQ(page.CodeToChar(0xA0), 0x20);
  EXPECT_EQ(page.CodeToChar(0xAD), 0x2D);
  EXPECT_EQ(page.CodeToChar(0xE9), 0xE9);
}

// When GDI maps differently from the font's cmap, only codes 32 to 127 get
// glyphs (from the cmap); the rest keep what they held.
TEST_F(CCodePageTest, DisagreeingGdiLeavesTheUpperHalfAlone) {
  MutableProductInfo().NtLevel = 3;
  fixtures::FontSpec spec;
  spec.cmapRecords = {{3, 1, 0}};
  spec.cmapSubtables = {fixtures::CmapFormat4({{'!', 1}, {'A', 2}, {0xE9, 3}})};
  std::vector<uint8_t> bytes = fixtures::MinimalFont(spec);
  CTtf font(bytes.data(), static_cast<DWORD>(bytes.size()));
  ASSERT_EQ(font.Parse(), 1);
  AddPrivateFont(fixtures::MinimalFont(fixtures::FontSpec()), "other.ttf");
  CCodePage page;
  ASSERT_EQ(page.LoadFromFont(DcWithFont("Test Sans"), &font), 1);
  EXPECT_EQ(page.glyphs['A' - 32], 2);
  EXPECT_EQ(page.characters['A' - 32], 'A');
  EXPECT_EQ(page.glyphs[0xE9 - 32], 0);
  EXPECT_EQ(page.characters[0xE9 - 32], 0);
}

}  // namespace
