// StretchDIBitsBanded: bands, columns and the retries with smaller ones.
#include "support/gdi/StretchDIBitsBanded.h"

#include <cstdlib>

#include "platform/gdi/bitmaps.h"

namespace {

// The band limit taken when the one call of the whole picture fails.
constexpr DWORD kDefaultBandLimit = 65535;

// Zero counts as positive, so the result is never 0.
long long Sign(long long value) { return value < 0 ? -1 : 1; }

long long WithSign(long long magnitude, long long signOf) { return std::llabs(magnitude) * Sign(signOf); }

// Widths and heights keep their signs, since StretchDIBits mirrors the picture when the signs of
// source and destination differ.
struct Picture {
  long long x, y, width, height;  // destination
  long long xSource, ySource, widthSource, heightSource;
  long long stride;
};

struct Bands {
  long long sourceRows;
  long long rows;  // destination rows
};

// With a limit of 65535 and a stride of 400, a band has 163 source rows; stretching 300 rows to
// 600 makes that 600 * 163 / 300 = 326 destination rows. Needs a positive stride and heights other
// than 0.
Bands BandSizes(const Picture& p, DWORD limit) {
  long long sourceRows = static_cast<long long>(limit) / p.stride;
  if (sourceRows < 1) sourceRows = 1;
  long long rows = std::llabs(p.height * sourceRows / p.heightSource);
  // Strong shrinking can leave a band without a destination row: 20 source rows of 1000 drawn to a
  // height of 10 give 0. The band then becomes one row fed by 1000 / 10 = 100 source rows, even if
  // these exceed the limit.
  if (rows == 0) {
    rows = 1;
    sourceRows = std::llabs(p.heightSource / p.height);
  }
  return Bands{WithSign(sourceRows, p.heightSource), WithSign(rows, p.height)};
}

struct Call {
  StretchDIBitsFunction draw;
  HDC hdc;
  const void* bits;
  const BITMAPINFO* info;
  UINT usage;
  DWORD rop;
};

// Draws one band column by column; false at the first failed column.
bool DrawBand(const Call& c, const Picture& p, long long top, long long rows, long long sourceY, long long sourceRows,
              long long columnWidth) {
  // One past the last column; it lies left of p.x when the width is negative.
  const long long right = p.x + p.width;
  for (long long column = p.x; column != right;) {
    long long width = columnWidth;
    // Cutting the last column to what is left makes `column` land exactly on `right`, which the
    // loop's end test depends on. A width of 10 in columns of 3 is drawn as 3, 3, 3 and 1.
    if (std::llabs(width) > std::llabs(right - column)) width = right - column;
    // Computed from the distance to the left edge, not added up column by column, so truncation
    // errors do not accumulate.
    const long long sourceX = p.xSource + (column - p.x) * p.widthSource / p.width;
    long long sourceWidth = std::llabs(p.widthSource * width / p.width);
    // When enlarging, a narrow column may cover less than one source pixel: 3 of 100 columns from
    // a 10-pixel source truncate to 0.
    if (sourceWidth < 1) sourceWidth = 1;
    sourceWidth = WithSign(sourceWidth, p.widthSource);
    if (!c.draw(c.hdc, static_cast<int>(column), static_cast<int>(top), static_cast<int>(width), static_cast<int>(rows),
                static_cast<int>(sourceX), static_cast<int>(sourceY), static_cast<int>(sourceWidth),
                static_cast<int>(sourceRows), c.bits, c.info, c.usage, c.rop)) {
      return false;
    }
    column += width;
  }
  return true;
}

// `top` and `remaining` advance only after a complete band, so a failed band starts again at its
// own top and left edge with the smaller sizes.
int DrawBands(const Call& c, const Picture& p, DWORD limit) {
  Bands bands = BandSizes(p, limit);
  long long columnWidth = p.width;
  long long top = p.y;
  long long remaining = p.height;
  while (remaining != 0) {
    long long rows = bands.rows;
    long long sourceRows = bands.sourceRows;
    // The last band takes the rows left over, and its source rows are scaled anew to match.
    if (std::llabs(rows) > std::llabs(remaining)) {
      rows = remaining;
      sourceRows = std::llabs(p.heightSource * rows / p.height);
      if (sourceRows < 1) sourceRows = 1;
      sourceRows = WithSign(sourceRows, p.heightSource);
    }
    // Counts down from the upper end of the source. For 300 rows drawn to 600 with 163 per band,
    // the first band reads from 300 - 0 - 163 = 137; the second has 274 rows left, needs 137
    // source rows and reads from 300 - 163 - 137 = 0.
    const long long sourceY = p.ySource + p.heightSource - (top - p.y) * p.heightSource / p.height - sourceRows;
    if (DrawBand(c, p, top, rows, sourceY, sourceRows, columnWidth)) {
      top += rows;
      remaining -= rows;
      continue;
    }
    // A stride is at least 4 bytes, so a limit of 1 means a single source row per band.
    if (limit > 1) {
      limit = 1;
      bands = BandSizes(p, limit);
    } else if (std::llabs(columnWidth) < 2) {
      return 0;
    } else {
      // Rounds away from zero, so the width reaches 1 or -1 but never 0, which would stall
      // DrawBand: 5 becomes 3, 2, then 1.
      columnWidth = (columnWidth + Sign(columnWidth)) / 2;
    }
  }
  return 1;
}

}  // namespace

int StretchDIBitsBandedWith(StretchDIBitsFunction draw, HDC hdc, int x, int y, int width, int height, int xSource,
                            int ySource, int widthSource, int heightSource, const void* bits, const BITMAPINFO* info,
                            UINT usage, DWORD rop, DWORD bandLimit) {
  // The sizes serve as divisors later on, so zeros are turned away before any arithmetic.
  if (!draw || !info || width == 0 || height == 0 || widthSource == 0 || heightSource == 0) return 0;
  if (bandLimit == 0) {
    const int whole =
        draw(hdc, x, y, width, height, xSource, ySource, widthSource, heightSource, bits, info, usage, rop);
    if (whole) return whole;
    bandLimit = kDefaultBandLimit;
  }
  const long long bitCount = info->bmiHeader.biBitCount;
  // DIB rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, rounded up to 8 units of 32
  // bits, or 32 bytes.
  const long long stride = (bitCount * std::llabs(info->bmiHeader.biWidth) + 31) / 32 * 4;
  if (stride <= 0) return 0;
  const Picture picture{x, y, width, height, xSource, ySource, widthSource, heightSource, stride};
  return DrawBands(Call{draw, hdc, bits, info, usage, rop}, picture, bandLimit);
}

int StretchDIBitsBanded(HDC hdc, int x, int y, int width, int height, int xSource, int ySource, int widthSource,
                        int heightSource, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop,
                        DWORD bandLimit) {
  return StretchDIBitsBandedWith(StretchDIBits, hdc, x, y, width, height, xSource, ySource, widthSource, heightSource,
                                 bits, info, usage, rop, bandLimit);
}
