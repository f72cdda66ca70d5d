// CVqClip: rectangles and paths collected as a clip, byte for byte against
// layouts written out here independently of the class: the rectangle paths
// of both forms, the 13-point ellipse, and how the kinds join.
#include "reader/player/CVqClip.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/LittleEndianBytes.h"
#include "tests/reader/spool_fixture.h"

using fixtures::Bytes;
using fixtures::LittleEndianBytes;

namespace {

struct Pt {
  int x, y;
};

Bytes DataOf(const CVqClip& clip) { return Bytes(clip.Data(), clip.Data() + clip.Size()); }
Bytes DataOf(const CGlobalBuffer& buffer) { return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetPos()); }

void Points(LittleEndianBytes& out, const std::vector<Pt>& points) {
  for (const Pt& p : points) out.I16(p.x).I16(p.y);
}

// A VqPath: bounds, flags, then subpaths of (flags, points).
Bytes PathBytes(std::vector<int> bounds, int flags, const std::vector<std::pair<int, std::vector<Pt>>>& subpaths) {
  LittleEndianBytes out;
  for (int edge : bounds) out.I16(edge);
  out.U8(static_cast<uint32_t>(flags)).U16(static_cast<uint32_t>(subpaths.size()));
  for (const auto& [subFlags, points] : subpaths) {
    out.U8(static_cast<uint32_t>(subFlags)).U16(static_cast<uint32_t>(points.size()));
    Points(out, points);
  }
  return out.bytes;
}

// A VqPathEx in the WORD form throughout.
Bytes PathExBytes(int flags, const std::vector<std::pair<int, std::vector<Pt>>>& subpaths) {
  LittleEndianBytes out;
  out.U8(static_cast<uint32_t>(flags)).U8(254).U16(static_cast<uint32_t>(subpaths.size()));
  for (const auto& [subFlags, points] : subpaths) {
    out.U8(static_cast<uint32_t>(subFlags)).U8(254).U16(static_cast<uint32_t>(points.size()));
    Points(out, points);
  }
  return out.bytes;
}

std::vector<Pt> Corners(int l, int t, int r, int b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }

VqPath Decoded(const Bytes& bytes) {
  VqPath path{};
  EXPECT_TRUE(DecodeVqPath(bytes.data(), static_cast<DWORD>(bytes.size()), &path));
  return path;
}

VqPathEx DecodedEx(const Bytes& bytes) {
  VqPathEx path{};
  EXPECT_TRUE(DecodeVqPathEx(bytes.data(), static_cast<DWORD>(bytes.size()), &path));
  return path;
}

Bytes Shape(int subtype, const std::vector<Pt>& points) {
  LittleEndianBytes out;
  out.U8(static_cast<uint32_t>(subtype));
  Points(out, points);
  return out.bytes;
}

class CVqClipTest : public vqxtest::SpoolTest {};

const SRect kTwoRects[] = {{10, 20, 30, 40}, {50, 60, 5, 6}};

TEST_F(CVqClipTest, RectanglesBecomePathsOfBothForms) {
  CGlobalBuffer path;
  ASSERT_TRUE(CVqClip::RectToPath(kTwoRects, 2, &path));
  // The bounds are those of the normalised rectangles; the points follow
  // each rectangle as given.
  const Bytes expected = PathBytes({5, 6, 50, 60}, 0, {{0x0B, Corners(10, 20, 30, 40)}, {0x0B, Corners(50, 60, 5, 6)}});
  EXPECT_EQ(path.GetPos(), 11u + 19 * 2);
  EXPECT_EQ(DataOf(path), expected);

  CGlobalBuffer pathEx;
  ASSERT_TRUE(CVqClip::RectToPathEx(kTwoRects, 2, &pathEx));
  EXPECT_EQ(pathEx.GetPos(), 4u + 20 * 2);
  EXPECT_EQ(DataOf(pathEx), PathExBytes(0, {{0x0B, Corners(10, 20, 30, 40)}, {0x0B, Corners(50, 60, 5, 6)}}));

  // No rectangle: the empty bounds and no subpath.
  ASSERT_TRUE(CVqClip::RectToPath(kTwoRects, 0, &path));
  EXPECT_EQ(DataOf(path), PathBytes({32767, 32767, -32768, -32768}, 0, {}));
}

TEST_F(CVqClipTest, TheAlternativeEllipseIsAThirteenPointBezierPath) {
  // Corners given the wrong way round; width 40 and height 50 make 2H/9
  // and 7W/9 differ from 2(H/9) and 7(W/9).
  const Bytes shape = Shape(4, {{50, 55}, {10, 5}});
  CVqClip clip;
  ASSERT_EQ(clip.AddClip(shape.data(), static_cast<DWORD>(shape.size())), 1);
  EXPECT_EQ(clip.Kind(), CVqClip::kPath);
  const std::vector<Pt> points = {{50, 30}, {50, 16}, {41, 5},  {30, 5},  {18, 5},  {10, 16}, {10, 30},
                                  {10, 43}, {18, 55}, {30, 55}, {41, 55}, {50, 43}, {50, 30}};
  const Bytes expected = PathBytes({10, 5, 50, 55}, 0x03, {{0x1B, points}});
  ASSERT_EQ(expected.size(), 66u);
  EXPECT_EQ(DataOf(clip), expected);
}

TEST_F(CVqClipTest, ShapesOtherThanEllipseAltAndRectangleDropTheClip) {
  const Bytes rectangle = Shape(6, {{30, 40}, {10, 20}});
  const Bytes ellipse = Shape(3, {{0, 0}, {9, 9}});
  CVqClip clip;
  ASSERT_EQ(clip.AddClip(rectangle.data(), static_cast<DWORD>(rectangle.size())), 1);
  EXPECT_EQ(DataOf(clip), PathBytes({10, 20, 30, 40}, 0, {{0x0B, Corners(10, 20, 30, 40)}}));
  ASSERT_EQ(clip.AddClip(ellipse.data(), static_cast<DWORD>(ellipse.size())), 1);
  EXPECT_EQ(clip.Kind(), CVqClip::kNone);
  EXPECT_EQ(clip.Size(), 0u);
}

TEST_F(CVqClipTest, RectanglesJoinAPathAsRectangleSubpaths) {
  // An ellipse path first: its single-ellipse flag goes when more joins.
  const Bytes ellipse = PathBytes({0, 0, 8, 8}, 0x03, {{0x1B, {{8, 4}, {8, 0}, {0, 0}, {0, 4}}}});
  const VqPath path = Decoded(ellipse);
  CVqClip clip;
  ASSERT_EQ(clip.AddPath(&path), 1);
  EXPECT_EQ(DataOf(clip), ellipse);
  const SRect rect = {20, 30, -5, 2};
  ASSERT_EQ(clip.AddRects(&rect, 1), 1);
  EXPECT_EQ(clip.Kind(), CVqClip::kPath);
  EXPECT_EQ(DataOf(clip), PathBytes({-5, 0, 20, 30}, 0x01,
                                    {{0x1B, {{8, 4}, {8, 0}, {0, 0}, {0, 4}}}, {0x0B, Corners(20, 30, -5, 2)}}));
}

TEST_F(CVqClipTest, APathTurnsCollectedRectanglesIntoAPath) {
  CVqClip clip;
  ASSERT_EQ(clip.AddRects(kTwoRects, 1), 1);
  ASSERT_EQ(clip.AddRects(kTwoRects + 1, 1), 1);
  EXPECT_EQ(clip.Kind(), CVqClip::kRects);
  EXPECT_EQ(clip.RectCount(), 2);
  SRect back[2];
  clip.GetRects(back);
  EXPECT_EQ(back[1].left, 50);
  EXPECT_EQ(back[1].bottom, 6);

  const Bytes triangle = PathBytes({0, 0, 4, 4}, 0, {{0x03, {{0, 0}, {4, 0}, {0, 4}}}});
  const VqPath path = Decoded(triangle);
  ASSERT_EQ(clip.AddPath(&path), 1);
  EXPECT_EQ(
      DataOf(clip),
      PathBytes({0, 0, 50, 60}, 0,
                {{0x0B, Corners(10, 20, 30, 40)}, {0x0B, Corners(50, 60, 5, 6)}, {0x03, {{0, 0}, {4, 0}, {0, 4}}}}));

  CVqClip compact;
  ASSERT_EQ(compact.AddRects(kTwoRects, 1), 1);
  const Bytes shortForm = {0x01, 1, 0x03, 2, 1, 0, 2, 0, 3, 0, 4, 0};  // byte counts, two points
  const VqPathEx line = DecodedEx(shortForm);
  ASSERT_EQ(compact.AddPathEx(&line), 1);
  EXPECT_EQ(compact.Kind(), CVqClip::kPathEx);
  // The WORD form of the count for the path; the subpath keeps its bytes.
  LittleEndianBytes expected;
  expected.U8(0x01).U8(254).U16(2).U8(0x0B).U8(254).U16(4);
  Points(expected, Corners(10, 20, 30, 40));
  expected.Raw({0x03, 2, 1, 0, 2, 0, 3, 0, 4, 0});
  EXPECT_EQ(DataOf(compact), expected.bytes);
}

TEST_F(CVqClipTest, PathsOfTheOtherFormAreIgnored) {
  const Bytes triangle = PathBytes({0, 0, 4, 4}, 0, {{0x03, {{0, 0}, {4, 0}, {0, 4}}}});
  const Bytes compactForm = PathExBytes(0x01, {{0x03, {{1, 1}, {2, 2}}}});
  const VqPath path = Decoded(triangle);
  const VqPathEx pathEx = DecodedEx(compactForm);

  CVqClip clip;
  ASSERT_EQ(clip.AddPath(&path), 1);
  EXPECT_EQ(clip.AddPathEx(&pathEx), 1);
  EXPECT_EQ(DataOf(clip), triangle);

  CVqClip compact;
  ASSERT_EQ(compact.AddPathEx(&pathEx), 1);
  EXPECT_EQ(compact.AddPath(&path), 1);
  ASSERT_EQ(compact.AddPathEx(&pathEx), 1);
  // Two paths joined: counts add, flags keep only the Bezier bit.
  EXPECT_EQ(DataOf(compact), PathExBytes(0x01, {{0x03, {{1, 1}, {2, 2}}}, {0x03, {{1, 1}, {2, 2}}}}));
  // Rectangles join a compact clip in the compact form.
  ASSERT_EQ(compact.AddRects(kTwoRects, 1), 1);
  EXPECT_EQ(DataOf(compact),
            PathExBytes(0x01, {{0x03, {{1, 1}, {2, 2}}}, {0x03, {{1, 1}, {2, 2}}}, {0x0B, Corners(10, 20, 30, 40)}}));
}

TEST_F(CVqClipTest, CopiesAreIndependent) {
  CVqClip clip;
  ASSERT_EQ(clip.AddRects(kTwoRects, 2), 1);
  CVqClip copy;
  copy = clip;
  EXPECT_EQ(copy.Kind(), CVqClip::kRects);
  EXPECT_EQ(DataOf(copy), DataOf(clip));
  clip.Reset();
  EXPECT_EQ(copy.RectCount(), 2);
  CVqClip empty;
  copy = empty;
  EXPECT_EQ(copy.Kind(), CVqClip::kNone);
  EXPECT_EQ(copy.Size(), 0u);
}

}  // namespace
