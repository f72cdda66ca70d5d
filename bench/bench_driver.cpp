// The printer graphics driver recording a job, against its limit: 1,000
// Letter pages of 200 solid rectangles each (every rectangle another, in
// one colour), recorded into a job file by the driver, against the
// spool-file builder of the tests writing the same records (OpStartPage,
// one OpDrawState with the brush colour, 200 OpFillRect, OpEndPage a page,
// then the trailer) in memory and the file in one write. The goal: at most
// 1.5 times the limit's time.
//
// The figure is the whole road an application's drawing takes: a printer DC
// of the GDI stand-in on a printer whose driver file is vqxgraf1, StartDoc,
// per page StartPage, FillRect with a solid brush per rectangle and
// EndPage, then EndDoc, the engine turning each call into the driver's hook
// (DrvBitBlt without a source, ROP4 0xF0F0) and the driver loaded as a
// module, with a dispatcher in the same process taking the job file the
// driver names in its end record. The driver alone, called at its entry
// points as the engine calls it, is shown beside it. Rounds alternate the sides; each gives its own ratio,
// and the median is the figure. The files are checked to hold the same
// number of fill records, and the printer DC to write the same file every
// round; the hashes of its file and the driver's own are printed, so that
// a faster road can be shown to write the same bytes.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchMachine.h"
#include "bench/BenchPrinter.h"
#include "bench/BenchSummary.h"
#include "driver/graphics/DriverPdev.h"
#include "platform/ddi/printer_dc.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/objects.h"
#include "platform/kernel/files.h"
#include "platform/spooler/spooler_model.h"
#include "platform/spooler/winspool.h"
#include "support/base/ProductInfo.h"
#include "testing/FakeDispatcher.h"
#include "testing/SpoolBuilder.h"

namespace {

constexpr int kPages = 1000;
constexpr int kRectsPerPage = 200;
constexpr int kRounds = 7;
constexpr double kGoal = 1.5;
constexpr ULONG kRedSolid = 0x0000FF;
constexpr char kDriverJob[] = "C:\\Jobs\\driver.vqx";
constexpr char kBuilderJob[] = "C:\\Jobs\\builder.vqx";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

RECTL RectOf(int page, int i) {
  const LONG x = 20 + (i % 20) * 110 + page % 7, y = 30 + (i / 20) * 280;
  return {x, y, x + 90, y + 200};
}

// The driver's side; false when a call failed.
bool RecordThroughDriver() {
  DEVMODEW dm = {};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPaperSize = 1;
  GDIINFO gdi;
  DEVINFO dev;
  DHPDEV handle = DrvEnablePDEV(&dm, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof dev, &dev,
                                nullptr, const_cast<LPWSTR>(u"Vellum PDF"), nullptr);
  if (handle == nullptr) return false;
  SURFOBJ surface = {};
  surface.dhpdev = handle;
  surface.iType = STYPE_DEVICE;
  BRUSHOBJ brush = {};
  brush.iSolidColor = kRedSolid;
  bool ok = DrvStartDoc(&surface, const_cast<LPWSTR>(u"Bench"), 1) != FALSE;
  for (int page = 0; ok && page < kPages; ++page) {
    ok = DrvStartPage(&surface) != FALSE;
    for (int i = 0; ok && i < kRectsPerPage; ++i) {
      RECTL rect = RectOf(page, i);
      ok = DrvBitBlt(&surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &brush, nullptr, 0xF0F0);
    }
    ok = ok && DrvSendPage(&surface);
  }
  ok = DrvEndDoc(&surface, 0) && ok;
  DrvDisablePDEV(handle);
  return ok;
}

// The whole road: GDI calls on a printer DC.
bool RecordThroughGdi() {
  HDC dc = CreateDCW(u"WINSPOOL", bench::kVirtualPrinter, nullptr, nullptr);
  if (dc == nullptr) return false;
  HBRUSH red = CreateSolidBrush(kRedSolid);
  DOCINFOW info{sizeof(DOCINFOW), u"Bench", nullptr, nullptr, 0};
  bool ok = StartDocW(dc, &info) > 0;
  for (int page = 0; ok && page < kPages; ++page) {
    ok = StartPage(dc) > 0;
    for (int i = 0; ok && i < kRectsPerPage; ++i) {
      const RECTL r = RectOf(page, i);
      const RECT rect = {r.left, r.top, r.right, r.bottom};
      ok = FillRect(dc, &rect, red) != 0;
    }
    ok = ok && EndPage(dc) > 0;
  }
  ok = EndDoc(dc) > 0 && ok;
  DeleteDC(dc);
  DeleteObject(red);
  return ok;
}

// The limit's side: the same records by the builder, the file in one write.
bool RecordThroughBuilder(size_t* size) {
  fixtures::JobOptions options;
  fixtures::SpoolBuilder builder(options);
  builder.StartDoc();
  fixtures::DrawStateFields brush;
  brush.mask = 0x0008;
  brush.fillBrush = 0x40000000 | kRedSolid;
  fixtures::PageSetup setup;
  setup.pageRect = {75, 75, 2475, 3225};
  for (int page = 0; page < kPages; ++page) {
    builder.StartPage(setup);
    builder.DrawState(brush);
    fixtures::Rect16 content = fixtures::kNoContent;
    for (int i = 0; i < kRectsPerPage; ++i) {
      const RECTL r = RectOf(page, i);
      const fixtures::Rect16 rect = {static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                                     static_cast<int16_t>(r.right), static_cast<int16_t>(r.bottom)};
      builder.FillRect(0xF0, rect);
      content = {std::min(content.left, rect.left), std::min(content.top, rect.top),
                 std::max(content.right, rect.right), std::max(content.bottom, rect.bottom)};
    }
    builder.EndPage(content);
  }
  builder.EndDoc();
  fixtures::TrailerContents trailer;
  trailer.jobName = "Bench";
  const fixtures::Bytes file = builder.Finish(trailer);
  *size = file.size();
  HANDLE out = CreateFileA(kBuilderJob, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(out, file.data(), static_cast<DWORD>(file.size()), &written, nullptr);
  CloseHandle(out);
  return ok && written == file.size();
}

// FNV-1a over a file's bytes: the job files are printed as hashes, so a
// change that makes the road faster can be shown to write the same files.
uint64_t HashOf(const std::vector<BYTE>& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const BYTE byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

// The fill records of a job file (a walk of its record headers), its size
// and the hash of its bytes.
size_t CountFills(const char* path, size_t* fileSize = nullptr, uint64_t* fileHash = nullptr) {
  HANDLE in = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return 0;
  const DWORD size = GetFileSize(in, nullptr);
  std::vector<BYTE> file(size);
  DWORD got = 0;
  const BOOL read = ReadFile(in, file.data(), size, &got, nullptr);
  CloseHandle(in);
  if (!read || got != size) return 0;
  if (fileSize != nullptr) *fileSize = size;
  if (fileHash != nullptr) *fileHash = HashOf(file);
  size_t fills = 0;
  for (size_t at = 4; size - at >= 2;) {
    size_t head = 2, length = file[at + 1];
    if (length == 254) {
      length = file[at + 2] | file[at + 3] << 8;
      head = 4;
    } else if (length == 255) {
      std::memcpy(&length, &file[at + 3], 4);
      length &= 0xFFFFFFFF;
      head = file[at + 2] != 0 ? 11 : 7;
    }
    fills += file[at] == OpFillRect;
    at += head + length;
  }
  return fills;
}

}  // namespace

int main() {
  bench::BenchMachine machine("driver");
  if (!machine.Ok()) return 1;
  if (!CreateDirectoryA("C:\\Jobs", nullptr)) return 1;
  if (!bench::InstallVirtualPrinter()) {
    std::fprintf(stderr, "the printer could not be installed\n");
    return 1;
  }
  // The dispatcher names no job file: the driver writes each job into a new
  // file of its own in the temporary folder and names it in its end record,
  // from where it is moved to the job's place, untimed.
  vqxtest::FakeDispatcherOptions options;
  options.noJobFile = true;
  vqxtest::FakeDispatcher dispatcher(options);
  const auto placeJob = [&] {
    const std::string ended = dispatcher.EndedFile();
    return !ended.empty() && MoveFileExA(ended.c_str(), kDriverJob, MOVEFILE_REPLACE_EXISTING) != 0;
  };

  std::vector<double> ratios;
  double gdiBest = 1e9, driverBest = 1e9, builderBest = 1e9;
  size_t builderSize = 0;
  size_t gdiFills = 0, gdiSize = 0;
  uint64_t gdiHash = 0;
  bool sameEveryRound = true;
  for (int round = 0; round < kRounds; ++round) {
    const auto gdiStart = Clock::now();
    const bool printed = RecordThroughGdi();
    const double gdi = Seconds(gdiStart);
    if (!printed || !placeJob()) {
      std::fprintf(stderr, "printing through the printer DC failed\n");
      return 1;
    }
    uint64_t hash = 0;
    gdiFills = CountFills(kDriverJob, &gdiSize, &hash);
    sameEveryRound = sameEveryRound && (round == 0 || hash == gdiHash);
    gdiHash = hash;
    const auto driverStart = Clock::now();
    const bool recorded = RecordThroughDriver();
    const double driver = Seconds(driverStart);
    if (!recorded || !placeJob()) {
      std::fprintf(stderr, "the driver failed to record the job\n");
      return 1;
    }
    const auto builderStart = Clock::now();
    if (!RecordThroughBuilder(&builderSize)) {
      std::fprintf(stderr, "the builder's file could not be written\n");
      return 1;
    }
    const double builder = Seconds(builderStart);
    gdiBest = std::min(gdiBest, gdi);
    driverBest = std::min(driverBest, driver);
    builderBest = std::min(builderBest, builder);
    ratios.push_back(gdi / builder);
  }
  uint64_t driverHash = 0;
  const size_t driverFills = CountFills(kDriverJob, nullptr, &driverHash);
  const size_t builderFills = CountFills(kBuilderJob);
  const size_t expected = static_cast<size_t>(kPages) * kRectsPerPage;
  if (gdiFills != expected || driverFills != expected || builderFills != expected) {
    std::fprintf(stderr, "fill records: printer DC %zu, driver %zu, builder %zu\n", gdiFills, driverFills,
                 builderFills);
    return 1;
  }
  if (!sameEveryRound) {
    std::fprintf(stderr, "the printer DC wrote different job files in different rounds\n");
    return 1;
  }
  std::sort(ratios.begin(), ratios.end());
  const double median = ratios[ratios.size() / 2];
  std::printf(
      "%d pages of %d rectangles (%zu fill records; files of %zu bytes through the printer DC, %zu by the "
      "builder)\n",
      kPages, kRectsPerPage, expected, gdiSize, builderSize);
  std::printf("job files, FNV-1a: through the printer DC %016llx, the driver alone %016llx\n",
              static_cast<unsigned long long>(gdiHash), static_cast<unsigned long long>(driverHash));
  std::printf(
      "printer DC, engine and driver: best %.3f s; the driver alone at its entry points: best %.3f s "
      "(%.2fx); builder: best %.3f s\n",
      gdiBest, driverBest, driverBest / builderBest, builderBest);
  return bench::Summary("bench_driver", bench::Times(median) + " the builder's time", bench::Times(kGoal) + " at most",
                        median <= kGoal);
}
