/*
 * Checks how lengths in micrometres become short decimal texts, and how paper forms build their
 * size and description texts from them. A length is split into a whole part and ten-thousandths of
 * its unit, then written without trailing zeros; the forms add the unit, the order of the sides
 * and the orientation through string resources. The lookup of standard resolutions is tested here
 * as well.
 */
#include "support/base/text/LengthText.h"

#include <gtest/gtest.h>

#include <string>

#include "support/base/text/BoundedText.h"
#include "support/system/paper/CStdPaperForms.h"
#include "support/system/paper/PaperForm.h"
#include "support/system/paper/Resolutions.h"
#include "tests/support/file_fixture.h"

namespace {

using vqxtest::FileTest;
using vqxtest::SupportTest;
using vqxtest::T;
using vqxtest::Utf8;

// Units 1 are inches of 25400 micrometres and units 2 are millimetres; other values give an empty
// text. Lengths close to a whole unit snap to it: 25420 and 25380 both show "1", while 25374, 26
// short of an inch, shows "0.999". Negative lengths show as "0".
TEST(LengthText, LengthsShowAsDecimalsOfTheirUnit) {
  const struct {
    int micrometres;
    int units;
    const char* text;
  } rows[] = {
      {210000, 2, "210"},    {215900, 1, "8.5"}, {1270, 1, "0.05"}, {25420, 1, "1"},    {25380, 1, "1"},
      {25374, 1, "0.999"},   {26, 1, "0.001"},   {24, 2, "0"},      {1025, 2, "1.025"}, {342900, 1, "13.5"},
      {104770, 1, "4.1248"}, {0, 1, "0"},        {-5, 1, "0"},      {1000, 0, ""},      {1000, 3, ""},
  };
  for (const auto& row : rows) {
    // The junk proves that a row expecting "" had its buffer cleared.
    TCHAR text[kDecimalTextSize] = TEXT("junk");
    FormatLength(row.micrometres, row.units, text, kDecimalTextSize);
    EXPECT_EQ(Utf8(text), row.text) << row.micrometres << " in units " << row.units;
  }
}

// The fraction counts ten-thousandths: 215900 leaves 12700 of 25400, which is 5000. Snapping also
// works upwards, so 50780, 20 short of two inches, gives 2 and 0. A zero or negative unit gives 0
// and 0 and is never divided by.
TEST(LengthText, SplittingSnapsToWholeUnitsAndRefusesNoUnit) {
  const struct {
    int value, unit, whole, fraction;
  } rows[] = {
      {215900, 25400, 8, 5000}, {25420, 25400, 1, 0}, {50780, 25400, 2, 0},
      {1500, 1000, 1, 5000},    {1000, 0, 0, 0},      {1000, -3, 0, 0},
  };
  for (const auto& row : rows) {
    const DecimalValue split = SplitDecimal(row.value, row.unit);
    EXPECT_EQ(split.whole, row.whole) << row.value << "/" << row.unit;
    EXPECT_EQ(split.fraction, row.fraction) << row.value << "/" << row.unit;
  }
  TCHAR small[4];
  FormatDecimal({12, 3400}, small, 4);
  EXPECT_EQ(Utf8(small), "12.") << "cut to the buffer, terminated";
}

// A resolution that is found gives its index and sets insert to -1. One that is missing gives -1
// and the position where it would go, except above the largest, where both are -1.
TEST(Resolutions, LookupsAndClamping) {
  const struct {
    int dpi, index, insert;
  } rows[] = {{400, -1, 3}, {1440, 6, -1}, {2400, -1, -1}, {150, 0, -1}, {100, -1, 0}, {300, 1, -1}};
  for (const auto& row : rows) {
    // 99 is neither a position nor -1, so an insert the lookup left unwritten would show.
    int insert = 99;
    EXPECT_EQ(FindStdResolution(row.dpi, &insert), row.index) << row.dpi;
    EXPECT_EQ(insert, row.insert) << row.dpi;
    EXPECT_EQ(FindStdResolution(row.dpi, nullptr), row.index) << row.dpi;
  }
  // An index outside the list takes the nearest end: -5 gives the first entry, 150, and 9 the
  // last, 1440.
  const int clamped[][2] = {{-5, 150}, {0, 150}, {3, 600}, {6, 1440}, {9, 1440}};
  for (const auto& row : clamped) EXPECT_EQ(GetStdResolution(row[0]), row[1]) << row[0];
  EXPECT_EQ(GetDefaultResolution(), 300);
}

// The texts of a paper come from the test strings: "^1 x ^2 in",
// "^1 x ^2 mm", "Portrait", "Landscape".
TEST_F(FileTest, SizeTextsPutTheWidthFirstUnlessTheFormIsTurned) {
  const PaperForm& letter = *StdPaperForms.FindById(1);
  const PaperForm& a4 = *StdPaperForms.FindById(9);
  // A copy is changed, so the shared standard form keeps its units for other tests.
  PaperForm unitless = a4;
  unitless.units = 0;
  const struct {
    const PaperForm* form;
    int orientation;
    const char* text;
  } rows[] = {
      {&letter, 1, "8.5 x 11 in"}, {&letter, 2, "11 x 8.5 in"}, {&letter, 0, "8.5 x 11 in"},
      {&a4, 1, "210 x 297 mm"},    {&a4, 2, "297 x 210 mm"},    {&unitless, 1, ""},
  };
  for (const auto& row : rows) {
    TCHAR text[kPaperSizeTextSize];
    row.form->FormatSize(text, row.orientation);
    EXPECT_EQ(Utf8(text), row.text) << Utf8(row.form->name) << " " << row.orientation;
  }
  TCHAR width[kDecimalTextSize];
  TCHAR height[kDecimalTextSize];
  letter.FormatWidth(width, kDecimalTextSize);
  a4.FormatHeight(height, kDecimalTextSize);
  EXPECT_EQ(Utf8(width), "8.5");
  EXPECT_EQ(Utf8(height), "297");
}

// Orientation 0 leaves the orientation out. The A2 text shows its measures once even with withSize
// set, and keeps the ".0" that FormatLength would drop; there the orientation follows the
// measures.
TEST_F(FileTest, DescriptionsNameTheFormItsOrientationAndSize) {
  const PaperForm& letter = *StdPaperForms.FindById(1);
  const PaperForm& a2 = *StdPaperForms.FindById(44);
  const PaperForm& envelope = *StdPaperForms.FindById(20);
  const struct {
    const PaperForm* form;
    int orientation;
    bool withSize;
    const char* text;
  } rows[] = {
      {&letter, 1, true, "Letter, Portrait - 8.5 x 11 in"},
      {&letter, 2, false, "Letter, Landscape"},
      {&letter, 0, true, "Letter - 8.5 x 11 in"},
      {&letter, 0, false, "Letter"},
      {&a2, 0, true, "A2 420.0 x 594.0 mm"},
      {&a2, 2, true, "A2 420.0 x 594.0 mm, Landscape"},
      {&envelope, 2, true, "Envelope #10, Landscape - 9.5 x 4.125 in"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Utf8(row.form->GetDescription(row.orientation, row.withSize)), row.text);
  }
}

}  // namespace
