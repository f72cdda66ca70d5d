/*
 * Checks the paper size, printable area and margins worked out from an XDM. Make starts from a
 * default record and sets the paper fields, and each test then compares dots and millimetres with
 * known results. Ids in the standard table take their size from there, while custom papers use the
 * dots stored in the record. An id that yields no usable size falls back to the product's default
 * form.
 */
#include "support/system/paper/XdmPaper.h"

#include <gtest/gtest.h>

#include "support/base/ProductInfo.h"
#include "tests/support/support_fixture.h"

namespace {

using vqxtest::SupportTest;

class XdmPaperTest : public SupportTest {
 protected:
  // A default XDM (Letter, portrait, 300 dpi, quarter-inch margins) with the
  // paper fields given.
  XDM Make(int paper, int orientation, int resolution, int width = 0, int length = 0) {
    XDM xdm;
    // Has to come first, since it fills the whole record that the lines below adjust.
    InitDefaultDevMode(TEXT("P"), xdm);
    xdm.dm.dmPaperSize = static_cast<SHORT>(paper);
    xdm.dm.dmOrientation = static_cast<SHORT>(orientation);
    // 33000 does not fit a SHORT and is stored as 33000 - 65536 = -32536; the reader gets 33000
    // back by taking the field as unsigned.
    xdm.dm.dmPaperWidth = static_cast<SHORT>(width);
    xdm.dm.dmPaperLength = static_cast<SHORT>(length);
    xdm.priv.Resolution = static_cast<WORD>(resolution);
    return xdm;
  }
};

TEST_F(XdmPaperTest, PaperSizesInDotsAndMillimetres) {
  // Marks the rows that call GetXdmPaperSize; the value is never passed on as a resolution.
  const int kOwn = -1;  // at the XDM's own resolution
  const struct {
    const char* what;
    int paper, orientation, resolution, width, length, askedAt;
    SIZE dots, mm;
  } rows[] = {
      {"Letter", 1, 1, 300, 0, 0, kOwn, {2550, 3300}, {215, 279}},
      {"Letter landscape", 1, 2, 300, 0, 0, kOwn, {3300, 2550}, {279, 215}},
      {"orientation 3 keeps the form", 1, 3, 300, 0, 0, kOwn, {2550, 3300}, {215, 279}},
      {"A4 at 600", 9, 1, 600, 0, 0, kOwn, {4961, 7016}, {210, 297}},
      {"A4 asked at 150", 9, 1, 600, 0, 0, 150, {1240, 1754}, {210, 297}},
      {"custom", 258, 1, 300, 1181, 1772, kOwn, {1181, 1772}, {100, 150}},
      {"custom landscape", 258, 2, 300, 1181, 1772, kOwn, {1772, 1181}, {150, 100}},
      {"custom stored landscape, shown portrait", 258, 1, 300, 1772, 1181, kOwn, {1181, 1772}, {100, 150}},
      // The stored dots are at 300 dpi; asked at 600 they double.
      {"custom asked at 600", 258, 1, 300, 1181, 1772, 600, {2362, 3544}, {100, 150}},
      // Beyond 32767 dots the 16-bit fields are read as unsigned.
      {"custom of 33000 x 40000 dots", 258, 1, 1440, 33000, 40000, kOwn, {33000, 40000}, {582, 706}},
      // A resolution of 0 gives no dots, but the stored size still has its
      // millimetres (at the default 300 dpi), never MulDiv's -1.
      {"custom at resolution 0", 258, 1, 0, 1181, 1772, kOwn, {0, 0}, {100, 150}},
  };
  // Dots are rounded: A4 at 600 dpi is 210000 * 600 / 25400 = 4960.6, so 4961. Millimetres of a
  // standard form are cut, 215.9 to 215, but those of a custom paper are rounded, 705.6 to 706. A
  // custom paper is first put upright, the smaller side as width, and only orientation 2 then
  // swaps the sides.
  for (const auto& row : rows) {
    const XDM xdm = Make(row.paper, row.orientation, row.resolution, row.width, row.length);
    SIZE dots{-9, -9};
    SIZE mm{-9, -9};
    if (row.askedAt == kOwn) {
      GetXdmPaperSize(xdm, &dots, &mm);
    } else {
      GetXdmPaperSizeAtRes(xdm, row.askedAt, &dots, &mm);
    }
    EXPECT_EQ(dots.cx, row.dots.cx) << row.what;
    EXPECT_EQ(dots.cy, row.dots.cy) << row.what;
    EXPECT_EQ(mm.cx, row.mm.cx) << row.what;
    EXPECT_EQ(mm.cy, row.mm.cy) << row.what;
  }
}

TEST_F(XdmPaperTest, AnIdOutsideTheTableIsTheDefaultForm) {
  // Custom id 258 needs both stored sides; with either one 0 the default form is used. A default
  // of 99 is outside the table itself and ends at Letter. The last row shows that 55 is still a
  // table id: it gives its own size, not the default A4.
  const struct {
    int defaultPaper;
    int paper, width, length;
    SIZE mm;
  } rows[] = {
      {0, 0, 0, 0, {215, 279}},      {0, -5, 0, 0, {215, 279}},     {0, 56, 0, 0, {215, 279}},
      {0, 255, 0, 0, {215, 279}},    {9, 0, 0, 0, {210, 297}},      {9, 200, 0, 0, {210, 297}},
      {9, 258, 0, 1772, {210, 297}}, {9, 258, 1181, 0, {210, 297}}, {99, 0, 0, 0, {215, 279}},
      {9, 55, 0, 0, {297, 449}},
  };
  for (const auto& row : rows) {
    MutableProductInfo().DefaultPaperSize = row.defaultPaper;
    const XDM xdm = Make(row.paper, 1, 300, row.width, row.length);
    SIZE mm;
    // The dots output is optional, so only the millimetres are requested.
    GetXdmPaperSizeAtRes(xdm, 300, nullptr, &mm);
    EXPECT_EQ(mm.cx, row.mm.cx) << row.paper << " with default " << row.defaultPaper;
    EXPECT_EQ(mm.cy, row.mm.cy) << row.paper << " with default " << row.defaultPaper;
  }
}

TEST_F(XdmPaperTest, RectanglesAndMargins) {
  XDM xdm = Make(1, 1, 300);
  RECT rect;
  GetXdmPaperRect(xdm, &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 2550);
  EXPECT_EQ(rect.bottom, 3300);
  GetXdmPrintableRect(xdm, &rect);
  EXPECT_EQ(rect.left, 75);
  EXPECT_EQ(rect.top, 75);
  EXPECT_EQ(rect.right, 2475);
  EXPECT_EQ(rect.bottom, 3225);
  EXPECT_EQ(GetXdmMarginLeftMm(xdm), 6);
  EXPECT_EQ(GetXdmMarginBottomDots(xdm), 75);

  // Landscape at 600 dpi, each margin different: the margins stay where
  // they are, only the paper turns.
  xdm = Make(1, 2, 600);
  // Margins are in thousandths of an inch: 1000 gives 600 dots at 600 dpi, and 500 gives 300.
  xdm.priv.MarginLeft = 1000;
  xdm.priv.MarginTop = 500;
  xdm.priv.MarginRight = 0;
  xdm.priv.MarginBottom = 2000;
  GetXdmPrintableRect(xdm, &rect);
  EXPECT_EQ(rect.left, 600);
  EXPECT_EQ(rect.top, 300);
  EXPECT_EQ(rect.right, 6600);
  // Letter turned to landscape is 5100 dots high at 600 dpi, and the bottom margin of 2 inches
  // takes 1200 of them.
  EXPECT_EQ(rect.bottom, 5100 - 1200);
  EXPECT_EQ(GetXdmMarginLeftMm(xdm), 25);
  // Margins in millimetres are rounded: half an inch is 12.7 and gives 13, while 25.4 gives 25.
  EXPECT_EQ(GetXdmMarginTopMm(xdm), 13);
  EXPECT_EQ(GetXdmMarginRightMm(xdm), 0);
  EXPECT_EQ(GetXdmMarginBottomMm(xdm), 51);
  EXPECT_EQ(GetXdmMarginLeftDots(xdm), 600);
  EXPECT_EQ(GetXdmMarginTopDots(xdm), 300);
  EXPECT_EQ(GetXdmMarginRightDots(xdm), 0);
  EXPECT_EQ(GetXdmMarginBottomDots(xdm), 1200);
}

}  // namespace
