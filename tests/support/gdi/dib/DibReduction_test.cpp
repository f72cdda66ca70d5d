/*
 * Checks the reduction of a DIB to the smallest depth that holds its colours, and the steps it is
 * built from. Most tests fill a TestDib, pass it through Reduce, which copies the result and frees
 * the original buffer, and then decode the copy with CDibPixelIterator to compare it with the
 * source colours. The last three tests call the colour search, the colour collection and the row
 * writer directly, with byte buffers small enough to work out by hand.
 */
#include "support/gdi/dib/DibReduction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/gdi/dib/CColorMasks.h"
#include "support/gdi/dib/CDibPixelIterator.h"
#include "support/system/HeapMemory.h"

namespace {

// A DIB under construction: header, colour table, bits, each row
// DWORD-aligned; pixels are set by colour (or index for 8 bits).
struct TestDib {
  TestDib(int width, int height, int depth) {
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(depth);
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, which round up to 12 bytes.
    stride = ((depth * width + 31) / 32) * 4;
    // A negative height marks a top-down DIB, so only its size counts for the buffer.
    const int rows = height < 0 ? -height : height;
    bits.assign(static_cast<size_t>(stride) * rows, 0);
    if (depth == 8) table.assign(256, RGBQUAD{0, 0, 0, 0});
  }
  // The packed header and colour table (what ReduceDibBitDepth reads).
  std::vector<BYTE> Head() const {
    // At 8 bits this is 40 + 256 * 4 = 1064 bytes; at the other depths there is no table and the
    // header stands alone.
    std::vector<BYTE> head(40 + table.size() * 4);
    std::memcpy(head.data(), &header, 40);
    if (!table.empty()) std::memcpy(head.data() + 40, table.data(), table.size() * 4);
    return head;
  }
  // The row counts from the start of the buffer, not from the top of the picture: with a positive
  // height, row 0 is the bottom line.
  void Set(int x, int row, COLORREF c) {
    BYTE* p = bits.data() + static_cast<size_t>(row) * stride;
    switch (header.biBitCount) {
      case 16: {
        CColorMasks masks;
        // MakePixel takes channels of 5 bits, so the low 3 bits of each are dropped here;
        // FiveFiveFive gives what is left after reading back.
        const WORD v = masks.MakePixel(GetRValue(c) >> 3, GetGValue(c) >> 3, GetBValue(c) >> 3);
        p[2 * x] = LOBYTE(v);
        p[2 * x + 1] = HIBYTE(v);
        break;
      }
      case 24:
      case 32: {
        const int n = header.biBitCount / 8;
        p[n * x] = GetBValue(c);
        p[n * x + 1] = GetGValue(c);
        p[n * x + 2] = GetRValue(c);
        break;
      }
      default:
        p[x] = static_cast<BYTE>(c);  // an index
    }
  }
  BITMAPINFOHEADER header{};
  int stride;
  std::vector<RGBQUAD> table;
  std::vector<BYTE> bits;
};

// Colours the test can tell apart at 5 bits a channel too.
COLORREF Distinct(int i) { return RGB((i * 8) & 0xF8, ((i / 32) * 8) & 0xF8, 0x80); }

// The colour a 16-bit pixel made from `c` reads back as.
COLORREF FiveFiveFive(COLORREF c) {
  // The round trip loses precision: blue 0x80 is stored as 16 and comes back as 16 * 255 / 31 =
  // 131, not 128.
  CColorMasks masks;
  return masks.PixelToRgb(masks.MakePixel(GetRValue(c) >> 3, GetGValue(c) >> 3, GetBValue(c) >> 3));
}

// When the reduction fails, dib stays empty, so tests look at result before they read a header
// from it.
struct Reduced {
  BOOL result = FALSE;
  std::vector<BYTE> dib;
  std::vector<COLORREF> colours = std::vector<COLORREF>(kDibColorListSize, 0);
};

Reduced Reduce(const TestDib& in) {
  Reduced out;
  const std::vector<BYTE> head = in.Head();
  BYTE* dib = nullptr;
  DWORD size = 0;
  // The length of the bits is passed along so that a buffer shorter than the header promises can
  // be refused.
  out.result = ReduceDibBitDepth(reinterpret_cast<const BITMAPINFOHEADER*>(head.data()), in.bits.data(),
                                 static_cast<DWORD>(in.bits.size()), out.colours.data(), &dib, &size);
  if (dib) {
    out.dib.assign(dib, dib + size);
    FreeMem(dib);
  }
  return out;
}

// Every pixel of the reduced DIB decodes to the colour the source had.
void ExpectSamePixels(const Reduced& out, const std::vector<COLORREF>& pixels) {
  CDibPixelIterator it(reinterpret_cast<const BITMAPINFOHEADER*>(out.dib.data()), static_cast<DWORD>(out.dib.size()));
  COLORREF c = 0;
  size_t i = 0;
  // The iterator follows the rows as they lie in memory, the same order in which the tests fill
  // their pixel lists. A negative value ends the walk.
  for (int v = it.First(&c); v >= 0; v = it.Next(&c), ++i) {
    ASSERT_LT(i, pixels.size());
    EXPECT_EQ(c, pixels[i]) << "pixel " << i;
  }
  // Without this count, a walk that ended early would pass unnoticed.
  EXPECT_EQ(i, pixels.size());
}

BITMAPINFOHEADER HeaderOf(const Reduced& out) {
  BITMAPINFOHEADER h;
  // Copies the header out of the byte buffer, which must hold at least 40 bytes; call it only
  // after a successful reduction.
  std::memcpy(&h, out.dib.data(), 40);
  return h;
}

TEST(ReduceDibBitDepth, BlackAndWhiteBecomesOneBitWithBlackFirst) {
  // White met first, black later: the palette is still black, white.
  TestDib in(3, 2, 24);
  const std::vector<COLORREF> pixels = {0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0xFFFFFF};
  for (int i = 0; i < 6; ++i) in.Set(i % 3, i / 3, pixels[i]);
  in.header.biClrUsed = 77;  // stale counts of the source
  in.header.biSizeImage = 999;
  const Reduced out = Reduce(in);
  ASSERT_TRUE(out.result);
  const BITMAPINFOHEADER h = HeaderOf(out);
  EXPECT_EQ(h.biBitCount, 1);
  // Zero means a full palette for the depth, here 2 entries. If the source's 77 were carried over,
  // a reader would look for the bits at 40 + 77 * 4 = 348 instead of 48.
  EXPECT_EQ(h.biClrUsed, 0u);
  EXPECT_EQ(h.biSizeImage, 0u);
  // Header, two palette entries, then two rows of 3 bits, each padded to 4 bytes.
  ASSERT_EQ(out.dib.size(), 40u + 8 + 2 * 4);
  const BYTE palette[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
  EXPECT_EQ(std::memcmp(out.dib.data() + 40, palette, 8), 0);
  EXPECT_EQ(out.dib[48], 0xA0);  // white, black, white: bits set for white
  EXPECT_EQ(out.dib[52], 0x20);
  ExpectSamePixels(out, pixels);
}

TEST(ReduceDibBitDepth, WhiteMetFirstGoesLastAmongOtherColours) {
  // White takes entry 0 until black comes and takes it from white.
  TestDib in(4, 1, 24);
  const std::vector<COLORREF> pixels = {0xFFFFFF, RGB(200, 0, 0), 0, RGB(0, 0, 200)};
  for (int i = 0; i < 4; ++i) in.Set(i, 0, pixels[i]);
  const Reduced out = Reduce(in);
  ASSERT_TRUE(out.result);
  EXPECT_EQ(HeaderOf(out).biBitCount, 4);
  EXPECT_EQ(out.colours[0], 0u);
  // Four colours fill entries 0 to 3, with black first and white last. White moves after its pixel
  // was met, so the pixels must be written with the final positions, as the comparison below
  // confirms.
  EXPECT_EQ(out.colours[3], 0xFFFFFFu);
  ExpectSamePixels(out, pixels);
}

TEST(ReduceDibBitDepth, LeadingBlackPixelsKeepTheirIndex) {
  // A first pixel of black must be recorded and written, though "previous"
  // starts out with no colour.
  TestDib in(4, 1, 32);
  const std::vector<COLORREF> pixels = {0, 0, RGB(1, 2, 3), 0xFFFFFF};
  for (int i = 0; i < 4; ++i) in.Set(i, 0, pixels[i]);
  const Reduced out = Reduce(in);
  ASSERT_TRUE(out.result);
  EXPECT_EQ(HeaderOf(out).biBitCount, 4);
  EXPECT_EQ(out.colours[0], 0u);
  EXPECT_EQ(out.colours[2], 0xFFFFFFu);
  ExpectSamePixels(out, pixels);
}

TEST(ReduceDibBitDepth, ChoosesTheDepthByColourCount) {
  // Up to 2 colours need 1 bit, up to 16 need 4, up to 256 need 8, and more need 24. A source
  // already at 24 bits with 300 colours, or at 8 bits with 200, gains nothing and is left alone,
  // while a 16-bit one with 300 grows to 24.
  struct Case {
    int depth;
    int colours;
    BOOL reduced;
    int target;
  } cases[] = {
      {24, 300, FALSE, 0}, {16, 300, TRUE, 24}, {32, 300, TRUE, 24}, {8, 200, FALSE, 0},
      {8, 10, TRUE, 4},    {24, 17, TRUE, 8},   {16, 2, TRUE, 1},    {24, 256, TRUE, 8},
      {24, 16, TRUE, 4},   {24, 3, TRUE, 4},    {32, 257, TRUE, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " bits, " << c.colours << " colours");
    // The width equals the number of colours and both rows repeat them, so a colour met again must
    // not be counted twice.
    TestDib in(c.colours, -2, c.depth);  // top-down: the row order is kept
    std::vector<COLORREF> pixels;
    for (int row = 0; row < 2; ++row)
      for (int i = 0; i < c.colours; ++i) {
        if (c.depth == 8) {
          // RGBQUAD starts with blue, so entry i has blue i and red 255 - i, which the RGB call
          // below lists the other way round.
          in.table[i] = RGBQUAD{static_cast<BYTE>(i), 0x40, static_cast<BYTE>(255 - i), 0};
          in.Set(i, row, static_cast<COLORREF>(i));
          pixels.push_back(RGB(255 - i, 0x40, i));
        } else {
          in.Set(i, row, Distinct(i));
          pixels.push_back(c.depth == 16 ? FiveFiveFive(Distinct(i)) : Distinct(i));
        }
      }
    const Reduced out = Reduce(in);
    EXPECT_EQ(out.result, c.reduced);
    if (!c.reduced) {
      EXPECT_TRUE(out.dib.empty());
      continue;
    }
    const BITMAPINFOHEADER h = HeaderOf(out);
    EXPECT_EQ(h.biBitCount, c.target);
    EXPECT_EQ(h.biHeight, -2);
    ExpectSamePixels(out, pixels);
    if (c.target > 8) continue;
    // Unused palette entries are zero.
    const RGBQUAD* palette = reinterpret_cast<const RGBQUAD*>(out.dib.data() + 40);
    // With 17 colours at 8 bits, for example, entries 17 to 255 are checked.
    for (int i = c.colours; i < (1 << c.target); ++i) EXPECT_EQ(std::memcmp(&palette[i], "\0\0\0\0", 4), 0);
  }
}

TEST(ReduceDibBitDepth, RefusesWhatItCannotReduce) {
  TestDib rle(4, 4, 8);
  rle.header.biCompression = BI_RLE8;
  EXPECT_FALSE(Reduce(rle).result);
  TestDib four(4, 4, 4);
  EXPECT_FALSE(Reduce(four).result);
  // Bits shorter than the header says.
  TestDib shortBits(4, 4, 24);
  // The 4 rows need 12 bytes each, 48 in all; 47 are left.
  shortBits.bits.resize(shortBits.bits.size() - 1);
  EXPECT_FALSE(Reduce(shortBits).result);
}

TEST(FindNearestPaletteColor, ExactFirstThenNearestByChannels) {
  // The distance is the sum of the channel differences, and up to 48 counts as near. The repeated
  // grey shows that the lowest index wins.
  const COLORREF list[] = {RGB(100, 100, 100), RGB(255, 0, 0), RGB(100, 100, 100)};
  struct Case {
    COLORREF colour;
    BOOL nearest;
    int index;
  } cases[] = {
      {RGB(100, 100, 100), FALSE, 0},                               // first exact match
      {RGB(116, 116, 116), TRUE, 0},                                // 48 away
      {RGB(116, 116, 117), TRUE, -1},                               // 49 away
      {RGB(116, 116, 116), FALSE, -1}, {RGB(0, 0, 255), TRUE, -1},  // same R + G + B as red, but not near it
      {RGB(250, 5, 0), TRUE, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindNearestPaletteColor(c.colour, list, 3, c.nearest), c.index) << c.colour;
  const COLORREF nearBlackAndWhite[] = {RGB(1, 1, 1), RGB(254, 254, 254)};
  // Black and white are matched only exactly: RGB(1, 1, 1) is just 3 away from black, yet it is
  // not taken.
  EXPECT_EQ(FindNearestPaletteColor(0, nearBlackAndWhite, 2, TRUE), -1);
  EXPECT_EQ(FindNearestPaletteColor(0xFFFFFF, nearBlackAndWhite, 2, TRUE), -1);
}

TEST(CollectDibColors, StopsAtTheMaximumAndReadsBands) {
  // Two bands of one row, 4 bytes of gap between them.
  TestDib in(3, 1, 24);
  // The 0xEE filling would show up as an additional grey if the gap were read as pixels.
  std::vector<BYTE> banded(12 + 4 + 12, 0xEE);
  const BYTE row0[] = {0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0, 0};
  const BYTE row1[] = {0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(banded.data(), row0, 12);
  // The second band starts at 16, after 12 bytes of row and 4 of gap.
  std::memcpy(banded.data() + 16, row1, 12);
  COLORREF colours[4];
  int count = 0, black = 0, white = 0;
  ASSERT_TRUE(CollectDibColors(&in.header, banded.data(), 2, 3, 24, 12, 1, 4, colours, 4, &count, &black, &white));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(black, 0);
  EXPECT_EQ(white, 1);
  EXPECT_EQ(colours[2], RGB(255, 0, 0));
  EXPECT_EQ(colours[3], RGB(0, 0, 255));
  EXPECT_FALSE(CollectDibColors(&in.header, banded.data(), 2, 3, 24, 12, 1, 4, colours, 3, &count, &black, &white));
  // The fourth colour is still counted when the list has room for three, so the count tells that
  // it did not fit.
  EXPECT_EQ(count, 4);
}

TEST(WriteReducedDib, FlipsRowsAndZeroesTheRowEnd) {
  TestDib in(2, 2, 24);
  in.Set(0, 0, 0xFFFFFF);
  in.Set(1, 1, 0xFFFFFF);
  const COLORREF colours[] = {0, 0xFFFFFF};
  // The filling of 0xCC proves that the padding is written as zero and not merely left alone.
  std::vector<BYTE> out(8, 0xCC);
  WriteReducedDib(&in.header, in.bits.data(), 2, 2, 24, 8, TRUE, 0, 0, colours, 2, out.data(), 4, 1);
  // The second source row, black then white, comes out first as bits 01, or 0x40; the first row,
  // white then black, follows as 0x80.
  const std::vector<BYTE> expected = {0x40, 0, 0, 0, 0x80, 0, 0, 0};
  EXPECT_EQ(out, expected);
}

}  // namespace
