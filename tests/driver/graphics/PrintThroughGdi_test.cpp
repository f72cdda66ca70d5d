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

#include "driver/graphics/PoolMemory.h"
#include "platform/base/error.h"
#include "platform/ddi/internal/engine_memory.h"
#include "platform/ddi/printer_dc.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/registry/registry.h"
#include "platform/spooler/internal/spooler_store.h"
#include "platform/spooler/winspool.h"
#include "support/base/ByteOrder.h"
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
  static bool SpoolerHasJob(int job, LPCWSTR name = kPrinter) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name, &printer, nullptr)) return false;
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

// A path long enough for a compressed record, whose sizes the road into the
// print job sends as fix-ups.
void DrawZigzag(HDC dc, int shift) {
  std::vector<POINT> zigzag;
  for (int i = 0; i < 400; ++i) zigzag.push_back({100 + i * 5, 1000 + (i % 2) * (40 + i % 7) + shift});
  EXPECT_TRUE(Polyline(dc, zigzag.data(), static_cast<int>(zigzag.size())));
}

// The same document printed by the driver that writes job files and by the
// one that sends its output into the print job, where the spooler-side
// library captures it: the two job files hold the same records but for the
// version word, which names the road, and the creating program's name.
void PrintSample(LPCWSTR printer) {
  HDC dc = CreateDCW(u"WINSPOOL", printer, nullptr, nullptr);
  ASSERT_NE(dc, nullptr) << GetLastError();
  DOCINFOW info{sizeof(DOCINFOW), u"Both roads", nullptr, nullptr, 0};
  EXPECT_GT(StartDocW(dc, &info), 0) << GetLastError();
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(200, 0, 0));
  constexpr int kPictureWidth = 64, kPictureHeight = 40;
  BITMAPINFO pictureInfo{};
  pictureInfo.bmiHeader = {sizeof(BITMAPINFOHEADER), kPictureWidth, kPictureHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<BYTE> picture(static_cast<size_t>(kPictureWidth) * 3 * kPictureHeight);
  // More colours than a palette holds.
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      BYTE* pixel = &picture[(static_cast<size_t>(y) * kPictureWidth + x) * 3];
      pixel[0] = static_cast<BYTE>(x * 4);
      pixel[1] = static_cast<BYTE>(y * 6);
      pixel[2] = static_cast<BYTE>(x * y);
    }
  }
  for (int page = 0; page < 2; ++page) {
    EXPECT_GT(StartPage(dc), 0);
    const RECT band = {100, 100 + page * 50, 300, 200 + page * 50};
    EXPECT_TRUE(::FillRect(dc, &band, blue));
    HGDIOBJ old = SelectObject(dc, hatch);
    EXPECT_TRUE(Ellipse(dc, 400, 400, 900, 700 + page * 10));
    SelectObject(dc, old);
    EXPECT_TRUE(MoveToEx(dc, 50, 50, nullptr));
    EXPECT_TRUE(LineTo(dc, 1200, 900));
    DrawZigzag(dc, page);
    // A true-colour picture, recorded as JPEG, whose size goes as a fix-up.
    EXPECT_EQ(StretchDIBits(dc, 200, 1300, 3 * kPictureWidth, 3 * kPictureHeight, 0, 0, kPictureWidth, kPictureHeight,
                            picture.data(), &pictureInfo, DIB_RGB_COLORS, SRCCOPY),
              kPictureHeight);
    EXPECT_GT(EndPage(dc), 0);
  }
  EXPECT_GT(EndDoc(dc), 0) << GetLastError();
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(blue);
  DeleteObject(hatch);
}

constexpr char16_t kKernelPrinter[] = u"Vellum PDF Job Data";

void InstallKernelPrinter() {
  vqxtest::InstallPrinterOnModule(kKernelPrinter, u"Vellum PDF Job Data Driver", u"vqxgrafk.dll");
}

// A printer of the driver into the print job whose spooler keeps the job's
// data as it came: its first bytes are the pre-file header with the job
// DEVMODE, then the record stream, whose offsets and object ids count from
// its magic, ending with its fix-up lists and end record.
TEST_F(PrintThroughGdiTest, TheJobDataOfTheDriverIntoThePrintJobIsThePreFileHeaderThenTheStream) {
  InstallKernelPrinter();
  ASSERT_EQ(platform::ddi::LivePoolBlocks(kDriverPoolTag), 0u);
  HDC dc = CreateDCW(u"WINSPOOL", kKernelPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr) << GetLastError();
  DOCINFOW info{sizeof(DOCINFOW), u"Job data", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0) << GetLastError();
  EXPECT_GT(platform::ddi::LivePoolBlocks(kDriverPoolTag), 0u) << "the document's buffers are the engine's";
  ASSERT_GT(StartPage(dc), 0);
  // A pattern brush in the first drawing call: its record follows
  // OpStartPage at stream offset 16 and the fill names it by that offset.
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0));
  const RECT box = {100, 100, 600, 400};
  EXPECT_TRUE(::FillRect(dc, &box, hatch));
  DrawZigzag(dc, 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0) << GetLastError();
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(platform::ddi::LivePoolBlocks(kDriverPoolTag), 0u) << "every block goes back with the device";
  DeleteObject(hatch);
  EXPECT_TRUE(Dispatcher().Requests().empty()) << "no dispatcher on this road";
  EXPECT_TRUE(SpoolerHasJob(job, kKernelPrinter)) << "the spooler side cancels the job, not the driver";

  std::ifstream in(platform::spooler::SpoolFileHostPath(static_cast<DWORD>(job)), std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(data.size(), 900u);
  EXPECT_EQ(LoadLittleEndian32(data.data()), 848u);
  EXPECT_EQ(LoadLittleEndian32(data.data() + 4), 1u);
  DEVMODEW dm;
  std::memcpy(&dm, data.data() + 8, sizeof dm);
  EXPECT_EQ(std::u16string(dm.dmDeviceName), kKernelPrinter);
  EXPECT_EQ(dm.dmSize, 220);
  EXPECT_EQ(dm.dmDriverExtra, 620);
  EXPECT_EQ(dm.dmPaperSize, DMPAPER_LETTER) << "no DefaultPaperSize among the printer data";
  EXPECT_EQ(LoadLittleEndian16(data.data() + 8 + 220), 0x5156) << "the private part's signature";
  EXPECT_EQ(LoadLittleEndian16(data.data() + 8 + 222), 5) << "its layout version";
  EXPECT_EQ(data[8 + 224], 0) << "no creating program";

  const std::vector<uint8_t> stream(data.begin() + 848, data.end());
  EXPECT_EQ(std::memcmp(stream.data(), "QUIL", 4), 0);
  EXPECT_EQ(stream[4], OpVersion);
  EXPECT_EQ(stream[5], 6);
  EXPECT_EQ(LoadLittleEndian32(data.data() + 854), 0x8000000Cu);
  EXPECT_EQ(LoadLittleEndian16(data.data() + 858), 320);
  // Listed only up to the compressed path, whose sizes are still 0 here.
  const std::vector<vqxtest::ListedRecord> records = vqxtest::ListRecords(stream);
  ASSERT_GE(records.size(), 4u);
  EXPECT_EQ(records[1].opcode, OpStartDoc);
  EXPECT_EQ(records[2].opcode, OpStartPage);
  EXPECT_EQ(records[3].opcode, OpBrush);
  EXPECT_EQ(records[3].offset, 16u);
  const BYTE brushId[4] = {0x10, 0x00, 0x00, 0x20};
  EXPECT_NE(std::search(stream.begin() + 16, stream.end(), std::begin(brushId), std::end(brushId)), stream.end())
      << "the fill names the brush by its stream offset";

  // The end record names the trailer's stream offset; right before it, one
  // fix-up list whose pairs point into the stream ahead of the trailer.
  const size_t end = stream.size() - 6;
  ASSERT_EQ(stream[end], OpTrailerEnd);
  ASSERT_EQ(stream[end + 1], 4);
  const DWORD trailer = LoadLittleEndian32(&stream[end + 2]);
  ASSERT_LT(trailer, end);
  EXPECT_EQ(stream[trailer - 4], OpEndDoc);
  EXPECT_EQ(stream[trailer], OpToc) << "the trailer starts with the table of contents";
  size_t pairs = 0;
  for (size_t n = 1; n <= 31 && pairs == 0; ++n) {
    const size_t at = end - 2 - 8 * n;
    if (stream[at] == OpFixups && stream[at + 1] == 8 * n) pairs = n;
  }
  ASSERT_NE(pairs, 0u) << "a fix-up list before the end record";
  for (size_t i = 0; i < pairs; ++i) {
    const DWORD offset = LoadLittleEndian32(&stream[end - 8 * pairs + 8 * i]);
    EXPECT_LT(offset + 4, trailer);
    EXPECT_EQ(LoadLittleEndian32(&stream[offset]), 0u) << "the size field waits for its fix-up";
  }
}

TEST_F(PrintThroughGdiTest, ADocumentPrintedIntoThePrintJobBecomesTheSameRecords) {
  InstallKernelPrinter();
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
  std::vector<vqxtest::ListedRecord> expected = vqxtest::ListRecords(userRoad);
  // The job DEVMODE of the road into the print job names no creating
  // program (its process is the spooler's).
  const auto module = std::find_if(expected.begin(), expected.end(),
                                   [](const vqxtest::ListedRecord& r) { return r.opcode == OpModuleName; });
  ASSERT_NE(module, expected.end());
  expected.erase(module);
  bool ended = false;
  const std::vector<vqxtest::ListedRecord> got = vqxtest::ListRecords(jobRoad, &ended);
  EXPECT_TRUE(ended) << "no fix-up list is left behind";
  ASSERT_EQ(expected.size(), got.size());
  EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](const vqxtest::ListedRecord& r) {
    return r.codec != 0;
  })) << "a compressed record";
  EXPECT_EQ(std::count_if(expected.begin(), expected.end(),
                          [](const vqxtest::ListedRecord& r) { return r.opcode == OpJpeg; }),
            2)
      << "a JPEG image on each page";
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
