// Reading the font selected into a device context, whole or table by table.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "formats/ttf/CTtf.h"
#include "formats/ttf/TtfByteOrder.h"
#include "platform/gdi/font.h"
#include "platform/user/messagebox.h"
#include "tests/fixtures/TtfBuilder.h"
#include "tests/formats/FreeTypeOracle.h"
#include "tests/formats/ttf_fixture.h"

namespace {

class ReadFromDC : public vqxtest::TtfTest {};

// A font class that does not want the OS/2 table.
class NoOs2Font : public CTtf {
 public:
  int KeepTable(const char* tag, int reading) override {
    refusals += reading && std::memcmp(tag, "OS/2", 4) == 0;
    return std::memcmp(tag, "OS/2", 4) != 0;
  }
  int refusals = 0;
};

TEST_F(ReadFromDC, WholeFontIsTheFile) {
  VQX_REQUIRE_FONT(vqxtest::kDejaVuSans, "fonts-dejavu-core");
  const std::vector<uint8_t> file = vqxtest::ReadHostFile(vqxtest::kDejaVuSans);
  CTtf font(DcWithFont("DejaVu Sans"), 1);
  BYTE* data = nullptr;
  DWORD size = 0;
  font.GetWholeFontData(&data, &size);
  ASSERT_EQ(size, file.size());
  EXPECT_EQ(std::memcmp(data, file.data(), size), 0);
  ASSERT_EQ(font.Parse(), 1);
  EXPECT_EQ(font.CharToGlyph('A'), vqxtest::FreeTypeFace(file).CharIndex('A'));
}

TEST_F(ReadFromDC, TableByTableHoldsEachTableAndSkipsRefusedOnes) {
  VQX_REQUIRE_FONT(vqxtest::kLiberationSans, "fonts-liberation");
  const std::vector<uint8_t> file = vqxtest::ReadHostFile(vqxtest::kLiberationSans);
  NoOs2Font font;
  ASSERT_EQ(font.ReadFromDC(DcWithFont("Liberation Sans"), 2), 1);
  EXPECT_EQ(font.refusals, 1);
  BYTE* data = nullptr;
  DWORD size = 0;
  font.GetWholeFontData(&data, &size);
  EXPECT_EQ(data, nullptr);
  // Every table but OS/2 equals the file's bytes.
  const size_t count = SwappedWord(&file[4]);
  for (size_t i = 0; i < count; ++i) {
    const char* tag = reinterpret_cast<const char*>(&file[12 + 16 * i]);
    const CTtfTable* table = font.FindTable(tag);
    if (std::memcmp(tag, "OS/2", 4) == 0) {
      EXPECT_EQ(table, nullptr);
      continue;
    }
    ASSERT_NE(table, nullptr) << std::string(tag, 4);
    ASSERT_EQ(table->length, SwappedDword(&file[12 + 16 * i + 12]));
    EXPECT_EQ(std::memcmp(table->data, &file[SwappedDword(&file[12 + 16 * i + 8])], table->length), 0);
  }
  ASSERT_EQ(font.Parse(), 1);
  WORD first, last;
  EXPECT_EQ(font.GetOS2CharRange(&first, &last), nullptr);
  EXPECT_EQ(font.CharToGlyph(0x20AC), vqxtest::FreeTypeFace(file).CharIndex(0x20AC));
}

// A font that is not TrueType (a BDF bitmap font) has no font data.
TEST_F(ReadFromDC, FontWithoutTrueTypeDataFails) {
  const std::string bdf =
      "STARTFONT 2.1\nFONT -test-Bitmap Only-medium-r-normal--8-80-75-75-c-80-iso10646-1\nSIZE 8 75 75\n"
      "FONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 2\nFAMILY_NAME \"Bitmap Only\"\nSPACING \"C\"\nENDPROPERTIES\n"
      "CHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n"
      "18\n24\n42\n42\n7E\n42\n42\n00\nENDCHAR\nENDFONT\n";
  AddPrivateFont(std::vector<uint8_t>(bdf.begin(), bdf.end()), "bitmap.bdf");
  HDC dc = DcWithFont("Bitmap Only");
  CTtf whole(dc, 1);
  EXPECT_EQ(whole.Parse(), 0);
  EXPECT_TRUE(Reported("GetFontData"));
  platform::ClearMessageBoxLog();
  CTtf tables;
  EXPECT_EQ(tables.ReadFromDC(dc, 2), 0);
  EXPECT_TRUE(Reported("GetFontData"));
  EXPECT_EQ(tables.ReadFromDC(dc, 3), 1) << "other modes read nothing";
}

// A member of a collection read table by table parses as the member.
TEST_F(ReadFromDC, CollectionMemberByTables) {
  VQX_REQUIRE_FONT(vqxtest::kWqyMicroHei, "fonts-wqy-microhei");
  const std::vector<uint8_t> file = vqxtest::ReadHostFile(vqxtest::kWqyMicroHei);
  vqxtest::FreeTypeFace oracle(file, 1);
  ASSERT_TRUE(oracle.Ok());
  HDC dc = DcWithFont(oracle.Face()->family_name);
  CTtf font(dc, 2);
  ASSERT_EQ(font.Parse(), 1);
  EXPECT_EQ(font.NumGlyphs(), oracle.NumGlyphs());
  for (WORD c : {u'A', u'\u4E2D', u'\u6587'}) EXPECT_EQ(font.CharToGlyph(c), oracle.CharIndex(c));
}

}  // namespace
