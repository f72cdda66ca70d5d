/*
 * Checks the quarter and half turns of a GDI bitmap pixel by pixel. The two turning tests paint a
 * bitmap selected into a memory DC, hand both handles to the turn and decode the returned bits
 * through the returned header. A successful turn gives the caller two buffers, bits and header,
 * and the test releases both with FreeMem.
 */
#include "support/gdi/dib/BitmapRotation.h"

#include <gtest/gtest.h>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "support/system/HeapMemory.h"

namespace {

// A bitmap in its own memory DC, its pixels set one by one.
struct Picture {
  Picture(int width, int height, int bits) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(width, height, 1, bits, nullptr);
    old = SelectObject(dc, bitmap);
  }
  ~Picture() {
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back in
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

// Pixel (x, y) of a turned 32-bit picture (bottom-up rows); for one bit,
// 0 or 1.
DWORD TurnedPixel(const BYTE* bits, const BITMAPINFO* info, int x, int y) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const DWORD stride = (h.biBitCount * h.biWidth + 31) / 32 * 4;
  // The top line lies last in memory: with height 3, y = 0 reads the row at 2 * stride.
  const BYTE* row = bits + static_cast<size_t>(h.biHeight - 1 - y) * stride;
  if (h.biBitCount == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
  // The bytes are blue, green, red, so this yields 0x00RRGGBB. A COLORREF has red lowest, which is
  // why the tests swap its channels before comparing.
  return row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16);
}

// Blue keeps the colours apart where red and green wrap past a byte: i = 12 gives red 490, stored
// as 234, but blue 84.
COLORREF Distinct(int i) { return RGB(40 * i + 10, 255 - 30 * i, 7 * i); }

TEST(BitmapRotation, NinetyDegreesTurnsTheRightEdgeToTheTop) {
  Picture picture(3, 2, 32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) SetPixel(picture.dc, x, y, Distinct(3 * y + x));
  BYTE* bits = nullptr;
  BITMAPINFO* info = nullptr;
  ASSERT_TRUE(RotateBitmap90(picture.dc, picture.bitmap, &bits, &info));
  EXPECT_EQ(info->bmiHeader.biWidth, 2);
  EXPECT_EQ(info->bmiHeader.biHeight, 3);
  // New (x, y) is old (2 - y, x): the old top-right corner is the new top-left.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) {
      const COLORREF old = Distinct(3 * x + (2 - y));
      EXPECT_EQ(TurnedPixel(bits, info, x, y), (DWORD{GetRValue(old)} << 16) | (GetGValue(old) << 8) | GetBValue(old))
          << x << "," << y;
    }
  FreeMem(bits);
  FreeMem(info);
}

TEST(BitmapRotation, HalfTurnReversesRowsAndPixels) {
  for (int depth : {1, 32}) {
    Picture picture(11, 3, depth);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 11; ++x) SetPixel(picture.dc, x, y, (x * 7 + y * 3) % 5 < 2 ? 0 : Distinct(x + y));
    BYTE* bits = nullptr;
    BITMAPINFO* info = nullptr;
    ASSERT_TRUE(RotateBitmap180(picture.dc, picture.bitmap, &bits, &info)) << depth;
    EXPECT_EQ(info->bmiHeader.biBitCount, depth);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 11; ++x) {
        // The expected colour is read back from the picture, since a one-bit bitmap keeps only
        // black or white of what SetPixel was given.
        const COLORREF old = GetPixel(picture.dc, 10 - x, 2 - y);
        const DWORD expected =
            depth == 1 ? (old == 0 ? 0u : 1u) : (DWORD{GetRValue(old)} << 16) | (GetGValue(old) << 8) | GetBValue(old);
        EXPECT_EQ(TurnedPixel(bits, info, x, y), expected) << depth << " bits at " << x << "," << y;
      }
    FreeMem(bits);
    FreeMem(info);
  }
}

TEST(BitmapRotation, RowsLongerThanABandAndBadHandlesFail) {
  Picture wide(8193, 1, 32);  // a row of 32772 bytes
  // Non-null starting values show that the failed call itself clears both outputs.
  BYTE* bits = reinterpret_cast<BYTE*>(1);
  BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(1);
  EXPECT_FALSE(RotateBitmap90(wide.dc, wide.bitmap, &bits, &info));
  EXPECT_EQ(bits, nullptr);
  EXPECT_EQ(info, nullptr);
  EXPECT_FALSE(RotateBitmap180(wide.dc, nullptr, &bits, &info));
  EXPECT_EQ(bits, nullptr);
}

}  // namespace
