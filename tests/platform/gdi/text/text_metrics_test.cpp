// Text metrics and character widths of the selected font, against FreeType
// reading the same font file.
#include "platform/gdi/text_metrics.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <cstring>

#include "platform/base/error.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_extent.h"
#include "tests/common/machine_fixture.h"

namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TextMetricsTest : public vqxtest::MachineTest {
 protected:
  // gtest still calls TearDown after a skip here, so a failure of either FreeType call must leave
  // the handles null or valid. GTEST_SKIP also keeps the test body from running with a null face_.
  void SetUp() override {
    MachineTest::SetUp();
    if (FT_Init_FreeType(&library_) != 0 || FT_New_Face(library_, kDejaVuSans, 0, &face_) != 0) {
      GTEST_SKIP() << "install fonts-dejavu-core";
    }
  }
  // The DCs go first because DcWith leaves its font selected in each of them, and GDI does not
  // free a font that a DC still holds.
  void TearDown() override {
    for (HDC dc : dcs_) DeleteDC(dc);
    for (HFONT font : fonts_) DeleteObject(font);
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
    MachineTest::TearDown();
  }
  // Makes a font and a memory DC with that font selected. The fixture owns both until TearDown, so
  // callers never delete the result. A negative height asks for that em size and a positive one
  // for that cell height. The zeroed structure supplies the terminator that strncpy omits when a
  // name fills all LF_FACESIZE - 1 characters.
  HDC DcWith(const char* face, LONG height, BYTE charSet = ANSI_CHARSET, LONG weight = FW_NORMAL) {
    LOGFONTA description = {};
    description.lfHeight = height;
    description.lfWeight = weight;
    description.lfCharSet = charSet;
    std::strncpy(description.lfFaceName, face, LF_FACESIZE - 1);
    fonts_.push_back(CreateFontIndirectA(&description));
    dcs_.push_back(CreateCompatibleDC(nullptr));
    SelectObject(dcs_.back(), fonts_.back());
    return dcs_.back();
  }
  // FT_LOAD_NO_SCALE gives the advance in font units. It equals a pixel width only for a font
  // whose em is units_per_EM pixels; other sizes need MulDiv. A character the face lacks maps to
  // glyph 0.
  int Advance(FT_ULong character) {
    FT_Fixed advance = 0;
    FT_Get_Advance(face_, FT_Get_Char_Index(face_, character), FT_LOAD_NO_SCALE, &advance);
    return static_cast<int>(advance);
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::vector<HDC> dcs_;
  std::vector<HFONT> fonts_;
};

TEST_F(TextMetricsTest, VerticalMetricsComeFromTheWindowsFieldsOfTheTables) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
  ASSERT_TRUE(os2 && hhea);
  const int unitsPerEm = face_->units_per_EM;
  // The line gap counts only as far as the Windows ascent and descent have not already used it up.
  // With a gap of 200, a Windows height of 2400 and an hhea height of 2300, 100 units remain. A
  // negative result means no external leading.
  const int gap = hhea->Line_Gap - ((os2->usWinAscent + os2->usWinDescent) - (hhea->Ascender - hhea->Descender));
  // At unitsPerEm the MulDiv calls change nothing, so the raw table fields are compared. 16 and 50
  // add the rounding to the nearest pixel: with 2048 units per em, 1000 units at 16 pixels are
  // 7.8, hence 8.
  for (const LONG em : {unitsPerEm, 16, 50}) {
    TEXTMETRICA metrics;
    ASSERT_TRUE(GetTextMetricsA(DcWith("DejaVu Sans", -em), &metrics)) << em;
    EXPECT_EQ(metrics.tmAscent, MulDiv(os2->usWinAscent, em, unitsPerEm)) << em;
    EXPECT_EQ(metrics.tmDescent, MulDiv(os2->usWinDescent, em, unitsPerEm)) << em;
    EXPECT_EQ(metrics.tmHeight, metrics.tmAscent + metrics.tmDescent);
    EXPECT_EQ(metrics.tmInternalLeading, metrics.tmHeight - em) << em;
    EXPECT_EQ(metrics.tmExternalLeading, gap > 0 ? MulDiv(gap, em, unitsPerEm) : 0) << em;
    EXPECT_EQ(metrics.tmAveCharWidth, MulDiv(os2->xAvgCharWidth, em, unitsPerEm)) << em;
    EXPECT_EQ(metrics.tmMaxCharWidth, MulDiv(hhea->advance_Width_Max, em, unitsPerEm)) << em;
    EXPECT_EQ(metrics.tmWeight, FW_NORMAL);
    EXPECT_EQ(metrics.tmCharSet, ANSI_CHARSET);
    // TMPF_FIXED_PITCH means the reverse of its name: it is set for a font of variable pitch.
    EXPECT_EQ(metrics.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH),
              TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH)
        << "a proportional TrueType font";
  }
  // A positive height is the cell height: ascent plus descent.
  TEXTMETRICW wide;
  ASSERT_TRUE(GetTextMetricsW(DcWith("DejaVu Sans", 100, ANSI_CHARSET, FW_BOLD), &wide));
  // Ascent and descent are rounded separately before they are added, so the cell may miss the
  // requested height by a pixel.
  EXPECT_NEAR(wide.tmHeight, 100, 1);
  EXPECT_EQ(wide.tmWeight, FW_BOLD);
  EXPECT_EQ(wide.tmFirstChar, os2->usFirstCharIndex);
  EXPECT_EQ(wide.tmLastChar, os2->usLastCharIndex);
}

TEST_F(TextMetricsTest, AMonospacedFontClearsTheVariablePitchBit) {
  TEXTMETRICA metrics;
  ASSERT_TRUE(GetTextMetricsA(DcWith("DejaVu Sans Mono", -20), &metrics));
  EXPECT_EQ(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  EXPECT_EQ(metrics.tmAveCharWidth, metrics.tmMaxCharWidth);
}

TEST_F(TextMetricsTest, CharacterWidthsInBothForms) {
  const int em = face_->units_per_EM;
  // With an em of units_per_EM pixels, one font unit is one pixel, and the widths can be compared
  // with Advance without any scaling.
  HDC dc = DcWith("DejaVu Sans", -em);
  int widths[3];
  // Both ends of the range are included, so 'A' to 'C' fills three entries.
  ASSERT_TRUE(GetCharWidthA(dc, 'A', 'C', widths));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(widths[i], Advance('A' + i)) << i;
  int euro = 0;
  ASSERT_TRUE(GetCharWidthA(dc, 0x80, 0x80, &euro));
  EXPECT_EQ(euro, Advance(0x20AC)) << "0x80 is the euro sign in code page 1252";
  int wide = 0;
  ASSERT_TRUE(GetCharWidthW(dc, 0x20AC, 0x20AC, &wide));
  EXPECT_EQ(wide, euro);
  // Scaled like the placement: 16 px.
  int space = 0;
  ASSERT_TRUE(GetCharWidthA(DcWith("DejaVu Sans", -16), ' ', ' ', &space));
  EXPECT_EQ(space, MulDiv(Advance(' '), 16, em));
}

TEST_F(TextMetricsTest, DoubleByteCodesAreReadInTheFontsCodePage) {
  const int em = face_->units_per_EM;
  // The character set of the font, not a setting of the thread, decides how the A call reads its
  // codes. A code above 0xFF carries the lead byte in its high half: 0x83BF is lead 0x83, trail
  // 0xBF.
  HDC dc = DcWith("DejaVu Sans", -em, SHIFTJIS_CHARSET);
  int alpha = 0;
  ASSERT_TRUE(GetCharWidthA(dc, 0x83BF, 0x83BF, &alpha));
  EXPECT_EQ(alpha, Advance(0x3B1)) << "0x83BF is the Greek alpha in code page 932";
  int loneLead = 0;
  ASSERT_TRUE(GetCharWidthA(dc, 0x83, 0x83, &loneLead));
  FT_Fixed notdef = 0;
  // Glyph 0 is asked for directly, since Advance takes a character and would map it to a glyph
  // first.
  FT_Get_Advance(face_, 0, FT_LOAD_NO_SCALE, &notdef);
  EXPECT_EQ(loneLead, notdef) << "a lead byte alone is no character: glyph 0";
}

TEST_F(TextMetricsTest, TextExtentsAddTheAdvancesAndAnEmptyTextHasNoSize) {
  const int em = face_->units_per_EM;
  HDC dc = DcWith("DejaVu Sans", -em);
  TEXTMETRICW metrics;
  ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32A(dc, "AB", 2, &size));
  EXPECT_EQ(size.cx, Advance('A') + Advance('B'));
  EXPECT_EQ(size.cy, metrics.tmHeight);
  for (int form = 0; form < 2; ++form) {
    // Preset to 7 so that the zeros below must have been written by the call.
    size = SIZE{7, 7};
    // With a count of zero the text is not looked at: the A form gets a null pointer, the W form
    // two characters that must not be measured.
    ASSERT_TRUE(form ? GetTextExtentPoint32W(dc, u"AB", 0, &size) : GetTextExtentPoint32A(dc, nullptr, 0, &size));
    EXPECT_EQ(size.cx, 0) << form;
    EXPECT_EQ(size.cy, 0) << form;
  }
  EXPECT_FALSE(GetTextExtentPoint32A(nullptr, "", 0, &size)) << "still no DC";
}

TEST_F(TextMetricsTest, BadArguments) {
  TEXTMETRICA metrics;
  int widths[2];
  HDC dc = DcWith("DejaVu Sans", -16);
  EXPECT_FALSE(GetTextMetricsA(nullptr, &metrics));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(GetTextMetricsA(dc, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A range whose first character lies after its last is refused rather than taken as empty.
  EXPECT_FALSE(GetCharWidthA(dc, 'B', 'A', widths));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetCharWidthW(dc, 'A', 'B', nullptr));
  // The font behind dc is a live handle, so the refusal must come from the kind of object and not
  // from an unknown value.
  HFONT font = fonts_.back();
  EXPECT_FALSE(GetCharWidthW(reinterpret_cast<HDC>(font), 'A', 'B', widths)) << "a font is no DC";
}

}  // namespace
