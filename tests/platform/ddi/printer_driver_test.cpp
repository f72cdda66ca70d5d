// A program printing through a printer DC: the driver module named by the
// spooler is loaded and driven, and what it is handed (devices, documents,
// paths, clips, brushes, colours, images, glyphs and fonts) is what the
// program drew.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/base/error.h"
#include "platform/ddi/internal/engine_path.h"
#include "platform/ddi/internal/engine_string.h"
#include "platform/ddi/printer_dc.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/png.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text_extent.h"
#include "platform/gdi/text_metrics.h"
#include "platform/gdi/text_out.h"
#include "platform/kernel/module.h"
#include "platform/spooler/winspool.h"
#include "tests/common/machine_fixture.h"
#include "tests/fixtures/SpoolerSetup.h"
#include "tests/platform/ddi/recording_driver.h"

// Found by argument lookup, so beside the types.
static bool operator==(const POINTFIX& a, const POINTFIX& b) { return a.x == b.x && a.y == b.y; }
static bool operator==(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace vqxtest {
namespace {

// The name the fixture installs the printer under; CreateDCW and OpenPrinterW must use the same
// one.
constexpr char16_t kPrinter[] = u"Recorder";

// Whole pixels as the 28.4 fixed-point values found in driver paths: Fix(10, 10) holds 160 in both
// members.
POINTFIX Fix(LONG x, LONG y) { return POINTFIX{LTOFX(x), LTOFX(y)}; }

// Runs a test against a driver module that records the calls it gets. The fixture loads the module
// itself, fetches a pointer to the module's state and installs a printer on it. Tests then draw
// through ordinary GDI calls, set driver_->config to change the driver's behaviour, and compare
// driver_->calls with what was drawn.
class PrinterDriverTest : public MachineTest {
 protected:
  void SetUp() override {
    // The base comes first, since the printer is installed on the machine it sets up.
    MachineTest::SetUp();
    // This reference keeps the module and its state loaded for the whole test, even when the
    // engine lets go of its own reference with a DC. The printer is installed under the same
    // module name, so both sides see one state.
    module_ = LoadLibraryW(u"vqxtestdrv.dll");
    ASSERT_NE(nullptr, module_) << GetLastError();
    // The state is looked up in the loaded module, because a copy linked into the test would not
    // be the one the driver writes to. decltype only borrows the declared signature.
    auto state = reinterpret_cast<decltype(&::RecordingDriverState)>(GetProcAddress(module_, "RecordingDriverState"));
    ASSERT_NE(nullptr, state);
    driver_ = state();
    driver_->Reset();
    InstallPrinterOnModule(kPrinter, u"Recording Driver", u"vqxtestdrv.dll");
  }
  void TearDown() override {
    // Both limits are static settings that some tests change. Restoring them here also covers a
    // test that stopped early at an ASSERT.
    platform::ddi::EnginePath::SetChunkLimit(platform::ddi::EnginePath::kDefaultChunkLimit);
    platform::ddi::EngineString::SetEnumBatch(0);
    // TearDown also runs after a failed SetUp, in which case the module may never have been
    // loaded.
    if (module_) FreeLibrary(module_);
    MachineTest::TearDown();
  }

  // Passes no DEVMODE, so the DC starts with the printer's defaults. The caller deletes the DC.
  HDC Create() { return CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr); }
  // A DC with a document and a page open, the driver's record cleared.
  HDC OpenPage() {
    // ASSERT macros need a void function, so failures here are recorded with EXPECT and the DC is
    // returned anyway.
    HDC dc = Create();
    EXPECT_NE(nullptr, dc);
    DOCINFOW info{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    EXPECT_GT(StartPage(dc), 0);
    // Dropping the calls made so far lets Only() find one drawing call without counting the
    // set-up.
    driver_->calls.clear();
    return dc;
  }
  // Expects exactly one recorded call of this index and returns it. With none, an empty record is
  // returned, so the caller still has something to read. The reference is to last_, which the next
  // Only() overwrites; take a copy to keep a record longer than that.
  const RecordedCall& Only(ULONG index) {
    auto calls = driver_->Of(index);
    EXPECT_EQ(1u, calls.size()) << "calls of " << index;
    static RecordedCall none;
    last_ = calls.empty() ? none : calls[0];
    return last_;
  }

  HMODULE module_ = nullptr;
  // Points into the module, so it must not be used after FreeLibrary.
  RecordingDriverState* driver_ = nullptr;
  RecordedCall last_;
};

TEST_F(PrinterDriverTest, DocumentLifeReachesTheDriverInOrder) {
  HDC dc = Create();
  ASSERT_NE(nullptr, dc) << GetLastError();
  // The driver is enabled first, then its device, and last the surface that belongs to the device.
  // CreateDCW alone has to cause all four calls.
  EXPECT_EQ(
      (std::vector<ULONG>{kDrvEnableDriverCall, INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV, INDEX_DrvEnableSurface}),
      driver_->Sequence());
  EXPECT_EQ(kPrinter, driver_->calls[1].name);
  // The DC's page is the driver's: letter at 300 dpi less quarter-inch margins.
  EXPECT_EQ(300, GetDeviceCaps(dc, LOGPIXELSX));
  // Letter paper is 8.5 by 11 inches: 2550 by 3300 dots at 300 dpi. Two margins of 75 dots leave
  // 2400 by 3150.
  EXPECT_EQ(2550 - 150, GetDeviceCaps(dc, HORZRES));
  EXPECT_EQ(3300 - 150, GetDeviceCaps(dc, VERTRES));
  EXPECT_EQ(75, GetDeviceCaps(dc, PHYSICALOFFSETX));

  driver_->calls.clear();
  DOCINFOW info{sizeof(DOCINFOW), u"Quarterly report", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0) << GetLastError();
  // Two pages, to show that the start and send calls repeat per page while the document calls come
  // once.
  for (int page = 0; page < 2; ++page) {
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
  }
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_EQ((std::vector<ULONG>{INDEX_DrvStartDoc, INDEX_DrvStartPage, INDEX_DrvSendPage, INDEX_DrvStartPage,
                                INDEX_DrvSendPage, INDEX_DrvEndDoc}),
            driver_->Sequence());
  const RecordedCall& start = driver_->calls[0];
  EXPECT_EQ(u"Quarterly report", start.name);
  // The driver is told the same job number that StartDocW returned, and the spooler is asked about
  // that number below.
  EXPECT_EQ(static_cast<DWORD>(job), start.job);
  EXPECT_EQ(1u, start.flags) << "the surface carries the driver's device";
  // Zero marks a normal end; an aborted document carries ED_ABORTDOC here.
  EXPECT_EQ(0u, driver_->calls.back().flags);
  // The spooler's job is the document's.
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));
  BYTE buffer[2048];
  DWORD needed = 0;
  // The strings of a JOB_INFO are stored in the same buffer behind the structure, so it must be
  // larger than the structure and outlive the use of pDocument.
  ASSERT_TRUE(GetJobW(printer, static_cast<DWORD>(job), 1, buffer, sizeof buffer, &needed)) << GetLastError();
  EXPECT_EQ(std::u16string(u"Quarterly report"), reinterpret_cast<JOB_INFO_1W*>(buffer)->pDocument);
  ClosePrinter(printer);

  driver_->calls.clear();
  EXPECT_TRUE(DeleteDC(dc));
  // Disabling runs in the reverse order of enabling: surface, device, driver. No DrvEndDoc
  // appears, as the document was already finished.
  EXPECT_EQ((std::vector<ULONG>{INDEX_DrvDisableSurface, INDEX_DrvDisablePDEV, INDEX_DrvDisableDriver}),
            driver_->Sequence());
}

// A driver that cannot write files sends its output into the print job
// through the engine; the job holds those bytes and the document's start is
// what opened it.
TEST_F(PrinterDriverTest, EngWritePrinterAppendsToTheDocumentsJob) {
  // The driver sends this text while handling DrvStartDoc: 848 bytes plus 4 make the 852 expected
  // from both the driver and the spooler.
  driver_->config.startDocData = std::string(848, '\x50') + "QUIL";
  HDC dc = Create();
  ASSERT_NE(nullptr, dc) << GetLastError();
  DOCINFOW info{sizeof(DOCINFOW), u"Kernel road", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0) << GetLastError();
  // Taken by value, so the record stays as it is whatever is recorded later.
  const RecordedCall start = Only(INDEX_DrvStartDoc);
  EXPECT_TRUE(start.writeResult) << start.writeError;
  EXPECT_EQ(852u, start.written);
  ASSERT_GT(EndDoc(dc), 0);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));
  BYTE buffer[4096];
  DWORD needed = 0;
  ASSERT_TRUE(GetJobW(printer, static_cast<DWORD>(job), 2, buffer, sizeof buffer, &needed)) << GetLastError();
  // Level 2 is requested because JOB_INFO_1 has no size member.
  EXPECT_EQ(852u, reinterpret_cast<JOB_INFO_2W*>(buffer)->Size);

  // Outside a document there is no job to write into.
  DWORD written = 7;
  char byte = 0;
  // This handle was just opened to query the job and has no document started on it, which is why
  // the write is refused.
  EXPECT_FALSE(EngWritePrinter(printer, &byte, 1, &written));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SPL_NO_STARTDOC), GetLastError());
  EXPECT_EQ(0u, written);
  ClosePrinter(printer);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(PrinterDriverTest, PagesOutOfOrderAndAbortedDocuments) {
  HDC dc = Create();
  ASSERT_NE(nullptr, dc);
  driver_->calls.clear();
  // Without a document these calls are refused before the driver hears of them, so its record
  // stays empty.
  EXPECT_EQ(SP_ERROR, StartPage(dc));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(SP_ERROR, EndDoc(dc));
  EXPECT_TRUE(driver_->calls.empty());

  // EndDoc sends a page left open.
  DOCINFOW info{sizeof(DOCINFOW), u"Open page", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  EXPECT_EQ(SP_ERROR, StartDocW(dc, &info)) << "one document at a time";
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  // The sequence also shows that the refused second StartDocW never reached the driver, and that
  // DrvSendPage came from EndDoc, as EndPage was not called.
  EXPECT_EQ((std::vector<ULONG>{INDEX_DrvStartDoc, INDEX_DrvStartPage, INDEX_DrvSendPage, INDEX_DrvEndDoc}),
            driver_->Sequence());

  // AbortDoc drops the open page and ends the document as aborted; so does
  // deleting a DC in the middle of a document.
  driver_->calls.clear();
  // A DC can start another document once the previous one has ended.
  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(AbortDoc(dc), 0);
  // There is no DrvSendPage here, unlike after EndDoc: the open page is discarded.
  EXPECT_EQ((std::vector<ULONG>{INDEX_DrvStartDoc, INDEX_DrvStartPage, INDEX_DrvEndDoc}), driver_->Sequence());
  EXPECT_EQ(static_cast<FLONG>(ED_ABORTDOC), driver_->calls.back().flags);
  ASSERT_GT(StartDocW(dc, &info), 0);
  // Cleared after StartDocW, so the first call recorded next is the one DeleteDC makes.
  driver_->calls.clear();
  EXPECT_TRUE(DeleteDC(dc));
  ASSERT_FALSE(driver_->calls.empty());
  EXPECT_EQ(static_cast<ULONG>(INDEX_DrvEndDoc), driver_->calls[0].index);
  EXPECT_EQ(static_cast<FLONG>(ED_ABORTDOC), driver_->calls[0].flags);
}

TEST_F(PrinterDriverTest, ResetDcMovesTheDocumentToANewDevice) {
  HDC dc = OpenPage();
  // The page is ended first, because the device is replaced between pages and not during one.
  ASSERT_GT(EndPage(dc), 0);
  DEVMODEW devMode{};
  devMode.dmSize = sizeof devMode;
  // Only the orientation is flagged, so the zeroes in the other members do not count as settings.
  devMode.dmFields = DM_ORIENTATION;
  devMode.dmOrientation = DMORIENT_LANDSCAPE;
  driver_->calls.clear();
  // The DC handle stays the same although the device behind it is replaced.
  ASSERT_EQ(dc, ResetDCW(dc, &devMode)) << GetLastError();
  // The new device is complete, surface included, before DrvResetPDEV gets to carry over from the
  // old one. The old one is disabled last, so a refusal can still fall back on it.
  EXPECT_EQ((std::vector<ULONG>{INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV, INDEX_DrvEnableSurface, INDEX_DrvResetPDEV,
                                INDEX_DrvDisableSurface, INDEX_DrvDisablePDEV}),
            driver_->Sequence());
  // Landscape turns the page, so the long side is now the width: 3300 - 150 = 3150.
  EXPECT_EQ(3300 - 150, GetDeviceCaps(dc, HORZRES)) << "the new device's page";
  driver_->calls.clear();
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  // No second DrvStartDoc: the document goes on and ends on the new device.
  EXPECT_EQ((std::vector<ULONG>{INDEX_DrvStartPage, INDEX_DrvSendPage, INDEX_DrvEndDoc}), driver_->Sequence());

  // A driver that refuses the reset leaves the DC on its old device.
  driver_->config.failIndex = INDEX_DrvResetPDEV;
  driver_->config.failError = ERROR_INVALID_DATA;
  devMode.dmOrientation = DMORIENT_PORTRAIT;
  EXPECT_EQ(nullptr, ResetDCW(dc, &devMode));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_DATA), GetLastError());
  EXPECT_EQ(3300 - 150, GetDeviceCaps(dc, HORZRES));
  EXPECT_TRUE(DeleteDC(dc));
}

// An entry point that fails makes its GDI call fail with the driver's error.
TEST_F(PrinterDriverTest, AFailingEntryPointFailsItsCall) {
  // Pairs a driver entry point that is made to fail with the GDI call that has to report it.
  struct Case {
    ULONG index;
    const char* call;
  };
  const Case cases[] = {
      {INDEX_DrvEnablePDEV, "CreateDC"}, {INDEX_DrvEnableSurface, "CreateDC"}, {INDEX_DrvStartDoc, "StartDoc"},
      {INDEX_DrvStartPage, "StartPage"}, {INDEX_DrvSendPage, "EndPage"},       {INDEX_DrvEndDoc, "EndDoc"},
      {INDEX_DrvStrokePath, "LineTo"},   {INDEX_DrvFillPath, "FillPath"},      {INDEX_DrvBitBlt, "PatBlt"},
      {INDEX_DrvTextOut, "TextOut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Clears the failure and the calls left by the previous case.
    driver_->Reset();
    driver_->config.failIndex = c.index;
    driver_->config.failError = ERROR_NOT_ENOUGH_MEMORY;
    // The error is zeroed, so one found later was set during this case.
    SetLastError(0);
    HDC dc = Create();
    const std::string call = c.call;
    // Creation can fail at two depths. If DrvEnablePDEV fails, no device exists and no disable is
    // due: 1 - 1 = 0. If DrvEnableSurface fails, the device is already there and has to be
    // disabled once.
    if (call == "CreateDC") {
      EXPECT_EQ(nullptr, dc);
      EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
      // Whatever was enabled is disabled again.
      EXPECT_EQ(driver_->Of(INDEX_DrvEnablePDEV).size() - (c.index == INDEX_DrvEnablePDEV ? 1 : 0),
                driver_->Of(INDEX_DrvDisablePDEV).size());
      continue;
    }
    ASSERT_NE(nullptr, dc);
    DOCINFOW info{sizeof(DOCINFOW), u"Doc", nullptr, nullptr, 0};
    const int started = StartDocW(dc, &info);
    if (call == "StartDoc") {
      EXPECT_EQ(SP_ERROR, started);
      EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
      EXPECT_EQ(SP_ERROR, StartPage(dc)) << "no document was started";
      EXPECT_TRUE(DeleteDC(dc));
      continue;
    }
    ASSERT_GT(started, 0);
    // Kept and not asserted, because in one case this is the call that should fail.
    const int page = StartPage(dc);
    // Starts as TRUE, so a case whose name matches no branch below fails the test instead of
    // passing unnoticed.
    BOOL result = TRUE;
    if (call == "StartPage") {
      result = page > 0;
    } else if (call == "EndPage") {
      result = EndPage(dc) > 0;
    } else if (call == "EndDoc") {
      result = EndDoc(dc) > 0;
    } else if (call == "LineTo") {
      result = LineTo(dc, 100, 100);
    } else if (call == "FillPath") {
      SelectObject(dc, GetStockObject(BLACK_BRUSH));
      // Between BeginPath and EndPath shapes are collected, not drawn, so the first fill the
      // driver sees is that of FillPath.
      BeginPath(dc);
      Rectangle(dc, 10, 10, 50, 50);
      EndPath(dc);
      result = FillPath(dc);
    } else if (call == "PatBlt") {
      result = PatBlt(dc, 0, 0, 10, 10, PATCOPY);
    } else if (call == "TextOut") {
      result = TextOutW(dc, 10, 10, u"A", 1);
    }
    EXPECT_FALSE(result);
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    // The DC must still close properly with its document open and the entry point still failing.
    EXPECT_TRUE(DeleteDC(dc));
  }
}

TEST_F(PrinterDriverTest, LinesReachTheDriverAsPathsInDeviceCoordinates) {
  HDC dc = OpenPage();
  HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 0, 255));
  SelectObject(dc, pen);
  const POINT points[] = {{10, 10}, {50, 10}, {50, 40}};
  ASSERT_TRUE(Polyline(dc, points, 3));
  const RecordedCall& line = Only(INDEX_DrvStrokePath);
  ASSERT_EQ(1u, line.path.flags.size());
  // The figure begins and ends in one record without PD_CLOSEFIGURE, so the polyline stays open.
  EXPECT_EQ(static_cast<FLONG>(PD_BEGINSUBPATH | PD_ENDSUBPATH), line.path.flags[0]);
  EXPECT_EQ((std::vector<POINTFIX>{Fix(10, 10), Fix(50, 10), Fix(50, 40)}), line.path.points[0]);
  // Compared for equality, so a path of straight lines must not carry the Bézier flag either.
  EXPECT_EQ(static_cast<FLONG>(PO_ALL_INTEGERS), line.path.fl);
  EXPECT_EQ(LTOFX(50), line.path.bounds.xRight);
  EXPECT_EQ(RGB(0, 0, 255), line.brush.solid);
  // A MIX holds two raster operations, one for the foreground and one for the background. The
  // default R2_COPYPEN is 13, so both bytes are 0x0D.
  EXPECT_EQ(static_cast<MIX>(0x0D0D), line.mix);
  EXPECT_EQ(0u, line.line.fl & LA_GEOMETRIC) << "a cosmetic pen";
  // Cosmetic widths use the integer member of the union; geometric ones use the float member e.
  EXPECT_EQ(1, line.line.elWidth.l);
  EXPECT_EQ(static_cast<BYTE>(DC_TRIVIAL), line.clip.complexity);

  // Curves are Bézier records; a figure of lines and curves is split by kind.
  driver_->calls.clear();
  SetROP2(dc, R2_XORPEN);
  BeginPath(dc);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 100, 0);
  const POINT curve[] = {{120, 0}, {120, 20}, {100, 20}};
  // The curve starts at the current point (100, 0), so three points are enough to describe it.
  PolyBezierTo(dc, curve, 3);
  CloseFigure(dc);
  EndPath(dc);
  SetPolyFillMode(dc, WINDING);
  SelectObject(dc, GetStockObject(GRAY_BRUSH));
  ASSERT_TRUE(FillPath(dc));
  const RecordedCall& fill = Only(INDEX_DrvFillPath);
  ASSERT_EQ(2u, fill.path.flags.size());
  EXPECT_EQ(static_cast<FLONG>(PD_BEGINSUBPATH), fill.path.flags[0]);
  EXPECT_EQ((std::vector<POINTFIX>{Fix(0, 0), Fix(100, 0)}), fill.path.points[0]);
  // The second record continues the figure: it has no PD_BEGINSUBPATH, and its three points do not
  // repeat (100, 0), where the line ended.
  EXPECT_EQ(static_cast<FLONG>(PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE), fill.path.flags[1]);
  EXPECT_EQ((std::vector<POINTFIX>{Fix(120, 0), Fix(120, 20), Fix(100, 20)}), fill.path.points[1]);
  EXPECT_TRUE(fill.path.fl & PO_BEZIERS);
  EXPECT_EQ(static_cast<FLONG>(FP_WINDINGMODE), fill.options);
  // R2_XORPEN is 7, in both bytes again.
  EXPECT_EQ(static_cast<MIX>(0x0707), fill.mix);
  EXPECT_EQ(RGB(128, 128, 128), fill.fill.solid);

  // A shape with pen and brush is one stroke-and-fill call.
  driver_->calls.clear();
  SetROP2(dc, R2_COPYPEN);
  // The blue pen and the grey brush are still selected, so outline and interior go out together.
  ASSERT_TRUE(Ellipse(dc, 200, 200, 300, 260));
  const RecordedCall& both = Only(INDEX_DrvStrokeAndFillPath);
  EXPECT_EQ(RGB(0, 0, 255), both.brush.solid);
  EXPECT_EQ(RGB(128, 128, 128), both.fill.solid);
  EXPECT_TRUE(both.path.fl & PO_BEZIERS) << "ellipses are curves, as the device allows";
  EXPECT_EQ(static_cast<FLONG>(FP_WINDINGMODE), both.options);
  EXPECT_TRUE(DeleteDC(dc));
  // The pen is deleted after the DC, since an object must not be deleted while selected.
  DeleteObject(pen);
}

TEST_F(PrinterDriverTest, LongSubPathsMayComeInPieces) {
  // At most four points a record, which cuts the ten points below into 4, 4 and 2. TearDown
  // restores the limit.
  platform::ddi::EnginePath::SetChunkLimit(4);
  HDC dc = OpenPage();
  std::vector<POINT> points;
  for (LONG i = 0; i < 10; ++i) points.push_back(POINT{i * 10, (i % 2) * 10});
  ASSERT_TRUE(Polyline(dc, points.data(), static_cast<int>(points.size())));
  const RecordedCall& line = Only(INDEX_DrvStrokePath);
  ASSERT_EQ(3u, line.path.flags.size());
  EXPECT_EQ(static_cast<FLONG>(PD_BEGINSUBPATH), line.path.flags[0]);
  // The middle piece neither begins nor ends the figure, so it has no flags at all.
  EXPECT_EQ(0u, line.path.flags[1]);
  EXPECT_EQ(static_cast<FLONG>(PD_ENDSUBPATH), line.path.flags[2]);
  std::vector<POINTFIX> joined;
  // Joining the pieces in order must give back the original points, which would fail if a piece
  // repeated the last point of the one before.
  for (const auto& piece : line.path.points) joined.insert(joined.end(), piece.begin(), piece.end());
  ASSERT_EQ(points.size(), joined.size()) << "no point repeated or lost between pieces";
  for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(Fix(points[i].x, points[i].y), joined[i]);

  // Bézier pieces hold whole curves: 1 + 3, then 3, then 3.
  driver_->calls.clear();
  // Ten points are a start and three curves of three points. The limit of 4 fits the start plus
  // one curve; a later piece holds 3, as a fourth point would split a curve.
  const POINT curves[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}};
  ASSERT_TRUE(PolyBezier(dc, curves, 10));
  const RecordedCall& bezier = Only(INDEX_DrvStrokePath);
  ASSERT_EQ(3u, bezier.path.points.size());
  EXPECT_EQ(4u, bezier.path.points[0].size());
  EXPECT_EQ(3u, bezier.path.points[1].size());
  EXPECT_EQ(3u, bezier.path.points[2].size());
  EXPECT_EQ(static_cast<FLONG>(PD_BEZIERS | PD_ENDSUBPATH), bezier.path.flags[2]);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(PrinterDriverTest, GeometricPensCarryTheirAttributesAndTransform) {
  HDC dc = OpenPage();
  LOGBRUSH brush{BS_SOLID, RGB(10, 20, 30), 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_MITER, 6, &brush, 0, nullptr);
  ASSERT_NE(nullptr, pen);
  SelectObject(dc, pen);
  SetMiterLimit(dc, 4.0f, nullptr);
  // World transforms are accepted in advanced graphics mode only, so this has to come before
  // SetWorldTransform.
  SetGraphicsMode(dc, GM_ADVANCED);
  // Maps x to 2x + 5 and y to 2y, so the line from (10, 10) to (100, 10) arrives as (25, 20) to
  // (205, 20).
  const XFORM twice{2, 0, 0, 2, 5, 0};
  ASSERT_TRUE(SetWorldTransform(dc, &twice));
  MoveToEx(dc, 10, 10, nullptr);
  ASSERT_TRUE(LineTo(dc, 100, 10));
  const RecordedCall& line = Only(INDEX_DrvStrokePath);
  EXPECT_EQ(static_cast<FLONG>(LA_GEOMETRIC | LA_STYLED), line.line.fl);
  // The points arrive transformed but the width does not: it stays at 6, and the driver gets the
  // transform to scale the pen itself.
  EXPECT_FLOAT_EQ(6.0f, line.line.elWidth.e) << "world units";
  EXPECT_EQ(static_cast<ULONG>(ENDCAP_BUTT), line.line.iEndCap);
  EXPECT_EQ(static_cast<ULONG>(JOIN_MITER), line.line.iJoin);
  EXPECT_FLOAT_EQ(4.0f, line.line.eMiterLimit);
  ASSERT_EQ(2u, line.style.size());
  EXPECT_FLOAT_EQ(18.0f, line.style[0].e);  // dash three widths, gap one
  EXPECT_FLOAT_EQ(6.0f, line.style[1].e);
  // A scale with an offset still counts as a scale; the offset shows in eDx.
  EXPECT_EQ(static_cast<ULONG>(GX_SCALE), line.xformKind);
  EXPECT_FLOAT_EQ(2.0f, line.xform.eM11);
  EXPECT_FLOAT_EQ(5.0f, line.xform.eDx);
  EXPECT_EQ(RGB(10, 20, 30), line.brush.solid);
  // The points themselves are in device coordinates.
  EXPECT_EQ((std::vector<POINTFIX>{Fix(25, 20), Fix(205, 20)}), line.path.points[0]);
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(pen);
}

// Cosmetic styles reach the driver in style units, whatever the device;
// the engine draws them as long as the device's style step makes a unit.
TEST_F(PrinterDriverTest, CosmeticStylesAreInStyleUnitsOfTheDevice) {
  // The lengths alternate between dash and gap, beginning with a dash: PS_DASH is 6 units on and 2
  // off.
  const struct {
    int style;
    std::vector<LONG> units;
  } styles[] = {{PS_DASH, {6, 2}}, {PS_DOT, {1, 1}}, {PS_DASHDOT, {3, 2, 1, 2}}, {PS_DASHDOTDOT, {3, 1, 1, 1, 1, 1}}};
  HDC dc = OpenPage();
  for (const auto& s : styles) {
    SCOPED_TRACE(s.style);
    driver_->calls.clear();
    HPEN pen = CreatePen(s.style, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 10, 10, nullptr);
    ASSERT_TRUE(LineTo(dc, 100, 10));
    // The DC is used again for the next style, so the pen has to be deselected before it can be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
    const RecordedCall& line = Only(INDEX_DrvStrokePath);
    EXPECT_EQ(static_cast<FLONG>(LA_STYLED), line.line.fl) << "cosmetic";
    std::vector<LONG> units;
    // Cosmetic style lengths are integers in the union; reading the float member would give
    // meaningless values.
    for (const FLOAT_LONG& e : line.style) units.push_back(e.l);
    EXPECT_EQ(s.units, units);
  }
  EXPECT_TRUE(DeleteDC(dc));

  // Two pixels a unit (a step of 1 in 2): dashes of 12, gaps of 4.
  driver_->Reset();
  // With no hooks and a bitmap for a surface, the engine draws the line itself and the result can
  // be read from the pixels.
  driver_->config.hooks = 0;
  driver_->config.bitmapSurface = true;
  driver_->config.styleStep[0] = driver_->config.styleStep[1] = 1;
  driver_->config.styleStep[2] = 2;
  dc = OpenPage();
  HPEN dash = CreatePen(PS_DASH, 1, RGB(255, 255, 255));
  SelectObject(dc, dash);
  MoveToEx(dc, 0, 20, nullptr);
  ASSERT_TRUE(LineTo(dc, 64, 20));
  const SURFOBJ* surface = driver_->lastSurface;
  ASSERT_NE(nullptr, surface);
  // Rows are found from pvScan0 with the signed lDelta, which works for either row order.
  const BYTE* row = static_cast<const BYTE*>(surface->pvScan0) + 20 * surface->lDelta;
  std::string drawn;
  // Pixels are three bytes wide and the pen is white, so looking at the first byte is enough.
  for (LONG x = 0; x < 64; ++x) drawn += row[3 * x] != 0 ? '#' : '.';
  const std::string period = "############....";
  // Dash and gap make 16 pixels, and the 64 pixels hold four periods. The end point of LineTo is
  // not drawn.
  EXPECT_EQ(period + period + period + period, drawn);
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(dash);
}

TEST_F(PrinterDriverTest, ClipsAreEnumeratedAsRectangles) {
  struct Case {
    const char* name;
    std::vector<RECT> clip;  // empty: none
    RECT shape;
    BYTE complexity;
    std::vector<RECTL> rects;
  };
  const LONG w = 2400, h = 3150;  // the printable page
  // A shape that fits on the page needs no clipping and is trivial; one that sticks out is clipped
  // to the page. A clip region is itself cut to the page: (2000, 3000, 3000, 4000) becomes (2000,
  // 3000, 2400, 3150).
  const std::vector<Case> cases = {
      {"no clip", {}, {10, 10, 50, 50}, DC_TRIVIAL, {}},
      {"no clip, drawing off the page", {}, {-20, 10, 50, 50}, DC_RECT, {{0, 0, w, h}}},
      {"one rectangle", {{100, 100, 200, 150}}, {10, 10, 500, 500}, DC_RECT, {{100, 100, 200, 150}}},
      {"clip beyond the page", {{2000, 3000, 3000, 4000}}, {10, 10, 50, 50}, DC_RECT, {{2000, 3000, w, h}}},
      {"four rectangles",
       {{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 20, 10, 30}, {20, 20, 30, 30}},
       {0, 0, 30, 30},
       DC_COMPLEX,
       {{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 20, 10, 30}, {20, 20, 30, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HDC dc = OpenPage();
    if (!c.clip.empty()) {
      // Starts as an empty region, and the loop adds the case's rectangles to it one at a time.
      HRGN region = CreateRectRgn(0, 0, 0, 0);
      for (const RECT& r : c.clip) {
        HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        CombineRgn(region, region, part, RGN_OR);
        DeleteObject(part);
      }
      // The DC takes a copy of the region, so the handle can be deleted at once.
      SelectClipRgn(dc, region);
      DeleteObject(region);
    }
    // Without a pen the rectangle is a pure fill and arrives as DrvFillPath, not as the combined
    // stroke-and-fill call.
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(Rectangle(dc, c.shape.left, c.shape.top, c.shape.right, c.shape.bottom));
    const RecordedCall& fill = Only(INDEX_DrvFillPath);
    EXPECT_EQ(c.complexity, fill.clip.complexity);
    EXPECT_EQ(c.rects, fill.clip.rects);
    if (c.rects.size() == 4) {
      EXPECT_EQ(2, fill.clip.batches) << "three rectangles a batch, then one";
      // The bounds enclose all four rectangles, including the gaps between them.
      EXPECT_TRUE(fill.clip.bounds == (RECTL{0, 0, 30, 30}));
    }
    EXPECT_TRUE(DeleteDC(dc));
  }
}

// A device keeps its clip object from call to call: each call must see the
// clip the DC has at that moment, however it changed since the last one.
TEST_F(PrinterDriverTest, EachFillSeesTheClipOfItsMoment) {
  const LONG w = 2400, h = 3150;  // the printable page
  HRGN two = CreateRectRgn(0, 0, 40, 40);
  HRGN second = CreateRectRgn(60, 0, 100, 40);
  CombineRgn(two, two, second, RGN_OR);
  DeleteObject(second);
  // Reaches past the corner of the page, so only 2380 to 2400 by 3100 to 3150 can be painted.
  HRGN beyond = CreateRectRgn(2380, 3100, 3000, 4000);
  // One change to the DC's clip and the fill that follows it. An empty rects list means that the
  // driver must not be called.
  struct Step {
    const char* name;
    std::function<void(HDC)> change;
    RECT fill;
    BYTE complexity;
    std::vector<RECTL> rects;
  };
  // The steps share one DC and build on each other, so their order matters. The expected clip is
  // the DC's clip cut to the fill: (20, 20, 30, 200) and the fill (10, 10, 50, 50) leave (20, 20,
  // 30, 50). Restoring brings that clip back after it was narrowed to (20, 20, 25, 25).
  const std::vector<Step> steps = {
      {"no clip", [](HDC) {}, {10, 10, 50, 50}, DC_RECT, {{10, 10, 50, 50}}},
      {"one rectangle",
       [](HDC dc) { IntersectClipRect(dc, 20, 20, 30, 200); },
       {10, 10, 50, 50},
       DC_RECT,
       {{20, 20, 30, 50}}},
      {"saved, then narrowed",
       [](HDC dc) { SaveDC(dc), IntersectClipRect(dc, 0, 0, 25, 25); },
       {10, 10, 50, 50},
       DC_RECT,
       {{20, 20, 25, 25}}},
      {"restored", [](HDC dc) { RestoreDC(dc, -1); }, {10, 10, 50, 50}, DC_RECT, {{20, 20, 30, 50}}},
      {"two rectangles",
       [two](HDC dc) { SelectClipRgn(dc, two); },
       {0, 0, 100, 40},
       DC_COMPLEX,
       {{0, 0, 40, 40}, {60, 0, 100, 40}}},
      {"one rectangle again",
       [beyond](HDC dc) { SelectClipRgn(dc, beyond); },
       {2300, 3000, 2500, 3200},
       DC_RECT,
       {{2380, 3100, w, h}}},
      {"clipped away", [](HDC dc) { IntersectClipRect(dc, 0, 0, 10, 10); }, {0, 0, 50, 50}, 0, {}},
      {"clip removed", [](HDC dc) { SelectClipRgn(dc, nullptr); }, {-5, 10, 50, 50}, DC_RECT, {{0, 10, 50, 50}}},
  };
  HDC dc = OpenPage();
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    driver_->calls.clear();
    step.change(dc);
    // Succeeds even in the step where nothing is left to paint.
    ASSERT_TRUE(FillRect(dc, &step.fill, black));
    if (step.rects.empty()) {
      EXPECT_TRUE(driver_->calls.empty());
      continue;
    }
    const RecordedCall& fill = Only(INDEX_DrvBitBlt);
    EXPECT_EQ(step.complexity, fill.clip.complexity);
    EXPECT_EQ(step.rects, fill.clip.rects);
    // Computes the smallest rectangle around the expected ones, which the clip's bounds must
    // match.
    RECTL bounds = step.rects[0];
    for (const RECTL& r : step.rects)
      bounds = RECTL{std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                     std::max(bounds.bottom, r.bottom)};
    EXPECT_TRUE(fill.clip.bounds == bounds);
  }
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(black);
  // The steps hold copies of the region handles, so the regions have to live until the loop is
  // done.
  DeleteObject(two);
  DeleteObject(beyond);
}

TEST_F(PrinterDriverTest, DrawingClippedAwayNeverReachesTheDriver) {
  HDC dc = OpenPage();
  IntersectClipRect(dc, 100, 100, 200, 200);
  // The two rectangles do not meet, so the clip is now empty.
  IntersectClipRect(dc, 300, 300, 400, 400);
  // Drawing into an empty clip counts as success for the program, although nothing is sent.
  ASSERT_TRUE(Rectangle(dc, 0, 0, 1000, 1000));
  ASSERT_TRUE(PatBlt(dc, 0, 0, 10, 10, BLACKNESS));
  EXPECT_TRUE(driver_->calls.empty());
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(PrinterDriverTest, FillsAreBlitsWithTheirBrush) {
  HDC dc = OpenPage();
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT rect{10, 20, 110, 70};
  ASSERT_TRUE(FillRect(dc, &rect, red));
  const RecordedCall& fill = Only(INDEX_DrvBitBlt);
  EXPECT_FALSE(fill.hasSource);
  // PATCOPY is raster operation 0xF0, repeated for foreground and background to form a ROP4.
  EXPECT_EQ(static_cast<ROP4>(0xF0F0), fill.rop);
  EXPECT_TRUE(fill.target == (RECTL{10, 20, 110, 70}));
  EXPECT_EQ(RGB(255, 0, 0), fill.fill.solid);

  // An operation without a pattern gets no brush.
  driver_->calls.clear();
  ASSERT_TRUE(PatBlt(dc, 0, 0, 5, 5, DSTINVERT));
  const RecordedCall& invert = Only(INDEX_DrvBitBlt);
  // DSTINVERT, 0x55, depends on the destination alone, which is why the brush is left out.
  EXPECT_EQ(static_cast<ROP4>(0x5555), invert.rop);
  EXPECT_FALSE(invert.fill.present);
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(red);
}

TEST_F(PrinterDriverTest, HatchAndPatternBrushesAreRealizedOncePerBrush) {
  HDC dc = OpenPage();
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
  // The background colour fills the space between hatch lines, so it becomes part of the realized
  // pattern.
  SetBkColor(dc, RGB(0, 255, 0));
  RECT rect{0, 0, 40, 40};
  ASSERT_TRUE(FillRect(dc, &rect, hatch));
  ASSERT_TRUE(FillRect(dc, &rect, hatch));
  auto fills = driver_->Of(INDEX_DrvBitBlt);
  ASSERT_EQ(2u, fills.size());
  // The count is taken after two fills with the same brush, so the second one must have used the
  // kept realization.
  EXPECT_EQ(1, driver_->brushRealizations) << "the realization stays with the brush";
  for (const RecordedCall& call : fills) {
    // All ones in the solid colour tells the driver to use the realization instead.
    EXPECT_EQ(0xFFFFFFFFu, call.fill.solid);
    ASSERT_TRUE(call.fill.realized);
  }
  const RealizedBrush& realized = fills[0].fill.realization;
  EXPECT_EQ(static_cast<ULONG>(HS_CROSS), realized.hatch);
  EXPECT_EQ(static_cast<ULONG>(BMF_1BPP), realized.format);
  EXPECT_EQ(8, realized.size.cx);
  // The hatch is a cell of 8 by 8 pixels stored row by row, so row 5, column 0 is at index 8 * 5 =
  // 40.
  ASSERT_EQ(64u, realized.colours.size());
  EXPECT_EQ(RGB(255, 0, 0), realized.colours[0]);          // on the cross
  EXPECT_EQ(RGB(255, 0, 0), realized.colours[8 * 5 + 0]);  // column 0
  EXPECT_EQ(RGB(0, 255, 0), realized.colours[8 * 3 + 3]);  // between its lines

  // A DIB pattern comes whole, top row first, with its own colours.
  struct {
    BITMAPINFOHEADER header;
    BYTE bits[2][8];  // two rows of two 24-bit pixels, bottom-up, padded
  } dib{};
  // Two 24-bit pixels take six bytes, padded to eight. Without a colour table the bits must
  // directly follow the header, as they do in this structure.
  dib.header = BITMAPINFOHEADER{40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const BYTE bottom[8] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0};     // blue, green
  const BYTE top[8] = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};  // red, white
  std::memcpy(dib.bits[0], bottom, 8);
  std::memcpy(dib.bits[1], top, 8);
  HBRUSH pattern = CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
  ASSERT_NE(nullptr, pattern);
  driver_->calls.clear();
  ASSERT_TRUE(FillRect(dc, &rect, pattern));
  const RecordedCall& call = Only(INDEX_DrvBitBlt);
  ASSERT_TRUE(call.fill.realized);
  // A value from HS_DDI_MAX up is no standard hatch, so the driver has to go by the pattern's
  // pixels.
  EXPECT_GE(call.fill.realization.hatch, static_cast<ULONG>(HS_DDI_MAX));
  EXPECT_EQ((std::vector<ULONG>{RGB(255, 0, 0), RGB(255, 255, 255), RGB(0, 0, 255), RGB(0, 255, 0)}),
            call.fill.realization.colours);
  EXPECT_EQ(2, driver_->brushRealizations);
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(hatch);
  DeleteObject(pattern);
}

// Realizations are kept per device: a brush made where a deleted one was,
// or one that paints otherwise now, must not get the old realization, and
// another device realizes a brush for itself.
TEST_F(PrinterDriverTest, KeptBrushesNeverPaintWithAnOldRealization) {
  HDC dc = OpenPage();
  RECT rect{0, 0, 40, 40};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  ASSERT_TRUE(FillRect(dc, &rect, red));
  // Each brush is deleted just before the next is made, so the new one may get the same handle. A
  // realization kept by handle alone would then paint in the old colour.
  DeleteObject(red);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  ASSERT_TRUE(FillRect(dc, &rect, blue));
  DeleteObject(blue);
  HBRUSH cross = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
  ASSERT_TRUE(FillRect(dc, &rect, cross));
  DeleteObject(cross);
  HBRUSH diagonal = CreateHatchBrush(HS_BDIAGONAL, RGB(255, 0, 0));
  ASSERT_TRUE(FillRect(dc, &rect, diagonal));
  // The brush is unchanged, but it would now paint green between its lines, so the kept
  // realization no longer fits.
  SetBkColor(dc, RGB(0, 255, 0));
  ASSERT_TRUE(FillRect(dc, &rect, diagonal));
  auto fills = driver_->Of(INDEX_DrvBitBlt);
  ASSERT_EQ(5u, fills.size());
  EXPECT_EQ(RGB(255, 0, 0), fills[0].fill.solid);
  EXPECT_EQ(RGB(0, 0, 255), fills[1].fill.solid);
  ASSERT_TRUE(fills[2].fill.realized && fills[3].fill.realized && fills[4].fill.realized);
  EXPECT_EQ(static_cast<ULONG>(HS_CROSS), fills[2].fill.realization.hatch);
  EXPECT_EQ(static_cast<ULONG>(HS_BDIAGONAL), fills[3].fill.realization.hatch);
  // Tells whether a colour occurs anywhere in the realized pattern, which avoids depending on the
  // exact course of the diagonal.
  const auto paints = [](const RecordedCall& call, COLORREF colour) {
    const std::vector<ULONG>& colours = call.fill.realization.colours;
    return std::find(colours.begin(), colours.end(), colour) != colours.end();
  };
  EXPECT_TRUE(paints(fills[3], RGB(255, 255, 255)) && !paints(fills[3], RGB(0, 255, 0))) << "the background before";
  EXPECT_TRUE(paints(fills[4], RGB(0, 255, 0)) && !paints(fills[4], RGB(255, 255, 255))) << "the background now";
  // One for the cross and two for the diagonal, on white and on green. Solid brushes need none.
  EXPECT_EQ(3, driver_->brushRealizations);

  // OpenPage clears the record, so just the two fills that follow are in it, the other device's
  // first.
  HDC other = OpenPage();
  ASSERT_TRUE(FillRect(other, &rect, diagonal));
  // The first device still has its realization on green, so this fill adds nothing to the count.
  ASSERT_TRUE(FillRect(dc, &rect, diagonal));
  EXPECT_EQ(4, driver_->brushRealizations) << "once more, for the other device only";
  fills = driver_->Of(INDEX_DrvBitBlt);
  ASSERT_EQ(2u, fills.size());
  ASSERT_TRUE(fills[0].fill.realized);
  EXPECT_EQ(static_cast<ULONG>(HS_BDIAGONAL), fills[0].fill.realization.hatch);
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(diagonal);
}

TEST_F(PrinterDriverTest, ImagesComeAsEngineBitmapsWithTheirColours) {
  HDC dc = OpenPage();
  // Header, colour table and rows lie in one block, as in a packed DIB.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
    DWORD rows[2];  // one-bit rows, bottom-up
  } dib{};
  dib.header = BITMAPINFOHEADER{40, 2, 2, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
  dib.colours[0] = RGBQUAD{0, 0, 0xFF, 0};     // red
  dib.colours[1] = RGBQUAD{0xFF, 0xFF, 0, 0};  // cyan
  dib.rows[0] = 0x40;                          // bottom row: 0 1
  dib.rows[1] = 0x80;                          // top row: 1 0
  const auto* info = reinterpret_cast<const BITMAPINFO*>(&dib);
  ASSERT_EQ(2, StretchDIBits(dc, 100, 100, 2, 2, 0, 0, 2, 2, dib.rows, info, DIB_RGB_COLORS, SRCCOPY));
  // Top row first, although the DIB stores it last: 0x80 gives the indices 1, 0 (cyan, red), and
  // 0x40 gives 0, 1 (red, cyan).
  const std::vector<ULONG> expected{RGB(0, 255, 255), RGB(255, 0, 0), RGB(255, 0, 0), RGB(0, 255, 255)};
  {
    // A plain copy at the same size goes to DrvCopyBits; changing the size or the raster operation
    // leads to the other two entry points below. Each record has its own block, because Only()
    // reuses its storage.
    const RecordedCall& copy = Only(INDEX_DrvCopyBits);
    EXPECT_TRUE(copy.target == (RECTL{100, 100, 102, 102}));
    EXPECT_EQ(static_cast<ULONG>(BMF_1BPP), copy.sourceFormat) << "the DIB in its own depth";
    EXPECT_EQ(expected, copy.sourceColours);
  }
  driver_->calls.clear();
  ASSERT_EQ(2, StretchDIBits(dc, 100, 100, 8, 6, 0, 0, 2, 2, dib.rows, info, DIB_RGB_COLORS, SRCCOPY));
  {
    const RecordedCall& stretch = Only(INDEX_DrvStretchBlt);
    EXPECT_TRUE(stretch.target == (RECTL{100, 100, 108, 106}));
    EXPECT_TRUE(stretch.source == (RECTL{0, 0, 2, 2}));
    EXPECT_EQ(expected, stretch.sourceColours);
  }
  driver_->calls.clear();
  ASSERT_EQ(2, StretchDIBits(dc, 100, 100, 2, 2, 0, 0, 2, 2, dib.rows, info, DIB_RGB_COLORS, SRCAND));
  {
    const RecordedCall& blit = Only(INDEX_DrvBitBlt);
    // SRCAND is raster operation 0x88, doubled as for the fills.
    EXPECT_EQ(static_cast<ROP4>(0x8888), blit.rop);
    EXPECT_EQ(expected, blit.sourceColours);
  }

  // An 8-bit DIB keeps its depth and translates through its colour table;
  // a part of it is taken from its rows counted from the top.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[3];
    BYTE rows[3][4];  // bottom-up
  } grey{};
  grey.header = BITMAPINFOHEADER{40, 3, 3, 1, 8, BI_RGB, 0, 0, 0, 3, 0};
  grey.colours[0] = RGBQUAD{0, 0, 0, 0};
  grey.colours[1] = RGBQUAD{0x80, 0x80, 0x80, 0};
  grey.colours[2] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
  // From the top the image reads 2 0 1, 1 2 0, 0 1 2. Its lower right part is 2 0 over 1 2: white,
  // black, grey, white.
  const BYTE rows[3][4] = {{0, 1, 2, 0}, {1, 2, 0, 0}, {2, 0, 1, 0}};
  std::memcpy(grey.rows, rows, sizeof rows);
  driver_->calls.clear();
  // The lower right 2 x 2 of the image: source x 1, y 0 from the bottom.
  ASSERT_EQ(2, StretchDIBits(dc, 10, 10, 2, 2, 1, 0, 2, 2, grey.rows, reinterpret_cast<const BITMAPINFO*>(&grey),
                             DIB_RGB_COLORS, SRCCOPY));
  const RecordedCall& copy = Only(INDEX_DrvCopyBits);
  EXPECT_EQ(static_cast<ULONG>(BMF_8BPP), copy.sourceFormat);
  EXPECT_EQ(3, copy.sourceSize.cx);
  // Two rows from the bottom of a three-row image begin at row 3 - 2 = 1 from the top.
  EXPECT_EQ(1, copy.sourcePoint.y) << "rows counted from the top";
  EXPECT_EQ((std::vector<ULONG>{RGB(255, 255, 255), 0, RGB(128, 128, 128), RGB(255, 255, 255)}), copy.sourceColours);
  EXPECT_TRUE(DeleteDC(dc));
}

// Makes the font that the text tests use; the caller deletes it. A negative height asks for an em
// of that many pixels, where a positive one would set the height of the whole cell.
HFONT DejaVu(LONG height) {
  LOGFONTW font{};
  font.lfHeight = height;
  // The size of the literal includes its terminator, so the face name is copied complete.
  std::memcpy(font.lfFaceName, u"DejaVu Sans", sizeof(u"DejaVu Sans"));
  return CreateFontIndirectW(&font);
}

TEST_F(PrinterDriverTest, TextReachesTheDriverAsGlyphsOfAFont) {
  HDC dc = OpenPage();
  HFONT font = DejaVu(-40);
  SelectObject(dc, font);
  SetTextColor(dc, RGB(0, 0, 128));
  TEXTMETRICW metrics;
  ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
  SIZE h{};
  // The width of "H" predicts where the second glyph has to start.
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"H", 1, &h));
  ASSERT_TRUE(TextOutW(dc, 100, 200, u"HiH", 3));
  const RecordedCall& text = Only(INDEX_DrvTextOut);
  EXPECT_EQ(u"HiH", text.text);
  ASSERT_EQ(3u, text.glyphs.size());
  // Glyph 0 stands for a missing character, so it must not turn up here. The two H's share a glyph
  // and the i has another.
  EXPECT_NE(0u, text.glyphs[0].hg);
  EXPECT_EQ(text.glyphs[0].hg, text.glyphs[2].hg);
  EXPECT_NE(text.glyphs[0].hg, text.glyphs[1].hg);
  // Baseline origins: the top of the cell at y 200.
  EXPECT_EQ(100, text.glyphs[0].ptl.x);
  // TextOutW was given the top of the cell, while glyphs are placed on the baseline, one ascent
  // further down.
  EXPECT_EQ(200 + metrics.tmAscent, text.glyphs[0].ptl.y);
  EXPECT_EQ(100 + h.cx, text.glyphs[1].ptl.x);
  EXPECT_EQ(text.glyphs[0].ptl.y, text.glyphs[2].ptl.y);
  EXPECT_TRUE(text.accel & SO_HORIZONTAL);
  EXPECT_FALSE(text.accel & SO_GLYPHINDEX_TEXTOUT);
  EXPECT_EQ(200, text.background.top);
  EXPECT_EQ(200 + metrics.tmHeight, text.background.bottom);
  EXPECT_EQ(1252u, text.codePage);
  EXPECT_EQ(RGB(0, 0, 128), text.brush.solid);
  // The background mode is opaque by default: the cell is filled in white.
  ASSERT_TRUE(text.hasOpaque);
  EXPECT_TRUE(text.opaque == text.background);
  EXPECT_EQ(RGB(255, 255, 255), text.fill.solid);
  // The font: its names and metrics, its transform and its file.
  EXPECT_EQ(u"DejaVu Sans", text.family);
  EXPECT_EQ(2048, text.unitsPerEm);
  EXPECT_EQ(400, text.weight);
  EXPECT_TRUE(text.fontType & FO_TYPE_TRUETYPE);
  EXPECT_EQ(0, text.emVector.x);
  EXPECT_EQ(-40, text.emVector.y) << "the em points up the page, its length the em in pixels";
  EXPECT_GT(text.fontFileSize, 100000u);
  // The font file begins with the version number 1.0 of a TrueType font.
  EXPECT_EQ(0x00010000u, text.fontFileTag);

  // Glyph indices, transparent background.
  driver_->calls.clear();
  SetBkMode(dc, TRANSPARENT);
  // With ETO_GLYPH_INDEX the values are glyph numbers already and must reach the driver without a
  // character lookup.
  const WCHAR glyphs[] = {36, 37};
  ASSERT_TRUE(ExtTextOutW(dc, 10, 10, ETO_GLYPH_INDEX, nullptr, glyphs, 2, nullptr));
  const RecordedCall& indexed = Only(INDEX_DrvTextOut);
  EXPECT_TRUE(indexed.accel & SO_GLYPHINDEX_TEXTOUT);
  EXPECT_EQ(std::u16string(glyphs, 2), indexed.text);
  EXPECT_EQ(36u, indexed.glyphs[0].hg);
  EXPECT_FALSE(indexed.hasOpaque);
  EXPECT_EQ(text.fontUniq, indexed.fontUniq) << "one realization of the font";

  // The driver's font data is destroyed with the device.
  driver_->calls.clear();
  EXPECT_TRUE(DeleteDC(dc));
  auto destroyed = driver_->Of(INDEX_DrvDestroyFont);
  // The font was used by two text calls, yet it is destroyed once. The record's job field holds
  // the font's id here.
  ASSERT_EQ(1u, destroyed.size());
  EXPECT_EQ(text.fontUniq, destroyed[0].job);
  DeleteObject(font);
}

TEST_F(PrinterDriverTest, TextPositionsCanComeInBatches) {
  // Hands out two glyph positions at a time, so three glyphs take batches of 2 and 1. TearDown
  // resets it.
  platform::ddi::EngineString::SetEnumBatch(2);
  HDC dc = OpenPage();
  HFONT font = DejaVu(-20);
  SelectObject(dc, font);
  // The distances override the font's own widths: 50, 80, 110. The last one moves no glyph.
  const INT dx[] = {30, 30, 30};
  ASSERT_TRUE(ExtTextOutW(dc, 50, 50, 0, nullptr, u"abc", 3, dx));
  const RecordedCall& text = Only(INDEX_DrvTextOut);
  EXPECT_EQ(2u, text.flags) << "two batches";
  ASSERT_EQ(3u, text.glyphs.size());
  EXPECT_EQ(50, text.glyphs[0].ptl.x);
  EXPECT_EQ(80, text.glyphs[1].ptl.x);
  EXPECT_EQ(110, text.glyphs[2].ptl.x);
  EXPECT_FALSE(text.accel & SO_FLAG_DEFAULT_PLACEMENT) << "the program placed the glyphs";
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(font);
}

TEST_F(PrinterDriverTest, EscapesGoToTheDriver) {
  HDC dc = Create();
  ASSERT_NE(nullptr, dc);
  driver_->calls.clear();
  const char input[] = {3};
  char output[4] = {};
  // The recording driver answers with the escape number plus the first input byte, so the result
  // shows that both arrived.
  EXPECT_EQ(4115 + 3, ExtEscape(dc, 4115, 1, input, sizeof output, output));
  EXPECT_EQ(0x5A, output[0]);
  const int asked = 4097;
  // Follows the same rule: the low byte of 4097 is 1, and it comes first in memory on a
  // little-endian machine.
  EXPECT_EQ(QUERYESCSUPPORT + (asked & 0xFF),
            Escape(dc, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), nullptr))
      << "the driver answers the question too";
  auto escapes = driver_->Of(INDEX_DrvEscape);
  ASSERT_EQ(2u, escapes.size());
  // For escapes, job holds the escape number and flags the size of the output buffer.
  EXPECT_EQ(4115u, escapes[0].job);
  EXPECT_EQ(4u, escapes[0].flags);
  EXPECT_EQ(0u, escapes[1].flags) << "Escape has no output size";
  EXPECT_TRUE(DeleteDC(dc));
}

// Calls the driver does not hook are drawn by the engine on a bitmap
// surface, and fail on a device surface that has no pixels.
TEST_F(PrinterDriverTest, UnhookedCallsFallBackToTheEngineOnABitmap) {
  driver_->config.hooks = 0;
  driver_->config.bitmapSurface = true;
  HDC dc = OpenPage();
  ASSERT_NE(nullptr, driver_->lastSurface);
  SURFOBJ* surface = driver_->lastSurface;
  // Reads a 24-bit pixel as a COLORREF, with its first byte as red. The row offset is signed
  // because lDelta may be negative. The surface belongs to the DC, so this works only until
  // DeleteDC.
  auto pixel = [surface](LONG x, LONG y) {
    const BYTE* row = static_cast<const BYTE*>(surface->pvScan0) + static_cast<ptrdiff_t>(y) * surface->lDelta;
    return static_cast<ULONG>(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
  };
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT rect{10, 10, 30, 30};
  ASSERT_TRUE(FillRect(dc, &rect, red));
  EXPECT_EQ(RGB(255, 0, 0), pixel(15, 15));
  // A pixel outside the rectangle must still be zero, which shows that the fill kept to its
  // bounds.
  EXPECT_EQ(0u, pixel(35, 15));
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(GRAY_BRUSH));
  ASSERT_TRUE(Rectangle(dc, 100, 100, 151, 151));
  EXPECT_EQ(RGB(128, 128, 128), pixel(120, 120));
  EXPECT_EQ(0u, pixel(160, 120));
  HFONT font = DejaVu(-40);
  SelectObject(dc, font);
  SetTextColor(dc, RGB(0, 0, 255));
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(dc, 200, 200, u"H", 1));
  // Counts pixels of exactly the text colour in the area of the letter. A lower bound is enough
  // and does not depend on the exact outline.
  int ink = 0;
  for (LONG y = 200; y < 250; ++y)
    for (LONG x = 200; x < 240; ++x) ink += pixel(x, y) == RGB(0, 0, 255);
  EXPECT_GT(ink, 100) << "the glyph was drawn";
  // The drawn corner of the page, for a person to look at.
  BITMAPINFO info{};
  // The negative height makes the DIB top-down, so its row y is the page's row y. At 32 bits a
  // pixel the rows need no padding.
  info.bmiHeader = BITMAPINFOHEADER{40, 300, -300, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(nullptr, picture);
  for (LONG y = 0; y < 300; ++y)
    for (LONG x = 0; x < 300; ++x) {
      const ULONG c = pixel(x, y);  // a COLORREF; the DIB wants blue first
      static_cast<DWORD*>(bits)[y * 300 + x] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
  // The folder may not exist yet when this is the first picture of the build.
  (void)mkdir(VQX_TEST_PICTURES, 0755);
  EXPECT_TRUE(WriteBitmapPng(picture, VQX_TEST_PICTURES "/ddi-engine-drawing.png"));
  DeleteObject(picture);
  // All of this was drawn by the engine, so the driver's blit entry point was never called.
  EXPECT_TRUE(driver_->Of(INDEX_DrvBitBlt).empty());
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(font);
  DeleteObject(red);

  // Reset also takes back the bitmap surface. The new DC has a device surface on which blits alone
  // are hooked.
  driver_->Reset();
  driver_->config.hooks = HOOK_BITBLT;
  dc = OpenPage();
  // Lines are not hooked and there are no pixels to draw them on, so the engine has to refuse.
  EXPECT_FALSE(LineTo(dc, 10, 10));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
  EXPECT_TRUE(PatBlt(dc, 0, 0, 10, 10, BLACKNESS)) << "hooked";
  EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace
}  // namespace vqxtest
