// Printer DCs: the page of the driver and DEVMODE, ResetDC and escapes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/base/error.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/printer_dc.h"
#include "platform/spooler/spooler_model.h"
#include "platform/spooler/winspool.h"
#include "platform/user/messagebox.h"
#include "tests/common/machine_fixture.h"
#include "tests/fixtures/SpoolerSetup.h"

namespace vqxtest {
namespace {

class PrinterDcTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    TestDriver driver;
    driver.model.resolution = 600;
    driver.model.margins[0] = 250;  // left
    driver.model.margins[1] = 500;  // top
    driver.model.margins[2] = 100;  // right
    driver.model.margins[3] = 200;  // bottom
    driver.model.escapes = {4115};
    InstallDriver(driver);
    InstallPrinter(TestPrinter());
  }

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
  HDC dc = CreateDCW(nullptr, u"Office Laser", nullptr, &devMode);
  ASSERT_NE(nullptr, dc);
  EXPECT_EQ(3508, GetDeviceCaps(dc, PHYSICALWIDTH));  // 297 mm
  EXPECT_EQ(2480, GetDeviceCaps(dc, PHYSICALHEIGHT));
  // Turned to the left: the top margin is the portrait sheet's right one.
  EXPECT_EQ(150, GetDeviceCaps(dc, PHYSICALOFFSETX));
  EXPECT_EQ(30, GetDeviceCaps(dc, PHYSICALOFFSETY));

  devMode.dmOrientation = DMORIENT_PORTRAIT;
  devMode.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
  devMode.dmPaperWidth = 1000;  // 100 mm, in tenths of a millimetre
  devMode.dmPaperLength = 1500;
  ASSERT_EQ(dc, ResetDCW(dc, &devMode));
  EXPECT_EQ(1181, GetDeviceCaps(dc, PHYSICALWIDTH));
  EXPECT_EQ(1772, GetDeviceCaps(dc, PHYSICALHEIGHT));
  EXPECT_EQ(1, platform::SpoolerCallCount(platform::SpoolerCall::ResetDc));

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
  EXPECT_EQ(0, Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&passthrough), nullptr));
  EXPECT_TRUE(DeleteDC(dc));

  EXPECT_EQ(nullptr, CreateDCA("WINSPOOL", "Nowhere", nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), GetLastError());
  DEVMODEA shortRecord{};
  shortRecord.dmSize = 64;
  EXPECT_EQ(nullptr, CreateDCA("WINSPOOL", "Office Laser", nullptr, &shortRecord));
  HDC memory = CreateCompatibleDC(nullptr);
  DEVMODEW devMode = DefaultDevMode();
  EXPECT_EQ(nullptr, ResetDCW(memory, &devMode));
  EXPECT_EQ(96, GetDeviceCaps(memory, LOGPIXELSY));
  EXPECT_TRUE(DeleteDC(memory));
}

}  // namespace
}  // namespace vqxtest
