// Regions and clipping: combining, polygon regions, the clip calls' rules,
// and clip paths.
#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/regions.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/gdi/canvas.h"

namespace {

using vqxtest::Canvas;

class RegionTest : public vqxtest::MachineTest {};

// Counts the region's pixels over -1..size both ways, one more than the expected area on each
// side, so a region that spills over an edge changes the count. For size 6 that is 8 x 8 = 64
// points.
int CountIn(HRGN region, int size) {
  int count = 0;
  for (int y = -1; y <= size; ++y)
    for (int x = -1; x <= size; ++x) count += PtInRegion(region, x, y) ? 1 : 0;
  return count;
}

TEST_F(RegionTest, CombineModes) {
  // Two 4 x 4 squares share a 2 x 2 corner: AND keeps 4 pixels, OR has 16 + 16 - 4 = 28, XOR 28 -
  // 4 = 24, DIFF 16 - 4 = 12, and COPY takes the first square alone. kind is what CombineRgn
  // returns, box the bounding rectangle.
  struct Case {
    int mode;
    int kind;
    int pixels;
    RECT box;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, 4, {2, 2, 4, 4}},   {RGN_OR, COMPLEXREGION, 28, {0, 0, 6, 6}},
      {RGN_XOR, COMPLEXREGION, 24, {0, 0, 6, 6}}, {RGN_DIFF, COMPLEXREGION, 12, {0, 0, 4, 4}},
      {RGN_COPY, SIMPLEREGION, 16, {0, 0, 4, 4}},
  };
  for (const Case& c : cases) {
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), result = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(result, a, b, c.mode), c.kind) << c.mode;
    EXPECT_EQ(CountIn(result, 6), c.pixels) << c.mode;
    RECT box;
    GetRgnBox(result, &box);
    EXPECT_EQ(box.left, c.box.left);
    EXPECT_EQ(box.right, c.box.right);
    EXPECT_EQ(box.bottom, c.box.bottom) << c.mode;
    // The destination may be a source.
    EXPECT_EQ(CombineRgn(a, a, b, c.mode), c.kind);
    EXPECT_TRUE(EqualRgn(a, result));
    DeleteObject(a), DeleteObject(b), DeleteObject(result);
  }
  // Left equals right, so the region has no pixels although its height is 4.
  HRGN empty = CreateRectRgn(5, 5, 5, 9);
  RECT box;
  EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
  EXPECT_EQ(OffsetRgn(empty, 1, 1), NULLREGION);
  // 99 is no combine mode, and even empty operands do not make it pass.
  EXPECT_EQ(CombineRgn(empty, empty, empty, 99), ERROR);
  DeleteObject(empty);
}

TEST_F(RegionTest, PolygonRegionsHoldThePixelsWhoseCentresAreInside) {
  // A right triangle with legs of 4: rows of 4, 3, 2, 1 pixels.
  const POINT triangle[] = {{0, 0}, {4, 0}, {0, 4}};
  HRGN region = CreatePolygonRgn(triangle, 3, ALTERNATE);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(CountIn(region, 5), 10);
  // The centre of pixel (3, 0) is (3.5, 0.5), exactly on the slanted side x + y = 4, and counts as
  // inside; that of (3, 1) adds up to 5 and is out.
  EXPECT_TRUE(PtInRegion(region, 3, 0));
  EXPECT_FALSE(PtInRegion(region, 3, 1));
  DeleteObject(region);
  // A single point encloses nothing, and in the next call 7 is neither ALTERNATE nor WINDING; both
  // give null.
  EXPECT_EQ(CreatePolygonRgn(triangle, 1, ALTERNATE), nullptr);
  EXPECT_EQ(CreatePolygonRgn(triangle, 3, 7), nullptr);
}

TEST_F(RegionTest, ClipRules) {
  Canvas canvas(8, 8);
  HDC dc = canvas.dc();
  HRGN probe = CreateRectRgn(1, 1, 2, 2);
  // No clip: 0, and the region is left as it was.
  EXPECT_EQ(GetClipRgn(dc, probe), 0);
  EXPECT_TRUE(PtInRegion(probe, 1, 1));
  // RGN_AND without a clip gives the region itself.
  HRGN square = CreateRectRgn(2, 2, 6, 6);
  EXPECT_EQ(ExtSelectClipRgn(dc, square, RGN_AND), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(dc, probe), 1);
  EXPECT_TRUE(EqualRgn(probe, square));
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.right, 6);
  // The selected region is a copy: changing it changes nothing.
  OffsetRgn(square, 100, 100);
  // The blit covers the whole surface, so only the clip decides what turns black: pixels 2 to 5
  // each way. (6, 6) stays white because right and bottom edges are exclusive.
  PatBlt(dc, 0, 0, 8, 8, BLACKNESS);
  EXPECT_EQ(canvas.Pixel(2, 2), 0u);
  EXPECT_EQ(canvas.Pixel(1, 1), 0xFFFFFFu);
  EXPECT_EQ(canvas.Pixel(6, 6), 0xFFFFFFu);
  // An empty region clips everything; null removes the clip.
  HRGN empty = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(SelectClipRgn(dc, empty), NULLREGION);
  PatBlt(dc, 0, 0, 8, 8, WHITENESS);
  // Still black from the blit before, since nothing of the white one got through.
  EXPECT_EQ(canvas.Pixel(2, 2), 0u);
  SelectClipRgn(dc, nullptr);
  EXPECT_EQ(GetClipRgn(dc, probe), 0);
  // Without a clip this paints the whole surface white again, the state the next checks start
  // from.
  PatBlt(dc, 0, 0, 8, 8, WHITENESS);
  EXPECT_EQ(canvas.Pixel(2, 2), 0xFFFFFFu);
  // Excluding and intersecting rectangles.
  IntersectClipRect(dc, 0, 0, 4, 8);
  // The clip was columns 0 to 3; taking out rows 0 to 3 leaves rows 4 to 7. So (1, 5) is drawn,
  // (1, 1) was excluded and (5, 5) never was in the intersection.
  ExcludeClipRect(dc, 0, 0, 4, 4);
  PatBlt(dc, 0, 0, 8, 8, BLACKNESS);
  EXPECT_EQ(canvas.Pixel(1, 1), 0xFFFFFFu);
  EXPECT_EQ(canvas.Pixel(1, 5), 0u);
  EXPECT_EQ(canvas.Pixel(5, 5), 0xFFFFFFu);
  EXPECT_TRUE(PtVisible(dc, 1, 5));
  EXPECT_FALSE(PtVisible(dc, 5, 5));
  DeleteObject(probe), DeleteObject(square), DeleteObject(empty);
}

TEST_F(RegionTest, ClipPathsAndPathRegions) {
  Canvas canvas(10, 10);
  HDC dc = canvas.dc();
  BeginPath(dc);
  const POINT triangle[] = {{0, 0}, {8, 0}, {0, 8}};
  // Between BeginPath and EndPath the figure is recorded instead of drawn.
  Polygon(dc, triangle, 3);
  EndPath(dc);
  ASSERT_TRUE(SelectClipPath(dc, RGN_AND));
  PatBlt(dc, 0, 0, 10, 10, BLACKNESS);
  canvas.Picture("clip-path");
  EXPECT_EQ(canvas.Pixel(1, 1), 0u);
  // The centre (7.5, 0.5) lies on the side x + y = 8 and is inside, as for polygon regions.
  EXPECT_EQ(canvas.Pixel(7, 0), 0u);
  EXPECT_EQ(canvas.Pixel(7, 7), 0xFFFFFFu);
  SelectClipRgn(dc, nullptr);
  BeginPath(dc);
  Rectangle(dc, 1, 1, 4, 4);
  EndPath(dc);
  HRGN region = PathToRegion(dc);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(CountIn(region, 10), 4);     // pixels 1 and 2 each way: the figure runs through 1..3
  EXPECT_EQ(PathToRegion(dc), nullptr);  // the path is gone
  DeleteObject(region);
}

// The steps build on each other: the frame blackens a ring one pixel wide, the inversion swaps
// ring and inside, and the fill makes both white again. Reordering them changes the expected
// pixels.
TEST_F(RegionTest, FillPaintFrameAndInvertRegions) {
  Canvas canvas(6, 6);
  HDC dc = canvas.dc();
  HRGN region = CreateRectRgn(1, 1, 5, 5);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(FrameRgn(dc, region, black, 1, 1));
  EXPECT_EQ(canvas.Pixel(1, 1), 0u);
  EXPECT_EQ(canvas.Pixel(2, 2), 0xFFFFFFu);
  ASSERT_TRUE(InvertRgn(dc, region));
  EXPECT_EQ(canvas.Pixel(1, 1), 0xFFFFFFu);
  EXPECT_EQ(canvas.Pixel(2, 2), 0u);
  EXPECT_EQ(canvas.Pixel(0, 0), 0xFFFFFFu);
  ASSERT_TRUE(FillRgn(dc, region, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
  EXPECT_EQ(canvas.Pixel(2, 2), 0xFFFFFFu);
  SelectObject(dc, black);
  // PaintRgn takes the DC's brush and ROP2, where FillRgn was handed its brush. R2_NOT ignores the
  // brush colour and inverts the destination, so white becomes black.
  SetROP2(dc, R2_NOT);
  ASSERT_TRUE(PaintRgn(dc, region));
  EXPECT_EQ(canvas.Pixel(3, 3), 0u);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(region);
}

}  // namespace
