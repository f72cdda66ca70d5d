// The product's printers among the installed ones, the margins of a real
// printer measured into a product printer's settings, and a user's paper.
#include "support/gdi/printer/ProductPrinters.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "support/base/ProductInfo.h"
#include "support/gdi/printer/COwnPrinterList.h"
#include "support/gdi/printer/DevModeValues.h"
#include "support/system/paper/Xdm.h"
#include "tests/fixtures/SpoolerSetup.h"
#include "tests/support/gdi/printer/printer_fixture.h"

namespace vqxtest {
namespace {

using tstring = std::basic_string<TCHAR>;

// Builds on the machine of PrinterTest, which already has "Office Laser", and adds three printers
// on the product's driver: one on a local port, one on a UNC port and one connection to a server.
class ProductPrintersTest : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    // This record is what IsProductPrinter compares a printer's driver with, so it has to match
    // the installed driver's name letter for letter.
    lstrcpy(MutableProductInfo().DriverName, TEXT("Vellumpage PDF"));
    TestDriver own;
    own.name = u"Vellumpage PDF";
    own.driverPath = u"C:\\Windows\\System32\\spool\\drivers\\w32x86\\3\\vqxgraf1.dll";
    InstallDriver(own);
    InstallPrinter({u"PDF Writer", u"Vellumpage PDF", u"LPT2:", u"", 0});
    InstallPrinter({u"Shared PDF", u"Vellumpage PDF", u"\\\\files\\pdf", u"", 0});
    InstallConnection(u"SERVER1", u"Remote PDF", u"Vellumpage PDF", u"LPT1:", u"pdf");
  }
};

TEST_F(ProductPrintersTest, TheProductsPrintersAreThoseOfItsDriver) {
  EXPECT_TRUE(IsProductPrinter(TEXT("PDF Writer")));
  EXPECT_FALSE(IsProductPrinter(TEXT("Office Laser")));
  EXPECT_FALSE(IsProductPrinter(TEXT("No Such Printer")));
  lstrcpy(MutableProductInfo().DriverName, TEXT("vellumpage pdf"));
  EXPECT_FALSE(IsProductPrinter(TEXT("PDF Writer"))) << "the driver name is compared with its case";
  // Put back before the counts below, which depend on the same name.
  lstrcpy(MutableProductInfo().DriverName, TEXT("Vellumpage PDF"));

  EXPECT_EQ(CountProductPrinters(), 3);
  TCHAR name[MAX_PATH];
  std::vector<tstring> names;
  // The index runs from 0 until the result is no longer positive; with three printers the call for
  // index 3 ends the loop.
  for (int i = 0; GetProductPrinterName(i, name) > 0; ++i) names.push_back(name);
  EXPECT_EQ(names, (std::vector<tstring>{TEXT("PDF Writer"), TEXT("Shared PDF"), TEXT("\\\\SERVER1\\Remote PDF")}));
  // An index below zero is refused like one past the end, and the buffer is left as an empty
  // string.
  EXPECT_EQ(GetProductPrinterName(-1, name), 0);
  EXPECT_EQ(name[0], 0);

  COwnPrinterList network;
  // The 1 is the result of the filling, not a number of printers. "PDF Writer" on LPT2: is left
  // out, while "Shared PDF" counts for its port although its name is plain.
  ASSERT_EQ(network.FillNetworkPrinters(), 1);
  ASSERT_EQ(network.GetSelectedCount(), 2) << "the printers with a UNC name or port";
  LPCTSTR selected = nullptr;
  ASSERT_TRUE(network.GetSelected(0, &selected, nullptr, nullptr));
  EXPECT_EQ(tstring(selected), TEXT("Shared PDF"));
  ASSERT_TRUE(network.GetSelected(1, &selected, nullptr, nullptr));
  EXPECT_EQ(tstring(selected), TEXT("\\\\SERVER1\\Remote PDF"));
}

TEST_F(ProductPrintersTest, MarginsAreMeasuredInThePixelsOfTheirOwnAxis) {
  // The test printer has margins of 250, 500, 100 and 200 thousandths of an
  // inch (left, top, right, bottom), here printed at 600 x 300 dpi.
  DEVMODE devMode{};
  devMode.dmSize = sizeof devMode;
  // Both bits are needed: with DM_YRESOLUTION set, dmPrintQuality is the horizontal resolution and
  // dmYResolution the vertical one.
  devMode.dmFields = DM_PRINTQUALITY | DM_YRESOLUTION;
  devMode.dmPrintQuality = 600;
  devMode.dmYResolution = 300;
  // Left is 150 pixels at 600 dpi and top is 150 pixels at 300 dpi, yet they stand for 250 and 500
  // thousandths. Dividing both by the same resolution would get one of them wrong.
  EXPECT_EQ(StorePrinterMargins(TEXT("PDF Writer"), TEXT("Office Laser"), &devMode), 1);

  XDM stored;
  LoadDevModeValues(nullptr, TEXT("PDF Writer"), kDevModeValuesOnlyFound, stored);
  // The five low bits must all be set; the values checked below are five as well, the resolution
  // and the four margins.
  EXPECT_EQ(stored.priv.XdmPrivateMask & 0x1F, 0x1Fu);
  EXPECT_EQ(stored.priv.Resolution, 300) << "the vertical resolution";
  EXPECT_EQ(stored.priv.MarginLeft, 250);
  EXPECT_EQ(stored.priv.MarginTop, 500);
  EXPECT_EQ(stored.priv.MarginRight, 100);
  EXPECT_EQ(stored.priv.MarginBottom, 200);

  EXPECT_EQ(StorePrinterMargins(TEXT("PDF Writer"), TEXT("No Such Printer"), nullptr), 0);
}

TEST_F(ProductPrintersTest, AUsersPaperSizeIsTheOnlyValueWritten) {
  SetUserPaperSize(TEXT("PDF Writer"), DMPAPER_A4);
  XDM stored;
  LoadDevModeValues(nullptr, TEXT("PDF Writer"), kDevModeValuesOnlyFound, stored);
  EXPECT_EQ(stored.dm.dmPaperSize, DMPAPER_A4);
  EXPECT_TRUE(stored.dm.dmFields & DM_PAPERSIZE);
  // An empty private mask shows that storing the paper did not bring margins or a resolution
  // along.
  EXPECT_EQ(stored.priv.XdmPrivateMask, 0u);
}

}  // namespace
}  // namespace vqxtest
