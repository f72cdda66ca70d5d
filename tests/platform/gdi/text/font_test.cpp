// Device contexts and fonts of the GDI stand-in: handles and selection,
// logical-font descriptions, font data against the font files, placement
// against FreeType, and the fonts added at run time.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/base/error.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text/font_face.h"
#include "platform/gdi/text/font_object.h"
#include "platform/kernel/handles.h"
#include "tests/common/machine_fixture.h"
#include "tests/fixtures/TtfBuilder.h"

namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kWqyMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Gives the file's bytes unchanged; a file that cannot be opened gives an empty vector, which the
// tests that call this take as a reason to skip.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Font files store numbers with the high byte first: 00 01 00 00 reads as 0x00010000. The casts
// come before the shifts so that a high byte of 0x80 or more does not reach the sign bit of an
// int. The caller must make sure that four bytes are there.
uint32_t Big32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// Keeps one font and one DC for the test and frees them at its end; tests that never call DcWith
// leave both null.
class GdiFontTest : public vqxtest::MachineTest {
 protected:
  // Selects a new font into a new memory DC and keeps both in the members. It overwrites them
  // without freeing, so a test that calls it again must delete the old pair first. A negative
  // height asks for the em height, not the cell height.
  HDC DcWith(const char* face, LONG height = -16, BYTE charSet = DEFAULT_CHARSET) {
    LOGFONTA description = {};
    description.lfHeight = height;
    description.lfCharSet = charSet;
    // The structure is zeroed and at most LF_FACESIZE - 1 characters are copied, so the name stays
    // terminated.
    std::strncpy(description.lfFaceName, face, LF_FACESIZE - 1);
    font_ = CreateFontIndirectA(&description);
    dc_ = CreateCompatibleDC(nullptr);
    SelectObject(dc_, font_);
    return dc_;
  }
  void TearDown() override {
    // The DC goes first so that the font is no longer selected when it is deleted, and both go
    // before the base class ends the machine.
    if (dc_) DeleteDC(dc_);
    if (font_) DeleteObject(font_);
    MachineTest::TearDown();
  }
  HFONT font_ = nullptr;
  HDC dc_ = nullptr;
};

TEST_F(GdiFontTest, DeviceContextsAndTheirKinds) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(GetObjectType(screen), static_cast<DWORD>(OBJ_DC));
  EXPECT_EQ(GetObjectType(memory), static_cast<DWORD>(OBJ_MEMDC));
  EXPECT_FALSE(DeleteDC(screen)) << "a screen DC is released, not deleted";
  // The reverse holds as well: a memory DC is deleted, not released, and survives this call.
  EXPECT_EQ(ReleaseDC(nullptr, memory), 0);
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_EQ(GetObjectType(screen), 0u);
  EXPECT_EQ(CreateCompatibleDC(screen), nullptr) << "a released DC is no DC";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(GdiFontTest, LogicalFontsDescribeThemselvesInBothForms) {
  LOGFONTW wide = {};
  wide.lfHeight = -24;
  wide.lfWeight = FW_BOLD;
  wide.lfItalic = 1;
  wide.lfCharSet = SHIFTJIS_CHARSET;
  // sizeof counts the terminator: 12 units of 2 bytes are 24 bytes.
  std::memcpy(wide.lfFaceName, u"DejaVu Sans", sizeof u"DejaVu Sans");
  HFONT font = CreateFontIndirectW(&wide);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
  // A null buffer asks for the size. Both forms have 28 bytes of numbers before the 32 characters
  // of the name: 28 + 32 = 60 and 28 + 64 = 92.
  EXPECT_EQ(GetObjectA(font, 0, nullptr), 60);
  EXPECT_EQ(GetObjectW(font, 0, nullptr), 92);
  LOGFONTA narrow;
  ASSERT_EQ(GetObjectA(font, sizeof narrow, &narrow), 60);
  EXPECT_EQ(narrow.lfHeight, -24);
  EXPECT_EQ(narrow.lfWeight, FW_BOLD);
  EXPECT_EQ(narrow.lfCharSet, SHIFTJIS_CHARSET);
  EXPECT_STREQ(narrow.lfFaceName, "DejaVu Sans");
  LOGFONTW back;
  ASSERT_EQ(GetObjectW(font, sizeof back, &back), 92);
  // Compares the name's unused tail too, which is zero in the original, so what follows the
  // terminator has to come back as zeros.
  EXPECT_EQ(std::memcmp(&back, &wide, sizeof wide), 0);
  LOGFONTA part;
  // A short buffer gets just the leading bytes, here lfHeight and lfWidth.
  EXPECT_EQ(GetObjectA(font, 8, &part), 8);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_FALSE(DeleteObject(font));
  EXPECT_EQ(GetObjectA(font, sizeof narrow, &narrow), 0);
  EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
}

// A new DC has the stock font; selecting returns the font replaced; a font
// deleted while selected stays usable in the DC.
TEST_F(GdiFontTest, SelectionAndDeletionWhileSelected) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ stock = GetCurrentObject(dc, OBJ_FONT);
  ASSERT_NE(stock, nullptr);
  // The call reports success but does nothing, as the next line shows.
  EXPECT_TRUE(DeleteObject(stock)) << "stock objects are never deleted";
  EXPECT_EQ(GetObjectType(stock), static_cast<DWORD>(OBJ_FONT));
  LOGFONTA description = {};
  std::strcpy(description.lfFaceName, "DejaVu Sans");
  HFONT font = CreateFontIndirectA(&description);
  EXPECT_EQ(SelectObject(dc, font), stock);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_NE(GetFontData(dc, 0, 0, nullptr, 0), GDI_ERROR);
  // The replaced font's handle is returned although it was deleted while selected.
  EXPECT_EQ(SelectObject(dc, stock), font);
  // A DC is a GDI handle but nothing that can be selected.
  EXPECT_EQ(SelectObject(dc, dc), nullptr);
  EXPECT_EQ(SelectObject(nullptr, stock), nullptr);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(GdiFontTest, TheProcessCountsItsObjects) {
  HDC dc = CreateCompatibleDC(nullptr);
  // Taken after the DC is made, so that the font and the DC below account for each change: before
  // + 1 with the font, before without it, before - 1 without the DC.
  const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  ASSERT_GE(before, 2u) << "the DC and the stock font it starts with";
  LOGFONTA description = {};
  HFONT font = CreateFontIndirectA(&description);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before + 1);
  SelectObject(dc, font);
  EXPECT_TRUE(DeleteObject(font));
  // The count falls even though the DC still has the font selected.
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before) << "the handle is gone at once";
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before - 1);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(GdiFontTest, FontDataIsTheFileAndItsTables) {
  const std::vector<uint8_t> file = ReadFile(kDejaVuSans);
  if (file.empty()) GTEST_SKIP() << "install fonts-dejavu-core";
  HDC dc = DcWith("DejaVu Sans");
  // Table 0 stands for the whole file, and a null buffer asks for its size.
  ASSERT_EQ(GetFontData(dc, 0, 0, nullptr, 0), file.size());
  std::vector<uint8_t> whole(file.size());
  ASSERT_EQ(GetFontData(dc, 0, 0, whole.data(), static_cast<DWORD>(whole.size())), file.size());
  EXPECT_TRUE(whole == file);
  uint8_t tail[8];
  // Eight bytes are asked for but four are left, so four are given. Starting exactly at the end is
  // an error, not a count of zero.
  EXPECT_EQ(GetFontData(dc, 0, static_cast<DWORD>(file.size() - 4), tail, sizeof tail), 4u);
  EXPECT_EQ(GetFontData(dc, 0, static_cast<DWORD>(file.size()), tail, sizeof tail), GDI_ERROR);

  const DWORD cmapTag = VQX_FONT_TABLE('c', 'm', 'a', 'p');
  // The table count is the 16-bit number at byte 4. The 16-byte records start at byte 12, each
  // with the tag, a checksum, then the offset at +8 and the length at +12.
  const size_t tables = (file[4] << 8) | file[5];
  for (size_t i = 0; i < tables; ++i) {
    if (std::memcmp(&file[12 + 16 * i], "cmap", 4) != 0) continue;
    const uint32_t offset = Big32(file, 12 + 16 * i + 8), length = Big32(file, 12 + 16 * i + 12);
    ASSERT_EQ(GetFontData(dc, cmapTag, 0, nullptr, 0), length);
    std::vector<uint8_t> cmap(length);
    ASSERT_EQ(GetFontData(dc, cmapTag, 0, cmap.data(), length), length);
    EXPECT_EQ(std::memcmp(cmap.data(), &file[offset], length), 0);
    uint8_t part[4];
    // The offset counts from the table's start, so these are the file's bytes from offset + 2.
    ASSERT_EQ(GetFontData(dc, cmapTag, 2, part, 4), 4u);
    EXPECT_EQ(std::memcmp(part, &file[offset + 2], 4), 0);
  }
  EXPECT_EQ(GetFontData(dc, VQX_FONT_TABLE('z', 'z', 'z', 'z'), 0, nullptr, 0), GDI_ERROR);
  EXPECT_EQ(GetFontData(dc, VQX_FONT_TABLE('t', 't', 'c', 'f'), 0, nullptr, 0), GDI_ERROR) << "not a collection";
  EXPECT_EQ(GetFontData(nullptr, 0, 0, nullptr, 0), GDI_ERROR);

  char face[LF_FACESIZE];
  // The count includes the terminator: 11 characters and 1. With room for 4 the name is cut to
  // three characters and still terminated.
  EXPECT_EQ(GetTextFaceA(dc, sizeof face, face), 12);
  EXPECT_STREQ(face, "DejaVu Sans");
  EXPECT_EQ(GetTextFaceA(dc, 4, face), 4);
  EXPECT_STREQ(face, "Dej");
  WCHAR wideFace[LF_FACESIZE];
  EXPECT_EQ(GetTextFaceW(dc, LF_FACESIZE, wideFace), 12);
  EXPECT_EQ(std::u16string(wideFace), u"DejaVu Sans");
}

// A member of a collection: table 0 starts at its own offset table (whose
// offsets count from the file's start); "ttcf" gives the whole file.
TEST_F(GdiFontTest, CollectionMemberData) {
  const std::vector<uint8_t> file = ReadFile(kWqyMicroHei);
  if (file.empty()) GTEST_SKIP() << "install fonts-wqy-microhei";
  HDC dc = DcWith("WenQuanYi Micro Hei Mono");
  // A collection's header lists its members' offsets from byte 12, four bytes each, so byte 16
  // holds the offset of the second member, the Mono face asked for above.
  const uint32_t member = Big32(file, 16);
  // The data runs from the member's offset table to the end of the whole file, not to the end of
  // the member.
  ASSERT_EQ(GetFontData(dc, 0, 0, nullptr, 0), file.size() - member);
  std::vector<uint8_t> head(64);
  ASSERT_EQ(GetFontData(dc, 0, 0, head.data(), 64), 64u);
  EXPECT_EQ(std::memcmp(head.data(), &file[member], 64), 0);
  const DWORD ttcf = VQX_FONT_TABLE('t', 't', 'c', 'f');
  ASSERT_EQ(GetFontData(dc, ttcf, 0, nullptr, 0), file.size());
  ASSERT_EQ(GetFontData(dc, ttcf, 0, head.data(), 64), 64u);
  EXPECT_EQ(std::memcmp(head.data(), file.data(), 64), 0);
}

TEST_F(GdiFontTest, PlacementUsesTheFontsCmap) {
  const std::vector<uint8_t> file = ReadFile(kDejaVuSans);
  if (file.empty()) GTEST_SKIP() << "install fonts-dejavu-core";
  FT_Library library;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  // FreeType reads from this buffer without copying it, so file must outlive the face.
  ASSERT_EQ(FT_New_Memory_Face(library, file.data(), static_cast<FT_Long>(file.size()), 0, &face), 0);
  // DejaVu Sans has 2048 units per em, so at this height one pixel is one font unit.
  HDC dc = DcWith("DejaVu Sans", -2048, ANSI_CHARSET);
  const std::u16string text = u"Az\u00E9\u20AC\u4E00";
  WCHAR glyphs[5];
  int dx[5];
  GCP_RESULTSW results = {};
  results.lStructSize = sizeof results;
  results.lpGlyphs = glyphs;
  // On the way in this is the room in the arrays, on the way out the number of glyphs placed.
  results.nGlyphs = 5;
  results.lpDx = dx;
  const DWORD extent = GetCharacterPlacementW(dc, text.data(), 5, 0, &results, 0);
  ASSERT_NE(extent, 0u);
  EXPECT_EQ(results.nGlyphs, 5u);
  int width = 0;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(glyphs[i], FT_Get_Char_Index(face, text[i])) << i;
    width += dx[i];
  }
  EXPECT_EQ(glyphs[4], 0) << "DejaVu Sans has no CJK";
  // The low word of the result is the width, which must equal the sum of the single advances.
  EXPECT_EQ(LOWORD(extent), width);
  // The A form reads the text in the font's code page (1252 here).
  const char codes[] = "Az\xE9\x80";
  GCP_RESULTSA narrow = {};
  narrow.lStructSize = sizeof narrow;
  WCHAR narrowGlyphs[4];
  narrow.lpGlyphs = narrowGlyphs;
  narrow.nGlyphs = 4;
  ASSERT_NE(GetCharacterPlacementA(dc, codes, 4, 0, &narrow, 0), 0u);
  // In code page 1252 E9 is U+00E9 and 80 is U+20AC, so the four bytes give the first four glyphs
  // of the wide text.
  EXPECT_EQ(std::u16string(narrowGlyphs, 4), std::u16string(glyphs, 4));
  EXPECT_EQ(GetFontLanguageInfo(dc) & GCP_DBCS, 0u);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

// A height no page can hold (a damaged record's) is measured as the
// tallest font the stand-in makes: advances and their running sum stay
// whole numbers of the int they are given in.
TEST_F(GdiFontTest, AnAbsurdHeightIsMeasuredAsTheTallestFont) {
  // The text is long so that an oversized advance shows in the sum: 4000 equal advances fit an int
  // only up to 2147483647 / 4000, about 536870 each.
  const std::u16string text(4000, u'W');
  std::vector<int> tallest(text.size()), caret(text.size());
  GCP_RESULTSW results = {};
  results.lStructSize = sizeof results;
  results.lpDx = tallest.data();
  // Only one character is placed, so only tallest[0] is filled, and that is all the comparison
  // below reads.
  ASSERT_NE(GetCharacterPlacementW(DcWith("DejaVu Sans", -platform::kMaxFontEmHeight), text.data(), 1, 0, &results, 0),
            0u);
  // The lowest LONG is written as a difference because 2147483648 does not fit an int. The
  // positive value covers heights given as cell heights.
  for (const LONG height : {LONG{-2147483647 - 1}, LONG{-2000000000}, LONG{2000000000}}) {
    SCOPED_TRACE(height);
    // Frees the pair of the DcWith call before; the one made last is left to TearDown.
    DeleteDC(dc_);
    DeleteObject(font_);
    std::vector<int> dx(text.size());
    results.lpDx = dx.data();
    results.lpCaretPos = caret.data();
    ASSERT_NE(GetCharacterPlacementW(DcWith("DejaVu Sans", height), text.data(), static_cast<int>(text.size()), 0,
                                     &results, 0),
              0u);
    EXPECT_EQ(dx[0], tallest[0]);
    EXPECT_GT(dx[0], 0);
    // Each caret position is the one before plus that character's advance, which a wrapped or
    // clamped sum would break.
    for (size_t i = 1; i < text.size(); ++i) ASSERT_EQ(caret[i], caret[i - 1] + dx[i - 1]) << i;
  }
}

TEST_F(GdiFontTest, DoubleByteCharacterSetsAreReported) {
  // The charset asked for decides, not what the font covers: DejaVu Sans has no CJK glyphs, and
  // with ANSI_CHARSET the same font does not report the flag.
  HDC dc = DcWith("DejaVu Sans", -16, SHIFTJIS_CHARSET);
  EXPECT_NE(GetFontLanguageInfo(dc) & GCP_DBCS, 0u);
  EXPECT_EQ(GetFontLanguageInfo(nullptr), static_cast<DWORD>(GCP_ERROR));
}

// Fonts added at run time are searched before the system's: a synthetic
// font named like a system font wins while it is added.
TEST_F(GdiFontTest, AddedFontsComeFirst) {
  fixtures::FontSpec spec;
  // One name record: Windows platform, Unicode encoding, US English, name 1, which is the family.
  spec.names = {{3, 1, 0x409, 1, "DejaVu Sans"}};
  const fixtures::Bytes synthetic = fixtures::MinimalFont(spec);
  std::ofstream(HostPath("C:\\shadow.ttf"), std::ios::binary)
      .write(reinterpret_cast<const char*>(synthetic.data()), static_cast<std::streamsize>(synthetic.size()));
  ASSERT_EQ(AddFontResourceA("C:\\shadow.ttf"), 1);
  // Spelled in lower case on purpose: family names match whatever their case.
  HDC dc = DcWith("dejavu sans");
  // The data size tells which of the two files was chosen.
  EXPECT_EQ(GetFontData(dc, 0, 0, nullptr, 0), synthetic.size());
  ASSERT_TRUE(RemoveFontResourceA("C:\\shadow.ttf"));
  // DcWith overwrites the members, so the first pair is freed here before a font is chosen afresh
  // without the added file.
  DeleteDC(dc_);
  DeleteObject(font_);
  dc_ = nullptr;
  font_ = nullptr;
  HDC after = DcWith("DejaVu Sans");
  EXPECT_NE(GetFontData(after, 0, 0, nullptr, 0), synthetic.size());
}

}  // namespace

namespace {

TEST_F(GdiFontTest, AFaceOpenedAgainIsSharedUntilItsFileChanges) {
  const std::string path = HostPath("C:\\Temp\\shared.ttf");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::filesystem::copy_file(kDejaVuSans, path);
  const auto first = platform::FontFace::Open(path, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(platform::FontFace::Open(path, 0), first) << "the same file gives the same face";
  EXPECT_EQ(first->Family(), u"DejaVu Sans");

  // Another font written at the same path is read anew.
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", path,
                             std::filesystem::copy_options::overwrite_existing);
  // The path alone does not identify a face: the changed file must give a new one while the first
  // is still held.
  const auto second = platform::FontFace::Open(path, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->Family(), u"DejaVu Sans Mono");

  // A file that is gone is not served from the list.
  std::filesystem::remove(path);
  EXPECT_EQ(platform::FontFace::Open(path, 0), nullptr);
}

TEST_F(GdiFontTest, GlyphsAndAdvancesAskedAgainAreFreeTypesAnswers) {
  // The tables that keep them against FreeType asked directly, each asked
  // twice: characters below and beyond the kept range, characters the
  // fonts lack, glyph 0 and the last glyph of a face.
  const char16_t characters[] = {u'A',      u' ',      u'\u00E9', u'\u0416', u'\u2014',
                                 u'\u2FFF', u'\u3000', u'\u4E2D', u'\uFFFD', u'\u0378'};
  for (const char* path : {kDejaVuSans, kWqyMicroHei}) {
    const auto face = platform::FontFace::Open(path, 0);
    ASSERT_NE(face, nullptr) << path;
    FT_Library library;
    FT_Face direct;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, path, 0, &direct), 0);
    // Selected explicitly so that the direct lookups below go by Unicode values.
    ASSERT_EQ(FT_Select_Charmap(direct, FT_ENCODING_UNICODE), 0);
    // Starts with the two ends of the glyph range; the loop adds the glyph of each character,
    // which is 0 for those the font lacks.
    std::vector<WORD> glyphs = {0, static_cast<WORD>(direct->num_glyphs - 1)};
    for (const char16_t c : characters) {
      const WORD expected = static_cast<WORD>(FT_Get_Char_Index(direct, c));
      EXPECT_EQ(face->GlyphOf(c), expected) << path << " " << int{c};
      // The second question may be answered from the kept table and must agree with the first.
      EXPECT_EQ(face->GlyphOf(c), expected) << path << " " << int{c} << ", asked again";
      glyphs.push_back(expected);
    }
    for (const WORD glyph : glyphs) {
      FT_Fixed advance = 0;
      // FT_LOAD_NO_SCALE gives the advance in font units, the unit Advance answers in.
      ASSERT_EQ(FT_Get_Advance(direct, glyph, FT_LOAD_NO_SCALE, &advance), 0);
      EXPECT_EQ(face->Advance(glyph), advance) << path << " glyph " << glyph;
      EXPECT_EQ(face->Advance(glyph), advance) << path << " glyph " << glyph << ", asked again";
    }
    EXPECT_EQ(face->Advance(0xFFFF), 0) << "a glyph beyond the face";
    FT_Done_Face(direct);
    FT_Done_FreeType(library);
  }
}

}  // namespace
