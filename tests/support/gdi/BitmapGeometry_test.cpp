/*
 * Checks GetDibGeometry and DecodeBitmapInfoHeader on headers made in memory, with no device or
 * bitmap involved. The geometry cases go from a header to its colour count, palette bytes, row
 * stride and image size, first for layouts that fit and then for ones that must be refused. The
 * decoding case starts from raw file bytes instead.
 */
#include "support/gdi/BitmapGeometry.h"

#include <gtest/gtest.h>

namespace {

BITMAPINFOHEADER Header(LONG width, LONG height, WORD bits, DWORD compression = BI_RGB, DWORD sizeImage = 0) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = bits;
  header.biCompression = compression;
  header.biSizeImage = sizeImage;
  return header;
}

// A row is rounded up to whole DWORDs: 5 pixels of 24 bits are 120 bits, hence 4 DWORDs or 16
// bytes, and 3 rows make 48. The palette takes 4 bytes a colour, so 16 colours need 64.
TEST(BitmapGeometry, ColoursStrideAndSizeFollowTheHeader) {
  const struct {
    BITMAPINFOHEADER header;
    DWORD colours, palette, stride, size;
  } cases[] = {
      {Header(3, 2, 1), 2, 8, 4, 8},
      {Header(33, 2, 1), 2, 8, 8, 16},  // 33 bits need a second DWORD
      {Header(3, 2, 4), 16, 64, 4, 8},
      {Header(5, 3, 8), 256, 1024, 8, 24},
      {Header(5, 3, 24), 0, 0, 16, 48},  // no colour table above 15 bits
      {Header(5, 3, 16), 0, 0, 12, 36},
      {Header(5, -3, 32), 0, 0, 20, 60},                 // top-down: as many rows
      {Header(7, 4, 8, BI_RLE8, 19), 256, 1024, 8, 19},  // compressed: the stored size
  };
  for (const auto& c : cases) {
    // Starting from 9 shows that zero results are really written.
    DWORD colours = 9, palette = 9, stride = 9, size = 9;
    ASSERT_TRUE(GetDibGeometry(&c.header, &colours, &palette, &stride, &size)) << c.header.biWidth;
    EXPECT_EQ(colours, c.colours);
    EXPECT_EQ(palette, c.palette);
    EXPECT_EQ(stride, c.stride);
    EXPECT_EQ(size, c.size) << c.header.biBitCount << " bits, " << c.header.biWidth << " x " << c.header.biHeight;
  }
  DWORD stride = 0;
  // The caller may pass null for results it does not want; 10 bytes round up to a stride of 12.
  const BITMAPINFOHEADER only = Header(10, 1, 8);
  EXPECT_TRUE(GetDibGeometry(&only, nullptr, nullptr, &stride, nullptr));
  EXPECT_EQ(stride, 12u);
}

// 0x10000 pixels of 4 bytes over 0x10000 rows are 2^34 bytes, which 32-bit arithmetic would turn
// into 0.
TEST(BitmapGeometry, GeometryThatDoesNotFitIsRefusedNotWrapped) {
  const BITMAPINFOHEADER refused[] = {
      Header(0, 10, 8),  // no width
      Header(-4, 10, 8),
      Header(4, 10, 0),  // no bit count
      Header(4, 10, 48),
      Header(0x7FFFFFFF, 1, 32),     // a row of 8 GB
      Header(0x10000, 0x10000, 32),  // 16 GB in all
      Header(0x10000, -0x10000, 32),
  };
  for (const BITMAPINFOHEADER& header : refused) {
    DWORD colours = 9, palette = 9, stride = 9, size = 9;
    EXPECT_FALSE(GetDibGeometry(&header, &colours, &palette, &stride, &size)) << header.biWidth;
    // A refusal also clears all four results, so the 9s must be gone.
    EXPECT_EQ(colours + palette + stride + size, 0u);
  }
}

TEST(BitmapGeometry, AHeaderIsDecodedFromItsFileBytesFieldByField) {
  // Each field a value of its own, stored little-endian at an odd address.
  const BYTE file[41] = {0,    40,   0, 0, 0,    0xF8, 0xFF, 0xFF, 0xFF, 3,    0, 0, 0x80, 1, 0, 24, 0, 2, 0, 0, 0,
                         0x10, 0x20, 0, 0, 0x11, 0x0B, 0,    0,    0x13, 0x0B, 0, 0, 5,    0, 0, 0,  4, 0, 0, 0};
  // Skipping the first byte puts every multi-byte field at an odd offset from the start of the
  // array.
  const BITMAPINFOHEADER header = DecodeBitmapInfoHeader(file + 1);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, -8);
  // The bytes 3, 0, 0, 0x80 set both ends of the field, so a swapped order or a lost high byte
  // would show.
  EXPECT_EQ(header.biHeight, static_cast<LONG>(0x80000003));
  EXPECT_EQ(header.biPlanes, 1);
  EXPECT_EQ(header.biBitCount, 24);
  EXPECT_EQ(header.biCompression, 2u);
  EXPECT_EQ(header.biSizeImage, 0x2010u);
  EXPECT_EQ(header.biXPelsPerMeter, 0xB11);
  EXPECT_EQ(header.biYPelsPerMeter, 0xB13);
  EXPECT_EQ(header.biClrUsed, 5u);
  EXPECT_EQ(header.biClrImportant, 4u);
}

}  // namespace
