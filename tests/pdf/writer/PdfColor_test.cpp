/*
 * Checks the text written for one colour byte and for a whole colour, components in red, green,
 * blue order.
 */
#include "pdf/writer/PdfColor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 64 is 0.251 over 255 but 0.25 over 256, so the shorter wins.
TEST(PdfColorTest, ComponentTakesTheShorterExactForm) {
  const struct {
    BYTE value;
    const char* text;
  } cases[] = {
      {0, "0"},       {255, "1"},     {128, "0.5"},  // 128/256 beats 0.502
      {64, "0.25"},   {192, "0.75"},  {51, "0.2"},   // 51/255 beats 0.199
      {1, "0.004"},                                  // both texts equally long: c / 255
      {254, "0.996"}, {100, "0.392"},
  };
  for (const auto& c : cases) {
    char text[kPdfColorComponentSize];
    EXPECT_STREQ(FormatPdfColorComponent(c.value, text), c.text) << int(c.value);
  }
}

TEST(PdfColorTest, ColourIsRedGreenBlue) {
  char text[kPdfColorTextSize];
  EXPECT_STREQ(FormatPdfColor(RGB(128, 0, 0), text), "0.5 0 0");
  // A COLORREF holds red in its low byte, so this equals RGB(128, 0, 0).
  EXPECT_STREQ(FormatPdfColor(0x000080, text), "0.5 0 0");
  EXPECT_STREQ(FormatPdfColor(RGB(0, 255, 64), text), "0 1 0.25");
}

}  // namespace
