// The pen-style and dither-pattern rules of the GDI renderer.
#include "reader/render/RenderPatterns.h"

#include "platform/gdi/drawing.h"

namespace {

// Entry k has k bits set, spread as evenly as eight bits allow.
constexpr BYTE kSpreadBits[8] = {0x00, 0x01, 0x11, 0x25, 0x55, 0x6D, 0xEB, 0x7F};

// The count is taken modulo 8, so a count of 8 returns the value unchanged: the left shift by 8
// leaves nothing in the low byte.
BYTE RotateRight(BYTE value, int count) {
  count &= 7;
  return static_cast<BYTE>((value >> count) | (value << (8 - count)));
}

}  // namespace

int CountZeroBits(BYTE bits) {
  int zeros = 0;
  for (int bit = 0; bit < 8; ++bit) zeros += (bits >> bit) & 1 ? 0 : 1;
  return zeros;
}

// The named patterns must be tested before the count: 0x1B and 0x55 both have four zero bits and
// would come out as PS_DASH, and 0xFF has none and would come out as PS_SOLID.
int PenStyleFromPattern(BYTE pattern) {
  switch (pattern) {
    case 0x00:
      return PS_SOLID;
    case 0x03:
      return PS_DASH;
    case 0x15:
      return PS_DASHDOTDOT;
    case 0x1B:
      return PS_DASHDOT;
    case 0x55:
      return PS_DOT;
    case 0xFF:
      return PS_NULL;
    default:
      break;
  }
  switch (CountZeroBits(pattern)) {
    case 1:
    case 2:
      return PS_DOT;
    case 3:
    case 4:
    case 6:
    case 7:
      return PS_DASH;
    case 5:
      return PS_DASHDOTDOT;
    default:
      return PS_SOLID;
  }
}

BYTE FillLongestGap(BYTE bits) {
  int bestStart = -1;
  int bestLength = 0;
  int runStart = -1;
  for (int bit = 7; bit >= 0; --bit) {
    if (((bits >> bit) & 1) == 0) {
      if (runStart < 0) runStart = bit;
      continue;
    }
    if (runStart >= 0) {
      // The run covers bits runStart down to bit + 1. For 0x25 the runs from bits 7 and 4 are both
      // 2 long; the first wins, and 0x80 >> 1 gives 0x40.
      const int length = runStart - bit;
      if (length > bestLength) {
        bestLength = length;
        bestStart = runStart;
      }
      runStart = -1;
    }
  }
  if (bestStart < 0) return 0;
  return static_cast<BYTE>((1u << bestStart) >> (bestLength / 2));
}

// Grey 128 gives 128 / 11 + 40 = 51 dots: 51 / 8 picks the base 0xEB with six dots a row, and 51 %
// 8 picks 0x25, so rows 0, 2 and 5 are offered one more.
void MakeDitherRows(COLORREF colour, BYTE rows[kDitherRows]) {
  const int grey = (GetRValue(colour) + GetGValue(colour) + GetBValue(colour)) / 3;
  const int dots = grey / 11 + 40;
  BYTE base = kSpreadBits[dots / 8];
  for (int row = 0; row < kDitherRows; ++row) {
    rows[row] = base;
    base = RotateRight(base, row + 1);
  }
  const BYTE extra = kSpreadBits[dots % 8];
  for (int row = 0; row < kDitherRows; ++row) {
    if ((extra >> row) & 1) rows[row] = static_cast<BYTE>(rows[row] | FillLongestGap(rows[row]));
  }
}
