// GetGlyphOutline: black boxes, origins, advances, row padding, the grey
// level ranges, turned glyphs and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/error.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/glyph_metrics.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text/font_face.h"
#include "platform/gdi/text_metrics.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/gdi/canvas.h"

namespace {

using vqxtest::Canvas;

MAT2 Identity() {
  MAT2 m{};
  m.eM11 = m.eM22 = FixedFromLong(0x10000);
  return m;
}

class GlyphOutlineTest : public vqxtest::MachineTest {
 protected:
  void SetUp() override {
    vqxtest::MachineTest::SetUp();
    LOGFONTW font = {};
    font.lfHeight = -20;
    std::memcpy(font.lfFaceName, u"DejaVu Sans", sizeof(u"DejaVu Sans"));
    font_ = CreateFontIndirectW(&font);
    old_ = SelectObject(canvas_.dc(), font_);
  }
  void TearDown() override {
    SelectObject(canvas_.dc(), old_);
    DeleteObject(font_);
    vqxtest::MachineTest::TearDown();
  }
  // The bitmap of a character in a format; metrics into *gm.
  std::vector<BYTE> Bitmap(UINT character, UINT format, GLYPHMETRICS* gm, const MAT2& m = Identity()) {
    const DWORD size = GetGlyphOutlineW(canvas_.dc(), character, format, gm, 0, nullptr, &m);
    EXPECT_NE(size, GDI_ERROR);
    if (size == GDI_ERROR || size == 0) return {};
    std::vector<BYTE> bits(size, 0xEE);
    EXPECT_EQ(GetGlyphOutlineW(canvas_.dc(), character, format, gm, size, bits.data(), &m), size);
    return bits;
  }

  Canvas canvas_{8, 8};
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(GlyphOutlineTest, OneBitGlyphHasDwordRowsTopDownAboveTheOrigin) {
  GLYPHMETRICS gm{};
  const std::vector<BYTE> bits = Bitmap(u'H', GGO_BITMAP, &gm);
  // Capital H of DejaVu Sans at 20 pixels: about 15 high, standing on the baseline.
  EXPECT_NEAR(static_cast<int>(gm.gmBlackBoxY), 15, 1);
  EXPECT_EQ(gm.gmptGlyphOrigin.y, static_cast<LONG>(gm.gmBlackBoxY));
  EXPECT_NEAR(gm.gmptGlyphOrigin.x, 2, 1);
  const DWORD stride = (gm.gmBlackBoxX + 31) / 32 * 4;
  ASSERT_EQ(bits.size(), stride * gm.gmBlackBoxY);
  INT advance = 0;
  ASSERT_TRUE(GetCharWidthW(canvas_.dc(), u'H', u'H', &advance));
  EXPECT_EQ(gm.gmCellIncX, advance);
  EXPECT_EQ(gm.gmCellIncY, 0);
  // Every row holds both stems: its first and last black-box pixels are set.
  const UINT last = gm.gmBlackBoxX - 1;
  for (UINT y = 0; y < gm.gmBlackBoxY; ++y) {
    const BYTE* row = bits.data() + y * stride;
    EXPECT_TRUE(row[0] & 0x80) << y;
    EXPECT_TRUE(row[last / 8] & (0x80 >> (last % 8))) << y;
  }
}

TEST_F(GlyphOutlineTest, GreyFormatsKeepToTheirLevels) {
  struct Case {
    UINT format;
    int top;
  } cases[] = {{GGO_GRAY2_BITMAP, 4}, {GGO_GRAY4_BITMAP, 16}, {GGO_GRAY8_BITMAP, 64}};
  for (const Case& c : cases) {
    GLYPHMETRICS gm{};
    const std::vector<BYTE> bits = Bitmap(u'O', c.format, &gm);
    const DWORD stride = (gm.gmBlackBoxX * 8 + 31) / 32 * 4;
    ASSERT_EQ(bits.size(), stride * gm.gmBlackBoxY);
    int highest = 0, between = 0;
    for (UINT y = 0; y < gm.gmBlackBoxY; ++y)
      for (UINT x = 0; x < gm.gmBlackBoxX; ++x) {
        const int level = bits[y * stride + x];
        highest = std::max(highest, level);
        between += level > 0 && level < c.top;
      }
    EXPECT_EQ(highest, c.top) << c.format;
    EXPECT_GT(between, 0) << c.format;  // the curve's edge is grey
  }
}

TEST_F(GlyphOutlineTest, QuarterTurnSwapsTheBlackBox) {
  GLYPHMETRICS upright{}, turned{};
  (void)Bitmap(u'l', GGO_BITMAP, &upright);
  MAT2 quarter{};
  quarter.eM12 = FixedFromLong(0x10000);
  quarter.eM21 = FixedFromLong(-0x10000);
  (void)Bitmap(u'l', GGO_BITMAP, &turned, quarter);
  EXPECT_NEAR(static_cast<int>(turned.gmBlackBoxX), static_cast<int>(upright.gmBlackBoxY), 1);
  EXPECT_NEAR(static_cast<int>(turned.gmBlackBoxY), static_cast<int>(upright.gmBlackBoxX), 1);
  EXPECT_EQ(turned.gmCellIncX, 0);
  EXPECT_EQ(turned.gmCellIncY, upright.gmCellIncX);
}

TEST_F(GlyphOutlineTest, NarrowFormAndGlyphIndexFindTheSameGlyph) {
  GLYPHMETRICS wide{}, narrow{}, indexed{};
  const std::vector<BYTE> a = Bitmap(u'g', GGO_BITMAP, &wide);
  const MAT2 m = Identity();
  const DWORD size = GetGlyphOutlineA(canvas_.dc(), 'g', GGO_BITMAP, &narrow, 0, nullptr, &m);
  ASSERT_EQ(size, a.size());
  std::vector<BYTE> b(size);
  ASSERT_EQ(GetGlyphOutlineA(canvas_.dc(), 'g', GGO_BITMAP, &narrow, size, b.data(), &m), size);
  EXPECT_EQ(a, b);
  WCHAR glyph = 0;
  GCP_RESULTSW placement{};
  placement.lStructSize = sizeof placement;
  placement.lpGlyphs = &glyph;
  placement.nGlyphs = 1;
  ASSERT_NE(GetCharacterPlacementW(canvas_.dc(), u"g", 1, 0, &placement, 0), 0u);
  ASSERT_NE(glyph, 0);
  const std::vector<BYTE> c = Bitmap(glyph, GGO_BITMAP | GGO_GLYPH_INDEX, &indexed);
  EXPECT_EQ(a, c);
  EXPECT_EQ(indexed.gmptGlyphOrigin.y, wide.gmptGlyphOrigin.y);
}

TEST_F(GlyphOutlineTest, SpaceIsEmptyAndBadRequestsFail) {
  GLYPHMETRICS gm{};
  const MAT2 m = Identity();
  EXPECT_EQ(GetGlyphOutlineW(canvas_.dc(), u' ', GGO_GRAY4_BITMAP, &gm, 0, nullptr, &m), 0u);
  EXPECT_EQ(gm.gmBlackBoxX, 1u);
  EXPECT_EQ(gm.gmBlackBoxY, 1u);
  EXPECT_GT(gm.gmCellIncX, 0);

  const DWORD size = GetGlyphOutlineW(canvas_.dc(), u'H', GGO_BITMAP, &gm, 0, nullptr, &m);
  ASSERT_NE(size, GDI_ERROR);
  std::vector<BYTE> small(size - 1);
  SetLastError(0);
  EXPECT_EQ(GetGlyphOutlineW(canvas_.dc(), u'H', GGO_BITMAP, &gm, size - 1, small.data(), &m), GDI_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetGlyphOutlineW(canvas_.dc(), u'H', GGO_BITMAP, &gm, 0, nullptr, nullptr), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutlineW(canvas_.dc(), u'H', 3, &gm, 0, nullptr, &m), GDI_ERROR);  // outlines: not given
  EXPECT_EQ(GetGlyphOutlineW(nullptr, u'H', GGO_BITMAP, &gm, 0, nullptr, &m), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutlineW(canvas_.dc(), u'H', GGO_METRICS, &gm, 0, nullptr, &m), 0u);
  EXPECT_GT(gm.gmBlackBoxY, 1u);
}

// A glyph is rendered whole to be handed out: one of a hundred million
// pixels (a damaged job's size) is refused rather than rendered, while a
// large one of sane size is not.
TEST_F(GlyphOutlineTest, AGlyphTooLargeToRenderIsRefused) {
  GLYPHMETRICS gm{};
  MAT2 m = Identity();
  m.eM11 = m.eM22 = FixedFromLong(100 << 16);  // a 2000-pixel em
  const DWORD large = GetGlyphOutlineW(canvas_.dc(), u'H', GGO_BITMAP, &gm, 0, nullptr, &m);
  ASSERT_NE(large, GDI_ERROR);
  EXPECT_GT(gm.gmBlackBoxY, 1000u);
  m.eM11 = m.eM22 = FixedFromLong(800 << 16);  // a 16000-pixel em
  EXPECT_EQ(GetGlyphOutlineW(canvas_.dc(), u'H', GGO_BITMAP, &gm, 0, nullptr, &m), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutlineW(canvas_.dc(), u'H', GGO_GRAY8_BITMAP, &gm, 0, nullptr, &m), GDI_ERROR);
}

TEST_F(GlyphOutlineTest, TheDcsMappingIsReadAtEveryCall) {
  // The same matrix under another mapping asks for another size: twice
  // the device units a logical unit gives twice the glyph, and going back
  // gives the first glyph again.
  GLYPHMETRICS plain{}, doubled{}, again{};
  const std::vector<BYTE> first = Bitmap(u'H', GGO_BITMAP, &plain);
  SetMapMode(canvas_.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(canvas_.dc(), 1, 1, nullptr);
  SetViewportExtEx(canvas_.dc(), 2, 2, nullptr);
  (void)Bitmap(u'H', GGO_BITMAP, &doubled);
  SetMapMode(canvas_.dc(), MM_TEXT);
  EXPECT_EQ(Bitmap(u'H', GGO_BITMAP, &again), first);
  EXPECT_NEAR(static_cast<int>(doubled.gmBlackBoxY), 2 * static_cast<int>(plain.gmBlackBoxY), 2);
  EXPECT_NEAR(doubled.gmCellIncX, 2 * plain.gmCellIncX, 2);
  EXPECT_EQ(again.gmBlackBoxY, plain.gmBlackBoxY);
}

TEST_F(GlyphOutlineTest, GlyphsAskedAgainAcrossManyStrikesComeBackTheSame) {
  // Glyphs are cached by strike (size and transform) and glyph. Asked at
  // more strikes than are kept, first in one order and then again in
  // another (so that the cache is emptied and refilled between), every
  // bitmap and its metrics come back as first given, and a bigger strike
  // gives a taller glyph (no strike is served another's glyphs).
  struct Request {
    LONG scale;  // 16.16
    UINT character;
    UINT format;
  };
  std::vector<Request> requests;
  for (int i = 0; i < 2 * static_cast<int>(platform::FontFace::kCachedStrikes); ++i)
    for (UINT character : {u'H', u'g'})
      for (UINT format : {GGO_BITMAP, GGO_GRAY8_BITMAP})
        requests.push_back(Request{0x10000 + i * 0x1000, character, format});
  const auto ask = [&](const Request& r, GLYPHMETRICS* gm) {
    MAT2 m{};
    m.eM11 = m.eM22 = FixedFromLong(r.scale);
    return Bitmap(r.character, r.format, gm, m);
  };
  struct Answer {
    GLYPHMETRICS metrics;
    std::vector<BYTE> bits;
  };
  std::vector<Answer> first(requests.size());
  for (size_t i = 0; i < requests.size(); ++i) first[i].bits = ask(requests[i], &first[i].metrics);
  for (size_t k = 0; k < requests.size(); ++k) {
    const size_t i = (k * 7) % requests.size();  // 7 is prime to the count: every request once
    GLYPHMETRICS gm{};
    EXPECT_EQ(ask(requests[i], &gm), first[i].bits) << i;
    EXPECT_EQ(std::memcmp(&gm, &first[i].metrics, sizeof gm), 0) << i;
  }
  // Four requests a strike: 32 back is half the em smaller.
  for (size_t i = 32; i < requests.size(); ++i)
    EXPECT_GT(first[i].metrics.gmBlackBoxY, first[i - 32].metrics.gmBlackBoxY) << i;
}

}  // namespace

namespace {

TEST(PackCoverageBitsTest, EightAtATimeGivesTheBitOfEachPixel) {
  // Every width from 1 to 41 (whole bytes, partial last bytes), from an
  // odd address, on coverage around the threshold and at both ends.
  const BYTE levels[] = {0, 1, 127, 128, 129, 200, 254, 255};
  std::vector<BYTE> coverage(1 + 41);
  unsigned seed = 12345;
  for (size_t i = 0; i < coverage.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    coverage[i] = levels[(seed >> 16) % 8];
  }
  for (int width = 1; width <= 41; ++width) {
    const BYTE* row = coverage.data() + 1;
    std::vector<BYTE> expected((width + 7) / 8, 0), packed((width + 7) / 8 + 1, 0xA5);
    for (int x = 0; x < width; ++x)
      if (row[x] >= 128) expected[x / 8] = static_cast<BYTE>(expected[x / 8] | (0x80 >> (x % 8)));
    platform::PackCoverageBits(row, width, packed.data());
    EXPECT_EQ(std::vector<BYTE>(packed.begin(), packed.end() - 1), expected) << width;
    EXPECT_EQ(packed.back(), 0xA5) << "nothing beyond the row's bytes, width " << width;
  }
}

}  // namespace
