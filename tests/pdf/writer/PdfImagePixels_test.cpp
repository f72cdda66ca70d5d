#include "pdf/writer/PdfImagePixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PdfImagePixelsTest, ColourRunIsTheFirstRunOfTheColour) {
  const COLORREF white = RGB(255, 255, 255);
  const struct {
    const char* name;
    std::vector<BYTE> palette;
    bool found;
    int first, last;
  } cases[] = {
      {"alone", {255, 255, 255}, true, 0, 0},
      {"run in the middle", {0, 0, 0, 255, 255, 255, 255, 255, 255, 1, 2, 3}, true, 1, 2},
      {"run at the end", {0, 0, 0, 1, 2, 3, 255, 255, 255, 255, 255, 255}, true, 2, 3},
      {"a second run is not joined", {255, 255, 255, 0, 0, 0, 255, 255, 255}, true, 0, 0},
      {"near white is not white", {255, 255, 254, 254, 255, 255}, false, -1, -1},
      {"empty", {}, false, -1, -1},
      {"a part of an entry is no entry", {9, 9, 9, 255, 255}, false, -1, -1},
  };
  for (const auto& c : cases) {
    int first = 7, last = 7;
    EXPECT_EQ(FindColourRun(white, c.palette.data(), static_cast<DWORD>(c.palette.size()), &first, &last), c.found)
        << c.name;
    EXPECT_EQ(first, c.first) << c.name;
    EXPECT_EQ(last, c.last) << c.name;
  }
}

// The scans end as soon as they know: a colour pixel ends the scan, so
// bytes after it are never read (here: not there at all).
TEST(PdfImagePixelsTest, ScansEndWhenTheAnswerIsKnown) {
  const BYTE rgb[] = {10, 10, 10, 200, 0, 0};
  EXPECT_EQ(ScanRgbColours(rgb, 6, 1000, 1000, kColourClassBlackWhite), kColourClassColour);
  const BYTE grey[] = {0, 0, 0, 50, 50, 50, 255, 255, 255};
  EXPECT_EQ(ScanRgbColours(grey, 9, 3, 1, kColourClassBlackWhite), kColourClassGrey);
  // Both entries of a two-colour palette seen in the first byte.
  const BYTE mono[] = {0x40};
  const BYTE palette[] = {0, 0, 0, 128, 128, 128};
  EXPECT_EQ(ScanIndexedColours(mono, 1, 1000, 1000, 1, palette, 2, kColourClassBlackWhite), kColourClassGrey);
  // Indexes past the palette count for nothing.
  const BYTE past[] = {0xF0};
  EXPECT_EQ(ScanIndexedColours(past, 1, 2, 1, 4, palette, 2, kColourClassBlackWhite), kColourClassBlackWhite);
}

}  // namespace
