// Paths: both forms decoded from what the builder writes, the WORD escapes
// of the compact form, counts that claim more than the body holds,
// rectangle subpaths and the merging of collinear points.
#include "formats/spool/VqPath.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "formats/spool/PathPoints.h"
#include "reader/spool/CRecordStream.h"
#include "testing/SpoolBuilder.h"
#include "tests/reader/spool_fixture.h"

using namespace fixtures;

namespace {

// PathBody sends subpaths through the builder and the record reader, so the decoders get a body as
// it comes out of a whole job and not one laid out by hand.
class VqPathTest : public vqxtest::SpoolTest {
 protected:
  // The body of the one path record the builder writes.
  Bytes PathBody(uint8_t opcode, uint8_t flags, const std::vector<Subpath>& subpaths, bool compact) {
    SpoolBuilder b;
    b.StartDoc();
    // The position is taken just before the path is written, so it is where that record starts and
    // can be read directly without walking the records before it.
    const size_t at = b.Position();
    compact ? b.PathEx(opcode, flags, subpaths) : b.Path(opcode, flags, subpaths);
    const Bytes job = b.Finish();
    CRecordStream stream(OpenBytes(job), 12);
    // The stream is initialised before the record is asked for.
    EXPECT_EQ(stream.Init(), RecordStatus::Ok);
    SpoolRecord record;
    EXPECT_EQ(stream.ReadRecordAt(static_cast<DWORD>(at), &record), RecordStatus::Ok);
    EXPECT_EQ(record.header.opcode, opcode);
    // The bytes are copied out because the stream and the job end with this function.
    return Bytes(record.body, record.body + record.length);
  }
};

// Point i is (i, y), so the expected values can be worked out: Line(5, 2) runs from (0, 2) to (4,
// 2). The flags keep the default of Subpath.
Subpath Line(size_t points, int16_t y = 0) {
  Subpath s;
  for (size_t i = 0; i < points; ++i) s.points.push_back(Point16{static_cast<int16_t>(i), y});
  return s;
}

// The cursor is taken by value, so the caller's own does not move. NextSubpath steps it forward
// and returns false at the end.
std::vector<VqSubpath> Walk(VqSubpathCursor cursor) {
  std::vector<VqSubpath> subpaths;
  VqSubpath s;
  while (NextSubpath(&cursor, &s)) subpaths.push_back(s);
  return subpaths;
}

TEST_F(VqPathTest, VqPathDecodesWithBoundsSizeAndSubpaths) {
  const Bytes body = PathBody(OpFillPath, kPathHasBeziers,
                              {Subpath{0x0B, {Point16{-5, 7}, Point16{30, 7}, Point16{30, 40}}}, Line(5, 2)}, false);
  VqPath path;
  ASSERT_TRUE(DecodeVqPath(body.data(), static_cast<DWORD>(body.size()), &path));
  // The bounds cover both subpaths: left, right and bottom come from the first one, the top of 2
  // from the line.
  EXPECT_EQ(path.bounds.left, -5);
  EXPECT_EQ(path.bounds.top, 2);
  EXPECT_EQ(path.bounds.right, 30);
  EXPECT_EQ(path.bounds.bottom, 40);
  EXPECT_EQ(path.flags, kPathHasBeziers);
  EXPECT_EQ(path.subpathCount, 2);
  // The header is 8 bytes of bounds, a flags byte and a WORD count. Each subpath has a flags byte,
  // a WORD count and 4 bytes a point: 11 + 15 + 23 = 49.
  EXPECT_EQ(VqPathSize(&path), 11 + (3 + 4 * 3) + (3 + 4 * 5));
  EXPECT_EQ(VqPathSize(&path), static_cast<int>(body.size()));
  // The largest subpath is measured in points, which is the size a buffer needs to take any
  // subpath of the path.
  EXPECT_EQ(LargestSubpath(&path), 5);
  const std::vector<VqSubpath> subpaths = Walk(FirstSubpath(&path));
  ASSERT_EQ(subpaths.size(), 2u);
  EXPECT_EQ(subpaths[0].flags, 0x0B);
  const SPoint p = SubpathPoint(subpaths[0], 0);
  EXPECT_EQ(p.x, -5);
  EXPECT_EQ(p.y, 7);
  POINT wide[5];
  // The output must have room for every point of the subpath, here 5. No length is passed.
  WidenSubpathPoints(subpaths[1], wide);
  EXPECT_EQ(wide[4].x, 4);
  EXPECT_EQ(wide[4].y, 2);
}

TEST_F(VqPathTest, ThreeHundredSubpathsUseTheWordCount) {
  std::vector<Subpath> many(300, Line(1));
  const Bytes body = PathBody(OpStrokePathEx, 0, many, true);
  // The count byte 254 says that a WORD follows with the real count: 300 is 0x012C, stored low
  // byte first as 2C 01.
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 4), Bytes({0, 254, 0x2C, 0x01}));
  VqPathEx path;
  ASSERT_TRUE(DecodeVqPathEx(body.data(), static_cast<DWORD>(body.size()), &path));
  EXPECT_EQ(path.subpathCount, 300);
  // The header grows from 2 to 4 bytes with the WORD count, so the first subpath must be found
  // through headerSize and not at a fixed offset.
  EXPECT_EQ(path.headerSize, 4u);
  const BYTE* first = nullptr;
  WORD count = 0;
  int bytes = 0;
  GetPathExSubpaths(&path, &first, &count, &bytes);
  EXPECT_EQ(first, body.data() + 4);
  EXPECT_EQ(count, 300);
  // A compact subpath of one point has flags, a count byte and 4 bytes of coordinates: 300 * 6 =
  // 1800 bytes, without the 4 of the header.
  EXPECT_EQ(bytes, 300 * (2 + 4));
  EXPECT_EQ(VqPathExSize(&path), static_cast<int>(body.size()));
  EXPECT_EQ(Walk(FirstSubpath(&path)).size(), 300u);
}

TEST_F(VqPathTest, PointCountsFrom254UseTheWordCount) {
  // 253 is the last count the builder writes in one byte. 254 marks the WORD form, so a count of
  // exactly 254 has to be escaped too.
  const Bytes body = PathBody(OpFillPathEx, 0, {Line(253), Line(254)}, true);
  VqPathEx path;
  ASSERT_TRUE(DecodeVqPathEx(body.data(), static_cast<DWORD>(body.size()), &path));
  EXPECT_EQ(path.headerSize, 2u);
  EXPECT_EQ(body[3], 253);
  // The first subpath starts at 2 and takes 2 + 4 * 253 = 1014 bytes, so the second has its flags
  // at 1016 and its marker at 1017.
  EXPECT_EQ(body[2 + 2 + 4 * 253 + 1], 254);
  // The marker and the WORD make the second subpath's head 4 bytes long instead of 2: 2 + 1014 +
  // 1020 = 2036.
  EXPECT_EQ(VqPathExSize(&path), 2 + (2 + 4 * 253) + (4 + 4 * 254));
  const std::vector<VqSubpath> subpaths = Walk(FirstSubpath(&path));
  ASSERT_EQ(subpaths.size(), 2u);
  EXPECT_TRUE(subpaths[0].shortCount);
  EXPECT_EQ(subpaths[0].pointCount, 253);
  EXPECT_FALSE(subpaths[1].shortCount);
  EXPECT_EQ(subpaths[1].pointCount, 254);
  EXPECT_EQ(SubpathPoint(subpaths[1], 253).x, 253);
  EXPECT_EQ(LargestSubpath(&path), 254);
}

TEST(VqPathBytes, ShortCountOf255IsAccepted) {
  LittleEndianBytes body;
  // Only 254 is an escape; 255 in the count byte is a plain count. The body is written by hand
  // because the builder uses the WORD form from 254 up.
  body.U8(0).U8(1).U8(0x03).U8(255);
  for (int i = 0; i < 255; ++i) body.I16(i).I16(-i);
  VqPathEx path;
  ASSERT_TRUE(DecodeVqPathEx(body.bytes.data(), static_cast<DWORD>(body.Size()), &path));
  const std::vector<VqSubpath> subpaths = Walk(FirstSubpath(&path));
  ASSERT_EQ(subpaths.size(), 1u);
  EXPECT_EQ(subpaths[0].pointCount, 255);
  EXPECT_TRUE(subpaths[0].shortCount);
  EXPECT_EQ(SubpathPoint(subpaths[0], 254).y, -254);
}

// Counts that claim more than the body holds: refused, never walked.
TEST(VqPathBytes, CountsPastTheBodyAreRefused) {
  // Each body stops short of what it announces. The regular header needs 11 bytes and the first
  // case has 10; E8 03 is 1000 points, or 4000 bytes, where 4 are present; 10 27 is 10000 points.
  // In the last case the one subpath present has no points and takes just 2 bytes, so the other
  // 254 have nothing to be read from.
  const struct {
    const char* name;
    Bytes body;
    bool compact;
  } cases[] = {
      {"header cut", Bytes(10, 0), false},
      {"two subpaths, one present", {0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 1, 0, 1, 0, 1, 0}, false},
      {"1000 points in a small body", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 0xE8, 0x03, 1, 0, 1, 0}, false},
      {"WORD subpath count missing", {0, 254, 1}, true},
      {"WORD point count past the body", {0, 1, 3, 254, 0x10, 0x27, 0, 0, 0, 0}, true},
      {"short point count past the body", {0, 1, 3, 2, 0, 0, 0, 0}, true},
      {"subpath count 255, one present", {0, 255, 3, 0}, true},
  };
  for (const auto& c : cases) {
    if (c.compact) {
      VqPathEx path;
      EXPECT_FALSE(DecodeVqPathEx(c.body.data(), static_cast<DWORD>(c.body.size()), &path)) << c.name;
    } else {
      VqPath path;
      EXPECT_FALSE(DecodeVqPath(c.body.data(), static_cast<DWORD>(c.body.size()), &path)) << c.name;
    }
  }
}

// A subpath of the regular form from points and flags.
Bytes SubpathBytes(uint8_t flags, const std::vector<Point16>& points, bool compactWordCount = false) {
  LittleEndianBytes out;
  out.U8(flags);
  // This makes the escaped head of the compact form: flags, 254, then the WORD count, even for a
  // count that would fit in one byte.
  if (compactWordCount) {
    out.U8(254).U16(static_cast<uint32_t>(points.size()));
  } else {
    out.U16(static_cast<uint32_t>(points.size()));
  }
  for (Point16 p : points) out.I16(p.x).I16(p.y);
  return out.bytes;
}

TEST(RectSubpath, RecognisesRectanglesByFlagsAndEdges) {
  // The accepted flags 0x0B and 0x0F differ in bit 0x04, which goes with the direction of the
  // first edge. 0x09 and 0x0D both lack bit 0x02 and are refused although their points trace the
  // same rectangle as the first case. A fifth point that repeats the start is refused as well.
  const struct {
    const char* name;
    uint8_t flags;
    std::vector<Point16> points;
    bool rect;
    RECT expected;
  } cases[] = {
      {"vertical edge first", 0x0B, {{0, 0}, {0, 10}, {20, 10}, {20, 0}}, true, {0, 0, 20, 10}},
      {"horizontal edge first", 0x0F, {{0, 0}, {20, 0}, {20, 10}, {0, 10}}, true, {0, 0, 20, 10}},
      {"other starting corner", 0x0B, {{20, 10}, {20, 0}, {0, 0}, {0, 10}}, true, {0, 0, 20, 10}},
      {"not closed (0x09)", 0x09, {{0, 0}, {0, 10}, {20, 10}, {20, 0}}, false, {}},
      {"no end flag", 0x0D, {{0, 0}, {0, 10}, {20, 10}, {20, 0}}, false, {}},
      {"slanted edge", 0x0B, {{0, 0}, {0, 10}, {20, 11}, {20, 0}}, false, {}},
      {"three points", 0x0B, {{0, 0}, {0, 10}, {20, 10}}, false, {}},
      {"five points", 0x0B, {{0, 0}, {0, 10}, {20, 10}, {20, 0}, {0, 0}}, false, {}},
  };
  for (const auto& c : cases) {
    LittleEndianBytes body;
    // The 8 bytes of bounds stay zero, so an expected rectangle such as 0, 0, 20, 10 can only come
    // from the points.
    body.Fill(8, 0).U8(0).U16(1).Raw(SubpathBytes(c.flags, c.points));
    VqPath path;
    ASSERT_TRUE(DecodeVqPath(body.bytes.data(), static_cast<DWORD>(body.Size()), &path)) << c.name;
    VqSubpathCursor cursor = FirstSubpath(&path);
    VqSubpath subpath;
    ASSERT_TRUE(NextSubpath(&cursor, &subpath));
    // No expected rectangle has a -1 in it, so a side that was not written shows up in the checks
    // below.
    RECT out = {-1, -1, -1, -1};
    EXPECT_EQ(IsRectSubpath(subpath, &out), c.rect) << c.name;
    // The output is optional: with null the answer must be the same.
    EXPECT_EQ(IsRectSubpath(subpath, nullptr), c.rect) << c.name;
    if (c.rect) {
      EXPECT_EQ(out.left, c.expected.left) << c.name;
      EXPECT_EQ(out.top, c.expected.top) << c.name;
      // The edges are sorted whatever the starting corner: the third case starts at (20, 10) and
      // still gives left 0 and right 20.
      EXPECT_EQ(out.right, c.expected.right) << c.name;
      EXPECT_EQ(out.bottom, c.expected.bottom) << c.name;
    }
  }
}

TEST(RectSubpath, CompactFormNeedsTheShortCount) {
  const std::vector<Point16> square = {{0, 0}, {0, 10}, {20, 10}, {20, 0}};
  for (bool word : {false, true}) {
    LittleEndianBytes body;
    body.U8(0).U8(1);
    const Bytes subpath = SubpathBytes(0x0B, square, word);
    if (word) {
      body.Raw(subpath);
    } else {
      body.U8(0x0B).U8(4);
      // SubpathBytes begins with a flags byte and a WORD count. Those 3 bytes are dropped, since
      // the short head was just written, and only the points are kept.
      body.Raw(Bytes(subpath.begin() + 3, subpath.end()));
    }
    VqPathEx path;
    ASSERT_TRUE(DecodeVqPathEx(body.bytes.data(), static_cast<DWORD>(body.Size()), &path));
    VqSubpathCursor cursor = FirstSubpath(&path);
    VqSubpath s;
    ASSERT_TRUE(NextSubpath(&cursor, &s));
    // Both bodies hold the same square and flags, and both decode. The WORD form is refused as a
    // rectangle only for the way its count is stored.
    EXPECT_EQ(IsRectSubpathEx(s, nullptr), !word);
  }
}

TEST(MergeCollinear, DropsRepeatsAndInnerPointsOfStraightRuns) {
  // Only horizontal and vertical runs that keep their direction are merged. In the first case (5,
  // 0) goes as an inner point and the second (10, 0) as a repeat, which leaves three points. A run
  // that turns back keeps its far point, because dropping it would shorten the line drawn.
  const struct {
    const char* name;
    std::vector<POINT> in;
    std::vector<POINT> out;
  } cases[] = {
      {"run, repeat, corner", {{0, 0}, {5, 0}, {10, 0}, {10, 0}, {10, 5}}, {{0, 0}, {10, 0}, {10, 5}}},
      {"run that reverses", {{0, 0}, {10, 0}, {5, 0}}, {{0, 0}, {10, 0}, {5, 0}}},
      {"vertical run down", {{3, 0}, {3, 4}, {3, 9}, {3, 12}}, {{3, 0}, {3, 12}}},
      {"vertical run that reverses", {{3, 0}, {3, 9}, {3, 4}}, {{3, 0}, {3, 9}, {3, 4}}},
      {"diagonal kept", {{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {1, 1}, {2, 2}}},
      // The window restarts after the corner, so the run down from it stays whole.
      {"run from a corner",
       {{0, 0}, {10, 0}, {10, 10}, {10, 20}, {0, 20}},
       {{0, 0}, {10, 0}, {10, 10}, {10, 20}, {0, 20}}},
      {"run from a corner, merged further on",
       {{0, 0}, {10, 0}, {10, 10}, {10, 20}, {10, 30}},
       {{0, 0}, {10, 0}, {10, 10}, {10, 30}}},
      {"repeats only", {{7, 7}, {7, 7}, {7, 7}}, {{7, 7}}},
      {"run after a diagonal", {{0, 0}, {5, 5}, {10, 5}, {15, 5}}, {{0, 0}, {5, 5}, {15, 5}}},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) {
    // One extra element keeps data() from being null for the empty case, where a null output would
    // ask for the count alone.
    std::vector<POINT> out(c.in.size() + 1);
    const int n = MergeCollinearPoints(c.in.data(), static_cast<int>(c.in.size()), out.data());
    // The loop below indexes both lists up to n, so a wrong count has to stop the test here.
    ASSERT_EQ(n, static_cast<int>(c.out.size())) << c.name;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(out[i].x, c.out[i].x) << c.name << " point " << i;
      EXPECT_EQ(out[i].y, c.out[i].y) << c.name << " point " << i;
    }
    // A null output only counts, so a caller can size its buffer first; the count must match that
    // of the writing call.
    EXPECT_EQ(MergeCollinearPoints(c.in.data(), static_cast<int>(c.in.size()), nullptr), n) << c.name;
    std::vector<POINT> inPlace = c.in;
    // The result is never longer than the input, so it may be written over it. This holds only if
    // no point is overwritten before it has been read.
    EXPECT_EQ(MergeCollinearPoints(inPlace.data(), static_cast<int>(inPlace.size()), inPlace.data()), n) << c.name;
    for (int i = 0; i < n; ++i) EXPECT_EQ(inPlace[i].x, c.out[i].x) << c.name << " in place " << i;
  }
}

}  // namespace
