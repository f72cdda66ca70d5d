// Questions about DCs and fonts on the GDI stand-in's screen and memory DCs.
#include "support/gdi/DeviceQueries.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_metrics.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

TEST_F(SupportTest, ColourAndMemoryDCsAreTold) {
  const HDC screen = GetDC(nullptr);
  EXPECT_TRUE(IsColorDC(screen));
  EXPECT_FALSE(IsMemoryDC(screen));
  EXPECT_FALSE(IsMonoMemoryDC(screen));
  const HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_TRUE(IsMemoryDC(memory));
  EXPECT_TRUE(IsMonoMemoryDC(memory)) << "a new memory DC holds a monochrome bitmap";
  // Made compatible with the screen on purpose: the memory DC still holds its monochrome bitmap,
  // and a bitmap compatible with that would be monochrome too.
  const HBITMAP colour = CreateCompatibleBitmap(screen, 4, 4);
  SelectObject(memory, colour);
  // The same DC changes its answer with the bitmap selected, so the query has to look at the
  // bitmap and not just at the kind of DC.
  EXPECT_FALSE(IsMonoMemoryDC(memory));
  EXPECT_FALSE(HasPostScriptPassthrough(screen)) << "a raster DC supports no escape";
  EXPECT_FALSE(HasPostScriptPassthrough(nullptr));
  EXPECT_FALSE(HasClipToPathEscape(memory));
  EXPECT_FALSE(IsDbcsFont(screen)) << "not a double-byte system";
  // The colour bitmap is still selected, and GDI does not delete a selected bitmap, so the DC goes
  // first.
  DeleteDC(memory);
  DeleteObject(colour);
  ReleaseDC(nullptr, screen);
}

TEST_F(SupportTest, FontsByPointsAndByFace) {
  const HDC screen = GetDC(nullptr);
  const HFONT font = CreateFontInPoints(screen, TEXT("Arial"), 12);
  ASSERT_NE(font, nullptr);
  LOGFONT described{};
#ifdef UNICODE
  ASSERT_NE(GetObjectW(font, sizeof described, &described), 0);
#else
  ASSERT_NE(GetObjectA(font, sizeof described, &described), 0);
#endif
  // 12 * 96 / 72 is 16; the minus sign asks for character height without internal leading.
  EXPECT_EQ(described.lfHeight, -16) << "12 points at 96 dpi";
  EXPECT_EQ(described.lfCharSet, DEFAULT_CHARSET);
  EXPECT_EQ(GetFontTypeOfFace(TEXT("Liberation Sans")), static_cast<DWORD>(TRUETYPE_FONTTYPE));
  // Zero stands for a face that was not found, so callers can tell it from a TrueType one.
  EXPECT_EQ(GetFontTypeOfFace(TEXT("No Such Face At All")), 0u);

  const HGDIOBJ old = SelectObject(screen, font);
  // No width is negative, so an element the call leaves out stays recognisable.
  int widths[3] = {-1, -1, -1};
  GetTextCharWidths(screen, "iWi", 3, widths, true);
  int w = 0;
  ASSERT_TRUE(GetCharWidthA(screen, 'W', 'W', &w));
  EXPECT_EQ(widths[1], w);
  // Equal letters need equal widths and 'i' must be narrower than 'W', which shows that each width
  // lands at its own character's index.
  EXPECT_EQ(widths[0], widths[2]);
  EXPECT_LT(widths[0], w);
  int wide[2] = {};
  GetTextCharWidthsW(screen, u"Wi", 2, wide);
  // The wide variant has to agree with the narrow one for the same letter and font.
  EXPECT_EQ(wide[0], w);
  SelectObject(screen, old);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
}

// The widths of a run are measured in one call where its characters lie
// close together: they must be those that one call per character gives,
// for spans inside the limit, at it and beyond it, and on a DC with no
// font that can measure.
TEST_F(SupportTest, RunWidthsMatchOneCallPerCharacter) {
  const HDC screen = GetDC(nullptr);
  const HFONT font = CreateFontInPoints(screen, TEXT("Liberation Sans"), 20);
  ASSERT_NE(font, nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  const HGDIOBJ old = SelectObject(screen, font);
  using namespace std::literals;
  // "a" is 0x61, so the run with U+0160 spans 256 characters and the one with U+0161 spans 257.
  // The run from U+0000 to U+FFFF covers all 65536 values; the sv suffix keeps its leading null,
  // which a plain pointer would take as the end. The halves of the surrogate pair are measured as
  // two separate units.
  const std::u16string_view runs[] = {u"W"sv,
                                      u"iWi"sv,
                                      u"the quick brown fox"sv,
                                      u"aaaa"sv,
                                      u"\u00e9t\u00e9 \u00e0 z"sv,
                                      u"a\u0160"sv,
                                      u"a\u0161"sv,
                                      u"A\u4e00B"sv,
                                      u"\0x\uffff"sv,
                                      u"\xd83d\xde00 emoji"sv,
                                      u"\u20ac\u2122\u2013"sv};
  // The font is selected into the screen DC alone; the memory DC keeps its default one, and the
  // null DC stands for a device that cannot be asked.
  for (const HDC dc : {screen, memory, HDC{}}) {
    for (const std::u16string_view run : runs) {
      const int n = static_cast<int>(run.size());
      // The two vectors start differently, so a width that is never written stays -1 and fails the
      // comparison.
      std::vector<int> widths(run.size(), -1), expected(run.size(), 0);
      GetTextCharWidthsW(dc, reinterpret_cast<LPCWSTR>(run.data()), n, widths.data());
      // A failed call counts as width 0, so the run version must also write zeros where a
      // character cannot be measured.
      for (int i = 0; i < n; ++i)
        if (!GetCharWidthW(dc, run[i], run[i], &expected[i])) expected[i] = 0;
      EXPECT_EQ(widths, expected) << "run of " << n << " units, first U+" << std::hex << static_cast<int>(run[0]);
    }
  }
  SelectObject(screen, old);
  // The DCs let go of the font before it is deleted: the old one is selected back into the screen
  // first.
  DeleteDC(memory);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
}

}  // namespace
}  // namespace vqxtest
