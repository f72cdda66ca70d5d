// The driver interface's entry points, called as the print subsystem calls
// them: directly, and through the spooler, which loads the module vqxint1
// as the configuration module of the printer's driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/interface/DriverInterface.h"
#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/module.h"
#include "platform/registry/registry.h"
#include "platform/spooler/winspool.h"
#include "support/base/ProductInfo.h"
#include "support/gdi/printer/DevModeValues.h"
#include "support/protocol/DispatcherClient.h"
#include "support/system/files/DriverPaths.h"
#include "support/system/paper/CCustomPaperForms.h"
#include "support/system/paper/CStdPaperForms.h"
#include "tests/fixtures/SpoolerSetup.h"
#include "tests/support/support_fixture.h"

namespace vqxtest {
namespace {

constexpr char16_t kPrinter[] = u"Vellum PDF";
constexpr char16_t kDriver[] = u"Vellum PDF Driver";
// DeviceCapabilities reports failure as -1; this is the same value in the DWORD the entry point
// returns.
constexpr DWORD kNone = static_cast<DWORD>(-1);

// The fixture sets up a product record and the resource library for the driver's code, and each
// test then installs its printer. Printer handles are collected and closed in the destructor,
// which gtest runs after TearDown.
class DriverInterfaceTest : public SupportTest {
 protected:
  void SetUp() override {
    SupportTest::SetUp();
    UseWindowsProfile(ProfileNamed("winxp"));
    ProductInfoRecord& info = MutableProductInfo();
    SelectInstalledFileNames(info);
    // Tests that need another default paper change the record again after this.
    info.DefaultPaperSize = 1;
    info.Silent = 1;
    resources_ = LoadLibraryA("vqxr132.dll");
    ASSERT_NE(resources_, nullptr);
    info.ResourceInstance = resources_;
  }
  void TearDown() override {
    (void)CustomPaperForms.Load();  // empty again: the next machine has none
    // SetUp can stop before the library is loaded, and TearDown runs all the same.
    if (resources_) FreeLibrary(resources_);
    SupportTest::TearDown();
  }

  // The printer on a driver whose configuration module is `configFile`.
  static void InstallPrinter(const std::u16string& configFile) {
    // The driver goes in first, since the printer refers to it by name.
    TestDriver driver;
    driver.name = kDriver;
    driver.driverPath = u"vqxgraf1.dll";
    driver.configFile = configFile;
    InstallDriver(driver);
    TestPrinter printer;
    printer.name = kPrinter;
    printer.driver = kDriver;
    // The member function hides the fixture function of the same name, so the call has to name its
    // namespace.
    vqxtest::InstallPrinter(printer);
  }

  HANDLE Open(ACCESS_MASK access = PRINTER_ACCESS_USE) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE handle = nullptr;
    EXPECT_TRUE(OpenPrinterW(kPrinter, &handle, &defaults));
    // Each call opens a new handle, which stays open to the end of the test; callers may pass it
    // on without closing it.
    handles_.push_back(handle);
    return handle;
  }

  DWORD Capability(WORD index, void* output, DEVMODEW* devMode = nullptr) {
    // The entry point takes a writable name, so it gets a copy. A null output asks for the answer
    // alone.
    std::u16string device = kPrinter;
    return DrvDeviceCapabilities(Open(), device.data(), index, output, devMode);
  }

  // The merged DEVMODE with its private resolution set.
  XDM WithResolution(WORD resolution) {
    XDM xdm;
    BuildMergedDevMode(Open(), nullptr, kPrinter, nullptr, xdm);
    xdm.priv.Resolution = resolution;
    // The value and its bit in the mask go together, as a DEVMODE field does with its bit in
    // dmFields.
    xdm.priv.XdmPrivateMask |= XDMF_RESOLUTION;
    return xdm;
  }

  void AddCustomPaper(LPCWSTR name, LONG width, LONG height) {
    PaperForm paper{};
    // The length plus one takes the terminator along.
    std::char_traits<char16_t>::copy(paper.name, name, std::char_traits<char16_t>::length(name) + 1);
    paper.width = width, paper.height = height, paper.units = kPaperUnitsMillimetres;
    // Saving stores the paper, and Load then reads the list afresh into the shared
    // CustomPaperForms object.
    ASSERT_EQ(CustomPaperForms.Save(paper), 1);
    ASSERT_GT(CustomPaperForms.Load(), 0);
  }

  void ExpectNoPrinterData(LPCWSTR name) {
    DWORD type = 0, needed = 0;
    BYTE data[64];
    WCHAR value[64];
    // GetPrinterDataW takes a writable name, hence the copy; a name has to fit 64 characters with
    // its terminator.
    std::char_traits<char16_t>::copy(value, name, std::char_traits<char16_t>::length(name) + 1);
    EXPECT_NE(GetPrinterDataW(Open(), value, &type, data, sizeof data, &needed), static_cast<DWORD>(ERROR_SUCCESS))
        << "printer data " << std::u16string(name).size();
  }

  ~DriverInterfaceTest() override {
    for (HANDLE handle : handles_) ClosePrinter(handle);
  }

 private:
  HMODULE resources_ = nullptr;
  std::vector<HANDLE> handles_;
};

TEST_F(DriverInterfaceTest, CapabilitiesAnswerByIndexWithOrWithoutAnOutputBuffer) {
  InstallPrinter(u"");
  // The number of forms comes from the table itself, so adding a standard form does not break the
  // expected answers, as long as they stay within the 64 checked below.
  const DWORD forms = StdPaperForms.GetCount();
  // The answer is a count, a size or a plain value depending on the index, and it must not change
  // when an output buffer is given. Unsupported indexes answer -1 either way.
  struct Case {
    WORD index;
    DWORD answer;
  } cases[] = {{DC_PAPERS, forms},
               {DC_PAPERSIZE, forms},
               {DC_MINEXTENT, kNone},
               {DC_MAXEXTENT, kNone},
               {DC_BINS, 2},
               {DC_DUPLEX, 0},
               {DC_SIZE, 220},
               {DC_EXTRA, 620},
               {DC_DRIVER, 0x0140},
               {DC_BINNAMES, 2},
               {DC_ENUMRESOLUTIONS, 7},
               {DC_FILEDEPENDENCIES, 0},
               {DC_TRUETYPE, 6},
               {DC_PAPERNAMES, forms},
               {DC_ORIENTATION, 270},
               {DC_COPIES, 1},
               {0, kNone},
               {19, kNone},
               {20, kNone},
               {21, kNone}};
  // The entry point is not told how large the buffer is, so it has to be big enough for the
  // longest list, the paper names.
  std::vector<BYTE> output(64 * 1024, 0xCD);
  for (const Case& c : cases) {
    EXPECT_EQ(Capability(c.index, nullptr), c.answer) << "index " << c.index << " without output";
    EXPECT_EQ(Capability(c.index, output.data()), c.answer) << "index " << c.index;
  }
  // The answer is a set of DM_ bits, of which this test needs just the paper size.
  EXPECT_NE(Capability(DC_FIELDS, nullptr) & DM_PAPERSIZE, 0u);
  EXPECT_EQ(Capability(DC_VERSION, nullptr), static_cast<DWORD>(DM_SPECVERSION));

  WORD bins[2];
  ASSERT_EQ(Capability(DC_BINS, bins), 2u);
  EXPECT_EQ(bins[0], DMBIN_UPPER);
  EXPECT_EQ(bins[1], DMBIN_MANUAL);
  // Each name has a fixed slot of CCHBINNAME characters, so the second starts there and not after
  // the first one's terminator. The # fill shows that the terminators come from the driver.
  std::vector<WCHAR> names(CCHBINNAME * 2, u'#');
  ASSERT_EQ(Capability(DC_BINNAMES, names.data()), 2u);
  EXPECT_EQ(std::u16string(names.data()), u"Upper tray");
  EXPECT_EQ(std::u16string(names.data() + CCHBINNAME), u"Manual feed");
  // Letter (id 1) is 8.5 x 11 in: 215.9 x 279.4 mm, cut to tenths.
  LONG sizes[2 * 64];
  // The array holds 64 pairs, and this has to be certain before the call, which cannot check it.
  ASSERT_LE(forms, 64u);
  ASSERT_EQ(Capability(DC_PAPERSIZE, sizes), forms);
  EXPECT_EQ(sizes[0], 2159);
  EXPECT_EQ(sizes[1], 2794);
}

TEST_F(DriverInterfaceTest, ResolutionListHoldsTheJobsOwnResolutionInOrder) {
  InstallPrinter(u"");
  // 600 is in the fixed list already and must not appear twice, so the count stays seven. The
  // others make it eight: 400 goes in the middle, 2400 at the end and 72 at the front.
  struct Case {
    WORD resolution;
    std::vector<LONG> list;
  } cases[] = {
      {600, {150, 300, 360, 600, 720, 1200, 1440}},
      {400, {150, 300, 360, 400, 600, 720, 1200, 1440}},
      {2400, {150, 300, 360, 600, 720, 1200, 1440, 2400}},
      {72, {72, 150, 300, 360, 600, 720, 1200, 1440}},
  };
  for (const Case& c : cases) {
    XDM xdm = WithResolution(c.resolution);
    // Room for eight pairs and one LONG more. The -7 after the last pair shows any write beyond
    // the count returned.
    LONG pairs[2 * 8 + 1];
    std::fill(std::begin(pairs), std::end(pairs), -7);
    DWORD count = Capability(DC_ENUMRESOLUTIONS, pairs, &xdm.dm);
    ASSERT_EQ(count, c.list.size()) << c.resolution;
    for (size_t i = 0; i < c.list.size(); ++i) {
      // Every resolution is listed as a pair of x and y, here equal.
      EXPECT_EQ(pairs[2 * i], c.list[i]) << c.resolution << " x " << i;
      EXPECT_EQ(pairs[2 * i + 1], c.list[i]) << c.resolution << " y " << i;
    }
    EXPECT_EQ(pairs[2 * count], -7) << "nothing written past the list";
  }
}

TEST_F(DriverInterfaceTest, CustomPapersFollowTheStandardFormsNumberedFrom257) {
  InstallPrinter(u"");
  // Sizes are saved in thousandths of a millimetre and answered in tenths: 210000 becomes 2100.
  // For the second paper 150999 is 1509.99 tenths and gives 1509, where rounding would give 1510.
  AddCustomPaper(u"Board", 210000, 297000);
  AddCustomPaper(u"Card", 100500, 150999);
  const DWORD forms = StdPaperForms.GetCount() + 2u;
  // One id more than needed, as a guard for writes past the list.
  std::vector<WORD> ids(forms + 1, 0xEEEE);
  ASSERT_EQ(Capability(DC_PAPERS, ids.data()), forms);
  // Standard ids count up from 1, so the last equals their number. The custom ones do not continue
  // from there but start at 257.
  EXPECT_EQ(ids[forms - 3], StdPaperForms.GetCount());
  EXPECT_EQ(ids[forms - 2], 257);
  EXPECT_EQ(ids[forms - 1], 258);
  EXPECT_EQ(ids[forms], 0xEEEE);
  std::vector<LONG> sizes(2 * forms);
  ASSERT_EQ(Capability(DC_PAPERSIZE, sizes.data()), forms);
  // Widths and heights alternate, so the pair of paper n starts at 2 * n; the two custom papers
  // are the last two.
  EXPECT_EQ(sizes[2 * (forms - 2)], 2100);
  EXPECT_EQ(sizes[2 * (forms - 2) + 1], 2970);
  EXPECT_EQ(sizes[2 * (forms - 1)], 1005) << "cut toward zero";
  EXPECT_EQ(sizes[2 * (forms - 1) + 1], 1509);
  std::vector<WCHAR> names(CCHPAPERNAME * forms, u'#');
  ASSERT_EQ(Capability(DC_PAPERNAMES, names.data()), forms);
  EXPECT_EQ(std::u16string(names.data() + CCHPAPERNAME * (forms - 1)), u"Card");
}

TEST_F(DriverInterfaceTest, ConvertDevModeGivesTheDriverDefaultOnly) {
  InstallPrinter(u"");
  std::u16string printer = kPrinter;
  XDM out;
  // The full DEVMODE is 220 + 620 = 840 bytes. A refused mode leaves the size alone, while a
  // buffer that is too small gets the size needed, even when it is one byte short.
  struct Case {
    DWORD mode;
    LONG size;
    BOOL result;
    DWORD error;
    LONG sizeAfter;
  } cases[] = {
      {CDM_CONVERT, 840, FALSE, ERROR_INVALID_FUNCTION, 840},
      {CDM_CONVERT351, 840, FALSE, ERROR_INVALID_FUNCTION, 840},
      {CDM_DRIVER_DEFAULT, 500, FALSE, ERROR_INSUFFICIENT_BUFFER, 840},
      {CDM_DRIVER_DEFAULT, 839, FALSE, ERROR_INSUFFICIENT_BUFFER, 840},
  };
  for (const Case& c : cases) {
    LONG size = c.size;
    // Cleared first, so that the error read afterwards was set by this call.
    SetLastError(0);
    EXPECT_EQ(DrvConvertDevMode(printer.data(), nullptr, &out.dm, &size, c.mode), c.result) << c.mode;
    EXPECT_EQ(GetLastError(), c.error) << c.mode << " " << c.size;
    EXPECT_EQ(size, c.sizeAfter);
  }
  // A larger buffer is accepted, and the size comes back as the 840 bytes used.
  LONG size = 2000;
  // With everything zero beforehand, the sizes, signature and version found below can only come
  // from the call.
  std::memset(&out, 0, sizeof out);
  ASSERT_TRUE(DrvConvertDevMode(printer.data(), nullptr, &out.dm, &size, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(size, 840);
  EXPECT_EQ(out.dm.dmSize, 220);
  EXPECT_EQ(out.dm.dmDriverExtra, 620);
  EXPECT_EQ(out.priv.XdmSignature, kXdmSignature);
  EXPECT_EQ(out.priv.XdmLayoutVersion, kXdmLayoutVersion);
}

TEST_F(DriverInterfaceTest, DocumentPropertiesWithoutDialogByMode) {
  InstallPrinter(u"");
  HANDLE printer = Open();
  XDM merged;
  BuildMergedDevMode(printer, nullptr, kPrinter, nullptr, merged);
  XDM older = merged;
  // An input with this layout version has a private part the driver does not take over, so the
  // case using it gets the 220 public bytes and no driver extra.
  older.priv.XdmLayoutVersion = 3;

  // Mode 0 asks for the size and writes nothing. A prompt is refused with -1, as this function
  // shows no dialog. DM_UPDATE without an output buffer succeeds and leaves the buffer alone.
  struct Case {
    DWORD mode;
    const XDM* input;
    LONG result;
    size_t written;  // bytes of the output changed from the fill
    WORD driverExtra;
  } cases[] = {
      {0, nullptr, 840, 0, 0},
      {DM_IN_PROMPT | DM_OUT_BUFFER, nullptr, -1, 0, 0},
      {DM_OUT_BUFFER, nullptr, 1, 840, 620},
      {DM_OUT_BUFFER | DM_IN_BUFFER, &merged, 1, 840, 620},
      {DM_OUT_BUFFER | DM_IN_BUFFER, &older, 1, 220, 0},
      // Without the merge bit the input is not looked at.
      {DM_OUT_BUFFER, &older, 1, 840, 620},
      {DM_UPDATE, nullptr, 1, 0, 0},
  };
  for (const Case& c : cases) {
    // 900 bytes are more than the 840 of the longest answer, so there is always an untouched byte
    // to look at right after it.
    std::vector<BYTE> out(900, 0xAB);
    // A value no case expects: the call has to set the last error to 0 itself, even when it
    // returns -1.
    SetLastError(1234);
    LONG result = GetDocumentPropertiesNoUI(printer, kPrinter, reinterpret_cast<DEVMODEW*>(out.data()),
                                            c.input ? &c.input->dm : nullptr, c.mode);
    EXPECT_EQ(result, c.result) << c.mode;
    EXPECT_EQ(GetLastError(), 0u) << c.mode;
    EXPECT_EQ(out[c.written], 0xAB) << "nothing past " << c.written << ", mode " << c.mode;
    if (c.written == 0) {
      EXPECT_EQ(out[0], 0xAB) << c.mode;
      // Nothing was written, so there is no DEVMODE to look into.
      continue;
    }
    const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_EQ(dm->dmSize, 220) << c.mode;
    EXPECT_EQ(dm->dmDriverExtra, c.driverExtra) << c.mode;
  }
}

TEST_F(DriverInterfaceTest, IsDefaultComparesAllButDeviceAndProgramNames) {
  InstallPrinter(u"");
  // SetPrinterW needs administrative access to store the new default.
  HANDLE printer = Open(PRINTER_ALL_ACCESS);
  XDM stored;
  BuildMergedDevMode(printer, nullptr, kPrinter, nullptr, stored);
  PRINTER_INFO_2W* info = nullptr;
  DWORD needed = 0;
  (void)GetPrinterW(printer, 2, nullptr, 0, &needed);
  // The first call fails on purpose and gives the size. The record holds the strings its pointers
  // refer to, so it has to outlive the SetPrinterW call.
  std::vector<BYTE> record(needed);
  ASSERT_TRUE(GetPrinterW(printer, 2, record.data(), needed, &needed));
  info = reinterpret_cast<PRINTER_INFO_2W*>(record.data());
  // Makes the merged DEVMODE the printer's stored default, which the copies below are compared
  // with.
  info->pDevMode = &stored.dm;
  ASSERT_TRUE(SetPrinterW(printer, 2, record.data(), 0));

  XDM same = stored;
  // Five letters and the terminator.
  std::char_traits<char16_t>::copy(same.dm.dmDeviceName, u"Other", 6);
  std::strcpy(same.priv.XdmAppName, "writer.exe");
  EXPECT_TRUE(IsDefault(printer, kPrinter, &same.dm));
  XDM turned = stored;
  // Turned to whichever orientation the default does not have, so the test does not depend on the
  // default.
  turned.dm.dmOrientation = stored.dm.dmOrientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  EXPECT_FALSE(IsDefault(printer, kPrinter, &turned.dm));
  XDM older = stored;
  older.priv.XdmLayoutVersion = 4;
  EXPECT_FALSE(IsDefault(printer, kPrinter, &older.dm));
  XDM foreign = stored;
  foreign.dm.dmDriverExtra = 0;
  EXPECT_FALSE(IsDefault(printer, kPrinter, &foreign.dm));
}

TEST_F(DriverInterfaceTest, AdministrationIsTriedWithoutLeavingTheTestValue) {
  InstallPrinter(u"");
  // Whether the handle may administer or not, the printer must have no value named Test
  // afterwards.
  EXPECT_TRUE(CanAdministerPrinter(Open(PRINTER_ALL_ACCESS)));
  ExpectNoPrinterData(u"Test");
  EXPECT_FALSE(CanAdministerPrinter(Open(PRINTER_ACCESS_USE)));
  ExpectNoPrinterData(u"Test");
}

TEST_F(DriverInterfaceTest, DocumentEventsAndTheirFilter) {
  // DOCEVENT_FILTER ends in an array of one event, and the DWORDs after it give that array room to
  // go on: more[0] is its second element.
  struct FilterRecord {
    DOCEVENT_FILTER head;
    DWORD more[3];
  };
  // Three slots are asked for although two events are returned. With two slots nothing is filled
  // in and the need is reported, but the call still succeeds.
  for (UINT slots : {2u, 3u}) {
    FilterRecord filter{};
    filter.head.cElementsAllocated = slots;
    EXPECT_EQ(DrvDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, sizeof filter, &filter),
              DOCUMENTEVENT_SUCCESS);
    if (slots < 3) {
      EXPECT_EQ(filter.head.cElementsNeeded, 3u);
      EXPECT_EQ(filter.head.cElementsReturned, 0u);
    } else {
      ASSERT_EQ(filter.head.cElementsReturned, 2u);
      EXPECT_EQ(filter.head.aDocEventCall[0], static_cast<DWORD>(DOCUMENTEVENT_STARTDOC));
      EXPECT_EQ(filter.more[0], static_cast<DWORD>(DOCUMENTEVENT_QUERYFILTER));
    }
  }
  // A record that claims more slots than the caller's buffer holds is
  // bounded by the buffer.
  DOCEVENT_FILTER small{};
  small.cElementsAllocated = 100;
  EXPECT_EQ(DrvDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, sizeof small, &small),
            DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(small.cElementsNeeded, 3u);
  EXPECT_EQ(small.cElementsReturned, 0u);

  // The last value has a bit set above the low word and must be treated as the plain event.
  for (INT event : {DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_RESETDCPRE, 0x10000 | DOCUMENTEVENT_CREATEDCPRE}) {
    DEVMODEW dummy{};
    // Starts out non-null, so the null found afterwards shows that the call wrote it.
    DEVMODEW* substituted = &dummy;
    EXPECT_EQ(DrvDocumentEvent(nullptr, nullptr, event, 0, nullptr, sizeof substituted, &substituted),
              DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(substituted, nullptr) << "no DEVMODE of the driver's own, event " << event;
  }
  for (INT event = DOCUMENTEVENT_CREATEDCPOST; event <= 13; ++event) {
    // STARTDOC would start the dispatcher and has its own test; RESETDCPRE was checked above with
    // the output it needs.
    if (event == DOCUMENTEVENT_STARTDOC || event == DOCUMENTEVENT_RESETDCPRE) continue;
    EXPECT_EQ(DrvDocumentEvent(nullptr, nullptr, event, 0, nullptr, 0, nullptr), DOCUMENTEVENT_SUCCESS) << event;
  }
  // Values on both sides of the known events, which run from 1 to 14.
  for (INT event : {0, 15, 100}) {
    EXPECT_EQ(DrvDocumentEvent(nullptr, nullptr, event, 0, nullptr, 0, nullptr), DOCUMENTEVENT_UNSUPPORTED) << event;
  }
  EXPECT_TRUE(DrvUpgradePrinter(1, nullptr));
  EXPECT_TRUE(PrinterProperties(nullptr, nullptr));
  EXPECT_FALSE(DevQueryPrintEx(nullptr));
}

// STARTDOC starts the dispatcher program of the driver folder to tidy up
// and waits for it; whatever comes of it, the document goes on. The
// program here only notes its command line, and never serves.
TEST_F(DriverInterfaceTest, StartDocStartsTheDispatcherAndTheDocumentGoesOnWithoutIt) {
  // The test clock starts at tick 5000, so the time the driver waits can be read off GetTickCount
  // exactly.
  platform::UseTestClock(SYSTEMTIME{2026, 12, 5, 18, 12, 0, 0, 0}, 5000);
  WCHAR program[MAX_PATH] = {};
  ASSERT_GT(GetDriverPath(u"vqxdis1.exe", program), 0);
  const std::string windowsProgram = platform::Utf8FromUtf16(program);
  // The driver looks for a Windows path; the script has to be at the place on the host that this
  // path stands for.
  const std::string host = HostPath(windowsProgram);
  const std::string noted = host + ".args";
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  {
    // The stream is closed at the end of the block, so the script is complete and no longer open
    // for writing when it is started.
    std::ofstream script(host);
    script << "#!/bin/sh\nprintf '%s' \"$*\" > '" << noted << "'\n";
  }
  std::filesystem::permissions(host, std::filesystem::perms::owner_all);

  EXPECT_EQ(DrvDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr), DOCUMENTEVENT_SUCCESS);
  EXPECT_GE(GetTickCount(), 5000u + kDispatcherStartWait) << "waited for the dispatcher it started";
  std::string arguments;
  // The script runs as a process of its own in real time, while the driver waits by the test
  // clock, so its note may come later. The loop gives it up to 200 x 10 ms, two seconds.
  for (int i = 0; i < 200 && arguments.empty(); ++i) {
    std::ifstream in(noted);
    std::getline(in, arguments);
    if (arguments.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(arguments, "/housekeeping=minimal");

  // Without a program to start, three tries 3000 ms apart and no wait; the
  // document goes on all the same.
  std::filesystem::remove(host);
  const DWORD before = GetTickCount();
  EXPECT_EQ(DrvDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr), DOCUMENTEVENT_SUCCESS);
  // Three tries have two pauses between them, 6000 ms in all.
  EXPECT_EQ(GetTickCount() - before, 2 * 3000u);
}

TEST_F(DriverInterfaceTest, InitializeGivesThePrinterItsSpoolerLibraryAndPaper) {
  InstallPrinter(u"");
  // Differs from the 1 set in SetUp, so the 9 read back shows that the value comes from the
  // product record.
  MutableProductInfo().DefaultPaperSize = 9;
  // The event names the printer with its server in front, and the data is then found on the local
  // printer of that name.
  std::u16string remote = u"\\\\server\\Vellum PDF";
  EXPECT_TRUE(DrvPrinterEvent(remote.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
  HANDLE printer = Open();
  WCHAR library[64] = {};
  DWORD type = 0, needed = 0;
  WCHAR libraryName[] = u"SPLUserModePrinterDriver";
  ASSERT_EQ(GetPrinterDataW(printer, libraryName, &type, reinterpret_cast<LPBYTE>(library), sizeof library, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // Printer data is counted in bytes: twelve characters and the terminator are 13 x 2 = 26.
  EXPECT_EQ(needed, sizeof u"vqxuser1.dll") << "with its terminator";
  EXPECT_EQ(std::u16string(library), u"vqxuser1.dll");
  DWORD paper = 0;
  WCHAR paperName[] = u"DefaultPaperSize";
  ASSERT_EQ(GetPrinterDataW(printer, paperName, &type, reinterpret_cast<LPBYTE>(&paper), sizeof paper, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(paper, 9u);
  HKEY run = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_READ, &run),
            ERROR_SUCCESS);
  DWORD values = 0;
  // Just the number of values is asked for, so the name and content of the Run value are not
  // checked here.
  EXPECT_EQ(RegQueryInfoKeyW(run, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 1u) << "the dispatcher's Run value";
  RegCloseKey(run);
}

TEST_F(DriverInterfaceTest, OtherPrinterEventsWriteNothing) {
  InstallPrinter(u"");
  std::u16string name = kPrinter;
  // None of these may write what the initialize event writes: neither the two printer values nor a
  // Run key.
  for (INT event : {PRINTER_EVENT_DELETE, PRINTER_EVENT_DELETE_CONNECTION, PRINTER_EVENT_CACHE_REFRESH}) {
    EXPECT_TRUE(DrvPrinterEvent(name.data(), event, 0, 0)) << event;
  }
  ExpectNoPrinterData(u"SPLUserModePrinterDriver");
  ExpectNoPrinterData(u"DefaultPaperSize");
  // RegOpenKeyExW does not create a key, so a failed open shows that no event made one, for the
  // machine or for the user.
  HKEY run = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_READ, &run),
            ERROR_SUCCESS);
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_READ, &run),
            ERROR_SUCCESS);
}

}  // namespace
}  // namespace vqxtest
