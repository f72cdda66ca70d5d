// The virtual printer on the product's own port, its monitor installed as
// the set-up installs it: a document printed through a printer DC becomes
// the driver's job, and nothing of it reaches the port, since the driver
// cancels the spooler's copy of every job before the spooler would send it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/ddi/printer_dc.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/spooler/spooler_model.h"
#include "platform/spooler/winspool.h"
#include "tests/driver/driver_fixture.h"

namespace {

constexpr char16_t kPortPrinter[] = u"Vellum PDF on VQX1";

class ProductPortTest : public vqxtest::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    InstallVirtualPrinter();
    std::u16string monitor = u"Vellumpage Port", module = u"vqxmon1.dll";
    MONITOR_INFO_2W info{monitor.data(), nullptr, module.data()};
    ASSERT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&info))) << GetLastError();
    std::u16string name = kPortPrinter, driver = u"Vellum PDF Driver", port = u"VQX1:";
    PRINTER_INFO_2W printer{};
    printer.pPrinterName = name.data();
    printer.pDriverName = driver.data();
    printer.pPortName = port.data();
    HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
    ASSERT_NE(nullptr, handle) << GetLastError();
    ClosePrinter(handle);
  }
};

TEST_F(ProductPortTest, APrintedDocumentGoesToTheDispatcherAndNeverToThePort) {
  HDC dc = CreateDCW(u"WINSPOOL", kPortPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr) << GetLastError();
  DOCINFOW info{sizeof(DOCINFOW), u"Through the port", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0) << GetLastError();
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(PatBlt(dc, 10, 10, 100, 20, BLACKNESS));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0) << GetLastError();
  EXPECT_TRUE(DeleteDC(dc));

  EXPECT_EQ(Dispatcher().Requests(), (std::vector<DWORD>{1, 200, 2}));
  EXPECT_EQ(Reader().Read(JobPath()).pages, 1);
  EXPECT_EQ(0, platform::SpoolerCallCount(platform::SpoolerCall::StartDocPort));
  EXPECT_EQ(0, platform::SpoolerCallCount(platform::SpoolerCall::WritePort));
}

}  // namespace
