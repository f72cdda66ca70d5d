// The SRect and SPoint functions: widening, narrowing by the low 16 bits,
// and the rectangle arithmetic with its empty and wrapping cases.
#include "formats/spool/SpoolGeometry.h"

#include <gtest/gtest.h>

namespace {

::testing::AssertionResult Is(const SRect& r, int left, int top, int right, int bottom) {
  // Returns an AssertionResult rather than a bool, so that a failed EXPECT_TRUE prints the actual
  // edges.
  if (r.left == left && r.top == top && r.right == right && r.bottom == bottom) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

TEST(SpoolGeometry, IntersectWritesAlsoWhenEmpty) {
  // The result takes the larger left and top and the smaller right and bottom. For the disjoint
  // pair that is left 20 and right 10, kept inverted. Touching edges give zero width, which counts
  // as empty.
  const struct {
    const char* name;
    SRect a, b;
    bool nonEmpty;
    SRect expected;
  } cases[] = {
      {"overlap", {0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}},
      {"disjoint, inverted result", {0, 0, 10, 10}, {20, 30, 40, 50}, false, {20, 30, 10, 10}},
      {"touching edges", {0, 0, 10, 10}, {10, 0, 20, 10}, false, {10, 0, 10, 10}},
      {"inside", {-100, -100, 100, 100}, {-1, -2, 3, 4}, true, {-1, -2, 3, 4}},
  };
  for (const auto& c : cases) {
    // Starts from values that no case expects, so an output left unwritten is noticed.
    SRect out = {1, 1, 1, 1};
    EXPECT_EQ(IntersectSRect(&c.a, &c.b, &out), c.nonEmpty) << c.name;
    EXPECT_TRUE(Is(out, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom)) << c.name;
    EXPECT_EQ(IntersectSRect(&c.a, &c.b, nullptr), c.nonEmpty) << c.name;
    // The output may be one of the inputs, so no edge may be overwritten before it has been used.
    SRect alias = c.a;
    (void)IntersectSRect(&alias, &c.b, &alias);  // the result is checked above
    EXPECT_TRUE(Is(alias, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom)) << c.name;
  }
}

TEST(SpoolGeometry, UnionStartsFromTheEmptyContentRectangle) {
  SRect content = kEmptyContentRect;
  const SRect first = {100, 100, 600, 300};
  const SRect second = {50, 500, 60, 501};
  // The empty content rectangle must add nothing of its own: the union is exactly the first
  // rectangle.
  UnionSRect(&content, &first, &content);
  EXPECT_TRUE(Is(content, 100, 100, 600, 300));
  UnionSRect(&content, &second, &content);
  EXPECT_TRUE(Is(content, 50, 100, 600, 501));
  // No special case for empty rectangles: an inverted one still widens.
  const SRect inverted = {700, 0, 690, 10};
  // The left edge stays 50, but top 0 and right 690 still widen the result.
  UnionSRect(&content, &inverted, &content);
  EXPECT_TRUE(Is(content, 50, 0, 690, 501));
}

TEST(SpoolGeometry, NarrowingKeepsTheLow16Bits) {
  // 70000 - 65536 is 4464, and 32768 becomes -32768 as an int16.
  const RECT wide = {70000, -70000, 32768, 5};
  SRect narrow;
  RectToSRect(&wide, &narrow, FALSE);
  EXPECT_TRUE(Is(narrow, 4464, -4464, -32768, 5));
  // TRUE also puts the edges in order, so left and right change places here.
  RectToSRect(&wide, &narrow, TRUE);
  EXPECT_TRUE(Is(narrow, -32768, -4464, 4464, 5));
  RECT back;
  SRectToRect(&narrow, &back);
  EXPECT_EQ(back.left, -32768);
  EXPECT_EQ(back.top, -4464);
  const SPoint point = {-3, 32767};
  POINT widened;
  SPointToPoint(&point, &widened);
  EXPECT_EQ(widened.x, -3);
  EXPECT_EQ(widened.y, 32767);
}

TEST(SpoolGeometry, NormalizeOffsetInflate) {
  SRect r = {10, 20, -10, -20};
  NormalizeSRect(&r);
  EXPECT_TRUE(Is(r, -10, -20, 10, 20));
  OffsetSRect(&r, 5, -5);
  EXPECT_TRUE(Is(r, -5, -25, 15, 15));
  InflateSRect(&r, 2, 3);
  EXPECT_TRUE(Is(r, -7, -28, 17, 18));
  // 32767 + 1 wraps to -32768 while the left edge moves to 32761, which leaves the rectangle
  // inverted.
  SRect edge = {32760, 0, 32767, 1};
  OffsetSRect(&edge, 1, 0);
  EXPECT_TRUE(Is(edge, 32761, 0, -32768, 1)) << "int16 edges wrap";
}

}  // namespace
