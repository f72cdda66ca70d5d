// A program printing on the virtual printer as an application does: a
// printer DC of the GDI stand-in, whose engine loads the driver module
// vqxgraf1 by the printer's driver file name; the job file it leaves is
// read back through the reader library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/base/error.h"
#include "platform/ddi/printer_dc.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/registry/registry.h"
#include "platform/spooler/winspool.h"
#include "tests/driver/JobFiles.h"
#include "tests/driver/driver_fixture.h"
#include "tests/fixtures/SpoolerSetup.h"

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

// The same document printed by the driver that writes job files and by the
// one that sends its output into the print job, where the spooler-side
// library captures it: the two job files hold the same records but for the
// version word, which names the road.
void PrintSample(LPCWSTR printer) {
  HDC dc = CreateDCW(u"WINSPOOL", printer, nullptr, nullptr);
  ASSERT_NE(dc, nullptr) << GetLastError();
  DOCINFOW info{sizeof(DOCINFOW), u"Both roads", nullptr, nullptr, 0};
  EXPECT_GT(StartDocW(dc, &info), 0) << GetLastError();
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(200, 0, 0));
  for (int page = 0; page < 2; ++page) {
    EXPECT_GT(StartPage(dc), 0);
    const RECT band = {100, 100 + page * 50, 300, 200 + page * 50};
    EXPECT_TRUE(::FillRect(dc, &band, blue));
    HGDIOBJ old = SelectObject(dc, hatch);
    EXPECT_TRUE(Ellipse(dc, 400, 400, 900, 700 + page * 10));
    SelectObject(dc, old);
    EXPECT_TRUE(MoveToEx(dc, 50, 50, nullptr));
    EXPECT_TRUE(LineTo(dc, 1200, 900));
    // A path long enough for a compressed record, whose sizes the road
    // into the print job sends as fix-ups.
    std::vector<POINT> zigzag;
    for (int i = 0; i < 400; ++i) zigzag.push_back({100 + i * 5, 1000 + (i % 2) * (40 + i % 7) + page});
    EXPECT_TRUE(Polyline(dc, zigzag.data(), static_cast<int>(zigzag.size())));
    EXPECT_GT(EndPage(dc), 0);
  }
  EXPECT_GT(EndDoc(dc), 0) << GetLastError();
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(blue);
  DeleteObject(hatch);
}

TEST_F(PrintThroughGdiTest, ADocumentPrintedIntoThePrintJobBecomesTheSameRecords) {
  constexpr char16_t kKernelPrinter[] = u"Vellum PDF Job Data";
  vqxtest::InstallPrinterOnModule(kKernelPrinter, u"Vellum PDF Job Data Driver", u"vqxgrafk.dll");
  {
    WCHAR value[] = u"SPLUserModePrinterDriver";
    WCHAR library[] = u"vqxuser1.dll";
    PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterW(kKernelPrinter, &admin, &administer)) << GetLastError();
    ASSERT_EQ(SetPrinterDataW(admin, value, REG_SZ, reinterpret_cast<LPBYTE>(library), sizeof library),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(admin);
  }
  auto readJob = [this] {
    std::ifstream in(HostPath(JobPath()), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  PrintSample(kPrinter);
  const std::vector<uint8_t> userRoad = readJob();
  PrintSample(kKernelPrinter);
  const std::vector<uint8_t> jobRoad = readJob();
  EXPECT_EQ(Dispatcher().EndedFile(), JobPath());
  ASSERT_GT(userRoad.size(), 12u);
  ASSERT_EQ(userRoad.size(), jobRoad.size());
  const std::vector<vqxtest::ListedRecord> expected = vqxtest::ListRecords(userRoad);
  bool ended = false;
  const std::vector<vqxtest::ListedRecord> got = vqxtest::ListRecords(jobRoad, &ended);
  EXPECT_TRUE(ended) << "no fix-up list is left behind";
  ASSERT_EQ(expected.size(), got.size());
  EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](const vqxtest::ListedRecord& r) {
    return r.codec != 0;
  })) << "a compressed record";
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].opcode, got[i].opcode);
    std::vector<uint8_t> want = vqxtest::RecordBody(userRoad, expected[i]);
    const std::vector<uint8_t> have = vqxtest::RecordBody(jobRoad, got[i]);
    if (expected[i].opcode == OpVersion) {
      ASSERT_GE(want.size(), 4u);
      EXPECT_EQ(want[3], 0xC0);
      want[3] = 0x80;
    }
    EXPECT_EQ(want, have);
  }
}

}  // namespace
