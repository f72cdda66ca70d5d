// Printer DCs: the page of the driver and DEVMODE, ResetDC, escapes, and
// the state of a DC without a surface.
#include <gtest/gtest.h>

#include <vector>

#include "platform/base/error.h"
#include "platform/ddi/printer_dc.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/png.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text_metrics.h"
#include "platform/gdi/text_out.h"
#include "platform/spooler/spooler_model.h"
#include "platform/spooler/winspool.h"
#include "platform/user/messagebox.h"
#include "tests/common/machine_fixture.h"
#include "tests/fixtures/SpoolerSetup.h"

namespace vqxtest {
namespace {

// Checks what a program can read and change through a DC that belongs to a printer instead of a
// screen. The fixture builds the machine, installs one 600 dpi driver with four unequal margins
// and then the printer that the tests open as Office Laser. The tests compare GetDeviceCaps,
// ResetDCW, escapes and drawing calls with values that follow from this driver model. Where a test
// needs a DEVMODE it starts from DefaultDevMode, so that the fields it leaves alone hold the
// driver's own settings.
class PrinterDcTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    TestDriver driver;
    // The margins are in thousandths of an inch: 250 at 600 dpi is 150 pixels. All four differ, so
    // a mix-up of two edges shows in the offsets.
    driver.model.resolution = 600;
    driver.model.margins[0] = 250;  // left
    driver.model.margins[1] = 500;  // top
    driver.model.margins[2] = 100;  // right
    driver.model.margins[3] = 200;  // bottom
    // 4115 is POSTSCRIPT_PASSTHROUGH, which EscapesAndBadCalls expects to be supported.
    driver.model.escapes = {4115};
    InstallDriver(driver);
    InstallPrinter(TestPrinter());
  }

  // DM_OUT_BUFFER alone makes DocumentPropertiesW fill the record without a dialog. The printer is
  // open just for that call; the record is a plain copy.
  static DEVMODEW DefaultDevMode() {
    DEVMODEW devMode{};
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(u"Office Laser", &printer, nullptr));
    EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, nullptr, &devMode, nullptr, DM_OUT_BUFFER));
    ClosePrinter(printer);
    return devMode;
  }
};

TEST_F(PrinterDcTest, GeometryOfLetterAtTheDriversResolution) {
  HDC dc = CreateDCW(u"WINSPOOL", u"Office Laser", nullptr, nullptr);
  ASSERT_NE(nullptr, dc);
  EXPECT_EQ(600, GetDeviceCaps(dc, LOGPIXELSX));
  EXPECT_EQ(5100, GetDeviceCaps(dc, PHYSICALWIDTH));   // 8.5 in
  EXPECT_EQ(6600, GetDeviceCaps(dc, PHYSICALHEIGHT));  // 11 in
  EXPECT_EQ(150, GetDeviceCaps(dc, PHYSICALOFFSETX));
  EXPECT_EQ(300, GetDeviceCaps(dc, PHYSICALOFFSETY));
  // The printable area is the sheet less the margins on both sides. The right margin is 100 * 600
  // / 1000 = 60 pixels and the bottom one 120, which leaves 4890 by 6180.
  EXPECT_EQ(5100 - 150 - 60, GetDeviceCaps(dc, HORZRES));
  EXPECT_EQ(6600 - 300 - 120, GetDeviceCaps(dc, VERTRES));
  EXPECT_EQ(DT_RASPRINTER, GetDeviceCaps(dc, TECHNOLOGY));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(PrinterDcTest, DevModeChoosesPaperOrientationAndResolution) {
  DEVMODEW devMode = DefaultDevMode();
  devMode.dmPaperSize = DMPAPER_A4;
  devMode.dmOrientation = DMORIENT_LANDSCAPE;
  devMode.dmPrintQuality = 300;
  devMode.dmYResolution = 300;
  // With a null driver name the device name alone selects the printer.
  HDC dc = CreateDCW(nullptr, u"Office Laser", nullptr, &devMode);
  ASSERT_NE(nullptr, dc);
  // Landscape swaps the sides of the sheet: 297 / 25.4 * 300 = 3507.9, rounded to 3508, and 210 mm
  // gives 2480.
  EXPECT_EQ(3508, GetDeviceCaps(dc, PHYSICALWIDTH));  // 297 mm
  EXPECT_EQ(2480, GetDeviceCaps(dc, PHYSICALHEIGHT));
  // Turned to the left: the top margin is the portrait sheet's right one.
  EXPECT_EQ(150, GetDeviceCaps(dc, PHYSICALOFFSETX));
  // The margins now scale at 300 dpi: the portrait top margin of 500 became the left offset of
  // 150, and the right one of 100 gives 30.
  EXPECT_EQ(30, GetDeviceCaps(dc, PHYSICALOFFSETY));

  devMode.dmOrientation = DMORIENT_PORTRAIT;
  // An explicit width and length win over dmPaperSize, which still says A4. At 300 dpi 100 mm is
  // 1181 pixels and 150 mm is 1772.
  devMode.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
  devMode.dmPaperWidth = 1000;  // 100 mm, in tenths of a millimetre
  devMode.dmPaperLength = 1500;
  ASSERT_EQ(dc, ResetDCW(dc, &devMode));
  EXPECT_EQ(1181, GetDeviceCaps(dc, PHYSICALWIDTH));
  EXPECT_EQ(1772, GetDeviceCaps(dc, PHYSICALHEIGHT));
  EXPECT_EQ(1, platform::SpoolerCallCount(platform::SpoolerCall::ResetDc));

  // Makes the next ResetDCW fail. The DC must then keep its old state, so it still reports 300 dpi
  // and not the 600 asked for.
  platform::InjectResetDcFailures(1);
  devMode.dmPrintQuality = 600;
  EXPECT_EQ(nullptr, ResetDCW(dc, &devMode));
  EXPECT_EQ(300, GetDeviceCaps(dc, LOGPIXELSX));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(PrinterDcTest, EscapesAndBadCalls) {
  HDC dc = CreateDCA("WINSPOOL", "Office Laser", nullptr, nullptr);
  ASSERT_NE(nullptr, dc);
  int passthrough = POSTSCRIPT_PASSTHROUGH, clip = CLIP_TO_PATH;
  EXPECT_EQ(1, Escape(dc, QUERYESCSUPPORT, sizeof(int), reinterpret_cast<LPCSTR>(&passthrough), nullptr));
  EXPECT_EQ(0, ExtEscape(dc, QUERYESCSUPPORT, sizeof(int), reinterpret_cast<LPCSTR>(&clip), 0, nullptr));
  // Two bytes cannot hold the int with the escape's number, so the answer is 0 even for a
  // supported escape.
  EXPECT_EQ(0, Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&passthrough), nullptr));
  EXPECT_TRUE(DeleteDC(dc));

  EXPECT_EQ(nullptr, CreateDCA("WINSPOOL", "Nowhere", nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), GetLastError());
  DEVMODEA shortRecord{};
  // 64 bytes is less than a whole DEVMODEA, and no DC is made from such a record.
  shortRecord.dmSize = 64;
  EXPECT_EQ(nullptr, CreateDCA("WINSPOOL", "Office Laser", nullptr, &shortRecord));
  HDC memory = CreateCompatibleDC(nullptr);
  DEVMODEW devMode = DefaultDevMode();
  // A memory DC has no printer to reset: the call fails and the DC keeps its 96 dpi.
  EXPECT_EQ(nullptr, ResetDCW(memory, &devMode));
  EXPECT_EQ(96, GetDeviceCaps(memory, LOGPIXELSY));
  EXPECT_TRUE(DeleteDC(memory));
}

TEST_F(PrinterDcTest, IsADcWithStateButNoSurface) {
  HDC dc = CreateDCW(nullptr, u"Office Laser", nullptr, nullptr);
  ASSERT_NE(nullptr, dc);
  EXPECT_EQ(static_cast<DWORD>(OBJ_DC), GetObjectType(dc));
  EXPECT_FALSE(DeleteObject(dc)) << "a DC is deleted with DeleteDC only";
  EXPECT_EQ(0, GetDeviceCaps(dc, RASTERCAPS)) << "no blits";

  // The state of any DC: objects, colours, SaveDC and the font's metrics.
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  ASSERT_NE(nullptr, SelectObject(dc, brush));
  EXPECT_EQ(static_cast<HGDIOBJ>(brush), GetCurrentObject(dc, OBJ_BRUSH));
  // The first saved level is number 1. RestoreDC with -1 returns to the latest level, which undoes
  // the text colour set in between and brings back black.
  EXPECT_EQ(1, SaveDC(dc));
  SetTextColor(dc, RGB(9, 9, 9));
  ASSERT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(0u, GetTextColor(dc));
  TEXTMETRICW metrics{};
  EXPECT_TRUE(GetTextMetricsW(dc, &metrics));
  EXPECT_GT(metrics.tmHeight, 0);

  // The fixed mapping modes scale by the printer's page: 10 cm is 10 cm at
  // 600 dpi (within the whole millimetres of HORZSIZE).
  SetMapMode(dc, MM_LOMETRIC);
  // MM_LOMETRIC counts tenths of a millimetre with y pointing up, so this point is 100 mm to the
  // right and 100 mm down: 100 / 25.4 * 600 = 2362 pixels on both axes.
  POINT corner{1000, -1000};
  ASSERT_TRUE(LPtoDP(dc, &corner, 1));
  EXPECT_NEAR(2362, corner.x, 12);
  EXPECT_NEAR(2362, corner.y, 12);
  SetMapMode(dc, MM_TEXT);

  // Drawing has nowhere to go: every call fails and nothing breaks.
  HDC memory = CreateCompatibleDC(dc);
  ASSERT_NE(nullptr, memory);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
  ASSERT_NE(nullptr, bitmap);
  EXPECT_EQ(nullptr, SelectObject(dc, bitmap)) << "bitmaps go into memory DCs";
  HRGN region = CreateRectRgn(0, 0, 10, 10);
  const RECT box{0, 0, 10, 10};
  EXPECT_FALSE(Rectangle(dc, 0, 0, 10, 10));
  EXPECT_FALSE(Ellipse(dc, 0, 0, 10, 10));
  // Succeeds because the current position is state of the DC and needs no surface; LineTo has to
  // draw and fails.
  EXPECT_TRUE(MoveToEx(dc, 0, 0, nullptr));
  EXPECT_FALSE(LineTo(dc, 10, 10));
  EXPECT_FALSE(FillRect(dc, &box, brush));
  EXPECT_FALSE(FillRgn(dc, region, brush));
  EXPECT_FALSE(PatBlt(dc, 0, 0, 10, 10, PATCOPY));
  EXPECT_FALSE(BitBlt(dc, 0, 0, 4, 4, memory, 0, 0, SRCCOPY));
  // The printer DC fails as the source of a blit just as it does as the destination.
  EXPECT_FALSE(BitBlt(memory, 0, 0, 4, 4, dc, 0, 0, SRCCOPY));
  EXPECT_FALSE(TextOutW(dc, 0, 0, u"page", 4));
  EXPECT_EQ(CLR_INVALID, SetPixel(dc, 1, 1, RGB(0, 0, 0)));
  EXPECT_EQ(CLR_INVALID, GetPixel(dc, 1, 1));
  EXPECT_FALSE(WriteDcPng(dc, "unused.png"));
  RECT clip;
  EXPECT_EQ(NULLREGION, GetClipBox(dc, &clip));

  DeleteObject(region);
  DeleteObject(bitmap);
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_TRUE(DeleteDC(dc));
  // The brush was still selected into dc, so it is deleted after the DC.
  DeleteObject(brush);
  // The old handle is used on purpose: after DeleteDC the capabilities read as 0 and Escape
  // returns -1.
  EXPECT_EQ(0, GetDeviceCaps(dc, LOGPIXELSX)) << "deleted";
  EXPECT_EQ(-1, Escape(dc, QUERYESCSUPPORT, 0, nullptr, nullptr));
}

}  // namespace
}  // namespace vqxtest
