// The heading format record: layout and normal form.
#include "pdf/converter/HeadingFormat.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// strncpy fills the rest of the face with zeros after the memset, so two records built from the
// same arguments are equal in every byte, which SameHeadingFormat needs.
HeadingFormat Format(LONG height, LONG weight, BYTE italic, const char* face) {
  HeadingFormat format;
  std::memset(&format, 0, sizeof format);
  format.height = height;
  format.weight = weight;
  format.italic = italic;
  std::strncpy(format.face, face, sizeof format.face);
  return format;
}

TEST(HeadingFormat, SharesTheLayoutOfTheAnsiLogicalFont) {
  LOGFONTA font = {};
  font.lfHeight = 160;
  font.lfWeight = 700;
  font.lfItalic = 1;
  // Five LONGs take bytes 0 to 19 and italic, underline, strike-out and character set bytes 20 to
  // 23, so this field is byte 24, the record's `unavailable`.
  font.lfOutPrecision = 1;
  std::strcpy(font.lfFaceName, "Arial");
  const HeadingFormat format = HeadingFormatFromLogFont(font);
  EXPECT_EQ(format.height, 160);
  EXPECT_EQ(format.weight, 700);
  EXPECT_EQ(format.italic, 1);
  EXPECT_EQ(format.unavailable, 1) << "byte 24 is the output precision";
  EXPECT_STREQ(format.face, "Arial");
  const LOGFONTA back = LogFontFromHeadingFormat(format);
  // The font began as zeros, so the bytes after "Arial" are known too and the whole structure can
  // be compared.
  EXPECT_EQ(std::memcmp(&back, &font, sizeof font), 0);
}

TEST(HeadingFormat, NormalFormTable) {
  const struct {
    LONG height, weight;
    BYTE italic;
    LONG wantHeight, wantWeight;
    BYTE wantItalic;
  } cases[] = {
      {160, 400, 0, 160, 400, 0},  // already normal
      {122, 400, 0, 120, 400, 0},  // 12.2 pt to 12
      {123, 400, 0, 125, 400, 0},  // 12.3 pt to 12.5
      {127, 400, 0, 125, 400, 0},  // 12.7 pt to 12.5
      {128, 400, 0, 130, 400, 0},  // 12.8 pt to 13
      {160, 100, 0, 160, 300, 0},  // light
      {160, 0, 0, 160, 300, 0},    // no weight given counts as light
      {160, 401, 0, 160, 700, 0},  // anything bolder than normal is bold
      {160, 900, 5, 160, 700, 1},  // italic becomes 0 or 1
  };
  for (const auto& c : cases) {
    HeadingFormat format = Format(c.height, c.weight, c.italic, "DejaVu Sans");
    // Each field besides height, weight, italic and face gets a value other than zero here, while
    // `want` leaves them zero. The comparison holds only if normalising clears them all.
    format.width = 7;
    format.escapement = 900;
    format.orientation = 900;
    format.underline = 1;
    format.strikeOut = 1;
    format.charSet = 2;
    format.unavailable = 1;
    format.clipPrecision = 0x80;
    format.quality = 2;
    format.pitchAndFamily = 0x22;
    NormalizeHeadingFormat(&format);
    HeadingFormat want = Format(c.wantHeight, c.wantWeight, c.wantItalic, "DejaVu Sans");
    EXPECT_TRUE(SameHeadingFormat(format, want)) << "height " << c.height << " weight " << c.weight;
  }
}

TEST(HeadingFormat, NormalFormClearsWhatFollowsTheFace) {
  HeadingFormat a = Format(160, 700, 0, "Arial");
  HeadingFormat b = a;
  // "Arial" has its terminator at face[5], so the 26 bytes from face[6] on are filled, with no
  // effect on the name as a string.
  std::memset(b.face + 6, 'x', sizeof b.face - 6);  // after the terminator
  EXPECT_FALSE(SameHeadingFormat(a, b)) << "all 60 bytes count";
  NormalizeHeadingFormat(&a);
  NormalizeHeadingFormat(&b);
  EXPECT_TRUE(SameHeadingFormat(a, b));
}

TEST(HeadingFormat, AnEmptyFaceMakesSixtyZeroBytes) {
  HeadingFormat format = Format(160, 700, 1, "");
  // This byte lies behind the terminator at face[0], so the name still counts as empty. Height,
  // weight and italic, which a named face would keep, must go as well.
  format.face[5] = 'x';
  format.unavailable = 1;
  NormalizeHeadingFormat(&format);
  const BYTE zero[sizeof format] = {};
  EXPECT_EQ(std::memcmp(&format, zero, sizeof format), 0);
}

}  // namespace
