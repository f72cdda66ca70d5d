// Text output: glyphs where the font puts them, backgrounds, clipping,
// widths, escapement, grey levels and glyph outlines in paths.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/error.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_out.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/gdi/canvas.h"

namespace {

using vqxtest::Canvas;

class TextOutTest : public vqxtest::MachineTest {
 protected:
  // The caller owns the font and must deselect it before deleting it. Without antialiasing, the
  // default here, a glyph pixel is either the text colour or untouched, which lets tests compare
  // exact colours. The escapement is in tenths of a degree. The size copied into the face name
  // includes the terminator.
  HFONT Font(LONG height, LONG escapement = 0, BYTE quality = NONANTIALIASED_QUALITY, bool underline = false) {
    LOGFONTW font = {};
    font.lfHeight = height;
    font.lfEscapement = escapement;
    font.lfQuality = quality;
    font.lfUnderline = underline;
    std::memcpy(font.lfFaceName, u"DejaVu Sans", sizeof(u"DejaVu Sans"));
    return CreateFontIndirectW(&font);
  }
};

// The bounds of the pixels that are not white; false when there are none.
bool InkBounds(const Canvas& canvas, RECT* box) {
  // The box starts inside out, with left and top at the canvas size and right and bottom at -1, so
  // the first ink pixel sets all four sides. It stays that way when there is no ink. Unlike the
  // usual RECT, right and bottom name the last ink pixel itself.
  bool any = false;
  *box = RECT{canvas.width(), canvas.height(), -1, -1};
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (canvas.Pixel(x, y) != 0xFFFFFF) {
        any = true;
        // std::min and std::max need both arguments of one type, hence the explicit LONG for the
        // int coordinates.
        box->left = std::min<LONG>(box->left, x), box->top = std::min<LONG>(box->top, y);
        box->right = std::max<LONG>(box->right, x), box->bottom = std::max<LONG>(box->bottom, y);
      }
  return any;
}

TEST_F(TextOutTest, GlyphsSitOnTheBaselineInTheTextColour) {
  Canvas canvas(80, 40);
  HFONT font = Font(-20);
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  SetBkMode(canvas.dc(), TRANSPARENT);
  // With TA_BASELINE the y passed to TextOutW is the baseline, not the top of the cell. The
  // letters stand on it, so for y = 30 their last row is 29.
  SetTextAlign(canvas.dc(), TA_BASELINE);
  SetTextColor(canvas.dc(), RGB(0, 0, 255));
  ASSERT_TRUE(TextOutW(canvas.dc(), 10, 30, u"HH", 2));
  canvas.Picture("text-baseline");
  RECT ink;
  ASSERT_TRUE(InkBounds(canvas, &ink));
  // Capital H of DejaVu Sans at 20 pixels: about 15 high, resting on row 29.
  EXPECT_EQ(ink.bottom, 29);
  EXPECT_NEAR(ink.top, 30 - 15, 1);
  // The H begins about two pixels right of the text position because of the empty space at the
  // left of its glyph.
  EXPECT_NEAR(ink.left, 10 + 2, 1);
  for (int y = ink.top; y <= ink.bottom; ++y)
    for (int x = ink.left; x <= ink.right; ++x) {
      const COLORREF c = canvas.Pixel(x, y);
      EXPECT_TRUE(c == 0xFFFFFF || c == RGB(0, 0, 255)) << x << "," << y;  // one-bit glyphs
    }
  // The font is taken out of the DC before it is deleted; a font still selected would not be
  // freed.
  SelectObject(canvas.dc(), old);
  DeleteObject(font);
}

TEST_F(TextOutTest, WidthsPlaceEachCharacter) {
  Canvas canvas(100, 30);
  HFONT font = Font(-16);
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  // Each entry is the distance from one character's origin to the next. The last one, 10, moves
  // nothing visible because no character follows.
  const INT widths[] = {40, 40, 10};
  ASSERT_TRUE(ExtTextOutW(canvas.dc(), 0, 0, 0, nullptr, u"lll", 3, widths));
  // The three bars of 'l' start 40 pixels apart.
  std::vector<int> starts;
  // A bar starts at a column that has black pixels when the column to its left has none. A bar two
  // pixels wide therefore counts once, and the 40 pixel steps keep neighbouring bars apart.
  for (int x = 0; x < 100; ++x) {
    bool inkHere = false, inkBefore = false;
    for (int y = 0; y < 30; ++y) {
      inkHere = inkHere || canvas.Pixel(x, y) == 0;
      inkBefore = inkBefore || (x > 0 && canvas.Pixel(x - 1, y) == 0);
    }
    if (inkHere && !inkBefore) starts.push_back(x);
  }
  // This has to stop the test on a mismatch, because the next lines index three entries.
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[1] - starts[0], 40);
  EXPECT_EQ(starts[2] - starts[1], 40);
  SelectObject(canvas.dc(), old);
  DeleteObject(font);
}

TEST_F(TextOutTest, OpaqueBackgroundsAndClipping) {
  Canvas canvas(60, 30);
  HDC dc = canvas.dc();
  HFONT font = Font(-16);
  HGDIOBJ old = SelectObject(dc, font);
  // The background mode is left at the DC's default, OPAQUE, which the cell checks further down
  // depend on.
  SetBkColor(dc, RGB(0, 255, 0));
  // ETO_OPAQUE fills the rectangle even with no text.
  RECT rect{2, 2, 8, 6};
  // The right and bottom edges are excluded: {2, 2, 8, 6} covers columns 2 to 7 and rows 2 to 5,
  // so (8, 6) stays white.
  ASSERT_TRUE(ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, u"", 0, nullptr));
  EXPECT_EQ(canvas.Pixel(2, 2), RGB(0, 255, 0));
  EXPECT_EQ(canvas.Pixel(8, 6), 0xFFFFFFu);
  canvas.Fill(0xFFFFFF);
  // The OPAQUE mode fills the cell: ascent plus descent high, the advance wide.
  TEXTMETRICW metrics;
  ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
  int width = 0;
  ASSERT_TRUE(GetCharWidthW(dc, 'x', 'x', &width));
  // The default alignment puts the top left corner of the cell at (5, 5). The last background
  // column is then 5 + width - 1, and the one after it must be white.
  ASSERT_TRUE(TextOutW(dc, 5, 5, u"x", 1));
  EXPECT_EQ(canvas.Pixel(5, 5), RGB(0, 255, 0));
  EXPECT_EQ(canvas.Pixel(5 + width - 1, 5 + metrics.tmHeight - 1), RGB(0, 255, 0));
  EXPECT_EQ(canvas.Pixel(5 + width, 5), 0xFFFFFFu);
  EXPECT_EQ(canvas.Pixel(5, 5 + metrics.tmHeight), 0xFFFFFFu);
  // ETO_CLIPPED keeps glyphs and cell inside the rectangle.
  canvas.Fill(0xFFFFFF);
  // Three W's at this size are far wider than the six columns from 2 to 7, so without clipping
  // both ink and background would cross column 8.
  RECT clip{0, 0, 8, 30};
  ASSERT_TRUE(ExtTextOutW(dc, 2, 2, ETO_CLIPPED, &clip, u"WWW", 3, nullptr));
  canvas.Picture("text-clipped");
  for (int y = 0; y < 30; ++y)
    for (int x = 8; x < 60; ++x) ASSERT_EQ(canvas.Pixel(x, y), 0xFFFFFFu) << x << "," << y;
  // Shows that something was drawn at all; an empty canvas would pass the loop above.
  EXPECT_EQ(canvas.Pixel(2, 2), RGB(0, 255, 0));
  SelectObject(dc, old);
  DeleteObject(font);
}

TEST_F(TextOutTest, EscapementTurnsTheBaseline) {
  Canvas canvas(60, 120);
  // 900 tenths of a degree is a quarter turn counterclockwise, so the text runs up the canvas.
  HFONT font = Font(-16, 900);
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  SetBkMode(canvas.dc(), TRANSPARENT);
  SetTextAlign(canvas.dc(), TA_BASELINE);
  // Five letters make the run several times longer than the letters are high, which the two to one
  // comparison below needs.
  ASSERT_TRUE(TextOutW(canvas.dc(), 30, 110, u"HHHHH", 5));
  canvas.Picture("text-escapement");
  RECT ink;
  ASSERT_TRUE(InkBounds(canvas, &ink));
  // Upwards from the start: taller than wide, above it, and left of the
  // baseline (the glyphs' tops point left).
  EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
  EXPECT_LE(ink.bottom, 110);
  EXPECT_LE(ink.right, 30);
  SelectObject(canvas.dc(), old);
  DeleteObject(font);
}

TEST_F(TextOutTest, AntialiasedQualityBlendsGreyAndUnderlines) {
  Canvas canvas(60, 30);
  HFONT font = Font(-18, 0, ANTIALIASED_QUALITY, true);
  HGDIOBJ old = SelectObject(canvas.dc(), font);
  SetBkMode(canvas.dc(), TRANSPARENT);
  SetTextAlign(canvas.dc(), TA_BASELINE);
  ASSERT_TRUE(TextOutW(canvas.dc(), 2, 20, u"ov", 2));
  canvas.Picture("text-grey");
  int greys = 0;
  // Only rows above the baseline at 20 are searched, so the underline cannot add to the count. A
  // grey is any colour other than pure black and pure white.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      const COLORREF c = canvas.Pixel(x, y);
      if (c != 0 && c != 0xFFFFFF) ++greys;
    }
  EXPECT_GT(greys, 5);
  // The underline is a solid black run below the baseline.
  bool underline = false;
  // Both columns must be black in the same row. That asks for one line reaching under both
  // letters, not for stray pixels of a glyph.
  for (int y = 20; y < 26; ++y) underline = underline || (canvas.Pixel(4, y) == 0 && canvas.Pixel(15, y) == 0);
  EXPECT_TRUE(underline);
  SelectObject(canvas.dc(), old);
  DeleteObject(font);
}

TEST_F(TextOutTest, TextInAPathAddsGlyphOutlines) {
  Canvas canvas(40, 30);
  HDC dc = canvas.dc();
  HFONT font = Font(-20);
  HGDIOBJ old = SelectObject(dc, font);
  // Until EndPath, TextOutW adds the outline of the glyph to the path of the DC instead of
  // painting it.
  BeginPath(dc);
  ASSERT_TRUE(TextOutW(dc, 5, 5, u"O", 1));
  EndPath(dc);
  EXPECT_EQ(canvas.Pixel(10, 15), 0xFFFFFFu);  // nothing drawn yet
  // With a count of 0 GetPath copies nothing and returns the number of points, so null arrays are
  // allowed.
  const int points = GetPath(dc, nullptr, nullptr, 0);
  EXPECT_GT(points, 8);
  // FillPath paints with the selected brush, which must be black to show as ink on the white
  // canvas.
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(FillPath(dc));
  RECT ink;
  ASSERT_TRUE(InkBounds(canvas, &ink));
  EXPECT_GT(ink.right - ink.left, 8);
  // The counter of the O is a hole.
  EXPECT_EQ(canvas.Pixel((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2), 0xFFFFFFu);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, old);
  DeleteObject(font);
}

TEST_F(TextOutTest, AnsiTextFollowsTheFontCodePage) {
  // Two canvases of one size let the whole pictures be compared, so position and spacing must
  // agree as well as the glyphs.
  Canvas wide(40, 30), narrow(40, 30);
  // Font leaves the character set at zero, ANSI_CHARSET, so the A call below reads 0xE9 as e acute
  // and 0x80 as the euro sign.
  HFONT font = Font(-16);
  HGDIOBJ oldWide = SelectObject(wide.dc(), font);
  HGDIOBJ oldNarrow = SelectObject(narrow.dc(), font);
  ASSERT_TRUE(TextOutW(wide.dc(), 2, 2, u"\u00e9\u20ac", 2));
  ASSERT_TRUE(TextOutA(narrow.dc(), 2, 2, "\xe9\x80", 2));  // code page 1252
  EXPECT_EQ(wide.Rows(vqxtest::kBlackWhite), narrow.Rows(vqxtest::kBlackWhite));
  // A count of -1 is an error here, not a request to measure up to the terminator.
  EXPECT_FALSE(TextOutA(narrow.dc(), 0, 0, "x", -1));
  // One font is selected in two DCs, and both must let go of it before it can be deleted.
  SelectObject(wide.dc(), oldWide);
  SelectObject(narrow.dc(), oldNarrow);
  DeleteObject(font);
}

}  // namespace
