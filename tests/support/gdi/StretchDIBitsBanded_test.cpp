// Drawing a DIB in bands: the bands and columns a refusing device gets, the
// retries, the empty pictures, and the pixels, which bands do not change.
#include "support/gdi/StretchDIBitsBanded.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

struct Drawn {
  int x, y, width, height, xSource, ySource, widthSource, heightSource;
  bool operator==(const Drawn&) const = default;
};

std::vector<Drawn> calls;
long long largestRows = 1 << 30;  // source rows a call may have
int widestColumn = 1 << 30;       // destination width a call may have
bool drawForReal = false;

int Device(HDC hdc, int x, int y, int width, int height, int xSource, int ySource, int widthSource, int heightSource,
           const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  calls.push_back(Drawn{x, y, width, height, xSource, ySource, widthSource, heightSource});
  if (std::abs(heightSource) > largestRows || std::abs(width) > widestColumn) return 0;
  if (drawForReal) {
    return StretchDIBits(hdc, x, y, width, height, xSource, ySource, widthSource, heightSource, bits, info, usage, rop);
  }
  return std::abs(heightSource);
}

class BandedTest : public SupportTest {
 protected:
  void SetUp() override {
    SupportTest::SetUp();
    calls.clear();
    largestRows = widestColumn = 1 << 30;
    drawForReal = false;
  }
  static BITMAPINFO Header(int width, int height, int bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    return info;
  }
};

TEST_F(BandedTest, AWholePictureTheDeviceTakesIsOneCall) {
  const BITMAPINFO info = Header(10, 10, 8);
  EXPECT_EQ(StretchDIBitsBandedWith(Device, nullptr, 0, 0, 20, 20, 0, 0, 10, 10, nullptr, &info, 0, 0, 0), 10);
  EXPECT_EQ(calls, (std::vector<Drawn>{{0, 0, 20, 20, 0, 0, 10, 10}}));
}

TEST_F(BandedTest, BandsGoFromTheTopReadingTheHighestRowsFirst) {
  const BITMAPINFO info = Header(10, 10, 8);  // rows of 12 bytes
  // 36 bytes: three source rows, six destination rows a band.
  EXPECT_EQ(StretchDIBitsBandedWith(Device, nullptr, 0, 0, 20, 20, 0, 0, 10, 10, nullptr, &info, 0, 0, 36), 1);
  EXPECT_EQ(calls, (std::vector<Drawn>{{0, 0, 20, 6, 0, 7, 10, 3},
                                       {0, 6, 20, 6, 0, 4, 10, 3},
                                       {0, 12, 20, 6, 0, 1, 10, 3},
                                       {0, 18, 20, 2, 0, 0, 10, 1}}));  // the last band cut to what remains

  // A device that takes at most two source rows: after the first refusal
  // every band is one source row, for the rest of the picture.
  calls.clear();
  largestRows = 2;
  EXPECT_EQ(StretchDIBitsBandedWith(Device, nullptr, 0, 0, 20, 20, 0, 0, 10, 10, nullptr, &info, 0, 0, 36), 1);
  ASSERT_EQ(calls.size(), 11u);
  EXPECT_EQ(calls[0], (Drawn{0, 0, 20, 6, 0, 7, 10, 3}));
  EXPECT_EQ(calls[1], (Drawn{0, 0, 20, 2, 0, 9, 10, 1}));
  EXPECT_EQ(calls[10], (Drawn{0, 18, 20, 2, 0, 0, 10, 1}));
}

TEST_F(BandedTest, ColumnsAreHalvedWhenOneRowIsStillTooMuch) {
  const BITMAPINFO info = Header(10, 4, 24);
  widestColumn = 3;
  EXPECT_EQ(StretchDIBitsBandedWith(Device, nullptr, 0, 0, 10, 4, 0, 0, 10, 4, nullptr, &info, 0, 0, 1000), 1);
  // Refused: 10 wide (four-row band), 10 wide (one-row band), 5; then 3 wide
  // columns, kept for the rest: 3, 3, 3, 1 in each of the four bands.
  ASSERT_EQ(calls.size(), 3u + 16u);
  EXPECT_EQ(calls[2].width, 5);
  EXPECT_EQ(calls[3], (Drawn{0, 0, 3, 1, 0, 3, 3, 1}));
  EXPECT_EQ(calls[6], (Drawn{9, 0, 1, 1, 9, 3, 1, 1}));
  EXPECT_EQ(calls.back(), (Drawn{9, 3, 1, 1, 9, 0, 1, 1}));
}

TEST_F(BandedTest, ADeviceThatRefusesEverythingEndsWithZero) {
  const BITMAPINFO info = Header(20, 20, 8);
  largestRows = 0;
  EXPECT_EQ(StretchDIBitsBandedWith(Device, nullptr, 0, 0, 20, 20, 0, 0, 20, 20, nullptr, &info, 0, 0, 0), 0);
  // Whole, a 65535-byte band, a one-row band, then columns 10, 5, 3, 2, 1.
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls.back().width, 1);
}

TEST_F(BandedTest, EmptyPicturesDrawNothing) {
  const BITMAPINFO info = Header(10, 10, 8);
  const BITMAPINFO noStride = Header(0, 10, 8);
  const struct {
    int width, height, widthSource, heightSource;
    const BITMAPINFO* info;
  } cases[] = {
      {10, 0, 10, 10, &info}, {10, 10, 10, 0, &info},    {0, 10, 10, 10, &info},
      {10, 10, 0, 10, &info}, {10, 10, 10, 10, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StretchDIBitsBandedWith(Device, nullptr, 0, 0, c.width, c.height, 0, 0, c.widthSource, c.heightSource,
                                      nullptr, c.info, 0, 0, 100),
              0);
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(StretchDIBitsBandedWith(Device, nullptr, 0, 0, 10, 10, 0, 0, 10, 10, nullptr, &noStride, 0, 0, 100), 0);
}

TEST_F(BandedTest, BandsDrawTheSamePixelsAsOneCall) {
  const int width = 7, height = 5;
  const BITMAPINFO info = Header(width, height, 24);
  const int stride = (24 * width + 31) / 32 * 4;
  std::vector<BYTE> bits(static_cast<size_t>(stride) * height);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 37 + 11);
  HDC dcs[2];
  HBITMAP surfaces[2];
  const HDC screen = GetDC(nullptr);
  for (int i = 0; i < 2; ++i) {
    dcs[i] = CreateCompatibleDC(nullptr);
    surfaces[i] = CreateCompatibleBitmap(screen, 12, 10);
    SelectObject(dcs[i], surfaces[i]);
  }
  ReleaseDC(nullptr, screen);
  drawForReal = true;
  ASSERT_NE(StretchDIBitsBandedWith(Device, dcs[0], 2, 3, width, height, 0, 0, width, height, bits.data(), &info,
                                    DIB_RGB_COLORS, SRCCOPY, 0),
            0);
  largestRows = 1;
  widestColumn = 3;
  ASSERT_EQ(StretchDIBitsBandedWith(Device, dcs[1], 2, 3, width, height, 0, 0, width, height, bits.data(), &info,
                                    DIB_RGB_COLORS, SRCCOPY, 0),
            1);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) EXPECT_EQ(GetPixel(dcs[0], x, y), GetPixel(dcs[1], x, y)) << x << "," << y;
  }
  for (int i = 0; i < 2; ++i) {
    DeleteDC(dcs[i]);
    DeleteObject(surfaces[i]);
  }
}

}  // namespace
}  // namespace vqxtest
