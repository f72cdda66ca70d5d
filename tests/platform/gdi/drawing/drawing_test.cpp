// Pens, brushes, shapes and paths, compared pixel by pixel with pictures
// worked out by hand on small surfaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text_out.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/gdi/canvas.h"

namespace {

using Rows = std::vector<std::string>;
using vqxtest::Canvas;
using vqxtest::kBlackWhite;

class DrawingTest : public vqxtest::MachineTest {};

const COLORREF kGrey = RGB(128, 128, 128);
const std::map<COLORREF, char> kThree = {{0x000000, '#'}, {0xFFFFFF, '.'}, {kGrey, 'o'}};
const LOGBRUSH kBlackSolid{BS_SOLID, 0, 0};

Rows FirstRows(const Canvas& canvas, size_t count) {
  Rows rows = canvas.Rows(kBlackWhite);
  rows.resize(count);
  return rows;
}

// Selects a pen and a brush for the scope of a test and deletes them.
struct Tools {
  Tools(HDC dc, HPEN pen, HBRUSH brush) : dc_(dc), pen_(pen), brush_(brush) {
    if (pen) SelectObject(dc, pen);
    if (brush) SelectObject(dc, brush);
  }
  ~Tools() {
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    SelectObject(dc_, GetStockObject(WHITE_BRUSH));
    if (pen_) DeleteObject(pen_);
    if (brush_) DeleteObject(brush_);
  }
  HDC dc_;
  HPEN pen_;
  HBRUSH brush_;
};

TEST_F(DrawingTest, RectangleExcludesRightAndBottomAndPaintsEachPixelOnce) {
  Canvas canvas(8, 8);
  Tools tools(canvas.dc(), nullptr, CreateSolidBrush(kGrey));
  Rectangle(canvas.dc(), 1, 1, 6, 6);
  canvas.Picture("rectangle");
  const Rows expected = {"........", ".#####..", ".#ooo#..", ".#ooo#..",
                         ".#ooo#..", ".#####..", "........", "........"};
  EXPECT_EQ(canvas.Rows(kThree), expected);
  // The null pen leaves a fill one pixel narrower and lower.
  canvas.Fill(0xFFFFFF);
  SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
  Rectangle(canvas.dc(), 1, 1, 6, 6);
  const Rows filled = {"........", ".oooo...", ".oooo...", ".oooo...", ".oooo...", "........", "........", "........"};
  EXPECT_EQ(canvas.Rows(kThree), filled);
}

TEST_F(DrawingTest, XorRectangleOnSixteenBySixteen) {
  // An XOR pen and brush over a checkerboard: pen and brush each invert
  // their own pixels once (no pixel twice), and a second pass restores all.
  Canvas canvas(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) SetPixel(canvas.dc(), x, y, (x + y) % 2 ? 0x000000 : 0xFFFFFF);
  const Rows before = canvas.Rows(kBlackWhite);
  Tools tools(canvas.dc(), CreatePen(PS_SOLID, 1, 0xFFFFFF), CreateSolidBrush(0xFFFFFF));
  SetROP2(canvas.dc(), R2_XORPEN);
  Rectangle(canvas.dc(), 2, 3, 14, 12);
  canvas.Picture("xor16");
  const Rows after = canvas.Rows(kBlackWhite);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool inside = x >= 2 && x <= 13 && y >= 3 && y <= 11;
      const char flipped = before[y][x] == '#' ? '.' : '#';
      EXPECT_EQ(after[y][x], inside ? flipped : before[y][x]) << x << "," << y;
    }
  Rectangle(canvas.dc(), 2, 3, 14, 12);
  EXPECT_EQ(canvas.Rows(kBlackWhite), before);
}

TEST_F(DrawingTest, HatchedFillFollowsTheBrushOriginAndBackgroundMode) {
  Canvas canvas(10, 10);
  Tools tools(canvas.dc(), nullptr, CreateHatchBrush(HS_CROSS, 0x000000));
  SetBkColor(canvas.dc(), kGrey);
  RECT all{0, 0, 10, 10};
  SetBrushOrgEx(canvas.dc(), 2, 3, nullptr);
  FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetCurrentObject(canvas.dc(), OBJ_BRUSH)));
  canvas.Picture("hatch");
  // Lines on row 3 and column 2 (the origin), 8 apart; gaps in the
  // background colour (fills are opaque).
  Rows expected;
  for (int y = 0; y < 10; ++y) {
    std::string row;
    for (int x = 0; x < 10; ++x) row.push_back(y % 8 == 3 || x % 8 == 2 ? '#' : 'o');
    expected.push_back(row);
  }
  EXPECT_EQ(canvas.Rows(kThree), expected);
  // A shape in the TRANSPARENT mode leaves the gaps alone.
  canvas.Fill(0xFFFFFF);
  SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
  SetBkMode(canvas.dc(), TRANSPARENT);
  SetBrushOrgEx(canvas.dc(), 0, 0, nullptr);
  Rectangle(canvas.dc(), 0, 0, 11, 11);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(canvas.Pixel(x, y), y % 8 == 0 || x % 8 == 0 ? 0u : 0xFFFFFFu) << x << "," << y;
}

TEST_F(DrawingTest, DiagonalHatchesRunCornerToCorner) {
  struct Case {
    int hatch;
    bool (*line)(int x, int y);
  } cases[] = {
      {HS_HORIZONTAL, [](int, int y) { return y == 0; }},
      {HS_VERTICAL, [](int x, int) { return x == 0; }},
      {HS_FDIAGONAL, [](int x, int y) { return x == y; }},
      {HS_BDIAGONAL, [](int x, int y) { return x + y == 7; }},
      {HS_DIAGCROSS, [](int x, int y) { return x == y || x + y == 7; }},
  };
  for (const Case& c : cases) {
    Canvas canvas(8, 8);
    HBRUSH brush = CreateHatchBrush(c.hatch, 0);
    RECT all{0, 0, 8, 8};
    FillRect(canvas.dc(), &all, brush);
    DeleteObject(brush);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(canvas.Pixel(x, y), c.line(x, y) ? 0u : 0xFFFFFFu) << "hatch " << c.hatch << " at " << x << "," << y;
  }
}

TEST_F(DrawingTest, DashedCosmeticLineLeavesOutItsLastPixel) {
  Canvas canvas(48, 1);
  Tools tools(canvas.dc(), CreatePen(PS_DASH, 0, 0x000000), nullptr);
  SetBkColor(canvas.dc(), kGrey);
  MoveToEx(canvas.dc(), 0, 0, nullptr);
  LineTo(canvas.dc(), 40, 0);
  canvas.Picture("dashed-line");
  // Dashes of 18, gaps of 6 in the background colour (OPAQUE), the last
  // pixel (40) not drawn.
  const std::string expected = std::string(18, '#') + std::string(6, 'o') + std::string(16, '#') + std::string(8, '.');
  EXPECT_EQ(canvas.Rows(kThree)[0], expected);
  canvas.Fill(0xFFFFFF);
  SetBkMode(canvas.dc(), TRANSPARENT);
  MoveToEx(canvas.dc(), 0, 0, nullptr);
  LineTo(canvas.dc(), 40, 0);
  EXPECT_EQ(canvas.Rows(kThree)[0],
            std::string(18, '#') + std::string(6, '.') + std::string(16, '#') + std::string(8, '.'));
}

TEST_F(DrawingTest, FarOffDashedLinesKeepTheirStyle) {
  // A dashed line from far left: its dashes fall where the whole line
  // would put them (24 pixels a period; 1,000,016 = 8 mod 24).
  Canvas far(24, 1), near(24, 1);
  for (Canvas* canvas : {&far, &near}) SelectObject(canvas->dc(), CreatePen(PS_DASH, 0, 0));
  MoveToEx(far.dc(), -1000016, 0, nullptr);
  LineTo(far.dc(), 100, 0);
  MoveToEx(near.dc(), -8, 0, nullptr);
  LineTo(near.dc(), 100, 0);
  EXPECT_EQ(far.Rows(kBlackWhite), near.Rows(kBlackWhite));
  EXPECT_EQ(near.Rows(kBlackWhite)[0], std::string(10, '#') + std::string(6, '.') + std::string(8, '#'));
  for (Canvas* canvas : {&far, &near}) DeleteObject(SelectObject(canvas->dc(), GetStockObject(BLACK_PEN)));
}

TEST_F(DrawingTest, CosmeticLinesByBresenham) {
  struct Case {
    POINT from, to;
    Rows picture;
  } cases[] = {
      {{0, 0}, {4, 2}, {"##...", "..##.", "....."}},
      {{4, 0}, {0, 0}, {".####", ".....", "....."}},
      {{0, 2}, {0, 0}, {".....", "#....", "#...."}},
      {{0, 0}, {3, 3}, {"#....", ".#...", "..#.."}},
  };
  for (const Case& c : cases) {
    Canvas canvas(5, 3);
    MoveToEx(canvas.dc(), c.from.x, c.from.y, nullptr);
    LineTo(canvas.dc(), c.to.x, c.to.y);
    EXPECT_EQ(canvas.Rows(kBlackWhite), c.picture) << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
    POINT position;
    GetCurrentPositionEx(canvas.dc(), &position);
    EXPECT_EQ(position.x, c.to.x);
  }
}

TEST_F(DrawingTest, ClippedEllipse) {
  Canvas whole(16, 16), clipped(16, 16);
  for (Canvas* canvas : {&whole, &clipped}) {
    SelectObject(canvas->dc(), GetStockObject(GRAY_BRUSH));
  }
  HRGN left = CreateRectRgn(0, 0, 8, 16);
  SelectClipRgn(clipped.dc(), left);
  DeleteObject(left);
  Ellipse(whole.dc(), 0, 0, 16, 16);
  Ellipse(clipped.dc(), 0, 0, 16, 16);
  whole.Picture("ellipse");
  clipped.Picture("ellipse-clipped");
  const std::map<COLORREF, char> legend = {{0x000000, '#'}, {0xFFFFFF, '.'}, {0x808080, 'o'}};
  const Rows all = whole.Rows(legend), half = clipped.Rows(legend);
  SCOPED_TRACE(testing::PrintToString(all));
  // The ellipse's outline touches pixels 0 and 15 (the box's right and
  // bottom edges excluded): symmetric about 7.5, outlined in black, filled
  // grey, the corners untouched.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(all[y][x], all[y][15 - x]) << x << "," << y;
      EXPECT_EQ(all[y][x], all[15 - y][x]) << x << "," << y;
    }
  EXPECT_EQ(all[0], ".......##.......");
  EXPECT_EQ(all[7], "#oooooooooooooo#");
  EXPECT_EQ(all[4], ".#oooooooooooo#.");
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(half[y].substr(0, 8), all[y].substr(0, 8)) << y;
    EXPECT_EQ(half[y].substr(8), std::string(8, '.')) << y;
  }
}

TEST_F(DrawingTest, PolygonFillModes) {
  // Two overlapping squares in one figure, both drawn clockwise: ALTERNATE
  // leaves the overlap empty, WINDING fills it.
  const POINT points[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}, {3, 3}, {9, 3}, {9, 9}, {3, 9}, {3, 3}};
  Canvas canvas(10, 10);
  SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
  SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
  for (int mode : {ALTERNATE, WINDING}) {
    canvas.Fill(0xFFFFFF);
    SetPolyFillMode(canvas.dc(), mode);
    Polygon(canvas.dc(), points, 10);
    EXPECT_EQ(canvas.Pixel(1, 1), 0u);
    EXPECT_EQ(canvas.Pixel(8, 8), 0u);
    EXPECT_EQ(canvas.Pixel(4, 4), mode == WINDING ? 0u : 0xFFFFFFu) << mode;
    // Left and top edges are inside, right and bottom outside.
    EXPECT_EQ(canvas.Pixel(0, 2), 0u);
    EXPECT_EQ(canvas.Pixel(9, 5), 0xFFFFFFu);
  }
  SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
}

TEST_F(DrawingTest, ArcsRunCounterClockwiseFromStartToEnd) {
  // A quarter from the right radial (3 o'clock) to the top radial (12).
  Canvas canvas(21, 21);
  Arc(canvas.dc(), 0, 0, 21, 21, 20, 10, 10, 0);
  canvas.Picture("arc");
  int topRight = 0, elsewhere = 0;
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x)
      if (canvas.Pixel(x, y) == 0) (x >= 10 && y <= 10 ? topRight : elsewhere)++;
  EXPECT_GT(topRight, 10);
  EXPECT_EQ(elsewhere, 0);
  canvas.Fill(0xFFFFFF);
  SetArcDirection(canvas.dc(), AD_CLOCKWISE);
  Arc(canvas.dc(), 0, 0, 21, 21, 20, 10, 10, 0);
  EXPECT_EQ(canvas.Pixel(15, 3), 0xFFFFFFu);
  EXPECT_EQ(canvas.Pixel(10, 20), 0u);  // the long way round, through the bottom
}

TEST_F(DrawingTest, PiesChordsAndRoundedRectangles) {
  // On a 21 x 21 box (centre 10, 10): a pie and a chord of the top-right
  // quarter, and a rectangle with rounded corners.
  struct Case {
    const char* name;
    BOOL (*draw)(HDC);
    POINT inside[2];
    POINT outside[2];
  } cases[] = {
      {"pie", [](HDC dc) { return Pie(dc, 0, 0, 21, 21, 20, 10, 10, 0); }, {{14, 6}, {11, 9}}, {{6, 6}, {14, 14}}},
      {"chord", [](HDC dc) { return Chord(dc, 0, 0, 21, 21, 20, 10, 10, 0); }, {{16, 4}, {17, 5}}, {{12, 8}, {6, 6}}},
      {"round-rectangle",
       [](HDC dc) { return RoundRect(dc, 0, 0, 21, 21, 10, 10); },
       {{10, 10}, {2, 10}},
       {{0, 0}, {20, 20}}},
  };
  for (const Case& c : cases) {
    Canvas canvas(21, 21);
    SelectObject(canvas.dc(), GetStockObject(GRAY_BRUSH));
    ASSERT_TRUE(c.draw(canvas.dc())) << c.name;
    canvas.Picture(std::string("shape-") + c.name);
    for (const POINT& p : c.inside) EXPECT_EQ(canvas.Pixel(p.x, p.y), kGrey) << c.name << " " << p.x << "," << p.y;
    for (const POINT& p : c.outside) EXPECT_EQ(canvas.Pixel(p.x, p.y), 0xFFFFFFu) << c.name << " " << p.x << "," << p.y;
    SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
  }
}

TEST_F(DrawingTest, XorPolylinesInvertEachJointOnce) {
  // A polyline leaves out the last pixel of each segment, so the next one
  // draws the joint once: an XOR pen inverts it once, and the end point
  // of the last segment is not drawn at all.
  Canvas canvas(7, 5);
  Tools tools(canvas.dc(), CreatePen(PS_SOLID, 0, 0xFFFFFF), nullptr);
  SetROP2(canvas.dc(), R2_XORPEN);
  const POINT corner[] = {{0, 0}, {5, 0}, {5, 4}};
  ASSERT_TRUE(Polyline(canvas.dc(), corner, 3));
  canvas.Picture("xor-polyline");
  const Rows expected = {"######.", ".....#.", ".....#.", ".....#.", "......."};
  EXPECT_EQ(canvas.Rows(kBlackWhite), expected);
  // PolyPolyline: each polyline on its own, both XOR; drawn twice, nothing left.
  const POINT two[] = {{0, 2}, {3, 2}, {3, 4}, {6, 4}, {6, 0}};
  const DWORD counts[] = {3, 2};
  canvas.Fill(0xFFFFFF);
  ASSERT_TRUE(PolyPolyline(canvas.dc(), two, counts, 2));
  const Rows both = {".......", "......#", "####..#", "...#..#", "......#"};
  EXPECT_EQ(canvas.Rows(kBlackWhite), both);
  ASSERT_TRUE(PolyPolyline(canvas.dc(), two, counts, 2));
  EXPECT_EQ(canvas.Rows(kBlackWhite), Rows(5, "......."));
}

TEST_F(DrawingTest, CosmeticStylesCountPixelsAcrossSegments) {
  // Transparent gaps; on a 24-pixel line, then around a corner.
  struct Case {
    int style;
    std::string line;
  } cases[] = {
      {PS_DOT, "###...###...###...###..."},
      {PS_DASHDOT, "#########......###......"},
      {PS_DASHDOTDOT, "#########...###...###..."},
      {PS_ALTERNATE, "#.#.#.#.#.#.#.#.#.#.#.#."},
  };
  for (const Case& c : cases) {
    Canvas canvas(25, 1);
    HPEN pen = c.style == PS_ALTERNATE ? ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &kBlackSolid, 0, nullptr)
                                       : CreatePen(c.style, 0, 0);
    ASSERT_NE(pen, nullptr) << c.style;
    Tools tools(canvas.dc(), pen, nullptr);
    SetBkMode(canvas.dc(), TRANSPARENT);
    MoveToEx(canvas.dc(), 0, 0, nullptr);
    LineTo(canvas.dc(), 24, 0);
    EXPECT_EQ(canvas.Rows(kBlackWhite)[0], c.line + ".") << "style " << c.style;
  }
  // Dots of 3 around a corner: the style goes on where the first segment
  // stopped (3 on, 3 off, 3 on: the corner pixel is the fifth).
  Canvas canvas(5, 5);
  Tools tools(canvas.dc(), CreatePen(PS_DOT, 0, 0), nullptr);
  SetBkMode(canvas.dc(), TRANSPARENT);
  const POINT corner[] = {{0, 0}, {4, 0}, {4, 5}};
  Polyline(canvas.dc(), corner, 3);
  const Rows expected = {"###..", ".....", "....#", "....#", "....#"};
  EXPECT_EQ(canvas.Rows(kBlackWhite), expected);
}

TEST_F(DrawingTest, AWideGeometricPenKeepsItsDashStyleWhateverItsCaps) {
  // Three pixels wide: a dash 9 on and 3 off, a dot 3 and 3, whatever the
  // caps (round ones by default), never solid. CreatePen's dashed styles
  // hold only up to one pixel: wider, its pen is solid.
  struct Case {
    DWORD style;
    const char* period;  // 12 pixels of the line, its first period left out
  } cases[] = {
      {PS_DASH, "#########..."},
      {PS_DOT, "###...###..."},
      {PS_DASHDOT, "#########...###..."},
  };
  for (const Case& c : cases) {
    for (DWORD cap : {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT}) {
      Canvas canvas(80, 7);
      Tools tools(canvas.dc(), ExtCreatePen(PS_GEOMETRIC | c.style | cap, 3, &kBlackSolid, 0, nullptr), nullptr);
      EXTLOGPEN pen{};
      ASSERT_EQ(GetObjectW(GetCurrentObject(canvas.dc(), OBJ_PEN), sizeof pen, &pen), static_cast<int>(sizeof pen));
      EXPECT_EQ(pen.elpPenStyle & PS_STYLE_MASK, c.style);
      MoveToEx(canvas.dc(), 0, 3, nullptr);
      LineTo(canvas.dc(), 80, 3);
      canvas.Picture("geometric-dashes-" + std::to_string(c.style) + "-" + std::to_string(cap >> 8));
      const std::string row = canvas.Rows(kBlackWhite)[3];
      const std::string period(c.period);
      // Caps reach back half a width before a dash: the pattern may start
      // a pixel or two early.
      const std::string once = row.substr(period.size(), 2 * period.size());
      EXPECT_NE(once.find(period.substr(period.size() - 3) + period), std::string::npos)
          << c.style << " cap " << cap << ": " << row;
    }
  }
  HPEN wide = CreatePen(PS_DASH, 3, 0);
  LOGPEN logPen{};
  ASSERT_EQ(GetObjectW(wide, sizeof logPen, &logPen), static_cast<int>(sizeof logPen));
  EXPECT_EQ(logPen.lopnStyle, static_cast<UINT>(PS_SOLID));
  DeleteObject(wide);
}

TEST_F(DrawingTest, JoinsAndTheMiterLimit) {
  // A right angle drawn with a 5-pixel flat-capped pen, corner at pixel
  // (20, 20): the stroke's outer corner is at (23, 18) in pixel-edge
  // units. Pixel (22, 18) lies only in the miter, (21, 18) also in the
  // round join's circle (radius 2.5), neither beyond the bevel. A miter of
  // a right angle is 1.41 widths long: a limit of 1 bevels it.
  struct Case {
    DWORD join;
    FLOAT limit;
    bool tip, shoulder;
  } cases[] = {
      {PS_JOIN_MITER, 10, true, true},
      {PS_JOIN_ROUND, 10, false, true},
      {PS_JOIN_BEVEL, 10, false, false},
      {PS_JOIN_MITER, 1, false, false},
  };
  const POINT corner[] = {{5, 20}, {20, 20}, {20, 35}};
  for (const Case& c : cases) {
    Canvas canvas(40, 40);
    Tools tools(canvas.dc(), ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | c.join, 5, &kBlackSolid, 0, nullptr),
                nullptr);
    ASSERT_TRUE(SetMiterLimit(canvas.dc(), c.limit, nullptr));
    ASSERT_TRUE(Polyline(canvas.dc(), corner, 3));
    canvas.Picture("join-" + std::to_string(c.join >> 12) + "-limit-" + std::to_string(static_cast<int>(c.limit)));
    const std::string name = "join " + std::to_string(c.join) + " limit " + std::to_string(c.limit);
    EXPECT_EQ(canvas.Pixel(22, 18) == 0, c.tip) << name;
    EXPECT_EQ(canvas.Pixel(21, 18) == 0, c.shoulder) << name;
    EXPECT_EQ(canvas.Pixel(22, 19) == 0, c.shoulder) << name;
    EXPECT_EQ(canvas.Pixel(20, 20), 0u) << name;
    EXPECT_EQ(canvas.Pixel(23, 20), 0xFFFFFFu) << name;  // the stroke is 5 wide: 18 to 22
    EXPECT_EQ(canvas.Pixel(10, 17), 0xFFFFFFu) << name;
    EXPECT_EQ(canvas.Pixel(10, 18), 0u) << name;
  }
}

TEST_F(DrawingTest, InsideFramePensStayInTheBox) {
  // A 5-wide outline of the box (2, 2) - (22, 22): the ordinary pen is
  // centred on the outline through pixels 2 and 21, the inside-frame pen
  // lies within the box.
  struct Case {
    int style, width;
    std::string row;
  } cases[] = {
      {PS_SOLID, 5, "#####..............#####"},
      {PS_INSIDEFRAME, 5, "..#####..........#####.."},
      // Even widths too: 4 pixels each side, within 2 to 21.
      {PS_INSIDEFRAME, 4, "..####............####.."},
  };
  for (const Case& c : cases) {
    Canvas canvas(24, 24);
    Tools tools(canvas.dc(), CreatePen(c.style, c.width, 0), nullptr);
    SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
    ASSERT_TRUE(Rectangle(canvas.dc(), 2, 2, 22, 22));
    canvas.Picture("frame-style-" + std::to_string(c.style) + "-width-" + std::to_string(c.width));
    const Rows rows = canvas.Rows(kBlackWhite);
    EXPECT_EQ(rows[12], c.row) << "style " << c.style << " width " << c.width;
    std::string column;
    for (const std::string& row : rows) column.push_back(row[12]);
    EXPECT_EQ(column, c.row) << "style " << c.style << " width " << c.width;
  }
}

TEST_F(DrawingTest, BeziersPolygonsAndFrames) {
  Canvas canvas(10, 10);
  HDC dc = canvas.dc();
  // A cubic with its control points on one line is that line.
  const POINT flat[] = {{0, 2}, {3, 2}, {6, 2}, {9, 2}};
  ASSERT_TRUE(PolyBezier(dc, flat, 4));
  EXPECT_EQ(canvas.Rows(kBlackWhite)[2], "#########.");
  // An arch from (0, 9) up to y = 2.25 at its middle and down to (9, 9).
  canvas.Fill(0xFFFFFF);
  const POINT arch[] = {{0, 9}, {0, 0}, {9, 0}, {9, 9}};
  EXPECT_FALSE(PolyBezier(dc, arch, 3));  // not 1 + 3n points
  ASSERT_TRUE(PolyBezier(dc, arch, 4));
  canvas.Picture("bezier-arch");
  const Rows drawn = canvas.Rows(kBlackWhite);
  EXPECT_EQ(drawn[0], "..........");
  EXPECT_EQ(drawn[1], "..........");
  EXPECT_TRUE(drawn[2][4] == '#' || drawn[2][5] == '#') << testing::PrintToString(drawn);
  EXPECT_EQ(drawn[9][0], '#');
  // Two polygons in one call, each filled by itself, the null pen.
  canvas.Fill(0xFFFFFF);
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  const POINT squares[] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {5, 5}, {9, 5}, {9, 9}, {5, 9}};
  const INT counts[] = {4, 4};
  ASSERT_TRUE(PolyPolygon(dc, squares, counts, 2));
  const Rows polygons = {"###.......", "###.......", "###.......", "..........", "..........",
                         ".....####.", ".....####.", ".....####.", ".....####.", ".........."};
  EXPECT_EQ(canvas.Rows(kBlackWhite), polygons);
  // FrameRect draws the one-pixel border inside the rectangle; InvertRect
  // inverts it all, twice nothing.
  canvas.Fill(0xFFFFFF);
  RECT box{1, 1, 5, 4};
  ASSERT_TRUE(FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  const Rows frame = {"..........", ".####.....", ".#..#.....", ".####.....", ".........."};
  EXPECT_EQ(FirstRows(canvas, 5), frame);
  ASSERT_TRUE(InvertRect(dc, &box));
  EXPECT_EQ(canvas.Pixel(1, 1), 0xFFFFFFu);
  EXPECT_EQ(canvas.Pixel(2, 2), 0u);
  EXPECT_EQ(canvas.Pixel(5, 2), 0xFFFFFFu);
  ASSERT_TRUE(InvertRect(dc, &box));
  EXPECT_EQ(FirstRows(canvas, 5), frame);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

TEST_F(DrawingTest, GeometricPensHaveWidthCapsAndJoins) {
  Canvas canvas(20, 20);
  LOGBRUSH brush{BS_SOLID, 0, 0};
  Tools tools(canvas.dc(), ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 5, &brush, 0, nullptr), nullptr);
  MoveToEx(canvas.dc(), 2, 10, nullptr);
  LineTo(canvas.dc(), 17, 10);
  canvas.Picture("wide-line");
  // Rows 8 to 12 (5 wide, centred), columns 2 to 16 (flat caps).
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(canvas.Pixel(x, y), y >= 8 && y <= 12 && x >= 2 && x <= 16 ? 0u : 0xFFFFFFu) << x << "," << y;
  // Square caps reach half the width past the ends.
  canvas.Fill(0xFFFFFF);
  HPEN square = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE, 5, &brush, 0, nullptr);
  HGDIOBJ old = SelectObject(canvas.dc(), square);
  MoveToEx(canvas.dc(), 5, 10, nullptr);
  LineTo(canvas.dc(), 14, 10);
  EXPECT_EQ(canvas.Pixel(3, 10), 0u);
  EXPECT_EQ(canvas.Pixel(16, 10), 0u);
  EXPECT_EQ(canvas.Pixel(1, 10), 0xFFFFFFu);
  SelectObject(canvas.dc(), old);
  DeleteObject(square);
}

TEST_F(DrawingTest, PathsBracketFigures) {
  Canvas canvas(12, 12);
  HDC dc = canvas.dc();
  EXPECT_FALSE(FillPath(dc));  // no path
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CAN_NOT_COMPLETE));
  ASSERT_TRUE(BeginPath(dc));
  MoveToEx(dc, 1, 1, nullptr);
  LineTo(dc, 9, 1);
  const POINT curve[] = {{9, 5}, {5, 9}, {1, 9}};
  PolyBezierTo(dc, curve, 3);
  CloseFigure(dc);
  Rectangle(dc, 2, 2, 5, 5);
  ASSERT_TRUE(EndPath(dc));
  EXPECT_EQ(canvas.Pixel(1, 1), 0xFFFFFFu);  // nothing drawn in the bracket
  const int count = GetPath(dc, nullptr, nullptr, 0);
  ASSERT_EQ(count, 9);
  std::vector<POINT> points(count);
  std::vector<BYTE> types(count);
  EXPECT_EQ(GetPath(dc, points.data(), types.data(), 1), -1);
  ASSERT_EQ(GetPath(dc, points.data(), types.data(), count), count);
  const BYTE expectedTypes[] = {PT_MOVETO,
                                PT_LINETO,
                                PT_BEZIERTO,
                                PT_BEZIERTO,
                                PT_BEZIERTO | PT_CLOSEFIGURE,
                                PT_MOVETO,
                                PT_LINETO,
                                PT_LINETO,
                                PT_LINETO | PT_CLOSEFIGURE};
  for (int i = 0; i < count; ++i) EXPECT_EQ(types[i], expectedTypes[i]) << i;
  EXPECT_EQ(points[4].x, 1);
  EXPECT_EQ(points[4].y, 9);
  EXPECT_EQ(points[7].x, 4);  // the rectangle through its last pixel
  ASSERT_TRUE(FlattenPath(dc));
  const int flat = GetPath(dc, nullptr, nullptr, 0);
  std::vector<POINT> flatPoints(flat);
  std::vector<BYTE> flatTypes(flat);
  GetPath(dc, flatPoints.data(), flatTypes.data(), flat);
  for (BYTE type : flatTypes) EXPECT_NE(type & ~PT_CLOSEFIGURE, PT_BEZIERTO);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(FillPath(dc));
  canvas.Picture("path-fill");
  SCOPED_TRACE(testing::PrintToString(canvas.Rows(kBlackWhite)));
  EXPECT_EQ(canvas.Pixel(3, 6), 0u);
  EXPECT_EQ(canvas.Pixel(2, 2), 0xFFFFFFu);  // the inner square is a hole (ALTERNATE)
  EXPECT_EQ(canvas.Pixel(3, 3), 0xFFFFFFu);
  EXPECT_EQ(canvas.Pixel(4, 4), 0u);
  EXPECT_EQ(canvas.Pixel(10, 10), 0xFFFFFFu);
  EXPECT_EQ(GetPath(dc, nullptr, nullptr, 0), -1);  // the path is gone
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

TEST_F(DrawingTest, WidenPathGivesTheStrokedArea) {
  Canvas canvas(20, 20);
  HDC dc = canvas.dc();
  LOGBRUSH brush{BS_SOLID, 0, 0};
  Tools tools(dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, 4, &brush, 0, nullptr), CreateSolidBrush(0));
  BeginPath(dc);
  MoveToEx(dc, 2, 10, nullptr);
  LineTo(dc, 18, 10);
  EndPath(dc);
  ASSERT_TRUE(WidenPath(dc));
  SelectObject(dc, GetStockObject(NULL_PEN));
  ASSERT_TRUE(FillPath(dc));
  for (int y = 6; y < 14; ++y) EXPECT_EQ(canvas.Pixel(10, y), y >= 8 && y <= 11 ? 0u : 0xFFFFFFu) << y;
}

TEST_F(DrawingTest, NothingIsDrawnOutsideTheSurface) {
  // Shapes and lines far outside, and across, a small surface.
  Canvas canvas(4, 4);
  HDC dc = canvas.dc();
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  EXPECT_TRUE(Rectangle(dc, -1000000, -1000000, 1000000, 2));
  MoveToEx(dc, -2000000000, 3, nullptr);
  EXPECT_TRUE(LineTo(dc, 2000000000, 3));
  EXPECT_TRUE(Ellipse(dc, 100000, 100000, 200000, 200000));
  const Rows expected = {"####", "####", "....", "####"};
  EXPECT_EQ(canvas.Rows(kBlackWhite), expected);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

TEST_F(DrawingTest, CopyModeDrawsTheSamePixelsStraightAndThroughMasks) {
  // Copy mode under a rectangular clip draws straight onto the pixels; a
  // clip of two rectangles goes through the coverage masks. Both must
  // agree pixel for pixel, for fills, hatches, thin and wide, dashed pens.
  Canvas direct(64, 64), masked(64, 64);
  HRGN top = CreateRectRgn(0, 0, 64, 32), bottom = CreateRectRgn(0, 32, 64, 64);
  HRGN both = CreateRectRgn(0, 0, 0, 0);
  // Two bands that do not merge into one rectangle: the second shifted.
  OffsetRgn(bottom, 1, 0);
  ASSERT_EQ(CombineRgn(both, top, bottom, RGN_OR), COMPLEXREGION);
  SelectClipRgn(masked.dc(), both);
  LOGBRUSH solid{BS_SOLID, RGB(200, 0, 0), 0};
  struct Case {
    HPEN pen;
    HBRUSH brush;
    int bkMode;
  } cases[] = {
      {CreatePen(PS_SOLID, 0, RGB(0, 0, 200)), CreateSolidBrush(RGB(0, 150, 0)), OPAQUE},
      {CreatePen(PS_DASH, 0, RGB(0, 0, 200)), CreateHatchBrush(HS_DIAGCROSS, RGB(90, 0, 90)), OPAQUE},
      {CreatePen(PS_DOT, 0, RGB(0, 0, 200)), CreateHatchBrush(HS_CROSS, RGB(90, 0, 90)), TRANSPARENT},
      {ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 5, &solid, 0, nullptr),
       CreateSolidBrush(RGB(0, 150, 0)), TRANSPARENT},
  };
  const POINT start{5, 5};
  const POINT curve[] = {{60, 0}, {60, 60}, {8, 58}};
  int index = 0;
  for (const Case& c : cases) {
    for (Canvas* canvas : {&direct, &masked}) {
      canvas->Fill(0xFFFFFF);
      HDC dc = canvas->dc();
      SelectObject(dc, c.pen);
      SelectObject(dc, c.brush);
      SetBkMode(dc, c.bkMode);
      SetBkColor(dc, RGB(255, 255, 0));
      SetBrushOrgEx(dc, 3, 1, nullptr);
      BeginPath(dc);
      MoveToEx(dc, start.x, start.y, nullptr);
      PolyBezierTo(dc, curve, 3);
      LineTo(dc, 30, 20);
      CloseFigure(dc);
      EndPath(dc);
      StrokeAndFillPath(dc);
      Ellipse(dc, 20, 30, 50, 55);
      SelectObject(dc, GetStockObject(BLACK_PEN));
      SelectObject(dc, GetStockObject(WHITE_BRUSH));
    }
    direct.Picture("copy-mode-" + std::to_string(index++));
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        if (!(y >= 32 && x == 0)) {
          ASSERT_EQ(direct.Pixel(x, y), masked.Pixel(x, y)) << "case " << index - 1 << " at " << x << "," << y;
        }
    DeleteObject(c.pen);
    DeleteObject(c.brush);
  }
  DeleteObject(top), DeleteObject(bottom), DeleteObject(both);
}

TEST_F(DrawingTest, PatternBrushesTakeTheDcColoursForOneBitBitmaps) {
  // A 2 x 2 one-bit pattern: 0 is the text colour, 1 the background colour.
  const WORD rows[2] = {0x0040, 0x0080};  // bits 01 and 10, WORD rows
  HBITMAP pattern = CreateBitmap(2, 2, 1, 1, rows);
  ASSERT_NE(pattern, nullptr);
  Canvas canvas(4, 2);
  HBRUSH brush = CreatePatternBrush(pattern);
  SetTextColor(canvas.dc(), RGB(255, 0, 0));
  SetBkColor(canvas.dc(), RGB(0, 255, 0));
  RECT all{0, 0, 4, 2};
  FillRect(canvas.dc(), &all, brush);
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0);
  const COLORREF expected[2][4] = {{red, green, red, green}, {green, red, green, red}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.Pixel(x, y), expected[y][x]) << x << "," << y;
  DeleteObject(brush);
  DeleteObject(pattern);
}

}  // namespace
