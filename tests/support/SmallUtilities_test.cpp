// The small services of the library: turning points and rectangles,
// arrays, UNC names and packed bit fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "support/base/ArrayUtilities.h"
#include "support/base/PlaneGeometry.h"
#include "support/gdi/BitmapTools.h"
#include "support/system/files/UncNames.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

using tstring = std::basic_string<TCHAR>;

TEST(Geometry, PointsAndRectanglesTurn) {
  const struct {
    POINT point;
    double sine, cosine;
    POINT turned;
  } points[] = {
      {{10, 0}, 1, 0, {0, -10}},
      {{3, 4}, 0, -1, {-3, -4}},
      {{10, 10}, 0.5, 0.5, {10, 0}},
      {{7, 0}, 0.3, 0.3, {2, -2}},  // truncated toward zero
  };
  for (const auto& p : points) {
    const POINT turned = RotatePoint(p.point, p.sine, p.cosine);
    EXPECT_EQ(turned.x, p.turned.x);
    EXPECT_EQ(turned.y, p.turned.y);
  }
  // The quarter turn maps each corner (x, y) to (y, -x), so x runs from 0 to 10 and y from -20 to
  // 0.
  const RECT bounds = RotatedRectBounds(RECT{0, 0, 20, 10}, 1, 0);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.top, -20);
  EXPECT_EQ(bounds.right, 10);
  EXPECT_EQ(bounds.bottom, 0);
  RECT flipped{5, 8, 1, 2};
  NormalizeRect(&flipped);
  EXPECT_EQ(flipped.left, 1);
  EXPECT_EQ(flipped.bottom, 8);
  EXPECT_EQ(VectorLength(3, 4), 5);
  // Each square is 2^32, already too large for 32 bits; the root, 92681.9, loses its fraction.
  EXPECT_EQ(VectorLength(-65536, 65536), 92681) << "no 32-bit overflow";
}

TEST(Arrays, SearchesSumsAndSorts) {
  const WORD shorts[] = {4, 9, 4};
  EXPECT_EQ(FindShortIndex(shorts, 0, 4), -1);
  EXPECT_EQ(FindShortIndex(shorts, 3, 9), 1);
  // The ordinal counts from 1 and uses 0 for a missing value, where the index counts from 0 and
  // uses -1.
  EXPECT_EQ(FindShortOrdinal(shorts, 3, 4), 1);
  EXPECT_EQ(FindShortOrdinal(shorts, 3, 5), 0);
  const WORD big[] = {0xFFFF, 2};
  // 0xFFFF + 2 is 0x10001, of which the low 16 bits remain.
  EXPECT_EQ(SumShorts(big, 2), 1) << "wraps";
  DWORD dwords[] = {0x80000000u, 3, 1};
  SortDwords(dwords, 3);
  EXPECT_EQ(dwords[2], 0x80000000u) << "as unsigned numbers";
  BYTE a[7] = {1, 2, 3, 4, 5, 6, 7};
  BYTE b[7] = {9, 9, 9, 9, 9, 9, 8};
  // Seven is no multiple of two or four, so the last byte checks that a swap by larger units also
  // handles the rest.
  SwapMemory(a, b, 7);
  EXPECT_EQ(a[6], 8);
  EXPECT_EQ(b[0], 1);
}

TEST(Arrays, LogFontsSortByNameSizeWeightAndStyle) {
  auto font = [](const char* face, LONG height, LONG weight, BYTE italic) {
    LOGFONT f{};
    for (size_t i = 0; face[i]; ++i) f.lfFaceName[i] = static_cast<TCHAR>(face[i]);
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfItalic = italic;
    return f;
  };
  // The face name is compared without regard to case, then the size without its sign, then weight,
  // then italic. So -12 and 12 tie and both follow 10; among the three Arials of size 12, weight
  // 400 comes before 700 and upright before italic. Times comes last despite its small size.
  LOGFONT fonts[] = {font("arial", 12, 400, 1), font("Times", 10, 400, 0), font("Arial", -12, 400, 0),
                     font("ARIAL", 10, 700, 0), font("Arial", 12, 700, 0)};
  SortLogFonts(fonts, 5);
  const struct {
    LONG height, weight;
    BYTE italic;
  } expected[] = {{10, 700, 0}, {-12, 400, 0}, {12, 400, 1}, {12, 700, 0}, {10, 400, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(fonts[i].lfHeight, expected[i].height) << i;
    EXPECT_EQ(fonts[i].lfWeight, expected[i].weight) << i;
    EXPECT_EQ(fonts[i].lfItalic, expected[i].italic) << i;
  }
}

TEST(UncNames, ServerNamesAreCutToTheirBuffer) {
  const struct {
    const TCHAR* name;
    int size;
    bool keep;
    bool ok;
    const TCHAR* server;
  } cases[] = {
      {TEXT("\\\\srv\\share\\x"), 16, false, true, TEXT("srv")},
      {TEXT("\\\\srv\\share\\x"), 16, true, true, TEXT("\\\\srv")},
      {TEXT("\\\\srv\\share"), 4, false, true, TEXT("srv")},
      {TEXT("\\\\srv\\share"), 3, false, false, TEXT("")},  // no room for the terminator
      {TEXT("\\\\srv"), 16, false, false, TEXT("")},        // no '\' after the server
      {TEXT(",,srv,prn"), 16, false, false, TEXT("")},
  };
  int row = 0;
  for (const auto& c : cases) {
    // The '#' shows that a failing call still writes an empty string, since the buffer would
    // otherwise keep it.
    TCHAR out[16] = {TEXT('#')};
    EXPECT_EQ(GetUncServerName(c.name, out, c.size, c.keep), c.ok) << row;
    EXPECT_TRUE(tstring(out) == c.server) << row;
    ++row;
  }
  EXPECT_TRUE(IsCommaUncName(TEXT(",,srv,prn")));
  EXPECT_FALSE(IsCommaUncName(TEXT(",srv")));
  TCHAR server[16];
  LPCTSTR rest = nullptr;
  EXPECT_TRUE(SplitUncName(TEXT("\\\\srv\\printer"), server, 16, &rest));
  // The rest points past the separating backslash, so it holds the share part alone.
  EXPECT_TRUE(tstring(rest) == TEXT("printer"));
  EXPECT_FALSE(SplitUncName(TEXT("\\\\srv\\"), server, 16, &rest)) << "no share part";
}

TEST(BitFields, PackedPixelsAreExchanged) {
  const struct {
    BYTE a;
    int offsetA;
    BYTE b;
    int offsetB, width;
    BYTE newA, newB;
  } cases[] = {
      {0x80, 0, 0x00, 7, 1, 0x00, 0x01},
      {0xF0, 0, 0x0A, 4, 4, 0xA0, 0x0F},
      {0xC0, 0, 0x01, 6, 2, 0x40, 0x03},
      {0xFF, 6, 0x00, 0, 4, 0xFF, 0x00},  // does not fit: nothing
  };
  for (const auto& c : cases) {
    BYTE a = c.a, b = c.b;
    SwapBitFields(&a, c.offsetA, &b, c.offsetB, c.width);
    EXPECT_EQ(a, c.newA);
    EXPECT_EQ(b, c.newB);
  }
  BYTE same = 0x1E;  // 0001 1110: exchange the nibbles of one byte
  // Both pointers name one byte, so both fields must be read before either is written, and the
  // second write must keep the first.
  SwapBitFields(&same, 0, &same, 4, 4);
  EXPECT_EQ(same, 0xE1);
  // The third colour differs from the first two in its last byte only, so a test for white has to
  // look at all three bytes.
  const BYTE black[3] = {0, 0, 0}, white[3] = {255, 255, 255}, grey[3] = {255, 255, 0};
  EXPECT_TRUE(IsRgbBlack(black) && IsRgbWhite(white));
  EXPECT_FALSE(IsRgbWhite(grey) || IsRgbBlack(grey));
}

}  // namespace
}  // namespace vqxtest
