// The geometry of font entries (the escapement and size a font's transform
// gives, the rotation matrix of glyph outlines) and the lookup of the
// temporary fonts a file installed.
#include "reader/player/FontEntry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "platform/base/memory.h"
#include "reader/spool/TempFontList.h"
#include "testing/LittleEndianBytes.h"

namespace {

// Angles are in tenths of a degree, counter-clockwise, in the range 0 to 3599. The y axis points
// down, so m12 counts negated: (0, -1) points up and gives 900, while (0, 1) gives 2700.
TEST(FontGeometryTest, TheEscapementIsTheDirectionOfTheTransformsFirstRow) {
  struct Case {
    float m11, m12;
    LONG escapement;
  };
  // The rows with 1e-7 guard the wrap-around: an angle a hair below zero must come out as 0, not
  // 3599. The infinite pair needs a check of its own, since atan2 of two infinities is a finite 45
  // degrees rather than a NaN.
  const Case cases[] = {
      {1, 0, 0},
      {-1, 0, 1800},
      {0, 1, 2700},
      // Not numbers, from a damaged file: no escapement.
      {NAN, 0.5f, 0},
      {0.5f, NAN, 0},
      {INFINITY, -INFINITY, 0},
      {0, -1, 900},
      {0.7071f, -0.7071f, 450},
      // The product is just below 600 for float32 input and is truncated.
      {0.5f, -0.8660254f, 599},
      {1, 1e-7f, 0},
      {-0.5f, 1e-7f, 1800},
      {0.7071f, 0.7071f, 3150},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapementFromTransform(c.m11, c.m12), c.escapement) << c.m11 << "," << c.m12;
}

// Height and width are the lengths of their vectors, and the height is stored negated, which GDI
// reads as character height rather than cell height. A width of 0 lets GDI choose the font's
// natural proportions, so the 20 of the width vector is dropped here.
TEST(FontGeometryTest, TheVectorsGiveHeightAndWidthAndAPlainScaleKeepsTheWidthZero) {
  FontDescription font{};
  font.transform[0] = font.transform[3] = 1;
  font.heightVector = {0, -40};
  font.widthVector = {20, 0};
  ApplyFontTransform(&font);
  EXPECT_EQ(font.logFont.lfHeight, -40);
  EXPECT_EQ(font.logFont.lfWidth, 0) << "eM11 = eM22 and eM12 = eM21";
  EXPECT_EQ(font.logFont.lfEscapement, 0);

  // A condensed font rotated by 90 degrees: lengths truncated.
  FontDescription rotated{};
  // The array holds m11, m12, m21, m22. With m12 = -0.5 and m21 = 1 the scale is not plain, so the
  // width survives this time, and the first row (0, -0.5) gives 900.
  rotated.transform[0] = 0;
  rotated.transform[1] = -0.5f;
  rotated.transform[2] = 1;
  rotated.transform[3] = 0;
  rotated.heightVector = {-30, -1};
  rotated.widthVector = {3, -10};
  ApplyFontTransform(&rotated);
  EXPECT_EQ(rotated.logFont.lfHeight, -30) << "sqrt(901) = 30.01";
  EXPECT_EQ(rotated.logFont.lfWidth, 10) << "sqrt(109) = 10.44";
  EXPECT_EQ(rotated.logFont.lfEscapement, 900);
  // Orientation has to follow the escapement, because GDI's compatible graphics mode expects the
  // two to be equal.
  EXPECT_EQ(rotated.logFont.lfOrientation, 900);
}

// Entries are 16.16 fixed point, so 0x10000 is 1.0. The rows are (cos, sin) and (-sin, cos).
// Truncation goes towards zero for both signs: -46340.95 becomes -46340, not -46341.
TEST(FontGeometryTest, TheOutlineMatrixRotatesByTheEscapement) {
  struct Case {
    LONG escapement;
    LONG m11, m12, m21, m22;
  };
  const Case cases[] = {
      {0, 0x10000, 0, 0, 0x10000},
      {900, 0, 0x10000, -0x10000, 0},
      {1800, -0x10000, 0, 0, -0x10000},
      {2700, 0, -0x10000, 0x10000, 0},
      // cos 45 = 0.70710678 -> 46340.95 truncated.
      {450, 46340, 46340, -46340, 46340},
  };
  for (const Case& c : cases) {
    const MAT2 m = EscapementMatrix(c.escapement);
    EXPECT_EQ(LongFromFixed(m.eM11), c.m11) << c.escapement;
    EXPECT_EQ(LongFromFixed(m.eM12), c.m12) << c.escapement;
    EXPECT_EQ(LongFromFixed(m.eM21), c.m21) << c.escapement;
    EXPECT_EQ(LongFromFixed(m.eM22), c.m22) << c.escapement;
  }
  // A zeroed description has escapement 0, so a new entry starts with the identity rotation and is
  // not yet prepared.
  const FontEntry fresh = MakeFontEntry(FontDescription{});
  EXPECT_EQ(LongFromFixed(fresh.escapement.eM11), 0x10000);
  EXPECT_EQ(fresh.prepared, 0);
}

// --- The temporary fonts of a file ----------------------------------------------

class TempFontListTest : public ::testing::Test {
 protected:
  // The fixture owns the block. Call Make only once per test, since a second call would replace
  // the handle without freeing the first.
  void TearDown() override {
    if (list_) GlobalFree(list_);
  }
  // A list block of the entries (id, own, unique), paths made up; `cut`
  // bytes are left off its end.
  void Make(const std::vector<std::tuple<uint32_t, std::string, std::string>>& fonts, size_t cut = 0) {
    // Layout: a 32-bit count, then for each font a 32-bit id and four NUL-terminated strings.
    // Entries vary in length and carry no offsets, so one can be reached only by walking those
    // before it.
    fixtures::LittleEndianBytes block;
    block.U32(static_cast<uint32_t>(fonts.size()));
    for (const auto& [id, own, unique] : fonts) {
      block.U32(id);
      for (const std::string& text : {own, unique, "C:\\T\\" + unique + ".fot", "C:\\T\\" + unique + ".ttf"}) {
        for (char c : text) block.U8(static_cast<uint8_t>(c));
        block.U8(0);
      }
    }
    // The count at the front is not adjusted, so a cut block still announces all of its entries.
    const size_t size = block.Size() - cut;
    list_ = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(list_), block.bytes.data(), size);
    GlobalUnlock(list_);
  }
  HGLOBAL list_ = nullptr;
};

TEST_F(TempFontListTest, EntriesAreFoundByIdOrByUniqueName) {
  Make({{0x20000100, "Own One", "VQX1A"}, {0x20000200, "", "VQX1B"}, {0x20000300, "Own Three", "VQX1C"}});
  char out[LF_FACESIZE] = "x";
  EXPECT_EQ(LookupTempFont(list_, 0x20000300, nullptr, kTempFontUniqueName, out, sizeof out), 1);
  EXPECT_STREQ(out, "VQX1C");
  EXPECT_EQ(LookupTempFont(list_, 0x20000100, nullptr, kTempFontOwnName, out, sizeof out), 1);
  EXPECT_STREQ(out, "Own One");
  EXPECT_EQ(LookupTempFont(list_, 0x20000200, nullptr, kTempFontUniqueName, out, sizeof out), 0)
      << "an entry without its own name never matches";
  EXPECT_EQ(LookupTempFont(list_, 0x20000400, nullptr, kTempFontUniqueName, nullptr, 0), 0);

  // By name: a leading '@' (vertical writing) is not part of it.
  EXPECT_EQ(LookupTempFont(list_, 0, "@VQX1A", kTempFontUniqueName, out, sizeof out), 1);
  EXPECT_STREQ(out, "VQX1A");
  EXPECT_EQ(LookupTempFont(list_, 0, "VQX1C", kTempFontOwnName, out, sizeof out), 1);
  EXPECT_STREQ(out, "Own Three");
  EXPECT_EQ(LookupTempFont(list_, 0, "VQX1C", 3, out, sizeof out), 0) << "which must be 1 or 2";
  EXPECT_EQ(LookupTempFont(list_, 0, "Own One", kTempFontOwnName, out, sizeof out), 0) << "names match unique names";
  EXPECT_EQ(LookupTempFont(nullptr, 0x20000100, nullptr, kTempFontOwnName, out, sizeof out), 0);
}

// Each entry takes 48 bytes, so the full block is 4 + 96 = 100 bytes and 97 remain. The second
// entry's id and names are intact, yet it must not match: an entry counts only when all four
// strings end inside the block.
TEST_F(TempFontListTest, AListCutShortIsReadOnlyAsFarAsItReaches) {
  Make({{1, "Own One", "VQX1A"}, {2, "Own Two", "VQX1B"}}, 3);
  char out[LF_FACESIZE];
  EXPECT_EQ(LookupTempFont(list_, 1, nullptr, kTempFontOwnName, out, sizeof out), 1);
  EXPECT_EQ(LookupTempFont(list_, 2, nullptr, kTempFontOwnName, out, sizeof out), 0)
      << "the second entry's last path has lost its end";
}

}  // namespace
