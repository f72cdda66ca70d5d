// OpShape's sub-dispatch, OpFillRect and OpClipRects from their bodies.
#include "formats/spool/PageRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/LittleEndianBytes.h"

using fixtures::Bytes;
using fixtures::LittleEndianBytes;

namespace {

// Records which shape operation ran, with which points.
class RecordingShapes : public CShapeTarget {
 public:
  // The last argument is how many points the operation takes, and so how many Note reads from p.
  int DrawArc(const SPoint* p) override { return Note("arc", p, 4); }
  int DrawChord(const SPoint* p) override { return Note("chord", p, 4); }
  int DrawEllipse(const SPoint* p) override { return Note("ellipse", p, 2); }
  int DrawEllipseAlt(const SPoint* p) override { return Note("ellipse alt", p, 2); }
  int DrawPie(const SPoint* p) override { return Note("pie", p, 4); }
  int DrawRectangle(const SPoint* p) override { return Note("rectangle", p, 2); }
  int DrawRoundRect(const SPoint* p) override { return Note("round rect", p, 3); }
  std::string operation;
  std::vector<int> coordinates;
  // Nonzero by default, so it differs from the 0 that DispatchShape returns on failure.
  int result = 1;

 private:
  int Note(const char* name, const SPoint* p, int n) {
    operation = name;
    // Clearing first means the fields describe the latest call alone.
    coordinates.clear();
    for (int i = 0; i < n; ++i) {
      coordinates.push_back(p[i].x);
      coordinates.push_back(p[i].y);
    }
    return result;
  }
};

Bytes ShapeBody(uint8_t subtype, int points) {
  LittleEndianBytes body;
  body.U8(subtype);
  // Each coordinate is distinct and y is negative, so swapped, shifted or unsigned reads show up:
  // point 0 is (1, -2) and point 3 is (31, -32).
  for (int i = 0; i < points; ++i) body.I16(10 * i + 1).I16(-(10 * i + 2));
  return body.bytes;
}

TEST(Shapes, EverySubtypeReachesItsOperationWithItsPoints) {
  const struct {
    uint8_t subtype;
    const char* operation;
    int points;
  } cases[] = {{1, "arc", 4}, {2, "chord", 4},     {3, "ellipse", 2},   {4, "ellipse alt", 2},
               {5, "pie", 4}, {6, "rectangle", 2}, {7, "round rect", 3}};
  for (const auto& c : cases) {
    RecordingShapes target;
    // A value other than the default shows that the target's own result is passed back.
    target.result = 7;
    const Bytes body = ShapeBody(c.subtype, c.points);
    EXPECT_EQ(DispatchShape(body.data(), static_cast<DWORD>(body.size()), &target), 7) << c.operation;
    EXPECT_EQ(target.operation, c.operation);
    ASSERT_EQ(target.coordinates.size(), static_cast<size_t>(2 * c.points)) << c.operation;
    // The last y proves that the final point was reached: -32 for four points, -12 for two.
    EXPECT_EQ(target.coordinates.back(), -(10 * (c.points - 1) + 2)) << c.operation;
    EXPECT_EQ(ShapePointCount(c.subtype), c.points);
  }
}

TEST(Shapes, UnknownSubtypesAndShortBodiesFail) {
  RecordingShapes target;
  // Subtypes 8 and 0 lie outside 1 to 7; an arc has three of its four points, a round rect two of
  // its three, and the last body lacks even the subtype.
  for (const Bytes& body : {ShapeBody(8, 4), ShapeBody(0, 4), ShapeBody(1, 3), ShapeBody(7, 2), Bytes()}) {
    EXPECT_EQ(DispatchShape(body.data(), static_cast<DWORD>(body.size()), &target), 0);
  }
  // The one target served all the bodies, so an empty name means that none of them reached an
  // operation.
  EXPECT_TRUE(target.operation.empty());
}

TEST(PageBodies, FillRectAndClipRects) {
  // One byte of rop, then four little-endian int16 edges: 0x9C 0xFF is -100, 0x58 2 is 600 and
  // 0x2C 1 is 300.
  const BYTE fill[] = {0x5A, 100, 0, 0x9C, 0xFF, 0x58, 2, 0x2C, 1};
  BYTE rop = 0;
  SRect rect;
  ASSERT_TRUE(DecodeFillRect(fill, 9, &rop, &rect));
  EXPECT_EQ(rop, 0x5A);
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.top, -100);
  EXPECT_EQ(rect.right, 600);
  EXPECT_EQ(rect.bottom, 300);
  // One byte short of 1 + 4 * 2.
  EXPECT_FALSE(DecodeFillRect(fill, 8, &rop, &rect));

  LittleEndianBytes clips;
  for (int i = 0; i < 3; ++i) clips.I16(i).I16(i + 1).I16(i + 2).I16(-i);
  clips.U8(0xAB).U8(0xCD);  // no rectangle
  // Three rectangles of 8 bytes plus the two stray bytes make 26, and 26 / 8 rounds down to 3.
  EXPECT_EQ(ClipRectCount(static_cast<DWORD>(clips.Size())), 3u);
  SRect rects[3];
  EXPECT_EQ(DecodeClipRects(clips.bytes.data(), static_cast<DWORD>(clips.Size()), rects), 3u);
  // The third rectangle was written with i = 2, as (2, 3, 4, -2).
  EXPECT_EQ(rects[2].left, 2);
  EXPECT_EQ(rects[2].bottom, -2);
}

}  // namespace
