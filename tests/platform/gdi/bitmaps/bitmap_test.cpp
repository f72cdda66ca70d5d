// Bitmaps and DIBs: every depth and layout drawn with StretchDIBits, RLE,
// GetDIBits, SetDIBitsToDevice, stretching modes, MaskBlt, and the checks
// on handles and sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/png.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text_out.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/gdi/canvas.h"

namespace {

using vqxtest::Canvas;

// Checks the bitmap side of GDI by drawing pictures of a few pixels and comparing what comes back.
// Source pictures are mostly built in a Dib, whose bits and table are filled first and whose Info
// then packs header and table into one block. They are drawn onto a Canvas and read back pixel by
// pixel. Expected values are worked out by hand from the DIB layout: rows padded to four bytes,
// bottom row first unless the height is negative, blue before red. Other tests check limits, error
// codes and which handles may be used or deleted.
class BitmapTest : public vqxtest::MachineTest {};

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kWhite = 0xFFFFFF;

// A BITMAPINFO with a colour table, and bits, built byte by byte.
struct Dib {
  // A negative height makes the picture top-down. The count of used colours stays 0, which means a
  // full table for depths up to 8; PadTable supplies it.
  Dib(int width, int height, int depth, DWORD compression = BI_RGB) {
    header = BITMAPINFOHEADER{40, width, height, 1, static_cast<WORD>(depth), compression, 0, 0, 0, 0, 0};
  }
  // Table entries are stored blue, green, red and a zero byte, the reverse of the order in RGB().
  void Colour(COLORREF c) {
    table.push_back(GetBValue(c));
    table.push_back(GetGValue(c));
    table.push_back(GetRValue(c));
    table.push_back(0);
  }
  // A table of 2^depth entries, as a DIB without biClrUsed has.
  void PadTable() {
    // Four bytes for each of 2^depth entries: 8 bytes at 1 bit, 64 at 4 bits, 1024 at 8 bits.
    // Without the padding, a reader expecting a full table would run past the end of the block.
    const size_t full = size_t{4} << header.biBitCount;
    if (header.biBitCount <= 8 && table.size() < full) table.resize(full, 0);
  }
  // Rebuilds the block on each call, so call it after the last change to bits or table. The
  // pointer is good until the next Info call or the end of the Dib. The bits themselves are not
  // touched, so bits.data() may stand in the same argument list.
  const BITMAPINFO* Info() {
    // Compressed pictures need this size, as the length of an RLE stream does not follow from
    // width and height.
    header.biSizeImage = static_cast<DWORD>(bits.size());
    block.assign(40 + table.size(), 0);
    std::memcpy(block.data(), &header, 40);
    if (!table.empty()) std::memcpy(block.data() + 40, table.data(), table.size());
    return reinterpret_cast<const BITMAPINFO*>(block.data());
  }
  BITMAPINFOHEADER header;
  std::vector<BYTE> table;
  std::vector<BYTE> bits;
  std::vector<BYTE> block;
};

// Draws a DIB 1:1 at the canvas's top-left and reads the 2 x 2 picture.
std::vector<COLORREF> Draw(Dib& dib) {
  Canvas canvas(2, 2);
  const BITMAPINFO* info = dib.Info();
  // The result is the number of source rows, not a plain success flag.
  EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 2, 2, 0, 0, 2, 2, dib.bits.data(), info, DIB_RGB_COLORS, SRCCOPY), 2);
  // Reading order: top row left to right, then the bottom row, whatever the row order in the DIB.
  return {canvas.Pixel(0, 0), canvas.Pixel(1, 0), canvas.Pixel(0, 1), canvas.Pixel(1, 1)};
}

TEST_F(BitmapTest, StretchDIBitsReadsEveryDepthAndLayout) {
  // The picture: red, green on top; blue, white below (one bit: blue,
  // blue; blue, white).
  const std::vector<COLORREF> picture = {kRed, kGreen, kBlue, kWhite};
  const std::vector<COLORREF> fourColours = {kRed, kGreen, kBlue, kWhite};
  struct Case {
    const char* name;
    int bits;
    DWORD compression;
    bool topDown;
    std::vector<COLORREF> table;
    // A row takes a multiple of four bytes, so two 24-bit pixels are six bytes and two of padding.
    // Small depths fill a byte from its high end: 0x40 is blue then white with the two-colour
    // table, and 0x23 is the indices 2 and 3. Words are little-endian in 5-5-5 layout, so 0x00,
    // 0x7C is 0x7C00, full red.
    std::vector<BYTE> rows;  // bottom row first unless top-down
    std::vector<COLORREF> expected;
  } cases[] = {
      {"1 bit", 1, BI_RGB, false, {kBlue, kWhite}, {0x40, 0, 0, 0, 0x00, 0, 0, 0}, {kBlue, kBlue, kBlue, kWhite}},
      {"4 bits", 4, BI_RGB, false, fourColours, {0x23, 0, 0, 0, 0x01, 0, 0, 0}, picture},
      {"8 bits top-down", 8, BI_RGB, true, fourColours, {0, 1, 0, 0, 2, 3, 0, 0}, picture},
      {"16 bits", 16, BI_RGB, false, {}, {0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03}, picture},
      {"24 bits", 24, BI_RGB, false, {}, {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}, picture},
      {"32 bits top-down", 32, BI_RGB, true, {}, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}, picture},
      // Runs: (count, index) pairs; 0,0 ends a line, 0,1 the bitmap.
      {"RLE8", 8, BI_RLE8, false, fourColours, {1, 2, 1, 3, 0, 0, 1, 0, 1, 1, 0, 1}, picture},
      {"RLE4", 4, BI_RLE4, false, fourColours, {2, 0x23, 0, 0, 2, 0x01, 0, 1}, picture},
  };
  for (const Case& c : cases) {
    Dib dib(2, c.topDown ? -2 : 2, c.bits, c.compression);
    for (COLORREF colour : c.table) dib.Colour(colour);
    // Does nothing above 8 bits, so it can run for the cases without a table.
    dib.PadTable();
    dib.bits = c.rows;
    EXPECT_EQ(Draw(dib), c.expected) << c.name;
  }
  // Bit fields: 16-bit 5-6-5 masks after the header.
  Dib masked(2, 1, 16, BI_BITFIELDS);
  // The three masks take the place of the colour table, in the order red, green, blue, low byte
  // first.
  for (DWORD mask : {0xF800u, 0x07E0u, 0x001Fu})
    for (int i = 0; i < 4; ++i) masked.table.push_back(static_cast<BYTE>(mask >> (8 * i)));
  // The words 0xF800 and 0x07E0 each fill one mask completely, so they must scale up to exactly
  // 255.
  masked.bits = {0x00, 0xF8, 0xE0, 0x07};
  Canvas canvas(2, 1);
  StretchDIBits(canvas.dc(), 0, 0, 2, 1, 0, 0, 2, 1, masked.bits.data(), masked.Info(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(canvas.Pixel(0, 0), kRed);
  EXPECT_EQ(canvas.Pixel(1, 0), kGreen);
}

TEST_F(BitmapTest, RleGapsLeaveTheDestinationAndBadStreamsStop) {
  // A delta jumps over pixels, which keep what was there.
  Dib dib(2, 2, 8, BI_RLE8);
  dib.Colour(kRed);
  dib.PadTable();
  // Traced: one red pixel leaves the position at x 1 in the bottom row. The delta 0, 2 with 1, 1
  // moves it one right and one up, to x 2, past the end of the top row. The end-of-line code then
  // leaves the two-row picture, and the run of two after it has nowhere to draw.
  dib.bits = {1, 0, 0, 2, 1, 1, 0, 0, 2, 0, 0, 1};  // (0,0) red, skip to (1,1), end
  Canvas canvas(2, 2);
  // Green is not in the table, so a pixel that is still green was not written by the decoder.
  canvas.Fill(kGreen);
  StretchDIBits(canvas.dc(), 0, 0, 2, 2, 0, 0, 2, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
  // The stream's first row is the bottom one, which is y = 1 on the canvas.
  EXPECT_EQ(canvas.Pixel(0, 1), kRed);    // bottom-left
  EXPECT_EQ(canvas.Pixel(1, 1), kGreen);  // skipped
  EXPECT_EQ(canvas.Pixel(0, 0), kGreen);
  // A run longer than the row is cut; a stream that ends early stops.
  Dib wild(2, 1, 8, BI_RLE8);
  wild.Colour(kBlue);
  wild.PadTable();
  // A run of 255 pixels of index 0 on a row two wide, then a literal block that announces five
  // indices and has none. The call still reports its one row, and what was decoded is drawn.
  wild.bits = {255, 0, 0, 5};
  canvas.Fill(kGreen);
  EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 2, 1, 0, 0, 2, 1, wild.bits.data(), wild.Info(), DIB_RGB_COLORS, SRCCOPY),
            1);
  EXPECT_EQ(canvas.Pixel(1, 0), kBlue);
}

TEST_F(BitmapTest, BadDibHeadersAreRefused) {
  Canvas canvas(2, 2);
  const BYTE bits[16] = {};
  struct Case {
    const char* name;
    // Fields run size, width, height, planes, depth, compression, image size. Apart from what the
    // name says, a header is kept plausible; the RLE cases even carry an image size, so a missing
    // one cannot be the reason for the refusal.
    BITMAPINFOHEADER header;
  } cases[] = {
      {"zero width", {40, 0, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0}},
      {"zero height", {40, 1, 0, 1, 24, BI_RGB, 0, 0, 0, 0, 0}},
      {"bad depth", {40, 1, 1, 1, 7, BI_RGB, 0, 0, 0, 0, 0}},
      {"two planes", {40, 1, 1, 2, 24, BI_RGB, 0, 0, 0, 0, 0}},
      {"short header", {12, 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0}},
      {"RLE8 at 4 bits", {40, 1, 1, 1, 4, BI_RLE8, 4, 0, 0, 0, 0}},
      {"top-down RLE", {40, 1, -1, 1, 8, BI_RLE8, 4, 0, 0, 0, 0}},
      {"huge", {40, 100000, 100000, 1, 32, BI_RGB, 0, 0, 0, 0, 0}},
      {"JPEG", {40, 1, 1, 1, 24, BI_JPEG, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Leaves room for a full table of 256 entries, so reading one stays inside the block at any
    // depth.
    std::vector<BYTE> block(40 + 1024, 0);
    std::memcpy(block.data(), &c.header, 40);
    // Reset for each case, so that the error code must come from this very call.
    SetLastError(0);
    EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 1, 1, 0, 0, 1, 1, bits, reinterpret_cast<BITMAPINFO*>(block.data()),
                            DIB_RGB_COLORS, SRCCOPY),
              0)
        << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.name;
  }
  // The canvas starts white, so this shows that no refused call drew anything.
  EXPECT_EQ(canvas.Pixel(0, 0), kWhite);
}

TEST_F(BitmapTest, SourceRowsOfBottomUpDibsCountFromTheBottom) {
  // 1 x 3, bottom row red, middle green, top blue.
  Dib dib(1, 3, 24);
  // Each row is one pixel of three bytes, blue first, and one byte of padding.
  dib.bits = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
  Canvas canvas(1, 1);
  StretchDIBits(canvas.dc(), 0, 0, 1, 1, 0, 0, 1, 1, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(canvas.Pixel(0, 0), kRed);
  // Source y counts upwards from the bottom row here, so 2 is the top row of three.
  StretchDIBits(canvas.dc(), 0, 0, 1, 1, 0, 2, 1, 1, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(canvas.Pixel(0, 0), kBlue);
}

TEST_F(BitmapTest, StretchModesWhenShrinking) {
  // Black, white, white, white shrunk to two pixels.
  Canvas source(4, 1), target(2, 1);
  // The rest of the source stays white, the colour a canvas starts with.
  SetPixel(source.dc(), 0, 0, 0);
  struct Case {
    int mode;
    // Each target pixel stands for two source pixels: black and white for the first, two whites
    // for the second. Keeping black gives black, keeping white gives white, and averaging gives
    // 255 / 2, rounded up to 128. Only the first pixel can tell the modes apart.
    COLORREF first, second;
  } cases[] = {
      {BLACKONWHITE, 0, kWhite},
      {WHITEONBLACK, kWhite, kWhite},
      {COLORONCOLOR, kWhite, kWhite},  // the centre pixels (1 and 3) are kept
      {HALFTONE, RGB(128, 128, 128), kWhite},
  };
  for (const Case& c : cases) {
    SetStretchBltMode(target.dc(), c.mode);
    EXPECT_EQ(GetStretchBltMode(target.dc()), c.mode);
    ASSERT_TRUE(StretchBlt(target.dc(), 0, 0, 2, 1, source.dc(), 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(target.Pixel(0, 0), c.first) << "mode " << c.mode;
    EXPECT_EQ(target.Pixel(1, 0), c.second) << "mode " << c.mode;
  }
  // Negative extents mirror; enlarging repeats pixels.
  SetPixel(source.dc(), 3, 0, kRed);
  Canvas wide(8, 1);
  // Starting at 8 with width -8 covers pixels 0 to 7 from right to left. The source is now black,
  // white, white, red, so red comes first and every pixel appears twice.
  StretchBlt(wide.dc(), 8, 0, -8, 1, source.dc(), 0, 0, 4, 1, SRCCOPY);
  const COLORREF expected[8] = {kRed, kRed, kWhite, kWhite, kWhite, kWhite, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(wide.Pixel(i, 0), expected[i]) << i;
}

TEST_F(BitmapTest, StretchBltMirrorsAlongAnAxisWhereTheSignsOfTheExtentsDiffer) {
  // Black, white, white, red over blue, white, white, white.
  Canvas source(4, 2);
  SetPixel(source.dc(), 0, 0, 0);
  SetPixel(source.dc(), 3, 0, kRed);
  SetPixel(source.dc(), 0, 1, kBlue);
  // Gives each colour a letter, so the expected pictures can be written as rows of text.
  const std::map<COLORREF, char> legend = {{0, '#'}, {kWhite, '.'}, {kRed, 'R'}, {kBlue, 'B'}};
  struct Case {
    // A negative extent runs back from its start: x 4 with width -4 covers the same pixels 0 to 3
    // as x 0 with width 4. Two negative widths cancel out, which is why the fourth case equals the
    // first. Dots to the right of column 3 are canvas that was not drawn on.
    int x, y, width, height, xs, ys, widthSource, heightSource;
    std::vector<std::string> rows;
  } cases[] = {
      {0, 0, 4, 2, 0, 0, 4, 2, {"#..R....", "B......."}},
      {4, 0, -4, 2, 0, 0, 4, 2, {"R..#....", "...B...."}},   // the destination's width
      {0, 0, 4, 2, 4, 0, -4, 2, {"R..#....", "...B...."}},   // the source's width
      {4, 0, -4, 2, 4, 0, -4, 2, {"#..R....", "B......."}},  // both: not mirrored
      {0, 2, 4, -2, 0, 0, 4, 2, {"B.......", "#..R...."}},   // the heights
      {8, 0, -8, 2, 0, 0, 4, 2, {"RR....##", "......BB"}},   // stretched too
  };
  for (const Case& c : cases) {
    Canvas target(8, 2);
    // A fresh canvas for each case keeps the picture of one from showing through in the next.
    ASSERT_TRUE(StretchBlt(target.dc(), c.x, c.y, c.width, c.height, source.dc(), c.xs, c.ys, c.widthSource,
                           c.heightSource, SRCCOPY));
    EXPECT_EQ(target.Rows(legend), c.rows) << c.x << " " << c.width << " " << c.xs << " " << c.widthSource;
  }
}

TEST_F(BitmapTest, HugeDestinationsCostOnlyTheirVisiblePart) {
  // A job may ask for any rectangle: one pixel stretched two billion wide.
  Dib dib(1, 1, 24);
  dib.bits = {0, 0, 255, 0};
  // Sixteen visible pixels against 4 * 10^18 requested: going through the whole rectangle would
  // never finish, so the drawing has to be clipped first.
  Canvas canvas(4, 4);
  EXPECT_EQ(StretchDIBits(canvas.dc(), -1000000000, 0, 2000000000, 2000000000, 0, 0, 1, 1, dib.bits.data(), dib.Info(),
                          DIB_RGB_COLORS, SRCCOPY),
            1);
  EXPECT_EQ(canvas.Pixel(3, 3), kRed);
  // The far corner lies at -2000000000 + 2100000000 = 100000000, well beyond the canvas, while the
  // coordinates still fit in 32 bits.
  EXPECT_TRUE(PatBlt(canvas.dc(), -2000000000, -2000000000, 2100000000, 2100000000, BLACKNESS));
  EXPECT_EQ(canvas.Pixel(3, 3), 0u);
}

TEST_F(BitmapTest, GetDibitsWritesEveryDepth) {
  Canvas canvas(2, 2);
  // Together with the untouched white pixel this gives red, green over black, white.
  SetPixel(canvas.dc(), 0, 0, kRed);
  SetPixel(canvas.dc(), 1, 0, kGreen);
  SetPixel(canvas.dc(), 0, 1, 0);
  // The header as the bitmap is.
  std::vector<BYTE> block(1064, 0);
  BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(block.data());
  info->bmiHeader.biSize = 40;
  // Without a bits pointer and with depth 0, the call only fills in the header. The size is 2 x 2
  // pixels of 4 bytes, 16 in all.
  ASSERT_NE(GetDIBits(canvas.dc(), canvas.bitmap(), 0, 2, nullptr, info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(info->bmiHeader.biBitCount, 32);
  EXPECT_EQ(info->bmiHeader.biWidth, 2);
  EXPECT_EQ(info->bmiHeader.biSizeImage, 16u);
  struct Case {
    int bits;
    // In the 4-bit case, 0x0F is black (0) and white (15), and 0x9A is bright red (9) and bright
    // green (10).
    std::vector<BYTE> expected;  // bottom row first
  } cases[] = {
      {24, {0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}},
      {32, {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0}},
      {16, {0, 0, 0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03}},
      {1, {0x40, 0, 0, 0, 0x00, 0, 0, 0}},  // red and green are nearer black
      {4, {0x0F, 0, 0, 0, 0x9A, 0, 0, 0}},  // the standard 16 colours
  };
  for (const Case& c : cases) {
    info->bmiHeader.biBitCount = static_cast<WORD>(c.bits);
    // The header is reused for the whole loop, so depth and height are set again before each call.
    info->bmiHeader.biHeight = 2;
    // Filled with a value that is not expected anywhere, so padding bytes left unwritten would
    // fail the comparison too.
    std::vector<BYTE> bits(c.expected.size(), 0xEE);
    EXPECT_EQ(GetDIBits(canvas.dc(), canvas.bitmap(), 0, 2, bits.data(), info, DIB_RGB_COLORS), 2) << c.bits;
    EXPECT_EQ(bits, c.expected) << c.bits << " bits";
  }
  // Top-down rows from the top; one row from the middle.
  info->bmiHeader.biBitCount = 24;
  // With a negative height, row 0 is the top one: red, green and two bytes of padding.
  info->bmiHeader.biHeight = -2;
  std::vector<BYTE> row(8, 0);
  EXPECT_EQ(GetDIBits(canvas.dc(), canvas.bitmap(), 0, 1, row.data(), info, DIB_RGB_COLORS), 1);
  EXPECT_EQ(row, (std::vector<BYTE>{0, 0, 255, 0, 255, 0, 0, 0}));
}

TEST_F(BitmapTest, SetDibitsToDevicePlacesTheRowsItIsGiven) {
  // A 1 x 4 DIB of which rows 1 and 2 (from the bottom) are in memory.
  Dib dib(1, 4, 24);
  dib.bits = {0, 0, 255, 0, 255, 0, 0, 0};  // row 1 red, row 2 blue
  Canvas canvas(1, 4);
  // The start row is 1 and the row count 2. The rows are placed as parts of the whole 1 x 4
  // picture: row 1 from the bottom is y = 2 and row 2 is y = 1. The rows not in memory leave the
  // canvas white.
  EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 1, 4, 0, 0, 1, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS), 2);
  const COLORREF expected[4] = {kWhite, kBlue, kRed, kWhite};
  for (int y = 0; y < 4; ++y) EXPECT_EQ(canvas.Pixel(0, y), expected[y]) << y;
}

TEST_F(BitmapTest, MaskBltChoosesTheRopByTheMask) {
  Canvas source(2, 1), target(2, 1);
  source.Fill(kRed);
  target.Fill(kGreen);
  // Only the first mask pixel is set below. The second must be 0 for the expected result, so the
  // test relies on a bitmap made without bits starting out cleared.
  HBITMAP mask = CreateBitmap(2, 1, 1, 1, nullptr);
  HDC maskDc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(maskDc, mask);
  SetPixel(maskDc, 0, 0, kWhite);
  // A bitmap can be in one DC at a time, so the mask is taken out before MaskBlt gets it.
  SelectObject(maskDc, old);
  DeleteDC(maskDc);
  // Foreground (mask 1) copies the source, background keeps the destination.
  ASSERT_TRUE(MaskBlt(target.dc(), 0, 0, 2, 1, source.dc(), 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
  EXPECT_EQ(target.Pixel(0, 0), kRed);
  EXPECT_EQ(target.Pixel(1, 0), kGreen);
  DeleteObject(mask);
}

TEST_F(BitmapTest, MemoryDcsStartMonochromeAndBitmapsLiveInOneDc) {
  // A new memory DC holds a one-pixel monochrome bitmap, and a compatible bitmap follows the
  // bitmap in the DC, not the screen. That is why the colour bitmap below is made from the
  // screen's DC.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP compatible = CreateCompatibleBitmap(dc, 4, 4);
  BITMAP description;
  ASSERT_EQ(GetObjectW(compatible, sizeof description, &description), static_cast<int>(sizeof description));
  EXPECT_EQ(description.bmBitsPixel, 1);
  // Four pixels of one bit need one byte, but bitmap rows are rounded up to 16 bits, so 2.
  EXPECT_EQ(description.bmWidthBytes, 2);
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateCompatibleBitmap(screen, 3, 3);
  ASSERT_NE(GetObjectW(colour, sizeof description, &description), 0);
  EXPECT_EQ(description.bmBitsPixel, 32);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);  // the screen's
  // The previous bitmap has to be remembered, since selecting it again is what frees the colour
  // bitmap for deletion.
  HGDIOBJ stock = SelectObject(dc, colour);
  EXPECT_EQ(GetObjectType(stock), static_cast<DWORD>(OBJ_BITMAP));
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, colour), nullptr);  // already in a DC
  EXPECT_FALSE(DeleteObject(colour));               // selected
  SelectObject(dc, stock);
  EXPECT_TRUE(DeleteObject(colour));
  EXPECT_TRUE(DeleteObject(compatible));
  DeleteDC(other);
  DeleteDC(dc);
  // A DC from GetDC is released, while the ones that were created are deleted.
  ReleaseDC(nullptr, screen);
}

TEST_F(BitmapTest, SizesAreCheckedBeforeAllocating) {
  SetLastError(0);
  // Only 2.8 MB of pixels, so it is the width that is refused here and not the amount of memory.
  // The next bitmap has sides under 65536 but too many pixels, and gets the other error code.
  EXPECT_EQ(CreateBitmap(70000, 10, 1, 32, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateBitmap(60000, 60000, 1, 32, nullptr), nullptr);  // 14 GB
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(CreateBitmap(-5, 10, 1, 1, nullptr), nullptr);
  // The earlier calls fail on size; this one fails on a depth of 3 bits, which no bitmap has.
  EXPECT_EQ(CreateBitmap(4, 4, 1, 3, nullptr), nullptr);
  // A size of 0 gives the stock one-pixel bitmap, which cannot be deleted.
  HBITMAP stock = CreateBitmap(0, 0, 1, 1, nullptr);
  ASSERT_NE(stock, nullptr);
  // Deleting a stock object reports success and does nothing, so the handle must still name a
  // bitmap afterwards.
  EXPECT_TRUE(DeleteObject(stock));
  EXPECT_EQ(GetObjectType(stock), static_cast<DWORD>(OBJ_BITMAP));
}

TEST_F(BitmapTest, UnknownAndDeletedHandlesFail) {
  HBRUSH brush = CreateSolidBrush(0);
  HDC dc = CreateCompatibleDC(nullptr);
  // Both handles were real once, which tests something different from the made-up value below.
  DeleteObject(brush);
  DeleteDC(dc);
  HGDIOBJ made = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x7FFF0000));
  auto expectInvalid = [](bool failed, const char* call) {
    EXPECT_TRUE(failed) << call;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << call;
  };
  SetLastError(0);
  expectInvalid(PatBlt(dc, 0, 0, 1, 1, WHITENESS) == FALSE, "PatBlt");
  // The DC is new and valid, so only the deleted brush can cause the failure.
  expectInvalid(SelectObject(CreateCompatibleDC(nullptr), brush) == nullptr, "SelectObject");
  expectInvalid(DeleteObject(made) == FALSE, "DeleteObject");
  expectInvalid(SetROP2(dc, R2_COPYPEN) == 0, "SetROP2");
  expectInvalid(Rectangle(dc, 0, 0, 1, 1) == FALSE, "Rectangle");
  // The missing header must not matter: the handle error is the one that has to come back.
  expectInvalid(GetDIBits(dc, static_cast<HBITMAP>(made), 0, 1, nullptr, nullptr, 0) == 0, "GetDIBits");
  // ERROR is the region code for failure, with the value 0.
  expectInvalid(CombineRgn(static_cast<HRGN>(made), nullptr, nullptr, RGN_OR) == ERROR, "CombineRgn");
  expectInvalid(ExtTextOutW(dc, 0, 0, 0, nullptr, u"x", 1, nullptr) == FALSE, "ExtTextOut");
  expectInvalid(WriteDcPng(dc, "/tmp/never.png") == FALSE, "WriteDcPng");
}

TEST_F(BitmapTest, DibSectionsShareTheirBitsAndPicturesAreWritten) {
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{40, 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};  // bottom-up
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  ASSERT_NE(bits, nullptr);
  // A 32-bit pixel is stored blue, green, red and an unused byte, so offset 2 is red.
  static_cast<BYTE*>(bits)[2] = 255;  // the first pixel in memory: bottom-left, red
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, section);
  EXPECT_EQ(GetPixel(dc, 0, 1), kRed);
  SetPixel(dc, 1, 0, kBlue);  // top-right: the last pixel in memory
  // The picture is bottom-up, so the top row is second in memory: 8 bytes of bottom row plus 4 for
  // the first pixel gives offset 12, the blue byte.
  EXPECT_EQ(static_cast<BYTE*>(bits)[12], 255);
  BITMAP description;
  ASSERT_NE(GetObjectW(section, sizeof description, &description), 0);
  // The same pointer as CreateDIBSection returned: the program and GDI work on one block of
  // memory, without a copy in between.
  EXPECT_EQ(description.bmBits, bits);
  const std::string path = vqxtest::MakeTempFolder() + "/section.png";
  ASSERT_TRUE(WriteDcPng(dc, path.c_str()));
  FILE* file = fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  unsigned char signature[8] = {};
  EXPECT_EQ(fread(signature, 1, 8, file), 8u);
  fclose(file);
  // The eight bytes that begin every PNG file. The picture itself is not decoded here.
  EXPECT_EQ(std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8), 0);
  info.bmiHeader.biBitCount = 24;
  // Sections are made at 32 bits here, and a 24-bit request is expected to give null.
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  // The section has to leave the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(section);
  DeleteDC(dc);
}

}  // namespace
