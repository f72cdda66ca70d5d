#include "support/base/PlaneGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PlaneGeometry, ScaleRectToFitKeepsTheAspectAndCentres) {
  const struct {
    RECT source, bounds, expected;
  } cases[] = {
      // A letter page (8.5 x 11 in at 300 dpi) into 850 x 1100: exactly a third.
      {{0, 0, 2550, 3300}, {0, 0, 850, 1100}, {0, 0, 850, 1100}},
      // Landscape into a portrait target: the width decides, centred vertically.
      {{0, 0, 3300, 2550}, {0, 0, 850, 1100}, {0, 222, 850, 878}},
      // Taller than wide into a square with an offset origin: centred horizontally.
      {{0, 0, 100, 200}, {10, 20, 110, 120}, {35, 20, 85, 120}},
      // The scaled size is truncated, and the halving too: 2/3 x 100 = 66.6 -> 66; (100 - 66) / 2 = 17.
      {{0, 0, 3, 2}, {0, 0, 100, 100}, {0, 17, 100, 83}},
      // The source's origin does not matter, only its size.
      {{-500, 700, -400, 800}, {0, 0, 50, 40}, {5, 0, 45, 40}},
  };
  for (const auto& c : cases) {
    RECT out{1, 1, 1, 1};
    ASSERT_TRUE(ScaleRectToFit(&c.source, &c.bounds, &out)) << c.source.right;
    EXPECT_EQ(out.left, c.expected.left) << c.source.right << "x" << c.source.bottom;
    EXPECT_EQ(out.top, c.expected.top) << c.source.right << "x" << c.source.bottom;
    EXPECT_EQ(out.right, c.expected.right) << c.source.right << "x" << c.source.bottom;
    EXPECT_EQ(out.bottom, c.expected.bottom) << c.source.right << "x" << c.source.bottom;
  }
}

TEST(PlaneGeometry, ScaleRectToFitRefusesSourcesWithoutArea) {
  const RECT bounds{0, 0, 100, 100};
  const RECT sources[] = {{0, 0, 0, 10}, {0, 0, 10, 0}, {10, 0, 0, 10}, {0, 10, 10, 0}};
  for (const RECT& source : sources) {
    RECT out{1, 2, 3, 4};
    EXPECT_FALSE(ScaleRectToFit(&source, &bounds, &out));
    EXPECT_EQ(out.left | out.top | out.right | out.bottom, 0);
  }
  const RECT source{0, 0, 10, 10};
  const RECT inverted{100, 0, 0, 100};
  RECT out;
  EXPECT_FALSE(ScaleRectToFit(&source, &inverted, &out));
  const RECT empty{5, 5, 5, 5};
  ASSERT_TRUE(ScaleRectToFit(&source, &empty, &out)) << "empty bounds give an empty rectangle at their place";
  EXPECT_EQ(out.left, 5);
  EXPECT_EQ(out.right, 5);
  const RECT huge{-2000000000, -2000000000, 2000000000, 2000000000};
  ASSERT_TRUE(ScaleRectToFit(&source, &huge, &out)) << "extents beyond 32 bits";
  EXPECT_EQ(out.left, -2000000000);
  EXPECT_EQ(out.right, 2000000000);
}

}  // namespace

TEST(PlaneGeometry, SinCosSnappedGivesExactAxes) {
  constexpr double kPi = 3.14159265358979323846;
  const struct {
    double radians, sine, cosine;
  } axes[] = {
      {0, 0, 1},
      {kPi / 2, 1, 0},
      {kPi, 0, -1},
      {3 * kPi / 2, -1, 0},
      {-kPi / 2, -1, 0},
      {2 * kPi, 0, 1},
      // Tenths of a degree as the text writer converts them: 2700 and 900.
      {2700 * kPi / 1800, -1, 0},
      {900 * kPi / 1800, 1, 0},
  };
  for (const auto& axis : axes) {
    double s = 7, c = 7;
    SinCosSnapped(axis.radians, &s, &c);
    EXPECT_EQ(s, axis.sine) << axis.radians;
    EXPECT_EQ(c, axis.cosine) << axis.radians;
  }
  // Off the axes the values are the plain ones.
  double s = 0, c = 0;
  SinCosSnapped(kPi / 6, &s, &c);
  EXPECT_DOUBLE_EQ(s, 0.5);
  EXPECT_DOUBLE_EQ(c, std::sqrt(3.0) / 2);
  SinCosSnapped(1e-5, &s, &c);
  EXPECT_GT(s, 0) << "just above the limit stays";
  EXPECT_LT(c, 1);
}

namespace {

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(PlaneGeometry, FitRectInRectTakesTheLargestCentredRectangleOfTheSameShape) {
  const struct {
    RECT bounds, rect, expected;
  } cases[] = {
      {{0, 0, 100, 100}, {0, 0, 200, 100}, {0, 25, 100, 75}},  // wide: the width decides
      {{0, 0, 100, 100}, {0, 0, 100, 200}, {25, 0, 75, 100}},  // tall: the height decides
      {{0, 0, 100, 40}, {0, 0, 200, 100}, {10, 0, 90, 40}},    // wide, but too high at full width
      {{0, 0, 40, 100}, {0, 0, 100, 200}, {0, 10, 40, 90}},    // tall, but too wide at full height
      {{10, 20, 110, 70}, {5, 5, 15, 15}, {35, 20, 85, 70}},   // a square into an offset band
      {{0, 0, 100, 100}, {0, 0, 0, 50}, {50, 0, 50, 100}},     // no width: a centred line
  };
  for (const auto& c : cases) {
    RECT rect = c.rect;
    FitRectInRect(c.bounds, &rect);
    EXPECT_TRUE(Same(rect, c.expected)) << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
  }
  // The one-sided fits on a rectangle without the size they divide by.
  RECT flat{0, 0, 50, 0};
  FitRectToHeight(RECT{0, 0, 100, 100}, &flat);
  EXPECT_TRUE(Same(flat, RECT{0, 0, 50, 0}));
  RECT thin{0, 0, 0, 50};
  FitRectToWidth(RECT{0, 0, 100, 100}, &thin);
  EXPECT_TRUE(Same(thin, RECT{0, 0, 0, 50}));
}

TEST(PlaneGeometry, RotatePointTurnsAboutTheCentre) {
  const struct {
    POINT point;
    double angle;
    int cx, cy;
    POINT expected;
  } cases[] = {
      {{10, 0}, 0.0, 0, 0, {10, 0}}, {{10, 0}, M_PI / 2, 0, 0, {0, -10}}, {{15, 5}, M_PI / 2, 5, 5, {5, -5}},
      {{7, 3}, M_PI, 2, 2, {-3, 1}}, {{10, 0}, M_PI / 4, 0, 0, {7, -7}},  // 7.07 truncated toward zero
  };
  for (const auto& c : cases) {
    POINT out{};
    EXPECT_EQ(RotatePoint(&out, c.point, c.angle, c.cx, c.cy), &out);
    EXPECT_EQ(out.x, c.expected.x) << c.angle;
    EXPECT_EQ(out.y, c.expected.y) << c.angle;
  }
  RECT rect{1, 2, 3, 4};
  AddRectComponents(&rect, RECT{10, 20, 30, -40});
  EXPECT_TRUE(Same(rect, RECT{11, 22, 33, -36}));
}

}  // namespace
