// A program printing on the virtual printer as an application does: a
// printer DC of the GDI stand-in, whose engine loads the driver module
// vqxgraf1 by the printer's driver file name; the job file it leaves is
// read back through the reader library.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/base/error.h"
#include "platform/ddi/printer_dc.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/spooler/winspool.h"
#include "tests/driver/driver_fixture.h"

namespace {

constexpr const char16_t* kPrinter = vqxtest::kVirtualPrinter;

class PrintThroughGdiTest : public vqxtest::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    InstallVirtualPrinter();
  }

  // Whether the spooler still holds the job.
  static bool SpoolerHasJob(int job) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(kPrinter, &printer, nullptr)) return false;
    BYTE buffer[2048];
    DWORD needed = 0;
    const BOOL found = GetJobW(printer, static_cast<DWORD>(job), 1, buffer, sizeof buffer, &needed);
    ClosePrinter(printer);
    return found != FALSE;
  }
};

TEST_F(PrintThroughGdiTest, ADocumentPrintedThroughAPrinterDcBecomesAJobTheReaderReads) {
  HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr) << GetLastError();
  // The device the driver describes: Letter at 300 dpi less quarter-inch margins.
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2550 - 150);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 3300 - 150);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 75);

  DOCINFOW info{sizeof(DOCINFOW), u"Quarterly report", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0) << GetLastError();
  EXPECT_TRUE(SpoolerHasJob(job));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    const RECT band = {100, 100 + page * 50, 300, 200 + page * 50};
    EXPECT_TRUE(::FillRect(dc, &band, blue));
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0) << GetLastError();
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(blue);

  EXPECT_EQ(Dispatcher().Requests(), (std::vector<DWORD>{1, 200, 2}));
  EXPECT_EQ(Dispatcher().JobIds(), (std::vector<DWORD>{static_cast<DWORD>(job), static_cast<DWORD>(job)}));
  EXPECT_EQ(Dispatcher().EndedFile(), JobPath());
  EXPECT_FALSE(SpoolerHasJob(job)) << "the spooler's own copy is cancelled";

  const vqxtest::ReadJob read = Reader().Read(JobPath());
  ASSERT_TRUE(read.opened);
  EXPECT_EQ(read.pages, 2);
  EXPECT_EQ(read.jobName, "Quarterly report");
  EXPECT_EQ(read.moduleName, "test_driver");
  ASSERT_EQ(read.entries.size(), 2u);
  const SRect first = {100, 100, 300, 200}, second = {100, 150, 300, 250};
  EXPECT_EQ(std::memcmp(&read.entries[0].contentRect, &first, sizeof first), 0);
  EXPECT_EQ(std::memcmp(&read.entries[1].contentRect, &second, sizeof second), 0);
}

TEST_F(PrintThroughGdiTest, AResetBetweenPagesTurnsTheNextPageInTheSameJob) {
  HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr) << GetLastError();
  DOCINFOW info{sizeof(DOCINFOW), u"Turned", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0) << GetLastError();
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(PatBlt(dc, 10, 10, 100, 20, BLACKNESS));
  ASSERT_GT(EndPage(dc), 0);
  DEVMODEW landscape = LetterDevMode();
  landscape.dmOrientation = DMORIENT_LANDSCAPE;
  ASSERT_EQ(ResetDCW(dc, &landscape), dc);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 3300 - 150);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(PatBlt(dc, 3000, 10, 100, 20, BLACKNESS));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0) << GetLastError();
  EXPECT_TRUE(DeleteDC(dc));

  EXPECT_EQ(Dispatcher().Requests(), (std::vector<DWORD>{1, 200, 2}));
  const vqxtest::ReadJob read = Reader().Read(JobPath());
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].orientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(read.entries[1].orientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(read.entries[1].paperWidth, 3300);
  const SRect portrait = {10, 10, 110, 30}, turned = {3000, 10, 3100, 30};
  EXPECT_EQ(std::memcmp(&read.header.portraitContent, &portrait, sizeof portrait), 0);
  EXPECT_EQ(std::memcmp(&read.header.landscapeContent, &turned, sizeof turned), 0);
}

TEST_F(PrintThroughGdiTest, AnAbortedDocumentLeavesNoJob) {
  HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr) << GetLastError();
  DOCINFOW info{sizeof(DOCINFOW), u"Draft", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0) << GetLastError();
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(PatBlt(dc, 0, 0, 40, 40, BLACKNESS));
  // The driver answers an aborted document as a failed one (no job handed over).
  EXPECT_EQ(AbortDoc(dc), SP_ERROR);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(FileExists(JobPath()));
  EXPECT_EQ(Dispatcher().Requests(), (std::vector<DWORD>{1, 200, 3}));
  EXPECT_FALSE(SpoolerHasJob(job));
}

}  // namespace
