// The raster operations through the real calls: every ROP3 on a table of
// four pixels (BitBlt with a DIB pattern brush, a source bitmap and a
// destination), every ROP2 on a pen line, the mono/colour rules.
#include <gtest/gtest.h>

#include <vector>

#include "platform/base/error.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_out.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/gdi/canvas.h"

namespace {

using vqxtest::Canvas;

class RasterOpsTest : public vqxtest::MachineTest {};

COLORREF Grey(BYTE v) { return RGB(v, v, v); }

// A packed 4 x 1 32-bit DIB of the given colours.
std::vector<BYTE> PackedRow(const COLORREF (&colours)[4]) {
  std::vector<BYTE> dib(40 + 16, 0);
  BITMAPINFOHEADER header{40, 4, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  memcpy(dib.data(), &header, 40);
  for (int i = 0; i < 4; ++i) {
    dib[40 + 4 * i] = GetBValue(colours[i]);
    dib[41 + 4 * i] = GetGValue(colours[i]);
    dib[42 + 4 * i] = GetRValue(colours[i]);
  }
  return dib;
}

TEST_F(RasterOpsTest, EveryRop3OnTheFourPixelTable) {
  // Per channel, pixel 0 holds P = F0, S = CC, D = AA, so its result is
  // the ROP's index; pixel 1 is all zeros (the index's bit 0), pixel 2 all
  // ones (bit 7), pixel 3 the complements (the index's bits reversed).
  const COLORREF pattern[4] = {Grey(0xF0), Grey(0x00), Grey(0xFF), Grey(0x0F)};
  const COLORREF source[4] = {Grey(0xCC), Grey(0x00), Grey(0xFF), Grey(0x33)};
  const COLORREF dest[4] = {Grey(0xAA), Grey(0x00), Grey(0xFF), Grey(0x55)};
  const std::vector<BYTE> patternDib = PackedRow(pattern);
  HBRUSH brush = CreateDIBPatternBrushPt(patternDib.data(), DIB_RGB_COLORS);
  ASSERT_NE(brush, nullptr);
  Canvas src(4, 1), dst(4, 1);
  for (int i = 0; i < 4; ++i) SetPixel(src.dc(), i, 0, source[i]);
  SelectObject(dst.dc(), brush);
  for (int index = 0; index < 256; ++index) {
    for (int i = 0; i < 4; ++i) SetPixel(dst.dc(), i, 0, dest[i]);
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 4, 1, src.dc(), 0, 0, static_cast<DWORD>(index) << 16));
    BYTE reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (index & (1 << bit)) reversed |= static_cast<BYTE>(0x80 >> bit);
    const BYTE expected[4] = {static_cast<BYTE>(index), static_cast<BYTE>(index & 1 ? 0xFF : 0),
                              static_cast<BYTE>(index & 0x80 ? 0xFF : 0), reversed};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dst.Pixel(i, 0), Grey(expected[i])) << "ROP " << index << " pixel " << i;
  }
  SelectObject(dst.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST_F(RasterOpsTest, PatBltRefusesRopsThatReadASource) {
  Canvas canvas(2, 2);
  EXPECT_FALSE(PatBlt(canvas.dc(), 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(PatBlt(canvas.dc(), 0, 0, 2, 2, BLACKNESS));
  EXPECT_EQ(canvas.Pixel(1, 1), 0u);
  EXPECT_TRUE(PatBlt(canvas.dc(), 0, 0, 1, 2, DSTINVERT));
  EXPECT_EQ(canvas.Pixel(0, 1), 0xFFFFFFu);
  EXPECT_EQ(canvas.Pixel(1, 1), 0u);
}

TEST_F(RasterOpsTest, EveryRop2OnAPenLine) {
  // Pen CC over destination AA: the 16 results are 0x11 apart, from
  // R2_BLACK (00) through R2_COPYPEN (CC) to R2_WHITE (FF).
  Canvas canvas(4, 1);
  HPEN pen = CreatePen(PS_SOLID, 0, Grey(0xCC));
  SelectObject(canvas.dc(), pen);
  for (int rop2 = R2_BLACK; rop2 <= R2_WHITE; ++rop2) {
    canvas.Fill(Grey(0xAA));
    SetROP2(canvas.dc(), rop2);
    MoveToEx(canvas.dc(), 0, 0, nullptr);
    LineTo(canvas.dc(), 4, 0);
    EXPECT_EQ(canvas.Pixel(0, 0), Grey(static_cast<BYTE>(0x11 * (rop2 - 1)))) << "ROP2 " << rop2;
    EXPECT_EQ(canvas.Pixel(3, 0), canvas.Pixel(0, 0)) << "ROP2 " << rop2;
  }
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST_F(RasterOpsTest, TransparencyByXorAndXorCancelsExactly) {
  // The XOR/AND/XOR sequence: where the mask is white the destination
  // comes back bit for bit; where it is black the image is left.
  Canvas dst(4, 1), image(4, 1), mask(4, 1);
  const COLORREF background[4] = {RGB(1, 2, 3), RGB(200, 100, 50), RGB(7, 77, 177), RGB(255, 0, 128)};
  const COLORREF picture[4] = {RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90), RGB(99, 98, 97)};
  const bool opaque[4] = {true, false, true, false};
  for (int i = 0; i < 4; ++i) {
    SetPixel(dst.dc(), i, 0, background[i]);
    SetPixel(image.dc(), i, 0, picture[i]);
    SetPixel(mask.dc(), i, 0, opaque[i] ? 0x000000 : 0xFFFFFF);
  }
  BitBlt(dst.dc(), 0, 0, 4, 1, image.dc(), 0, 0, SRCINVERT);
  BitBlt(dst.dc(), 0, 0, 4, 1, mask.dc(), 0, 0, SRCAND);
  BitBlt(dst.dc(), 0, 0, 4, 1, image.dc(), 0, 0, SRCINVERT);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dst.Pixel(i, 0), opaque[i] ? picture[i] : background[i]) << i;
}

TEST_F(RasterOpsTest, MonochromeAndColourConversions) {
  // A 1-bit source on colour: 0 is the text colour, 1 the background.
  Canvas mono(2, 1, 1), colour(2, 1);
  SetPixel(mono.dc(), 0, 0, 0x000000);
  SetPixel(mono.dc(), 1, 0, 0xFFFFFF);
  SetTextColor(colour.dc(), RGB(255, 0, 0));
  SetBkColor(colour.dc(), RGB(0, 0, 255));
  BitBlt(colour.dc(), 0, 0, 2, 1, mono.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(colour.Pixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(colour.Pixel(1, 0), RGB(0, 0, 255));
  // A colour source on 1 bit: the source DC's background colour becomes 1
  // (white), every other colour 0.
  Canvas source(3, 1), target(3, 1, 1);
  SetPixel(source.dc(), 0, 0, RGB(10, 20, 30));
  SetPixel(source.dc(), 1, 0, RGB(250, 250, 250));
  SetPixel(source.dc(), 2, 0, RGB(0, 0, 0));
  SetBkColor(source.dc(), RGB(10, 20, 30));
  BitBlt(target.dc(), 0, 0, 3, 1, source.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(target.Pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(target.Pixel(1, 0), 0u);  // nearly white, but not the background colour
  EXPECT_EQ(target.Pixel(2, 0), 0u);
  // Pens on a 1-bit surface take the nearer of black and white.
  HPEN light = CreatePen(PS_SOLID, 0, RGB(200, 200, 200));
  target.Fill(0);
  SelectObject(target.dc(), light);
  MoveToEx(target.dc(), 0, 0, nullptr);
  LineTo(target.dc(), 3, 0);
  EXPECT_EQ(target.Pixel(1, 0), 0xFFFFFFu);
  SelectObject(target.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(light);
}

}  // namespace
