// The capture of engine surfaces as bottom-up DIBs: every depth in both row
// orders, crops at every sub-byte offset, the channel layouts of direct
// colour, down-sampling, palette reduction, failures of memory and hostile
// sizes. Surfaces and colour translations are the engine's own.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "driver/graphics/CapturedImage.h"
#include "driver/graphics/ColorLayout.h"
#include "driver/graphics/DownSampleBitmap.h"
#include "platform/base/error.h"
#include "platform/ddi/internal/engine_memory.h"
#include "platform/ddi/internal/engine_surface.h"
#include "platform/ddi/internal/engine_xlate.h"

namespace {

using platform::ddi::EngineSurface;
using platform::ddi::EngineXlate;

int BitsOf(ULONG format) { return EngineSurface::BitsOf(format); }

// An engine bitmap for one test, deleted with it.
class Source {
 public:
  // With no bits given, the engine allocates the rows itself. The locked surface is kept because
  // pixels are read and written through it.
  Source(ULONG format, LONG width, LONG height, bool topDown) {
    const HBITMAP bitmap = EngCreateBitmap(SIZEL{width, height}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr);
    surface_ = platform::ddi::SurfaceOf(EngLockSurface(reinterpret_cast<HSURF>(bitmap)));
  }
  // Over the caller's rows, `stride` bytes apart.
  Source(ULONG format, LONG width, LONG height, bool topDown, void* bits, LONG stride) {
    // BMF_USERMEM makes the engine work in the caller's memory, which must outlive this object.
    const HBITMAP bitmap =
        EngCreateBitmap(SIZEL{width, height}, stride, format, (topDown ? BMF_TOPDOWN : 0) | BMF_USERMEM, bits);
    surface_ = platform::ddi::SurfaceOf(EngLockSurface(reinterpret_cast<HSURF>(bitmap)));
  }
  ~Source() {
    // The pointer is null when no surface could be made; otherwise the surface is deleted by its
    // handle.
    if (surface_) EngDeleteSurface(surface_->hsurf);
  }
  // A copy would delete the same surface a second time.
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  EngineSurface* operator->() const { return surface_; }
  SURFOBJ* so() const { return surface_; }
  // Fills every pixel with a value of its position (all bits of the depth
  // used).
  void FillPattern(ULONG seed = 0) {
    const int bits = BitsOf(surface_->iBitmapFormat);
    // 32 bits are set apart because shifting a 32-bit value by 32 is undefined; 4 bits give the
    // mask 0xF.
    const ULONG mask = bits == 32 ? 0xFFFFFFFF : (1u << bits) - 1;
    // The two large odd factors scramble column and row in wrapping unsigned arithmetic, so that a
    // shifted column or a swapped row is likely to show as a wrong value. The same seed gives the
    // same picture, whatever the row order.
    for (LONG y = 0; y < surface_->sizlBitmap.cy; ++y)
      for (LONG x = 0; x < surface_->sizlBitmap.cx; ++x)
        surface_->Put(x, y, (static_cast<ULONG>(x * 0x9E3779B1u + y * 0x85EBCA77u + seed) >> 3) & mask);
  }

 private:
  EngineSurface* surface_ = nullptr;
};

// The colour (0x00BBGGRR) of a captured pixel as a BI_RGB DIB reads it,
// `y` counted from the top.
ULONG DibColor(const CapturedImage& image, LONG x, LONG y) {
  const BITMAPINFOHEADER& h = image.header;
  // The rows of the captured DIB run bottom-up, so row y from the top is number biHeight - 1 - y
  // in memory.
  const BYTE* row = image.bits + static_cast<size_t>(h.biHeight - 1 - y) * DibStride(h.biWidth, h.biBitCount);
  auto quad = [](const RGBQUAD& q) { return q.rgbRed | (q.rgbGreen << 8) | (static_cast<ULONG>(q.rgbBlue) << 16); };
  switch (h.biBitCount) {
    case 1:
      // The leftmost pixel sits in the highest bit: pixel 10 is in byte 1, shifted down by 5.
      return quad(image.colors[(row[x / 8] >> (7 - x % 8)) & 1]);
    case 4:
      // Even pixels take the high four bits of their byte and odd ones the low four: pixel 3 is
      // the low half of byte 1.
      return quad(image.colors[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]);
    case 8:
      return quad(image.colors[row[x]]);
    case 16: {
      const ULONG p = row[2 * x] | (row[2 * x + 1] << 8);
      // Five bits are stretched to eight by v * 255 / 31, cut to a whole number: 31 becomes 255
      // and 16 becomes 131. The result is compared exactly with the engine's translation, so both
      // have to round alike.
      return ((p >> 10) & 31) * 255 / 31 | (((p >> 5) & 31) * 255 / 31) << 8 | ((p & 31) * 255 / 31) << 16;
    }
    default: {
      // The bytes are blue, green, red; the fourth byte of a 32-bit pixel is left out, as BI_RGB
      // gives it no meaning.
      const BYTE* p = row + static_cast<size_t>(x) * (h.biBitCount / 8);
      return p[2] | (p[1] << 8) | (static_cast<ULONG>(p[0]) << 16);
    }
  }
}

// The translation an engine bitmap of the format gets for a DIB of its
// depth: a table for indexed pixels, blue in the low byte for 24 and 32
// bits, 5-5-5 for 16 bits.
EngineXlate StandardXlate(ULONG format) {
  const int bits = BitsOf(format);
  if (bits <= 8) {
    std::vector<ULONG> table;
    // Index 0 gets 0x201000 and index 1 gets 0x211305. The factor is odd, so no two indexes share
    // a colour within 24 bits, and a wrong index shows as a wrong colour. The table is no grey
    // ramp either, which the down-sampling test for coloured images relies on.
    for (int i = 0; i < (1 << bits); ++i) table.push_back(static_cast<ULONG>(i * 0x010305 + 0x201000) & 0xFFFFFF);
    return EngineXlate::Table(std::move(table));
  }
  if (bits == 16) return EngineXlate::BitFields(0x7C00, 0x03E0, 0x001F);
  return EngineXlate::Direct(PAL_BGR);
}

// Every captured pixel shows the colour the engine gives its source pixel.
void ExpectSameColors(const Source& source, EngineXlate& xlate, const RECTL& from, const CapturedImage& image) {
  // A wrong size ends this helper at once, but not the test that called it. `from` is in the
  // source's coordinates, so callers pass the rectangle they asked for and not the one
  // CaptureBitmap has rewritten.
  ASSERT_EQ(image.header.biWidth, from.right - from.left);
  ASSERT_EQ(image.header.biHeight, from.bottom - from.top);
  int wrong = 0;
  for (LONG y = 0; y < image.header.biHeight; ++y)
    for (LONG x = 0; x < image.header.biWidth; ++x) {
      const ULONG expected = XLATEOBJ_iXlate(&xlate, source->Get(from.left + x, from.top + y));
      const ULONG actual = DibColor(image, x, y);
      // The first three wrong pixels are printed and the rest counted, so that a shifted image
      // does not flood the output.
      if (expected != actual && ++wrong <= 3)
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << actual << " instead of " << expected;
    }
  EXPECT_EQ(wrong, 0);
}

void ExpectWellFormed(const CapturedImage& image) {
  const BITMAPINFOHEADER& h = image.header;
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_GT(h.biWidth, 0);
  EXPECT_GT(h.biHeight, 0);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
  // Zero is valid for BI_RGB here: a reader works out the image size from width, height and depth,
  // and a colour count of 0 means the full table of the depth.
  EXPECT_EQ(h.biSizeImage, 0u);
  EXPECT_EQ(h.biClrUsed, 0u);
  EXPECT_NE(image.bits, nullptr);
}

// A device record filled in by hand, without the driver's entry points. `compression` holds the
// XDMC_ flags, 0 for neither down-sampling nor palette reduction, and `resDownSamp` is the
// resolution images are brought down to.
DriverPdev DeviceWith(WORD compression, WORD resDownSamp = 96) {
  DriverPdev pdev;
  pdev.devMode.priv.Compression = compression;
  pdev.devMode.priv.ResDownSamp = resDownSamp;
  pdev.devMode.priv.Resolution = 300;
  return pdev;
}

const ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};

TEST(CaptureBitmapTest, EveryDepthInEitherRowOrderKeepsItsPixelsAndColors) {
  // 37 pixels fill no whole number of bytes at 1 or 4 bits, and at 24 bits they take 111 bytes in
  // a row of 112, so partial bytes and row padding both occur.
  constexpr LONG kWidth = 37, kHeight = 9;
  const RECTL rects[] = {
      {0, 0, kWidth, kHeight},  // whole
      {0, 2, kWidth, 7},        // whole rows
      {3, 1, kWidth - 2, kHeight - 1},
      {1, 0, 2, 1},                // one pixel
      {kWidth - 1, 8, kWidth, 9},  // the last pixel
  };
  DriverPdev pdev = DeviceWith(0);
  for (ULONG format : kFormats)
    for (bool topDown : {false, true})
      for (const RECTL& rect : rects) {
        SCOPED_TRACE(testing::Message() << BitsOf(format) << " bits, top-down " << topDown << ", rect " << rect.left
                                        << "," << rect.top << "," << rect.right << "," << rect.bottom);
        Source source(format, kWidth, kHeight, topDown);
        source.FillPattern();
        EngineXlate xlate = StandardXlate(format);
        // A copy, because the capture rewrites the rectangle; the original is still needed to find
        // the source pixels.
        RECTL captured = rect;
        CapturedImage image;
        ASSERT_TRUE(CaptureBitmap(pdev, source.so(), &xlate, &captured, 300, &image));
        ExpectWellFormed(image);
        EXPECT_EQ(image.header.biBitCount, BitsOf(format));
        // The rectangle comes back in the captured image's own coordinates: a crop from (3, 1) to
        // (35, 8) becomes (0, 0) to (32, 7).
        EXPECT_EQ(captured.left, 0);
        EXPECT_EQ(captured.top, 0);
        EXPECT_EQ(captured.right, rect.right - rect.left);
        EXPECT_EQ(captured.bottom, rect.bottom - rect.top);
        ExpectSameColors(source, xlate, rect, image);
        // Whole rows of a bottom-up surface are read where they are.
        EXPECT_EQ(image.owned, topDown || rect.left != 0 || rect.right != kWidth);
      }
}

TEST(CaptureBitmapTest, SubBytePixelsAreShiftedIntoPlaceAtEveryOffset) {
  DriverPdev pdev = DeviceWith(0);
  for (ULONG format : {BMF_1BPP, BMF_4BPP}) {
    Source source(format, 29, 3, false);
    source.FillPattern(7);
    EngineXlate xlate = StandardXlate(format);
    // Twelve starting columns cover the eight bit positions of a byte and the first ones of the
    // next. The widest crop ends at 11 + 15 = 26, inside the 29 columns.
    for (LONG left = 0; left < 12; ++left)
      for (LONG width : {1, 2, 5, 8, 9, 15}) {
        SCOPED_TRACE(testing::Message() << BitsOf(format) << " bits from " << left << ", " << width << " wide");
        const RECTL rect = {left, 0, left + width, 3};
        RECTL captured = rect;
        CapturedImage image;
        ASSERT_TRUE(CaptureBitmap(pdev, source.so(), &xlate, &captured, 300, &image));
        ExpectSameColors(source, xlate, rect, image);
        // The bits past the width are zero, so that equal rows are equal
        // bytes.
        const int bits = BitsOf(format) * width;
        // The byte that holds the last pixel of the first row in memory. Five 1-bit pixels leave
        // three unused bits, and the mask 0xFF >> 5 = 7 picks them out; eight pixels leave none,
        // so nothing is checked.
        const BYTE last = image.bits[(bits - 1) / 8];
        if (bits % 8) {
          EXPECT_EQ(last & (0xFF >> (bits % 8)), 0);
        }
      }
  }
}

TEST(CaptureBitmapTest, RowsOfAnotherStrideAreCopiedIntoDibRows) {
  constexpr LONG kStride = 64;  // the DIB stride of 10 24-bit pixels is 32
  // Declared before the surfaces that use it, so that it outlives them. A row uses 30 of its 64
  // bytes; the rest keep 0xEE and would show up if rows were taken at the wrong distance.
  std::vector<BYTE> bits(kStride * 6, 0xEE);
  DriverPdev pdev = DeviceWith(0);
  for (bool topDown : {false, true}) {
    Source source(BMF_24BPP, 10, 6, topDown, bits.data(), kStride);
    source.FillPattern(3);
    EngineXlate xlate = StandardXlate(BMF_24BPP);
    CapturedImage image;
    // A null rectangle captures the whole surface.
    ASSERT_TRUE(CaptureBitmap(pdev, source.so(), &xlate, nullptr, 300, &image));
    // Even the bottom-up surface has to be copied here, because a DIB has no field for a stride of
    // its own.
    EXPECT_TRUE(image.owned);
    ExpectSameColors(source, xlate, RECTL{0, 0, 10, 6}, image);
  }
}

// Red, green and blue in other places of the pixel: the captured image
// holds them where a DIB has them, whatever the row order.
TEST(CaptureBitmapTest, DirectColorLayoutsBecomeTheDibLayout) {
  // The masks are given as red, green, blue. Standard has blue lowest as in a DIB, Swapped has red
  // and blue exchanged, and Other is any further layout. The 5-6-5 image grows to 24 bits because
  // a BI_RGB image of 16 bits has five bits for green and would lose the sixth.
  const struct {
    const char* name;
    ULONG format;
    EngineXlate xlate;
    LayoutKind kind;
    WORD bitCount;  // after capture
  } cases[] = {
      {"24-bit standard", BMF_24BPP, EngineXlate::Direct(PAL_BGR), LayoutKind::Standard, 24},
      {"24-bit red low", BMF_24BPP, EngineXlate::Direct(PAL_RGB), LayoutKind::Swapped, 24},
      {"24-bit green low", BMF_24BPP, EngineXlate::BitFields(0x00FF00, 0x0000FF, 0xFF0000), LayoutKind::Other, 24},
      {"32-bit red low", BMF_32BPP, EngineXlate::Direct(PAL_RGB), LayoutKind::Swapped, 32},
      {"32-bit high bytes", BMF_32BPP, EngineXlate::BitFields(0xFF000000, 0x00FF0000, 0x0000FF00), LayoutKind::Other,
       32},
      {"16-bit 5-5-5", BMF_16BPP, EngineXlate::BitFields(0x7C00, 0x03E0, 0x001F), LayoutKind::Standard, 16},
      {"16-bit 5-6-5", BMF_16BPP, EngineXlate::BitFields(0xF800, 0x07E0, 0x001F), LayoutKind::Other, 24},
  };
  DriverPdev pdev = DeviceWith(0);
  for (const auto& c : cases)
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << ", top-down " << topDown);
      EngineXlate xlate = c.xlate;
      // The layout is checked apart from the capture, so that a wrong classification is told from
      // wrong pixel moving.
      EXPECT_EQ(FindColorLayout(&xlate, static_cast<WORD>(BitsOf(c.format))).kind, c.kind);
      Source source(c.format, 13, 5, topDown);
      source.FillPattern(11);
      CapturedImage image;
      ASSERT_TRUE(CaptureBitmap(pdev, source.so(), &xlate, nullptr, 300, &image));
      EXPECT_EQ(image.header.biBitCount, c.bitCount);
      ExpectSameColors(source, xlate, RECTL{0, 0, 13, 5}, image);
    }
}

TEST(CaptureBitmapTest, TopDownAndBottomUpSourcesOfTheSameColorsGiveTheSameBits) {
  DriverPdev pdev = DeviceWith(0);
  for (ULONG format : kFormats) {
    SCOPED_TRACE(BitsOf(format));
    Source up(format, 21, 7, false), down(format, 21, 7, true);
    up.FillPattern(5);
    down.FillPattern(5);
    EngineXlate xlate = StandardXlate(format);
    // Each call rewrites its rectangle, so the two captures need one each.
    RECTL a = {2, 1, 19, 6}, b = a;
    CapturedImage fromUp, fromDown;
    ASSERT_TRUE(CaptureBitmap(pdev, up.so(), &xlate, &a, 300, &fromUp));
    ASSERT_TRUE(CaptureBitmap(pdev, down.so(), &xlate, &b, 300, &fromDown));
    ASSERT_EQ(ImageBytes(fromUp.header), ImageBytes(fromDown.header));
    // The comparison takes in the padding: 17 pixels at 24 bits fill 51 of the 52 bytes in a row,
    // so bytes left unset there could make equal images differ.
    EXPECT_EQ(std::memcmp(fromUp.bits, fromDown.bits, ImageBytes(fromUp.header)), 0);
  }
}

TEST(CaptureBitmapTest, ColorTablesComeFromTheTranslationAsFarAsItGoes) {
  DriverPdev pdev = DeviceWith(0);
  // The pixels hold their own column number, 0 to 3. The table below ends at index 2, so the last
  // pixel points behind it and is expected to come out black.
  Source source(BMF_8BPP, 4, 1, false);
  for (LONG x = 0; x < 4; ++x) source->Put(x, 0, static_cast<ULONG>(x));
  // A DIB of 8 bits that uses 3 colours.
  EngineXlate xlate = EngineXlate::Table({0x0000FF, 0x00FF00, 0x123456});
  CapturedImage image;
  ASSERT_TRUE(CaptureBitmap(pdev, source.so(), &xlate, nullptr, 300, &image));
  EXPECT_EQ(DibColor(image, 0, 0), 0x0000FFu);
  EXPECT_EQ(DibColor(image, 1, 0), 0x00FF00u);
  EXPECT_EQ(DibColor(image, 2, 0), 0x123456u);
  EXPECT_EQ(DibColor(image, 3, 0), 0u);
  // The translation gives 0x00BBGGRR, so 0x123456 has red 0x56 and blue 0x12; a plain copy into
  // the colour table would exchange the two.
  EXPECT_EQ(image.colors[2].rgbRed, 0x56);
  EXPECT_EQ(image.colors[2].rgbBlue, 0x12);
}

// --- down-sampling ---

TEST(DownSampleBitmapTest, BoxesOfTheResolutionRule) {
  // The count is length * 96 / shownAt, rounded up, and the box size is length / count to the
  // nearest whole number. 1000 pixels at 300 give 320 boxes of 3 (3.125), at 150 they give 640 of
  // 2 (1.56), and 7 pixels at 1000 still give one box. At 120 the count would be 800, with boxes
  // of 1.25 pixels, and the image is expected to stay as it is.
  const struct {
    LONG length;
    ULONG shownAt;
    LONG count;  // 0: nothing done
    LONG size;
  } cases[] = {
      {1000, 300, 320, 3}, {1000, 150, 640, 2}, {1000, 120, 0, 0},
      {1000, 96, 0, 0},    {1000, 600, 160, 6}, {7, 1000, 1, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " pixels at " << c.shownAt);
    Source source(BMF_24BPP, c.length, 2, false);
    EngineXlate xlate = StandardXlate(BMF_24BPP);
    DriverPdev pdev = DeviceWith(XDMC_DOWNSAMPLE, 96);
    RECTL rect = {0, 0, c.length, 2};
    CapturedImage image;
    ASSERT_TRUE(CaptureBitmap(pdev, source.so(), &xlate, &rect, c.shownAt, &image));
    if (c.count == 0) {
      EXPECT_EQ(image.header.biWidth, c.length);
      // An image left at its size is still read in place, since it is bottom-up and taken whole.
      EXPECT_FALSE(image.owned);
      continue;
    }
    EXPECT_EQ(image.header.biWidth, c.count);
    EXPECT_EQ(rect.right, c.count);
    EXPECT_EQ(rect.bottom, image.header.biHeight);
    SampleAxis axis;
    // Plans the axis a second time from the same two numbers, because the capture does not hand
    // out its boxes.
    ASSERT_TRUE(PlanSampleAxis(c.length, c.count, &axis));
    EXPECT_EQ(axis.size, c.size);
    // The boxes move on by the pixels left over until the last one ends
    // at the last pixel.
    EXPECT_EQ(axis.starts[c.count - 1] + axis.size, c.length);
  }
}

TEST(DownSampleBitmapTest, OverlappingBoxesAt150AndSpreadBoxesAt300) {
  SampleAxis at300, at150;
  ASSERT_TRUE(PlanSampleAxis(1000, 320, &at300));
  ASSERT_TRUE(PlanSampleAxis(1000, 640, &at150));
  // 40 pixels left over at 300: box 0 and every 8th after it move right.
  EXPECT_EQ(at300.starts[0], 1);
  // Box 7 starts at 1 + 7 * 3 = 22. Box 8 moves on by one more pixel, to 22 + 3 + 1 = 26.
  EXPECT_EQ(at300.starts[7], 22);
  EXPECT_EQ(at300.starts[8], 26);
  // 280 pixels short at 150: box 0 cannot move left, box 1 makes up for it.
  EXPECT_EQ(at150.starts[0], 0);
  EXPECT_EQ(at150.starts[1], 1);
  EXPECT_EQ(at150.starts[2], 2);
  // Each box that starts less than 2 pixels after the one before overlaps it. With 280 steps of 1
  // among the 639, the last box starts at 639 * 2 - 280 = 998 and ends at pixel 1000.
  int overlaps = 0;
  for (LONG i = 1; i < 640; ++i) overlaps += at150.starts[i] < at150.starts[i - 1] + 2;
  EXPECT_EQ(overlaps, 280);
}

TEST(DownSampleBitmapTest, EveryBoxLiesInTheImageForManySizes) {
  // A fixed seed, so that a failing size comes up again in the next run.
  std::mt19937 random(35);
  for (int round = 0; round < 3000; ++round) {
    const LONG length = 1 + static_cast<LONG>(random() % 5000);
    // Starts at 97, just above the target of 96, so there are never more boxes than pixels.
    const ULONG shownAt = 97 + random() % 2400;
    // Division rounded up: 1000 pixels at 300 give (96000 + 299) / 300 = 320. Even a single pixel
    // gets one box.
    const LONG count = static_cast<LONG>((static_cast<ULONGLONG>(length) * 96 + shownAt - 1) / shownAt);
    SampleAxis axis;
    ASSERT_TRUE(PlanSampleAxis(length, count, &axis));
    for (LONG i = 0; i < count; ++i) {
      ASSERT_GE(axis.starts[i], 0) << length << " at " << shownAt;
      ASSERT_LT(axis.starts[i], length) << length << " at " << shownAt;
      // No box may be empty, or its average would divide by zero.
      ASSERT_GE(axis.Extent(i, length), 1);
      if (i > 0) {
        // Starts have to rise strictly; two boxes at one place would repeat a column or row of the
        // image.
        ASSERT_GT(axis.starts[i], axis.starts[i - 1]) << length << " at " << shownAt << " box " << i;
      }
    }
  }
}

// The average of a box, worked out pixel by pixel from the source.
struct Reference {
  const Source& source;
  const SampleAxis& columns;
  const SampleAxis& rows;
  // Pixel values of box (i, j) through `channel`, rows counted in memory
  // order as the boxes are.
  ULONG Average(LONG i, LONG j, ULONG (*channel)(ULONG, int), int c) const {
    const LONG width = source->sizlBitmap.cx, height = source->sizlBitmap.cy;
    ULONGLONG sum = 0, n = 0;
    // Extent gives the pixels a box covers along its axis, so the loops stay within the image.
    // Rows are counted from the bottom as they lie in memory, while Get counts from the top, hence
    // height - 1 - y.
    for (LONG y = rows.starts[j]; y < rows.starts[j] + rows.Extent(j, height); ++y)
      for (LONG x = columns.starts[i]; x < columns.starts[i] + columns.Extent(i, width); ++x, ++n)
        sum += channel(source->Get(x, height - 1 - y), c);
    // The average is cut and not rounded: a sum of 11 over 3 pixels gives 3. The down-sampler has
    // to do the same, since the results are compared exactly.
    return static_cast<ULONG>(sum / n);
  }
};

TEST(DownSampleBitmapTest, AveragesMatchAPixelByPixelReference) {
  std::mt19937 random(7);
  // In this ramp each index is its own grey level, so averaging the indexes averages the colours.
  // With another table the mean of two indexes could be an unrelated colour.
  std::vector<ULONG> grey;
  for (ULONG i = 0; i < 256; ++i) grey.push_back(i * 0x010101);
  const struct {
    const char* name;
    ULONG format;
    bool greyRamp;
  } kinds[] = {{"8-bit grey", BMF_8BPP, true}, {"16-bit", BMF_16BPP, false}, {"24-bit", BMF_24BPP, false}};
  for (const auto& kind : kinds)
    for (int round = 0; round < 20; ++round) {
      const LONG width = 5 + static_cast<LONG>(random() % 40), height = 5 + static_cast<LONG>(random() % 30);
      const ULONG shownAt = 200 + random() % 300;
      SCOPED_TRACE(testing::Message() << kind.name << " " << width << "x" << height << " at " << shownAt);
      Source source(kind.format, width, height, false);
      source.FillPattern(static_cast<ULONG>(round));
      EngineXlate xlate = kind.greyRamp ? EngineXlate::Table(grey) : StandardXlate(kind.format);
      DriverPdev pdev = DeviceWith(XDMC_DOWNSAMPLE, 96);
      CapturedImage image;
      ASSERT_TRUE(CaptureBitmap(pdev, source.so(), &xlate, nullptr, shownAt, &image));
      SampleAxis columns, rows;
      // The boxes are planned from the captured image's own size, so this test checks the averages
      // and leaves the box count to the tests above.
      ASSERT_TRUE(PlanSampleAxis(width, image.header.biWidth, &columns));
      ASSERT_TRUE(PlanSampleAxis(height, image.header.biHeight, &rows));
      const Reference reference{source, columns, rows};
      const int bits = BitsOf(kind.format);
      const DWORD stride = DibStride(image.header.biWidth, image.header.biBitCount);
      for (LONG j = 0; j < image.header.biHeight; ++j)
        for (LONG i = 0; i < image.header.biWidth; ++i) {
          // No row is flipped here: j counts rows in memory order on both sides.
          const BYTE* p = image.bits + j * stride + i * (bits / 8);
          if (bits == 16) {
            const ULONG pixel = p[0] | (p[1] << 8);
            for (int c = 0; c < 3; ++c) {
              // Field 0 is red, 1 green and 2 blue, at shifts of 10, 5 and 0. Each is averaged in
              // its own five bits; averaging the whole 16-bit value would carry from one colour
              // into the next.
              auto field = [](ULONG v, int k) { return (v >> (10 - 5 * k)) & 31; };
              ASSERT_EQ((pixel >> (10 - 5 * c)) & 31, reference.Average(i, j, field, c)) << i << "," << j;
            }
          } else {
            // One byte for the grey image and three for 24 bits, each averaged on its own.
            for (int c = 0; c < bits / 8; ++c) {
              auto byteOf = [](ULONG v, int k) { return (v >> (8 * k)) & 0xFF; };
              ASSERT_EQ(p[c], reference.Average(i, j, byteOf, c)) << i << "," << j << " byte " << c;
            }
          }
        }
    }
}

TEST(DownSampleBitmapTest, ColouredEightBitImagesTakeEachBoxsFirstPixel) {
  Source source(BMF_8BPP, 9, 6, false);
  source.FillPattern(1);
  EngineXlate xlate = StandardXlate(BMF_8BPP);  // not a grey ramp
  // A target of 100 for an image shown at 300 divides both sides by three: 9 x 6 becomes 3 x 2.
  DriverPdev pdev = DeviceWith(XDMC_DOWNSAMPLE, 100);
  CapturedImage image;
  ASSERT_TRUE(CaptureBitmap(pdev, source.so(), &xlate, nullptr, 300, &image));
  ASSERT_EQ(image.header.biWidth, 3);
  ASSERT_EQ(image.header.biHeight, 2);
  SampleAxis columns, rows;
  ASSERT_TRUE(PlanSampleAxis(9, 3, &columns));
  ASSERT_TRUE(PlanSampleAxis(6, 2, &rows));
  // Three 8-bit pixels make a row of 4 bytes, hence j * 4. The boxes count rows from the bottom,
  // so box row j starts at source row 5 - rows.starts[j] from the top.
  for (LONG j = 0; j < 2; ++j)
    for (LONG i = 0; i < 3; ++i)
      EXPECT_EQ(image.bits[j * 4 + i], source->Get(columns.starts[i], 5 - rows.starts[j])) << i << "," << j;
}

// --- palette reduction ---

// A bottom-up 24-bit source whose pixels (left to right, top to bottom)
// are the given colours (0x00RRGGBB as a DIB stores them).
std::unique_ptr<Source> SourceOfColors(ULONG format, const std::vector<ULONG>& pixels, LONG width) {
  // The number of pixels has to be a multiple of the width, or those of an incomplete last row
  // would fall outside the surface.
  const LONG height = static_cast<LONG>(pixels.size()) / width;
  auto source = std::make_unique<Source>(format, width, height, false);
  for (size_t i = 0; i < pixels.size(); ++i)
    (*source)->Put(static_cast<LONG>(i) % width, static_cast<LONG>(i) / width, pixels[i]);
  return source;
}

// Red is in the high byte here, as in the 24-bit pixel values, and so the other way round from
// DibColor.
ULONG QuadRgb(const RGBQUAD& q) { return (static_cast<ULONG>(q.rgbRed) << 16) | (q.rgbGreen << 8) | q.rgbBlue; }

TEST(ReducePaletteTest, ThePaletteIsInOrderOfAppearanceWithBlackFirstAndWhiteLast) {
  constexpr ULONG kBlack = 0, kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
  // Black and white are exchanged into place, and nothing moves up. In the last case the colours
  // appear as red, white, green, black, blue. Black changes places with red at the front, then
  // white with blue at the back, which leaves black, blue, green, red, white. In the third case
  // there is no black, and white stays at entry 0. A single colour still takes 1 bit, with a black
  // second entry.
  const struct {
    const char* name;
    std::vector<ULONG> pixels;
    WORD bitCount;
    std::vector<ULONG> palette;
  } cases[] = {
      {"white then black", {kWhite, kBlack, kBlack, kWhite}, 1, {kBlack, kWhite}},
      {"black then white", {kBlack, kWhite, kWhite, kWhite}, 1, {kBlack, kWhite}},
      {"white first without black", {kWhite, kRed, kRed, kWhite}, 1, {kWhite, kRed}},
      {"one colour", {kGreen, kGreen, kGreen, kGreen}, 1, {kGreen, 0}},
      {"white in the middle", {kRed, kWhite, kGreen, kBlack, kBlue, kRed}, 4, {kBlack, kBlue, kGreen, kRed, kWhite}},
  };
  DriverPdev pdev = DeviceWith(XDMC_REDUCEPALETTE);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One row, so that the order of appearance is the order of the list.
    const LONG width = static_cast<LONG>(c.pixels.size());
    auto source = SourceOfColors(BMF_24BPP, c.pixels, width);
    EngineXlate xlate = StandardXlate(BMF_24BPP);
    CapturedImage image;
    ASSERT_TRUE(CaptureBitmap(pdev, source->so(), &xlate, nullptr, 300, &image));
    EXPECT_EQ(image.header.biBitCount, c.bitCount);
    for (size_t i = 0; i < c.palette.size(); ++i) EXPECT_EQ(QuadRgb(image.colors[i]), c.palette[i]) << i;
    // Entries behind the palette are zero, so equal images have equal tables.
    for (DWORD i = static_cast<DWORD>(c.palette.size()); i < 256; ++i) EXPECT_EQ(QuadRgb(image.colors[i]), 0u) << i;
    ExpectSameColors(*source, xlate, RECTL{0, 0, width, 1}, image);
  }
}

TEST(ReducePaletteTest, DepthsByTheNumberOfColours) {
  // Up to 2 colours take 1 bit, up to 16 take 4 and up to 256 take 8; the cases sit on both sides
  // of these limits. With more colours the image becomes or stays 24 bits, also when it came with
  // 16 or 32.
  const struct {
    ULONG format;
    int colours;
    WORD bitCount;
  } cases[] = {
      {BMF_24BPP, 2, 1},   {BMF_24BPP, 3, 4},    {BMF_24BPP, 16, 4},  {BMF_24BPP, 17, 8},
      {BMF_24BPP, 256, 8}, {BMF_24BPP, 257, 24}, {BMF_32BPP, 200, 8}, {BMF_32BPP, 300, 24},
      {BMF_16BPP, 2, 1},   {BMF_16BPP, 300, 24}, {BMF_8BPP, 3, 4},    {BMF_8BPP, 200, 8},
  };
  DriverPdev pdev = DeviceWith(XDMC_REDUCEPALETTE);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << BitsOf(c.format) << " bits, " << c.colours << " colours");
    // One row more than the colours need, so each of them appears: 257 colours get 14 rows of 20,
    // which is 280 pixels.
    const LONG width = 20, height = (c.colours + width - 1) / width + 1;
    Source source(c.format, width, height, false);
    // The factors keep the colours apart within the pixel: 299 * 97 = 29003 fits the 15 colour
    // bits of 5-5-5, and 299 * 40503 = 12110397 fits 24 bits.
    for (LONG i = 0; i < width * height; ++i)
      source->Put(i % width, i / width, static_cast<ULONG>((i % c.colours) * (BitsOf(c.format) == 16 ? 97 : 40503)));
    EngineXlate xlate = StandardXlate(c.format);
    CapturedImage image;
    ASSERT_TRUE(CaptureBitmap(pdev, source.so(), &xlate, nullptr, 300, &image));
    EXPECT_EQ(image.header.biBitCount, c.bitCount);
    // An image that keeps its depth keeps its bits where they were.
    EXPECT_EQ(image.owned, c.bitCount != BitsOf(c.format));
    ExpectSameColors(source, xlate, RECTL{0, 0, width, height}, image);
  }
}

TEST(ReducePaletteTest, SixteenBitImagesNeverStay) {
  DriverPdev pdev = DeviceWith(XDMC_REDUCEPALETTE);
  // 16 x 16 pixels cannot hold more than 256 colours, so a palette always suffices here.
  Source source(BMF_16BPP, 16, 16, true);
  source.FillPattern();
  EngineXlate xlate = StandardXlate(BMF_16BPP);
  CapturedImage image;
  ASSERT_TRUE(CaptureBitmap(pdev, source.so(), &xlate, nullptr, 300, &image));
  EXPECT_NE(image.header.biBitCount, 16);
  ExpectSameColors(source, xlate, RECTL{0, 0, 16, 16}, image);
}

// --- failures ---

TEST(CaptureBitmapTest, EachFailedAllocationFailsTheCaptureCleanly) {
  // Crop, down-sample, a 5-6-5 layout, palette reduction and the flip of a
  // top-down source: every step allocates.
  DriverPdev pdev = DeviceWith(XDMC_DOWNSAMPLE | XDMC_REDUCEPALETTE, 100);
  Source source(BMF_16BPP, 40, 30, true);
  source.FillPattern();
  EngineXlate xlate = EngineXlate::BitFields(0xF800, 0x07E0, 0x001F);
  bool succeeded = false;
  // Lets one more allocation succeed in each round until the capture gets through, so that each
  // allocation is the failing one once. The bound ends the loop if the capture never succeeds, and
  // the check behind it then fails.
  for (ULONG successes = 0; successes < 20 && !succeeded; ++successes) {
    SCOPED_TRACE(successes);
    platform::ddi::FailAllocationsAfterForTest(successes);
    RECTL rect = {1, 1, 39, 29};
    CapturedImage image;
    SetLastError(0);
    succeeded = CaptureBitmap(pdev, source.so(), &xlate, &rect, 300, &image);
    // Lifted before the checks, so that nothing but the capture runs short of memory.
    platform::ddi::FailAllocationsAfterForTest(platform::ddi::kNoAllocationFailure);
    if (!succeeded) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
      // A failed capture hands back no bits and no ownership, even when earlier steps had already
      // made a copy.
      EXPECT_EQ(image.bits, nullptr);
      EXPECT_FALSE(image.owned);
    } else {
      EXPECT_GE(successes, 3u);  // crop, layout, down-sampling at least
      // The crop is 38 pixels wide, and 38 * 100 / 300 rounded up is 13.
      EXPECT_EQ(image.header.biWidth, 13);
    }
  }
  EXPECT_TRUE(succeeded);
}

TEST(CaptureBitmapTest, HostileSurfacesAndRectanglesFailWithoutTouchingBits) {
  // All the surfaces point at these 64 bytes, whatever size they claim. Most claim no more than
  // this, but reading the pixels of the huge ones would run far past the end.
  static BYTE few[64];
  auto surface = [](LONG cx, LONG cy, ULONG format, LONG delta, USHORT type = STYPE_BITMAP) {
    SURFOBJ so = {};
    so.sizlBitmap = SIZEL{cx, cy};
    so.iBitmapFormat = format;
    so.iType = type;
    so.pvScan0 = few;
    so.pvBits = few;
    so.lDelta = delta;
    return so;
  };
  // Impossible sizes and rectangles give ERROR_INVALID_PARAMETER, surfaces of a kind that cannot
  // be read give ERROR_NOT_SUPPORTED, and a well-formed image too large to hold gives
  // ERROR_NOT_ENOUGH_MEMORY. The last is 131072 bytes times 32768 rows, exactly 4 GiB, which would
  // wrap to 0 in 32 bits. The short rows offer 8 bytes where 16 pixels of 32 bits need 64.
  const struct {
    const char* name;
    SURFOBJ so;
    RECTL rect;
    bool withRect;
    DWORD error;
  } cases[] = {
      {"huge width", surface(0x7FFFFFFF, 1, BMF_32BPP, 0x7FFFFFFC), {}, false, ERROR_INVALID_PARAMETER},
      {"zero height", surface(4, 0, BMF_8BPP, 4), {}, false, ERROR_INVALID_PARAMETER},
      {"negative width", surface(-4, 2, BMF_8BPP, 4), {}, false, ERROR_INVALID_PARAMETER},
      {"rows shorter than the width", surface(16, 2, BMF_32BPP, 8), {}, false, ERROR_INVALID_PARAMETER},
      {"4 GiB of pixels", surface(32768, 32768, BMF_32BPP, 131072), {}, false, ERROR_NOT_ENOUGH_MEMORY},
      {"run-length format", surface(4, 4, BMF_8RLE, 4), {}, false, ERROR_NOT_SUPPORTED},
      {"device surface", surface(4, 4, BMF_8BPP, 4, STYPE_DEVICE), {}, false, ERROR_NOT_SUPPORTED},
      {"no stride", surface(4, 4, BMF_8BPP, 0), {}, false, ERROR_NOT_SUPPORTED},
      {"empty rectangle", surface(4, 4, BMF_8BPP, 4), {1, 1, 1, 3}, true, ERROR_INVALID_PARAMETER},
      {"inverted rectangle", surface(4, 4, BMF_8BPP, 4), {3, 0, 1, 2}, true, ERROR_INVALID_PARAMETER},
      {"rectangle past the edge", surface(4, 4, BMF_8BPP, 4), {0, 0, 5, 4}, true, ERROR_INVALID_PARAMETER},
      {"rectangle before the edge", surface(4, 4, BMF_8BPP, 4), {-1, 0, 2, 4}, true, ERROR_INVALID_PARAMETER},
  };
  DriverPdev pdev = DeviceWith(XDMC_DOWNSAMPLE | XDMC_REDUCEPALETTE);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SURFOBJ so = c.so;
    RECTL rect = c.rect;
    CapturedImage image;
    SetLastError(0);
    // No translation is passed, since the surface or the rectangle alone has to bring about the
    // error.
    EXPECT_FALSE(CaptureBitmap(pdev, &so, nullptr, c.withRect ? &rect : nullptr, 300, &image));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(image.bits, nullptr);
  }
}

TEST(CapturedImageTest, SizesAreWorkedOutWithoutOverflow) {
  // A row is rounded up to whole groups of 32 bits: 33 bits take 8 bytes, and 3 pixels of 24 bits
  // take 72 bits, so 12 bytes. A width of 0, a depth of 2 or a row too long for 32 bits gives 0,
  // which callers have to treat as a failure.
  EXPECT_EQ(DibStride(1, 1), 4u);
  EXPECT_EQ(DibStride(33, 1), 8u);
  EXPECT_EQ(DibStride(3, 24), 12u);
  EXPECT_EQ(DibStride(0, 24), 0u);
  EXPECT_EQ(DibStride(10, 2), 0u);
  EXPECT_EQ(DibStride(0x7FFFFFFF, 32), 0u);  // 8 GiB a row
  // 0x7FFFFFFF bits round up to 0x80000000, which is 0x10000000 bytes; signed 32-bit arithmetic
  // would overflow on the way.
  EXPECT_EQ(DibStride(0x7FFFFFFF, 1), 0x10000000u);
  BITMAPINFOHEADER h = {};
  h.biBitCount = 32, h.biWidth = 32768, h.biHeight = 32768;
  EXPECT_EQ(ImageBytes(h), 0u);  // 4 GiB
  // A negative height marks a top-down DIB and counts by its magnitude: 2 rows of 131072 bytes.
  h.biHeight = -2;
  EXPECT_EQ(ImageBytes(h), 262144u);
  h.biBitCount = 4;
  // Two to the power of the depth for indexed images; 24-bit pixels carry their colour themselves
  // and need no table.
  EXPECT_EQ(ColorTableEntries(h), 16u);
  h.biBitCount = 24;
  EXPECT_EQ(ColorTableEntries(h), 0u);
}

}  // namespace
