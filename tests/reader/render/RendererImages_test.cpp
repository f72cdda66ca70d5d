// The renderer drawing the image records of builder jobs onto memory DCs
// of the GDI stand-in: DIBs by raster operation on colour and one-bit
// surfaces, stretched and cut from a bottom-up source, device bitmaps of
// one and many bits, and JPEG streams that decode or do not. Every page is
// also written to build/test-pictures/.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "reader/render/CVqRenderer.h"
#include "testing/JpegBuilder.h"
#include "testing/SpoolBuilder.h"
#include "tests/platform/gdi/canvas.h"
#include "tests/reader/render/render_fixture.h"
#include "tests/reader/vqfile_fixture.h"

using namespace fixtures;

namespace vqxtest {
namespace {

constexpr int kSize = kRenderPageSize;
constexpr int kHalf = kSize / 2;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr uint32_t kBlackBrush = 0x80000004;
uint32_t Colour(COLORREF colour) { return 0x40000000 | colour; }

constexpr uint8_t kSrcCopy = 0xCC;
constexpr uint8_t kSrcAnd = 0x88;
constexpr uint8_t kSrcPaint = 0xEE;
constexpr uint8_t kSrcInvert = 0x66;
constexpr uint8_t kPsdpxax = 0xB8;
constexpr uint8_t kPatCopy = 0xF0;

class RendererImagesTest : public VqFileTest {
 protected:
  void Open(const std::function<void(SpoolBuilder&)>& records) {
    ASSERT_TRUE(renderer_.Open(Put(SquarePageJob(records)).c_str(), 0, 0, nullptr)) << Reports();
  }
  int Draw(Canvas& canvas, const std::string& picture) { return DrawOnCanvas(renderer_, canvas, picture); }

  CTestRenderer renderer_;
};

// The destination's top half black, its bottom half white, by a fill with
// `brush` left selected for the image.
void BlackTopHalf(SpoolBuilder& b, uint32_t brush) {
  b.DrawState(FillBrush(kBlackBrush));
  b.FillRect(kPatCopy, {0, 0, kSize, kHalf});
  b.DrawState(FillBrush(brush));
}

// Four columns white, black, white, black: as one-bit (palette black,
// white) or 24-bit DIBs, one row high.
Bytes StripesDib(uint16_t bitCount) {
  if (bitCount == 1) return PackedDib(4, 1, 1, {0x000000, 0xFFFFFF}, {0xA0, 0, 0, 0});
  return PackedDib(4, 1, 24, {}, {0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0});
}

// Each column of the stripes (source S) over each half (destination D).
void ExpectQuadrants(const Canvas& canvas, const std::function<COLORREF(COLORREF, COLORREF)>& rop,
                     const std::string& name) {
  for (int column = 0; column < 4; ++column) {
    const COLORREF source = column % 2 == 0 ? kWhite : kBlack;
    for (int half = 0; half < 2; ++half) {
      const COLORREF dest = half == 0 ? kBlack : kWhite;
      const int x = column * 16 + 8, y = half * kHalf + 16;
      EXPECT_EQ(canvas.Pixel(x, y), rop(source, dest) & 0xFFFFFF) << name << " at " << x << "," << y;
    }
  }
}

struct RopCase {
  const char* name;
  uint8_t rop;
  std::function<COLORREF(COLORREF s, COLORREF d)> expected;  // with a red brush
};

const std::vector<RopCase>& RopCases() {
  static const std::vector<RopCase> cases = {
      {"srccopy", kSrcCopy, [](COLORREF s, COLORREF) { return s; }},
      {"srcand", kSrcAnd, [](COLORREF s, COLORREF d) { return s & d; }},
      {"srcpaint", kSrcPaint, [](COLORREF s, COLORREF d) { return s | d; }},
      {"srcinvert", kSrcInvert, [](COLORREF s, COLORREF d) { return s ^ d; }},
      // PSDPxax: the destination where the source is white, else the brush.
      {"psdpxax", kPsdpxax, [](COLORREF s, COLORREF d) { return ((kRed ^ d) & s) ^ kRed; }},
  };
  return cases;
}

TEST_F(RendererImagesTest, DibsByRasterOperationOnAColourSurface) {
  for (const uint16_t bits : {1, 24}) {
    for (const RopCase& c : RopCases()) {
      const std::string name = std::string(c.name) + "_" + std::to_string(bits);
      Open([&](SpoolBuilder& b) {
        BlackTopHalf(b, Colour(kRed));
        b.Dib(c.rop, {0, 0, 4, 1}, {0, 0, kSize, kSize}, StripesDib(bits));
      });
      Canvas canvas(kSize, kSize);
      ASSERT_EQ(Draw(canvas, "dib_" + name), 1) << name;
      ExpectQuadrants(canvas, c.expected, name);
      renderer_.Close();
    }
  }
  EXPECT_TRUE(renderer_.errors.empty());
}

// On a one-bit memory DC a one-bit image keeps its operation; a colour
// image is halftoned and copied whatever the record asks.
TEST_F(RendererImagesTest, DibsOnAOneBitSurface) {
  for (const RopCase& c : RopCases()) {
    if (c.rop == kPsdpxax) continue;  // a red brush has no one-bit meaning
    Open([&](SpoolBuilder& b) {
      BlackTopHalf(b, kBlackBrush);
      b.Dib(c.rop, {0, 0, 4, 1}, {0, 0, kSize, kSize}, StripesDib(1));
    });
    Canvas canvas(kSize, kSize, 1);
    ASSERT_EQ(Draw(canvas, std::string("dib_mono_") + c.name), 1);
    ExpectQuadrants(canvas, c.expected, c.name);
    renderer_.Close();
  }
  Open([&](SpoolBuilder& b) {
    BlackTopHalf(b, kBlackBrush);
    b.Dib(kSrcInvert, {0, 0, 4, 1}, {0, 0, kSize, kSize}, StripesDib(24));
  });
  Canvas canvas(kSize, kSize, 1);
  ASSERT_EQ(Draw(canvas, "dib_mono_colour_copied"), 1);
  ExpectQuadrants(
      canvas, [](COLORREF s, COLORREF) { return s; }, "colour image on one bit");
  EXPECT_TRUE(renderer_.errors.empty());
}

// A 2 x 2 image, bottom-up: its top row red, green; its bottom row blue,
// white. The source's origin is the bottom-left corner, as for
// StretchDIBits.
TEST_F(RendererImagesTest, SourceRectangleOfABottomUpDib) {
  const Bytes dib = PackedDib(2, 2, 24, {},
                              {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0,  //
                               0, 0, 0xFF, 0, 0xFF, 0, 0, 0});
  const struct {
    Rect16 source;
    COLORREF expected;
  } cases[] = {
      {{0, 0, 1, 1}, RGB(0, 0, 255)},
      {{1, 0, 2, 1}, kWhite},
      {{0, 1, 1, 2}, kRed},
      {{1, 1, 2, 2}, RGB(0, 255, 0)},
  };
  for (const auto& c : cases) {
    Open([&](SpoolBuilder& b) { b.Dib(kSrcCopy, c.source, {8, 8, 24, 24}, dib); });
    Canvas canvas(kSize, kSize);
    ASSERT_EQ(Draw(canvas, ""), 1);
    EXPECT_EQ(canvas.Pixel(16, 16), c.expected) << c.source.left << "," << c.source.top;
    EXPECT_EQ(canvas.Pixel(30, 30), kWhite);
    renderer_.Close();
  }
}

// A page twice the canvas: a destination one unit wide maps to no width
// and is drawn one pixel wide.
TEST_F(RendererImagesTest, OneUnitDestinationIsDrawnOnePixelWide) {
  Open([](SpoolBuilder& b) { b.Dib(kSrcCopy, {0, 0, 1, 1}, {11, 10, 12, 30}, PackedDib(1, 1, 24, {}, {0, 0, 0, 0})); });
  Canvas canvas(kHalf, kHalf);
  ASSERT_EQ(Draw(canvas, "dib_one_unit"), 1);
  int blackColumns = 0;
  for (int x = 0; x < kHalf; ++x) blackColumns += canvas.Pixel(x, 10) == kBlack ? 1 : 0;
  EXPECT_EQ(blackColumns, 1);
}

TEST_F(RendererImagesTest, DeviceBitmapsOfOneAndManyBits) {
  // One bit, top-down rows: the top row's left half set, the bottom row's
  // right half. Set bits take the DC's background colour (white), clear
  // ones its text colour (black).
  Open([](SpoolBuilder& b) {
    b.DeviceBitmap(kSrcCopy, {0, 0, 8, 2}, {0, 0, kSize, kSize}, 8, 2, 2, 1, {0xF0, 0, 0x0F, 0});
  });
  Canvas mono(kSize, kSize);
  ASSERT_EQ(Draw(mono, "ddb_one_bit"), 1);
  EXPECT_EQ(mono.Pixel(8, 8), kWhite);
  EXPECT_EQ(mono.Pixel(56, 8), kBlack);
  EXPECT_EQ(mono.Pixel(8, 56), kBlack);
  EXPECT_EQ(mono.Pixel(56, 56), kWhite);
  renderer_.Close();

  // 32 bits: red, then black; ANDed over a black top half.
  for (const int canvasBits : {32, 1}) {
    Open([](SpoolBuilder& b) {
      BlackTopHalf(b, kBlackBrush);
      b.DeviceBitmap(kSrcAnd, {0, 0, 2, 1}, {0, 0, kSize, kSize}, 2, 1, 8, 32, {0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0});
    });
    Canvas canvas(kSize, kSize, canvasBits);
    ASSERT_EQ(Draw(canvas, "ddb_32_on_" + std::to_string(canvasBits)), 1);
    if (canvasBits == 32) {
      EXPECT_EQ(canvas.Pixel(16, 16), kBlack);
      EXPECT_EQ(canvas.Pixel(16, 48), kRed);
      EXPECT_EQ(canvas.Pixel(48, 16), kBlack);
      EXPECT_EQ(canvas.Pixel(48, 48), kWhite);
    } else {
      // Copied, not ANDed, on a one-bit surface: the white half shows over
      // the black fill.
      EXPECT_EQ(canvas.Pixel(48, 16), kWhite);
    }
    renderer_.Close();
  }
  EXPECT_TRUE(renderer_.errors.empty());
}

unsigned HalfWhite(int, int y) { return y < 4 ? 0 : 0xFFFFFF; }

TEST_F(RendererImagesTest, JpegImagesAndAStreamThatDoesNotDecode) {
  const std::string grey = EncodeJpeg(8, 8, JpegKind::Grey, HalfWhite, 100);
  ASSERT_FALSE(grey.empty());
  const Bytes jpeg(grey.begin(), grey.end());
  Bytes broken(300, 0x5A);
  Open([&](SpoolBuilder& b) {
    b.Jpeg(kSrcCopy, {0, 0, 8, 8}, {0, 0, kHalf, kSize}, jpeg);
    b.Jpeg(kSrcCopy, {0, 0, 8, 8}, {kHalf, 0, kSize, kHalf}, broken);
    b.Jpeg(kSrcCopy, {0, 0, 8, 8}, {kHalf, kHalf, kSize, kSize}, {});
    // The page goes on after them.
    b.DrawState(FillBrush(Colour(kRed)));
    b.FillRect(kPatCopy, {kHalf + 8, 8, kHalf + 16, 16});
  });
  Canvas canvas(kSize, kSize);
  ASSERT_EQ(Draw(canvas, "jpeg"), 1);
  const auto near = [](COLORREF colour, int level) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int value = static_cast<int>((colour >> shift) & 0xFF);
      if (value < level - 24 || value > level + 24) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(canvas.Pixel(16, 16), 0)) << std::hex << canvas.Pixel(16, 16);
  EXPECT_TRUE(near(canvas.Pixel(16, 48), 255)) << std::hex << canvas.Pixel(16, 48);
  EXPECT_EQ(canvas.Pixel(kHalf + 4, 4), kWhite);
  EXPECT_EQ(canvas.Pixel(kHalf + 12, 12), kRed);
  EXPECT_EQ(canvas.Pixel(kHalf + 12, 48), kWhite);
  EXPECT_EQ(renderer_.errors.size(), 2u);
}

}  // namespace
}  // namespace vqxtest
