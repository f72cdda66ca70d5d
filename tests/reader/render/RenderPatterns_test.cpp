// Pen styles from line-style bytes and the rows of dithered brushes.
#include "reader/render/RenderPatterns.h"

#include <gtest/gtest.h>

#include <bitset>

#include "platform/gdi/drawing.h"

namespace {

TEST(RenderPatterns, PenStyleOfEveryPatternByte) {
  for (int value = 0; value < 256; ++value) {
    const BYTE pattern = static_cast<BYTE>(value);
    int expected = 0;
    switch (value) {
      case 0x00:
        expected = PS_SOLID;
        break;
      case 0x03:
        expected = PS_DASH;
        break;
      case 0x15:
        expected = PS_DASHDOTDOT;
        break;
      case 0x1B:
        expected = PS_DASHDOT;
        break;
      case 0x55:
        expected = PS_DOT;
        break;
      case 0xFF:
        expected = PS_NULL;
        break;
      default: {
        const int zeros = 8 - static_cast<int>(std::bitset<8>(pattern).count());
        EXPECT_EQ(CountZeroBits(pattern), zeros);
        expected = zeros == 1 || zeros == 2                               ? PS_DOT
                   : zeros == 3 || zeros == 4 || zeros == 6 || zeros == 7 ? PS_DASH
                   : zeros == 5                                           ? PS_DASHDOTDOT
                                                                          : PS_SOLID;
      }
    }
    EXPECT_EQ(PenStyleFromPattern(pattern), expected) << value;
  }
  EXPECT_EQ(PenStyleFromPattern(0x0F), PS_DASH);
  EXPECT_EQ(PenStyleFromPattern(0x01), PS_DASH);
  EXPECT_EQ(PenStyleFromPattern(0x07), PS_DASHDOTDOT);
  EXPECT_EQ(PenStyleFromPattern(0x7F), PS_DOT);
}

TEST(RenderPatterns, FillLongestGapTakesTheMiddleOfTheFirstLongestClosedGap) {
  EXPECT_EQ(FillLongestGap(0x80), 0x00);
  EXPECT_EQ(FillLongestGap(0x81), 0x08);
  EXPECT_EQ(FillLongestGap(0x00), 0x00);
  EXPECT_EQ(FillLongestGap(0xFF), 0x00);
  EXPECT_EQ(FillLongestGap(0x11), 0x40);  // gaps 7-5 and 3-1, both 3 long: the first, 0x80 >> 1
  EXPECT_EQ(FillLongestGap(0x89), 0x20);  // gaps 6-4 (3) and 2-1 (2): 0x40 >> 1
  EXPECT_EQ(FillLongestGap(0x01), 0x10);  // gap 7-1 (7): 0x80 >> 3
  EXPECT_EQ(FillLongestGap(0x41), 0x08);  // gap 7 (1) then 5-1 (5): 0x20 >> 2
}

TEST(RenderPatterns, DitherRowsOfGreys) {
  BYTE rows[kDitherRows];
  // 0x808080: grey 128, 51 white dots: base 0xEB rotated row by row, one
  // more dot in rows 0, 2 and 5.
  MakeDitherRows(RGB(128, 128, 128), rows);
  BYTE base = 0xEB;
  BYTE expected[kDitherRows];
  for (int row = 0; row < kDitherRows; ++row) {
    expected[row] = base;
    const int turn = (row + 1) % 8;
    base = static_cast<BYTE>((base >> turn) | (base << ((8 - turn) % 8)));
  }
  for (int row : {0, 2, 5}) expected[row] = static_cast<BYTE>(expected[row] | FillLongestGap(expected[row]));
  for (int row = 0; row < kDitherRows; ++row) EXPECT_EQ(rows[row], expected[row]) << row;

  // Every grey gets its number of white dots, up to 58 of them: from 59 on,
  // a row whose one gap touches the right edge takes no extra dot.
  for (int grey = 0; grey <= 208; ++grey) {
    const COLORREF colour = RGB(grey, grey, grey);
    MakeDitherRows(colour, rows);
    size_t dots = 0;
    for (BYTE row : rows) dots += std::bitset<8>(row).count();
    EXPECT_EQ(dots, static_cast<size_t>(grey / 11 + 40)) << std::hex << colour;
  }
}

}  // namespace
