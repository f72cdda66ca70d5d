/*
 * Checks the helpers that take pixels apart: the channel masks for 16 and 24 bits, and the
 * iterators over a BITMAP and over a packed DIB. Both iterators work alike: First, then Next until
 * -1, each returning the palette index and storing the colour. They differ in row padding, 2 bytes
 * for the BITMAP and 4 for the DIB.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/gdi/dib/CBitmapPixelIterator.h"
#include "support/gdi/dib/CColorMasks.h"
#include "support/gdi/dib/CColorMasks24.h"
#include "support/gdi/dib/CDibPixelIterator.h"

namespace {

TEST(CColorMasks, SplitsAndMakesFiveFiveFivePixels) {
  CColorMasks masks;
  struct Case {
    WORD pixel;
    BOOL scale;
    BYTE r, g, b;
  } cases[] = {
      {0x7FFF, TRUE, 255, 255, 255}, {0x7FFF, FALSE, 31, 31, 31},
      {0x7C00, TRUE, 255, 0, 0},     {0x0210, TRUE, 0, 131, 131},  // 16 * 255 / 31
      {0x8000, TRUE, 0, 0, 0},                                     // the spare bit is no colour
  };
  for (const Case& c : cases) {
    BYTE r, g, b;
    masks.SplitPixel(c.pixel, c.scale, &r, &g, &b);
    EXPECT_EQ(r, c.r) << c.pixel;
    EXPECT_EQ(g, c.g) << c.pixel;
    EXPECT_EQ(b, c.b) << c.pixel;
  }
  // Red 31 moves up 10 bits to 0x7C00, and blue 1 stays in the lowest bit.
  EXPECT_EQ(masks.MakePixel(31, 0, 1), 0x7C01);
  EXPECT_EQ(masks.PixelToRgb(0x001F), RGB(0, 0, 255));
  // A caller's zero mask gives 0 instead of dividing by zero.
  masks.greenMask = 0;
  EXPECT_EQ(masks.PixelToRgb(0x7FFF), RGB(255, 0, 255));
}

TEST(CColorMasks24, ConvertsInEveryModeAndTopDown) {
  BITMAPINFOHEADER header{};
  header.biWidth = 1;
  header.biHeight = -2;  // top-down: both rows are converted
  const BYTE source[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  struct Case {
    int mode;
    DWORD r, g, b;
    int rs, gs, bs;
    BYTE out[3];
  } cases[] = {
      {0, 0xFF0000, 0xFF00, 0xFF, 16, 8, 0, {1, 2, 3}},
      {1, 0, 0, 0, 0, 0, 0, {3, 2, 1}},
      {2, 0x0000FF, 0x00FF00, 0xFF0000, 0, 8, 16, {3, 2, 1}},
  };
  for (const Case& c : cases) {
    CColorMasks24 masks;
    EXPECT_FALSE(masks.IsSwapped());
    // Mode 0 runs with the object as constructed; the masks in its table row are not applied.
    if (c.mode != 0) {
      masks.mode = c.mode;
      masks.redMask = c.r, masks.greenMask = c.g, masks.blueMask = c.b;
      masks.redShift = c.rs, masks.greenShift = c.gs, masks.blueShift = c.bs;
    }
    BYTE out[8] = {};
    masks.ConvertToBgr(&header, source, 4, out);
    EXPECT_EQ(std::memcmp(out, c.out, 3), 0) << "mode " << c.mode;
    // Each byte of the second source row is 3 more than the one above it, so the same must hold
    // after conversion.
    EXPECT_EQ(out[4], c.out[0] + 3) << "second row, mode " << c.mode;
    // Mode 2 gives the same bytes here by way of its masks, but only mode 1 reports itself as
    // swapped.
    EXPECT_EQ(masks.IsSwapped(), c.mode == 1);
  }
  // In place, mode 1.
  CColorMasks24 swap;
  swap.mode = 1;
  BYTE inPlace[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  // Source and target are the same buffer, so a byte must be saved before its partner overwrites
  // it.
  swap.ConvertToBgr(&header, inPlace, 4, inPlace);
  const BYTE swapped[8] = {3, 2, 1, 0, 6, 5, 4, 0};
  EXPECT_EQ(std::memcmp(inPlace, swapped, 8), 0);
}

TEST(CBitmapPixelIterator, ReadsWordAlignedRows) {
  // 3 x 2 at 1 bit: rows of 2 bytes.
  BYTE mono[4] = {0xA0, 0xFF, 0x40, 0x00};
  const RGBQUAD palette[2] = {{0, 0, 0xFF, 0}, {0xFF, 0, 0, 0}};
  BITMAP bitmap{0, 3, 2, 2, 1, 1, mono};
  CBitmapPixelIterator it(&bitmap, palette);
  EXPECT_EQ(it.GetPaletteSize(), 2);
  std::vector<int> values;
  std::vector<COLORREF> colours;
  COLORREF c = 0;
  for (int v = it.First(&c); v >= 0; v = it.Next(&c)) values.push_back(v), colours.push_back(c);
  EXPECT_EQ(values, (std::vector<int>{1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(colours[0], RGB(0, 0, 255));
  EXPECT_EQ(colours[1], RGB(255, 0, 0));
  // 24 bits: 1 x 2, rows of 4 bytes; the bytes in memory order, low first.
  BYTE colour[8] = {1, 2, 3, 9, 4, 5, 6, 9};
  BITMAP deep{0, 1, 2, 4, 1, 24, colour};
  CBitmapPixelIterator it24(&deep, nullptr);
  // Without a palette there is no index to return, so each pixel gives 0 and only -1 means the
  // end.
  EXPECT_EQ(it24.First(&c), 0);
  EXPECT_EQ(c, 0x030201u);
  EXPECT_EQ(it24.Next(&c), 0);
  EXPECT_EQ(c, 0x060504u);
  EXPECT_EQ(it24.Next(&c), -1);
  EXPECT_EQ(it24.GetPaletteSize(), 0);
  // At 8 bits this iterator yields nothing, even though a palette is passed.
  BITMAP other{0, 1, 1, 2, 1, 8, colour};
  EXPECT_EQ(CBitmapPixelIterator(&other, palette).First(&c), -1);
}

TEST(CDibPixelIterator, ReadsFourBitDibsAndRefusesShortOnes) {
  std::vector<BYTE> dib(40 + 64 + 4, 0);
  BITMAPINFOHEADER header{40, 3, 1, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(dib.data(), &header, 40);
  dib[40 + 4 * 5 + 2] = 0x33;  // entry 5: red 0x33
  dib[104] = 0x50;             // pixels 5, 0
  dib[105] = 0xF0;             // pixel 15
  CDibPixelIterator it(reinterpret_cast<BITMAPINFOHEADER*>(dib.data()), static_cast<DWORD>(dib.size()));
  COLORREF c = 0;
  EXPECT_EQ(it.First(&c), 5);
  EXPECT_EQ(c, RGB(0x33, 0, 0));
  EXPECT_EQ(it.Next(&c), 0);
  EXPECT_EQ(it.Next(&c), 15);
  EXPECT_EQ(it.Next(&c), -1);
  EXPECT_EQ(it.GetPaletteSize(), 16);
  // The missing byte is only padding, as 3 pixels fit in 2 bytes, but the size check covers the
  // whole padded row.
  CDibPixelIterator cut(reinterpret_cast<BITMAPINFOHEADER*>(dib.data()), static_cast<DWORD>(dib.size() - 1));
  EXPECT_EQ(cut.First(&c), -1);
}

}  // namespace
