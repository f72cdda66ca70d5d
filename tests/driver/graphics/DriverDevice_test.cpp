// The driver's entry points and device: the export answers, GDIINFO and
// DEVINFO, the checks every hook makes of its surface, the hook frame, and
// a device reset in the middle of a document.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

#include "driver/graphics/DeviceCaps.h"
#include "driver/graphics/DriverPdev.h"
#include "platform/base/error.h"
#include "platform/base/muldiv.h"
#include "platform/registry/registry.h"
#include "platform/spooler/winspool.h"
#include "support/system/paper/XdmPaper.h"
#include "tests/driver/driver_fixture.h"

namespace {

using vqxtest::DriverTest;

// 0x1FFFF is one below the oldest engine accepted here, and in the second call the record is one
// byte short. Both refusals must leave pdrvfn null. The accepted call answers 0x30000 although it
// was asked with 0x20000: the driver names its own interface, not the caller's.
TEST(DriverExports, EnableDriverRefusesOldEnginesAndShortRecords) {
  DRVENABLEDATA data{};
  SetLastError(0);
  EXPECT_FALSE(DrvEnableDriver(0x1FFFF, sizeof data, &data));
  EXPECT_EQ(GetLastError(), 119u);
  EXPECT_FALSE(DrvEnableDriver(DDI_ENGINE_VERSION, sizeof data - 1, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(data.pdrvfn, nullptr);

  ASSERT_TRUE(DrvEnableDriver(0x20000, sizeof data, &data));
  EXPECT_EQ(data.iDriverVersion, 0x30000u);
  std::set<ULONG> indices;
  for (ULONG i = 0; i < data.c; ++i) {
    EXPECT_NE(data.pdrvfn[i].pfn, nullptr) << data.pdrvfn[i].iFunc;
    EXPECT_LT(data.pdrvfn[i].iFunc, static_cast<ULONG>(INDEX_LAST));
    indices.insert(data.pdrvfn[i].iFunc);
  }
  EXPECT_EQ(indices.size(), data.c) << "an index twice";
  for (ULONG needed :
       {INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV, INDEX_DrvDisablePDEV, INDEX_DrvEnableSurface,
        INDEX_DrvDisableSurface, INDEX_DrvResetPDEV, INDEX_DrvStartDoc, INDEX_DrvEndDoc, INDEX_DrvStartPage,
        INDEX_DrvSendPage, INDEX_DrvBitBlt, INDEX_DrvCopyBits, INDEX_DrvStretchBlt}) {
    EXPECT_TRUE(indices.count(needed)) << needed;
  }
}

TEST(DriverExports, QueryDriverInfoKnowsOnlyTheUserModeQuestion) {
  DWORD answer = 0, needed = 0;
  EXPECT_FALSE(DrvQueryDriverInfo(2, &answer, sizeof answer, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Three bytes are one too few for the DWORD answer; the call fails but still reports the 4 it
  // needs.
  EXPECT_FALSE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &answer, 3, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, 4u);
  ASSERT_TRUE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &answer, sizeof answer, &needed));
  EXPECT_EQ(answer, 1u);
}

TEST_F(DriverTest, DeviceCapsFollowResolutionMarginsPaperAndFont) {
  struct Case {
    WORD resolution;
    SHORT left, top, right, bottom;  // thousandths of an inch
    short paper;
    const char* font;
    LONG fontHeight;
    ULONG aspectXY;
    const char16_t* face;
  };
  // The font height is 12 points in dots, 300 * 12 / 72 = 50, negative because it means character
  // height. The diagonal aspect is the resolution times the square root of 2 with the fraction
  // dropped: 300 gives 424.26 and so 424, 72 gives 101.82 and so 101. An empty font name falls
  // back to Courier New.
  const Case cases[] = {
      {300, 250, 250, 250, 250, 1, "", -50, 424, u"Courier New"},
      {600, 100, 300, 200, 400, 9, "Arial", -100, 848, u"Arial"},
      {72, 0, 0, 0, 0, 9, "Times New Roman", -12, 101, u"Times New Roman"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    XDM xdm;
    InitDefaultDevMode(u"Vellum", xdm);
    xdm.priv.Resolution = c.resolution;
    xdm.priv.MarginLeft = c.left;
    xdm.priv.MarginTop = c.top;
    xdm.priv.MarginRight = c.right;
    xdm.priv.MarginBottom = c.bottom;
    xdm.dm.dmPaperSize = c.paper;
    std::memset(xdm.priv.DefaultFont, 0, sizeof xdm.priv.DefaultFont);
    std::strcpy(xdm.priv.DefaultFont, c.font);
    SIZE dots = {}, mm = {};
    GetXdmPaperSize(xdm, &dots, &mm);
    // Margins are thousandths of an inch: 250 at 300 dots per inch is 75 dots, and 6.35 mm rounded
    // to 6. Each margin is rounded by itself before it is subtracted. Two of 250 thus take 12 mm
    // off the width, while their sum of 12.7 would take 13.
    const auto inDots = [&](SHORT m) { return MulDiv(m, c.resolution, 1000); };
    const auto inMm = [](SHORT m) { return MulDiv(m, 254, 10000); };

    GDIINFO gdi;
    BuildGdiInfo(xdm, &gdi);
    EXPECT_EQ(gdi.ulVersion, 0x5040u);
    EXPECT_EQ(gdi.ulTechnology, 2u);
    EXPECT_EQ(gdi.ulHorzRes, static_cast<ULONG>(dots.cx - inDots(c.left) - inDots(c.right)));
    EXPECT_EQ(gdi.ulVertRes, static_cast<ULONG>(dots.cy - inDots(c.top) - inDots(c.bottom)));
    EXPECT_EQ(gdi.ulHorzSize, static_cast<ULONG>(mm.cx - inMm(c.left) - inMm(c.right)));
    EXPECT_EQ(gdi.ulVertSize, static_cast<ULONG>(mm.cy - inMm(c.top) - inMm(c.bottom)));
    EXPECT_EQ(gdi.ulLogPixelsX, c.resolution);
    EXPECT_EQ(gdi.ulAspectY, c.resolution);
    EXPECT_EQ(gdi.ulAspectXY, c.aspectXY);
    // The offset is the left and top margin and the physical size the full sheet, while the
    // resolution fields above cover only the area inside the margins.
    EXPECT_EQ(gdi.ptlPhysOffset.x, inDots(c.left));
    EXPECT_EQ(gdi.ptlPhysOffset.y, inDots(c.top));
    EXPECT_EQ(gdi.szlPhysSize.cx, dots.cx);
    EXPECT_EQ(gdi.szlPhysSize.cy, dots.cy);
    EXPECT_EQ(gdi.cBitsPixel, 24u);
    EXPECT_EQ(gdi.flTextCaps, 0x1DFFu);
    EXPECT_EQ(gdi.ulHTPatternSize, 17u);

    DEVINFO dev;
    BuildDevInfo(xdm, &dev);
    EXPECT_EQ(dev.flGraphicsCaps, 0x0020A13Fu);
    EXPECT_EQ(dev.iDitherFormat, static_cast<ULONG>(BMF_24BPP));
    EXPECT_EQ(dev.cFonts, 2u);
    for (const LOGFONTW* font : {&dev.lfDefaultFont, &dev.lfAnsiVarFont, &dev.lfAnsiFixFont}) {
      EXPECT_EQ(font->lfHeight, c.fontHeight);
      EXPECT_EQ(font->lfWeight, 400);
      EXPECT_EQ(font->lfCharSet, 1);
      EXPECT_EQ(std::u16string(font->lfFaceName), c.face);
    }
  }
}

// The driver that sends its output into the print job tells the engine an
// older interface and rounds the diagonal aspect up.
TEST_F(DriverTest, TheDriverIntoThePrintJobAnswersTheEngineAsAnOlderDriver) {
  struct Case {
    DWORD resolution;
    ULONG fileRoad, jobRoad;
  };
  // The diagonal is cut off on one road and rounded up on the other: 2400 gives 3394.11, so 3394
  // for the file and 3395 for the print job.
  const Case cases[] = {{72, 101, 102}, {300, 424, 425}, {600, 848, 849}, {2400, 3394, 3395}};
  // The road is a setting that outlives the test, so the destructor puts it back even when an
  // ASSERT leaves the function early. Later tests would otherwise run as the other driver.
  struct Road {
    ~Road() { SetKernelRoad(false); }
  } restore;
  for (bool kernel : {false, true}) {
    SetKernelRoad(kernel);
    DRVENABLEDATA data = {};
    ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof data, &data));
    EXPECT_EQ(data.iDriverVersion, kernel ? 0x20000u : 0x30000u);
    // 7 is neither possible answer, so a call that left it alone would fail the check. A null
    // pointer for the needed size is accepted.
    DWORD userMode = 7;
    ASSERT_TRUE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &userMode, sizeof userMode, nullptr));
    EXPECT_EQ(userMode, kernel ? 0u : 1u);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.resolution);
      XDM xdm;
      InitDefaultDevMode(u"Vellum", xdm);
      xdm.priv.Resolution = c.resolution;
      GDIINFO gdi;
      BuildGdiInfo(xdm, &gdi);
      EXPECT_EQ(gdi.ulVersion, kernel ? 0x4040u : 0x5040u);
      EXPECT_EQ(gdi.ulAspectXY, kernel ? c.jobRoad : c.fileRoad);
    }
  }
}

TEST_F(DriverTest, EnablePdevCopiesAtMostTheCallersSizesAndTakesTheDevModesPrinterName) {
  DEVMODEW devMode = LetterDevMode();
  GDIINFO gdi;
  // The 0xCC filling shows which bytes the driver wrote. GDIINFO is offered as 8 bytes, just its
  // first two ULONGs, and DEVINFO as 4 bytes short of its full size.
  std::memset(&gdi, 0xCC, sizeof gdi);
  DEVINFO dev;
  std::memset(&dev, 0xCC, sizeof dev);
  HSURF patterns[3] = {reinterpret_cast<HSURF>(1), reinterpret_cast<HSURF>(2), reinterpret_cast<HSURF>(3)};
  DHPDEV handle = DrvEnablePDEV(&devMode, nullptr, 3, patterns, 8, reinterpret_cast<ULONG*>(&gdi), sizeof(DEVINFO) - 4,
                                &dev, nullptr, const_cast<LPWSTR>(u"Engine Name"), nullptr);
  ASSERT_NE(handle, nullptr);
  auto* pdev = reinterpret_cast<DriverPdev*>(handle);
  EXPECT_EQ(std::u16string(pdev->printerName), u"Vellum PDF");
  EXPECT_EQ(gdi.ulVersion, 0x5040u);
  EXPECT_EQ(gdi.ulTechnology, 2u);
  BYTE untouched[sizeof gdi - 8];
  std::memset(untouched, 0xCC, sizeof untouched);
  EXPECT_EQ(std::memcmp(reinterpret_cast<BYTE*>(&gdi) + 8, untouched, sizeof untouched), 0);
  EXPECT_NE(dev.hpalDefault, nullptr);
  EXPECT_EQ(pdev->palette, dev.hpalDefault);
  EXPECT_EQ(reinterpret_cast<BYTE*>(&dev)[sizeof dev - 1], 0xCC);
  // The made-up handles 1 to 3 must be cleared; left alone, they would look like real surfaces to
  // the engine.
  for (HSURF pattern : patterns) EXPECT_EQ(pattern, nullptr);
  DrvDisablePDEV(handle);

  // Without a DEVMODE the engine's device name names the printer.
  handle = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof dev, &dev,
                         nullptr, const_cast<LPWSTR>(u"Engine Name"), nullptr);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<DriverPdev*>(handle)->printerName), u"Engine Name");
  DrvDisablePDEV(handle);
}

// A device whose output goes into the print job asks no spooler: its name
// comes from the engine's arguments, its paper from the printer data the
// printer's set-up stored, and its DEVMODE names neither the program nor a
// default font.
TEST_F(DriverTest, ADeviceIntoThePrintJobTakesItsNameAndDefaultsFromTheEngine) {
  struct Road {
    ~Road() { SetKernelRoad(false); }
  } restore;
  SetKernelRoad(true);
  InstallVirtualPrinter();
  // Full access is needed because the rows write and delete printer data through this handle.
  PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(vqxtest::kVirtualPrinter, &printer, &administer)) << GetLastError();
  DEVMODEW named = LetterDevMode();
  std::char_traits<char16_t>::copy(named.dmDeviceName, u"DevMode Name", 13);
  WCHAR log[] = u"Log Address", empty[] = u"", engine[] = u"Engine Name", paperValue[] = u"DefaultPaperSize";
  struct Case {
    const char* what;
    LPWSTR logAddress;
    const DEVMODEW* devMode;
    const char16_t* name;
    DWORD storedPaper;  // 0: no printer data
    SHORT paper;
  };
  // The first three rows settle the name: log address, then DEVMODE, then engine, where an empty
  // log address counts as none. The last two settle the paper from the printer data. There
  // 0xFFFFFFFF stands for a stored value of 0, because 0 in the table already means that nothing
  // is stored.
  const Case cases[] = {
      {"the log address first", log, &named, u"Log Address", 0, DMPAPER_LETTER},
      {"then the DEVMODE's device", empty, &named, u"DevMode Name", 0, DMPAPER_LETTER},
      {"then the engine's device name", nullptr, nullptr, u"Engine Name", 0, DMPAPER_LETTER},
      {"the printer's default paper", log, nullptr, u"Log Address", DMPAPER_A4, DMPAPER_A4},
      {"a stored paper of 0 is Letter", log, nullptr, u"Log Address", 0xFFFFFFFF, DMPAPER_LETTER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All rows share one printer, so a row without a stored paper removes what an earlier one may
    // have left. The result is ignored because there may be nothing to remove.
    if (c.storedPaper == 0) {
      (void)DeletePrinterDataW(printer, paperValue);
    } else {
      DWORD paper = c.storedPaper == 0xFFFFFFFF ? 0 : c.storedPaper;
      ASSERT_EQ(SetPrinterDataW(printer, paperValue, REG_DWORD, reinterpret_cast<LPBYTE>(&paper), sizeof paper),
                static_cast<DWORD>(ERROR_SUCCESS));
    }
    DEVMODEW devMode = c.devMode != nullptr ? *c.devMode : DEVMODEW{};
    GDIINFO gdi;
    DEVINFO dev;
    DHPDEV handle = DrvEnablePDEV(c.devMode != nullptr ? &devMode : nullptr, c.logAddress, 0, nullptr, sizeof gdi,
                                  reinterpret_cast<ULONG*>(&gdi), sizeof dev, &dev, nullptr, engine, printer);
    ASSERT_NE(handle, nullptr);
    const auto* pdev = reinterpret_cast<DriverPdev*>(handle);
    EXPECT_EQ(std::u16string(pdev->printerName), c.name);
    const XDM& xdm = pdev->devMode;
    EXPECT_EQ(xdm.dm.dmPaperSize, c.paper);
    if (c.devMode == nullptr) {
      EXPECT_EQ(xdm.dm.dmFields, 0x00066E03u);
    }
    EXPECT_EQ(xdm.priv.XdmPrivateMask, 0x76FFu);
    EXPECT_EQ(xdm.priv.XdmAppName[0], 0);
    // With no default font named, the font falls back to Courier New, as an empty name does on the
    // other road.
    EXPECT_EQ(xdm.priv.DefaultFont[0], 0);
    EXPECT_EQ(std::u16string(dev.lfDefaultFont.lfFaceName), u"Courier New");
    DrvDisablePDEV(handle);
  }
  ClosePrinter(printer);
}

// Each row opens a document, brings about one condition and calls the hooks. They must fail and
// leave both the stream offset and the record count where they were, so that a refused call adds
// nothing to the job file.
TEST_F(DriverTest, HooksRefuseSurfacesTheyCannotUseAndWriteNothing) {
  struct Condition {
    const char* name;
    bool openPage;
    void (*apply)(Device&);
  };
  const Condition conditions[] = {
      {"no page open", false, [](Device&) {}},
      {"error flag set", true, [](Device& d) { d.pdev->SetFailed(); }},
      {"wrong signature", true, [](Device& d) { d.pdev->signature = 0x1234; }},
      {"not the device surface", true, [](Device& d) { d.surf.iType = STYPE_BITMAP; }},
      {"no device record", true, [](Device& d) { d.surf.dhpdev = nullptr; }},
  };
  for (const Condition& c : conditions) {
    SCOPED_TRACE(c.name);
    Device device = MakeDevice();
    ASSERT_TRUE(DrvStartDoc(device.surface(), const_cast<LPWSTR>(u"Doc"), 7));
    if (c.openPage) {
      ASSERT_TRUE(DrvStartPage(device.surface()));
    }
    const DWORD before = device.pdev->Writer().StreamOffset();
    const DWORD records = device.pdev->Writer().Last().count;
    c.apply(device);
    RECTL rect = {10, 10, 20, 20};
    BRUSHOBJ brush{0x0000FF, nullptr, 0};
    EXPECT_FALSE(DrvBitBlt(device.surface(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &brush,
                           nullptr, 0xF0F0));
    EXPECT_FALSE(DrvSendPage(device.surface()));
    // In the row without an open page a page start would be legal, so it is tried only in the
    // others.
    if (c.openPage) {
      EXPECT_FALSE(DrvStartPage(device.surface()));
    }
    EXPECT_EQ(device.pdev->Writer().StreamOffset(), before);
    EXPECT_EQ(device.pdev->Writer().Last().count, records);
    // The device is mended before the clean-up, since a wrong signature or surface would make the
    // hooks refuse it and the document would stay open. The error flag may stay set: the abort
    // still has to remove the file.
    device.pdev->signature = kPdevSignature;
    device.surf = Device::SurfaceOf(device.pdev);
    (void)DrvEndDoc(device.surface(), ED_ABORTDOC);
    DisableDevice(device);
    EXPECT_FALSE(FileExists(JobPath()));
  }
}

TEST_F(DriverTest, AnExceptionInAHookFailsItWithAGeneralFailureAndMarksTheDocument) {
  Device device = MakeDevice();
  ASSERT_TRUE(DrvStartDoc(device.surface(), const_cast<LPWSTR>(u"Doc"), 7));
  SetLastError(0);
  // RunHook takes the device, the value to return on failure, whether an exception marks the
  // document, and the hook's body. The exception must not get out into the engine; it becomes the
  // failure value and ERROR_GEN_FAILURE.
  const BOOL result = RunHook<BOOL>(device.pdev, FALSE, true, []() -> BOOL { throw std::runtime_error("engine"); });
  EXPECT_FALSE(result);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  EXPECT_TRUE(device.pdev->Failed());
  // The escape-like hooks fail without marking it.
  Device other = MakeDevice();
  // A thrown int is not a std::exception, so the frame has to catch that as well.
  EXPECT_EQ(RunHook<ULONG>(other.pdev, 0u, false, []() -> ULONG { throw 1; }), 0u);
  EXPECT_FALSE(other.pdev->Failed());
  EXPECT_FALSE(DrvEndDoc(device.surface(), 0));
  EXPECT_FALSE(FileExists(JobPath()));
}

// The reset hands the open document over from the first device to the second. DrvStartDoc is
// called only once, and both pages must come out in one file. The two devices are then disabled
// separately, so whatever moved must belong to the new one alone.
TEST_F(DriverTest, AResetInTheMiddleOfADocumentCarriesItToTheNewDevice) {
  Device portrait = MakeDevice();
  ASSERT_TRUE(DrvStartDoc(portrait.surface(), const_cast<LPWSTR>(u"Turned"), 7));
  ASSERT_TRUE(DrvStartPage(portrait.surface()));
  ASSERT_TRUE(FillRect(portrait, {100, 100, 200, 150}));
  ASSERT_TRUE(DrvSendPage(portrait.surface()));

  DEVMODEW landscapeMode = LetterDevMode();
  landscapeMode.dmOrientation = DMORIENT_LANDSCAPE;
  Device landscape = MakeDevice(&landscapeMode);
  // Remembered to show that the reset does not replace the new device's palette with the old one.
  const HPALETTE newPalette = landscape.pdev->palette;
  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(portrait.pdev), reinterpret_cast<DHPDEV>(landscape.pdev)));
  // The old device stays a valid record without a document, because it still has to be disabled.
  EXPECT_EQ(portrait.pdev->signature, kPdevSignature);
  EXPECT_FALSE(portrait.pdev->document);
  EXPECT_EQ(landscape.pdev->palette, newPalette);
  DisableDevice(portrait);  // frees nothing that moved

  ASSERT_TRUE(DrvStartPage(landscape.surface()));
  ASSERT_TRUE(FillRect(landscape, {300, 50, 400, 60}));
  ASSERT_TRUE(DrvSendPage(landscape.surface()));
  ASSERT_TRUE(DrvEndDoc(landscape.surface(), 0));
  const std::string path = JobPath();
  DisableDevice(landscape);

  const vqxtest::ReadJob job = Reader().Read(path);
  ASSERT_TRUE(job.opened);
  ASSERT_EQ(job.entries.size(), 2u);
  EXPECT_EQ(job.entries[0].orientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(job.entries[1].orientation, DMORIENT_LANDSCAPE);
  // The header keeps one set of bounds for each orientation, so the second page must not widen the
  // portrait one. A common rectangle would have been {100, 50, 400, 150}.
  const SRect portraitBounds = {100, 100, 200, 150}, landscapeBounds = {300, 50, 400, 60};
  EXPECT_EQ(std::memcmp(&job.header.portraitContent, &portraitBounds, sizeof(SRect)), 0);
  EXPECT_EQ(std::memcmp(&job.header.landscapeContent, &landscapeBounds, sizeof(SRect)), 0);
  EXPECT_EQ(job.jobName, "Turned");
}

}  // namespace
