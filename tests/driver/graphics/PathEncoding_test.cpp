// The pieces of vector recording that need no device: raster-operation
// predicates against a truth-table oracle, the 16-bit point conversion,
// polyline compression, pen widths and dash patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "driver/graphics/PathEncoder.h"
#include "driver/graphics/PathRecording.h"
#include "driver/graphics/RopHelpers.h"
#include "platform/ddi/internal/engine_xform.h"

namespace {

// Whether the ROP3's result changes with one input (bit 2 pattern, bit 1
// source, bit 0 destination of the truth-table index), the others fixed.
bool OracleUses(int rop3, int inputBit) {
  for (int index = 0; index < 8; ++index) {
    if (((rop3 >> index) & 1) != ((rop3 >> (index ^ inputBit)) & 1)) return true;
  }
  return false;
}

TEST(RopHelpersTest, PredicatesAgreeWithTheTruthTableForEveryRop3) {
  for (int rop = 0; rop < 256; ++rop) {
    SCOPED_TRACE(rop);
    EXPECT_EQ(RopUsesPattern(0xAB00 | rop), OracleUses(rop, 4));
    EXPECT_EQ(RopUsesSource(rop), OracleUses(rop, 2));
    EXPECT_EQ(RopUsesDestination(rop), OracleUses(rop, 1));
  }
}

TEST(RopHelpersTest, EveryRop2MapsToTheRop3OfTheSameTruthTable) {
  for (int r = 1; r <= 16; ++r) {
    // A ROP2 r is the truth table r - 1 over (pen, destination), pen high.
    int expected = 0;
    for (int p = 0; p < 2; ++p)
      for (int s = 0; s < 2; ++s)
        for (int d = 0; d < 2; ++d) expected |= (((r - 1) >> (p * 2 + d)) & 1) << (p * 4 + s * 2 + d);
    EXPECT_EQ(Rop2ToRop3(static_cast<DWORD>(r) | 0x0D00), expected) << r;
  }
  EXPECT_EQ(Rop2ToRop3(13), 0xF0);  // R2_COPYPEN
  EXPECT_EQ(Rop2ToRop3(6), 0x55);   // R2_NOT
}

TEST(PathEncoderTest, FixedPointCoordinatesAreFlooredAndClampedNotWrapped) {
  const struct {
    FIX fix;
    SHORT expected;
  } cases[] = {
      {0, 0},
      {15, 0},
      {16, 1},
      {-1, -1},
      {-16, -1},
      {-17, -2},
      {0x7FFF0, 32767},
      {0x80000, 32767},
      {0x7FFFFFFF, 32767},
      {-0x80000, -32768},
      {-0x80010, -32768},
      {static_cast<FIX>(0x80000000), -32768},
  };
  for (const auto& c : cases) EXPECT_EQ(FixToCoordinate(c.fix), c.expected) << c.fix;
}

TEST(PathEncoderTest, PolylinesKeepTheEndsOfStraightRunsOnly) {
  using Points = std::vector<SPoint>;
  const struct {
    const char* name;
    Points in, out;
  } cases[] = {
      {"run then turn", {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {20, 20}}, {{0, 0}, {20, 0}, {20, 10}, {20, 20}}},
      {"repeats", {{5, 5}, {5, 5}, {9, 9}, {9, 9}, {9, 9}}, {{5, 5}, {9, 9}}},
      {"reversal is not a run", {{0, 0}, {10, 0}, {5, 0}}, {{0, 0}, {10, 0}, {5, 0}}},
      {"reversal along a vertical line", {{3, 0}, {3, 10}, {3, 5}}, {{3, 0}, {3, 10}, {3, 5}}},
      {"reversal upwards", {{3, 10}, {3, 0}, {3, 5}}, {{3, 10}, {3, 0}, {3, 5}}},
      {"diagonals stay", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"vertical run upwards", {{3, 9}, {3, 5}, {3, 1}, {3, 1}, {3, 0}}, {{3, 9}, {3, 0}}},
      {"one point", {{7, 7}}, {{7, 7}}},
      {"none", {}, {}},
  };
  for (const auto& c : cases) {
    Points out(c.in.size());
    const DWORD kept = CompressPolyline(c.in.data(), static_cast<DWORD>(c.in.size()), out.data());
    out.resize(kept);
    ASSERT_EQ(out.size(), c.out.size()) << c.name;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].x, c.out[i].x) << c.name << " " << i;
      EXPECT_EQ(out[i].y, c.out[i].y) << c.name << " " << i;
    }
  }
}

TEST(PenStateTest, PenWidthsKeepTheirSizeUnderEveryTransformAndFitTheRecord) {
  auto cosmetic = [](LONG width) {
    LINEATTRS a = {};
    a.elWidth.l = width;
    return a;
  };
  auto geometric = [](FLOATL width) {
    LINEATTRS a = {};
    a.fl = LA_GEOMETRIC;
    a.elWidth.e = width;
    return a;
  };
  platform::ddi::EngineXform mirrored(XFORML{-2, 0, 0, 2, 0, 0});
  platform::ddi::EngineXform turned(XFORML{0.70710678f, 0.70710678f, -0.70710678f, 0.70710678f, 0, 0});
  platform::ddi::EngineXform halfTurn(XFORML{-1, 0, 0, -1, 0, 0});
  EXPECT_EQ(PenWidth(cosmetic(0), nullptr), 1);
  EXPECT_EQ(PenWidth(cosmetic(255), nullptr), 255);
  EXPECT_EQ(PenWidth(cosmetic(300), nullptr), 300);
  EXPECT_EQ(PenWidth(cosmetic(-5), nullptr), 1);
  EXPECT_EQ(PenWidth(cosmetic(100000), nullptr), kMaxPenWidth);
  EXPECT_EQ(PenWidth(geometric(2.9f), nullptr), 2);
  EXPECT_EQ(PenWidth(geometric(10), &mirrored), 20);
  EXPECT_EQ(PenWidth(geometric(10), &halfTurn), 10);
  EXPECT_NEAR(PenWidth(geometric(10), &turned), 10, 1);  // a turn does not widen the pen to 14
  EXPECT_EQ(PenWidth(geometric(NAN), nullptr), 1);
  EXPECT_EQ(PenWidth(geometric(1e9f), nullptr), kMaxPenWidth);
}

TEST(PenStateTest, DashPatternsAreLaidOutFromTheTopBit) {
  auto styled = [](bool geometric, std::vector<FLOAT_LONG> elements) {
    LINEATTRS a = {};
    a.fl = geometric ? LA_GEOMETRIC : 0;
    static std::vector<FLOAT_LONG> kept;
    kept = std::move(elements);
    a.cstyle = static_cast<ULONG>(kept.size());
    a.pstyle = kept.data();
    return LineStyle(a);
  };
  auto e = [](FLOATL v) {
    FLOAT_LONG f;
    f.e = v;
    return f;
  };
  auto l = [](LONG v) {
    FLOAT_LONG f;
    f.l = v;
    return f;
  };
  LINEATTRS solid = {};
  EXPECT_EQ(LineStyle(solid), 0);
  EXPECT_EQ(styled(false, {l(2), l(2), l(2), l(2)}), 0b00110011);
  EXPECT_EQ(styled(false, {l(6), l(2)}), 0b00000011);
  EXPECT_EQ(styled(false, {l(1), l(20)}), 0b01111111);
  // A short style repeats until the eight steps are covered; an odd one
  // twice over, so that its dashes and gaps alternate.
  EXPECT_EQ(styled(false, {l(1), l(1)}), 0b01010101);
  EXPECT_EQ(styled(false, {l(1), l(2), l(1)}), 0b01101001);
  EXPECT_EQ(styled(false, {l(0), l(0)}), 0) << "a style of no length is solid";
  EXPECT_EQ(styled(false, {l(2), l(0)}), 0);
  EXPECT_EQ(styled(false, {l(0), l(3)}), 0xFF);
  EXPECT_EQ(styled(true, {e(30), e(10)}), 0b00000011);
  EXPECT_EQ(styled(true, {e(1), e(100)}), 0b01111111);  // a dash of at least one step
  // Elements below one add up to nothing: drawn solid rather than divided by zero.
  EXPECT_EQ(styled(true, {e(0.5f), e(0.25f)}), 0);
}

}  // namespace
