// The spooler: printers and their records, access rights, stored DEVMODEs,
// drivers, document properties, device capabilities, forms and jobs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/spooler/spooler_model.h"
#include "platform/spooler/winspool.h"
#include "platform/user/messagebox.h"
#include "tests/common/machine_fixture.h"
#include "tests/common/test_programs.h"
#include "tests/fixtures/SpoolerSetup.h"

namespace vqxtest {
namespace {

// Drives the winspool calls on a test machine and checks the records, error codes and stored state
// they leave. The fixture installs one driver and one printer; the tests open it, read records in
// two calls, size first and data second, and switch the user or Windows profile where rights or
// versions matter. Strings and DEVMODEs in a record lie in its own buffer, so the buffer must
// outlive their use. The last two tests run spooler_helper as a second process that answers
// through its exit code. Mutable lends a string to the API's non-const fields without copying it.
WCHAR* Mutable(const std::u16string& text) { return const_cast<WCHAR*>(text.c_str()); }

// The driver's numbers here are repeated as literals in the tests: 40 private bytes in the DEVMODE
// sizes, 99 as the limit for copies, and the order of the three bins. Change them together.
class SpoolerTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    TestDriver driver;
    driver.model.privateSize = 40;
    driver.model.maxCopies = 99;
    driver.model.duplex = true;
    // The fields are added to the model's own set. DocumentPropertiesW merges just the fields a
    // driver supports, so without DM_DUPLEX the duplex setting would not reach the output.
    driver.model.fields |= DM_DUPLEX | DM_COLLATE;
    // The bin names cover two edge cases of DC_BINNAMES: leading spaces that must be kept, and a
    // name of exactly 24 characters, which fills its whole slot.
    driver.model.bins = {{1, u"Upper tray"}, {7, u"  Automatically select"}, {15, u"ABCDEFGHIJKLMNOPQRSTUVWX"}};
    driver.model.escapes = {POSTSCRIPT_PASSTHROUGH_ESCAPE};
    InstallDriver(driver);
    InstallPrinter(TestPrinter());
  }

  static constexpr DWORD POSTSCRIPT_PASSTHROUGH_ESCAPE = 4115;

  // A record of `level` read with a buffer of exactly the size asked for.
  static std::vector<BYTE> Get(HANDLE printer, DWORD level) {
    // The first call has no buffer and must fail with ERROR_INSUFFICIENT_BUFFER while it stores
    // the size. The second gets exactly that size, so a size reported too small would show up as a
    // failure here. Both count as GetPrinter calls in SpoolerCallCount.
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(printer, level, nullptr, 0, &needed));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(GetPrinterW(printer, level, buffer.data(), needed, &needed)) << GetLastError();
    return buffer;
  }

  // The default access of 0 asks for no particular right, and it also works for the restricted
  // user. Tests that change the printer pass PRINTER_ALL_ACCESS. On failure the expectation is
  // recorded and the caller gets a null handle back.
  static HANDLE Open(const std::u16string& name, ACCESS_MASK access = 0) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.c_str(), &printer, &defaults)) << GetLastError();
    return printer;
  }

  // Copies the current profile and replaces the account and its privileges, so the rest of the
  // machine stays as it was. The change also applies to handles opened before it: PrinterData
  // opens its printer first and is refused afterwards.
  void UseUser() {
    platform::MachineProfile profile = platform::Machine();
    profile.privileges = "SeChangeNotifyPrivilege,SeShutdownPrivilege";
    profile.userName = "Guest";
    profile.userSid = "S-1-5-21-1004336348-1177238915-682003330-1005";
    UseProfile(profile);
  }
};

TEST_F(SpoolerTest, AddedPrinterIsKeptWhereWindowsKeepsIt) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Office Laser", 0,
                          KEY_READ, &key));
  WCHAR value[64];
  DWORD size = sizeof value;
  ASSERT_EQ(ERROR_SUCCESS,
            RegQueryValueExW(key, u"Printer Driver", nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size));
  EXPECT_EQ(std::u16string(u"Test Laser"), value);
  // RegQueryValueExW wrote the length of the driver name into size, so the full capacity is set
  // again before the next query.
  size = sizeof value;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"Port", nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size));
  EXPECT_EQ(std::u16string(u"LPT1:"), value);
  RegCloseKey(key);
  char devices[64];
  // The same printer is also listed in the Devices section of the profile, as the driver name
  // winspool and the port.
  GetProfileStringA("Devices", "Office Laser", "", devices, sizeof devices);
  EXPECT_STREQ("winspool,LPT1:", devices);
}

TEST_F(SpoolerTest, LevelTwoRecordInBothWidths) {
  // The lookup ignores case, while the record returns the name as it was installed.
  HANDLE printer = Open(u"office laser");
  std::vector<BYTE> buffer = Get(printer, 2);
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  EXPECT_EQ(std::u16string(u"Office Laser"), info->pPrinterName);
  EXPECT_EQ(std::u16string(u"Test Laser"), info->pDriverName);
  EXPECT_EQ(nullptr, info->pServerName);
  EXPECT_TRUE(info->Attributes & PRINTER_ATTRIBUTE_LOCAL);
  ASSERT_NE(nullptr, info->pDevMode);
  EXPECT_EQ(sizeof(DEVMODEW), info->pDevMode->dmSize);
  EXPECT_EQ(40, info->pDevMode->dmDriverExtra);
  EXPECT_EQ(std::u16string(u"Office Laser"), info->pDevMode->dmDeviceName);
  // Every string and the DEVMODE lie inside the buffer.
  EXPECT_GE(reinterpret_cast<const BYTE*>(info->pDevMode), buffer.data() + sizeof(PRINTER_INFO_2W));
  // 220 is the size of DEVMODEW and 40 the driver's private part. The DEVMODE must end, private
  // bytes included, within the buffer.
  EXPECT_LE(reinterpret_cast<const BYTE*>(info->pDevMode) + 220 + 40, buffer.data() + buffer.size());

  DWORD needed = 0;
  // The narrow record has its own size, so it is asked for again instead of reusing the wide one.
  EXPECT_FALSE(GetPrinterA(printer, 2, nullptr, 0, &needed));
  std::vector<BYTE> narrow(needed);
  ASSERT_TRUE(GetPrinterA(printer, 2, narrow.data(), needed, &needed));
  const auto* infoA = reinterpret_cast<const PRINTER_INFO_2A*>(narrow.data());
  EXPECT_STREQ("Office Laser", infoA->pPrinterName);
  // The DEVMODE inside the record is converted too: its dmSize is that of DEVMODEA, and its device
  // and form names are narrow strings.
  EXPECT_EQ(sizeof(DEVMODEA), infoA->pDevMode->dmSize);
  EXPECT_STREQ("Office Laser", reinterpret_cast<const char*>(infoA->pDevMode->dmDeviceName));
  EXPECT_STREQ("Letter", reinterpret_cast<const char*>(infoA->pDevMode->dmFormName));
  EXPECT_TRUE(ClosePrinter(printer));
}

TEST_F(SpoolerTest, UnknownPrinterAndBadCalls) {
  HANDLE printer = nullptr;
  EXPECT_FALSE(OpenPrinterW(u"Nowhere", &printer, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), GetLastError());
  // A name with path parts does not lead to the printer, although the printers are kept under
  // registry keys of their names.
  EXPECT_FALSE(OpenPrinterW(u"..\\Printers\\Office Laser", &printer, nullptr));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(reinterpret_cast<HANDLE>(0x1234), 2, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  printer = Open(u"Office Laser");
  // Level 3 is refused as a level, before any question of buffer size.
  EXPECT_FALSE(GetPrinterW(printer, 3, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_LEVEL), GetLastError());
  ClosePrinter(printer);

  // A TestPrinter left at its defaults is the printer SetUp installed, so adding it again must
  // report a duplicate.
  TestPrinter second;
  PRINTER_INFO_2W info{};
  info.pPrinterName = Mutable(second.name);
  info.pDriverName = Mutable(second.driver);
  info.pPortName = Mutable(second.port);
  EXPECT_EQ(nullptr, AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PRINTER_ALREADY_EXISTS), GetLastError());
  // From here the name is new, and one thing is wrong at a time: first the driver with a good
  // port, then the port with a good driver. That way the error code can come from just one cause.
  std::u16string other = u"Other", driver = u"No Such Driver", port = u"XYZ:";
  info.pPrinterName = Mutable(other);
  info.pDriverName = Mutable(driver);
  EXPECT_EQ(nullptr, AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER), GetLastError());
  info.pDriverName = Mutable(second.driver);
  info.pPortName = Mutable(port);
  EXPECT_EQ(nullptr, AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_UNKNOWN_PORT), GetLastError());
}

TEST_F(SpoolerTest, InjectedGrowthAndFailure) {
  HANDLE printer = Open(u"Office Laser");
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 0, &needed));
  DWORD first = needed;
  // Arms a sequence for the next reads: two calls that report a record 16 bytes larger than
  // before, then one that fails with the given error. After that the printer reads normally again.
  platform::InjectGetPrinterFault(2, ERROR_NOT_ENOUGH_MEMORY);
  std::vector<BYTE> buffer(first + 64);
  for (int round = 0; round < 2; ++round) {
    // The size passed stays at first, although the buffer has 64 bytes more, so the grown record
    // does not fit in either round.
    EXPECT_FALSE(GetPrinterW(printer, 2, buffer.data(), first, &needed));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(first + 16, needed);
  }
  EXPECT_FALSE(GetPrinterW(printer, 2, buffer.data(), first, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
  EXPECT_TRUE(GetPrinterW(printer, 2, buffer.data(), first, &needed));
  // One size query, two rounds of growth, one failure and one success make five. Opening the
  // printer does not count.
  EXPECT_EQ(5, platform::SpoolerCallCount(platform::SpoolerCall::GetPrinter));
  ClosePrinter(printer);
}

TEST_F(SpoolerTest, StoredDevModesByLevelAndWindowsVersion) {
  HANDLE printer = Open(u"Office Laser", PRINTER_ALL_ACCESS);
  // devMode points into global, so this buffer must stay alive for both SetPrinterW calls below.
  std::vector<BYTE> global = Get(printer, 8);
  auto* devMode = reinterpret_cast<PRINTER_INFO_8W*>(global.data())->pDevMode;
  ASSERT_NE(nullptr, devMode);
  devMode->dmCopies = 5;
  PRINTER_INFO_8W set8{devMode};
  ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&set8), 0));
  // No user DEVMODE yet: level 9 is empty and level 2 gives the global one.
  EXPECT_EQ(nullptr, reinterpret_cast<PRINTER_INFO_9W*>(Get(printer, 9).data())->pDevMode);
  EXPECT_EQ(5, reinterpret_cast<PRINTER_INFO_2W*>(Get(printer, 2).data())->pDevMode->dmCopies);
  // Editing the local copy changes nothing stored until SetPrinterW is called. Level 9 takes the 7
  // for the user, and level 8 must still give the printer's 5.
  devMode->dmCopies = 7;
  PRINTER_INFO_9W set9{devMode};
  ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&set9), 0));
  // Level 2 now gives the user's DEVMODE in place of the global one, so it reads 7 like level 9.
  std::vector<BYTE> user = Get(printer, 9), level2 = Get(printer, 2), level8 = Get(printer, 8);
  EXPECT_EQ(7, reinterpret_cast<PRINTER_INFO_9W*>(user.data())->pDevMode->dmCopies);
  EXPECT_EQ(7, reinterpret_cast<PRINTER_INFO_2W*>(level2.data())->pDevMode->dmCopies);
  EXPECT_EQ(5, reinterpret_cast<PRINTER_INFO_8W*>(level8.data())->pDevMode->dmCopies);
  ClosePrinter(printer);
  // NT 4.0 keeps no DEVMODE per user: level 2 is the printer's.
  UseProfile(ProfileNamed("nt4"));
  // The printer is opened again under the new profile. The 7 stored for the user no longer shows,
  // and level 2 is back at 5.
  printer = Open(u"Office Laser");
  EXPECT_EQ(5, reinterpret_cast<PRINTER_INFO_2W*>(Get(printer, 2).data())->pDevMode->dmCopies);
  ClosePrinter(printer);
}

TEST_F(SpoolerTest, BrokenStoredDevModeReadsAsNone) {
  BreakStoredDevMode(u"Office Laser");
  HANDLE printer = Open(u"Office Laser");
  // A damaged record is reported as a null DEVMODE and not as a failed call; Get itself still
  // expects GetPrinterW to succeed.
  EXPECT_EQ(nullptr, reinterpret_cast<PRINTER_INFO_8W*>(Get(printer, 8).data())->pDevMode);
  // DocumentProperties falls back on the driver's default.
  EXPECT_EQ(220 + 40, DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0));
  // 260 bytes hold the 220 of DEVMODEW and the driver's 40 private bytes. A plain DEVMODEW
  // variable would be too small for the output.
  std::vector<BYTE> out(260);
  EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                      DM_OUT_BUFFER));
  EXPECT_EQ(DMPAPER_LETTER, reinterpret_cast<DEVMODEW*>(out.data())->dmPaperSize);
  ClosePrinter(printer);
}

TEST_F(SpoolerTest, AccessRightsOfAUserWithoutAdministration) {
  UseUser();
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  // Full access is already refused on opening, while the open without a particular right below
  // succeeds. The refusals after it therefore come from the calls themselves.
  EXPECT_FALSE(OpenPrinterW(u"Office Laser", &printer, &all));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  printer = Open(u"Office Laser");
  std::vector<BYTE> record = Get(printer, 2);
  EXPECT_FALSE(SetPrinterW(printer, 2, record.data(), 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_FALSE(DeletePrinter(printer));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  // His own DEVMODE is his to set.
  PRINTER_INFO_9W set9{reinterpret_cast<PRINTER_INFO_2W*>(record.data())->pDevMode};
  // Level 9 writes the user's own DEVMODE and needs no administrator's right, unlike level 2 on
  // the same handle.
  EXPECT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&set9), 0));
  ClosePrinter(printer);
  TestPrinter another;
  // The name is new, so the call cannot fail as a duplicate; driver and port are those of the
  // installed printer. What remains is the missing right.
  another.name = u"Another";
  PRINTER_INFO_2W info{};
  info.pPrinterName = Mutable(another.name);
  info.pDriverName = Mutable(another.driver);
  info.pPortName = Mutable(another.port);
  EXPECT_EQ(nullptr, AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
}

TEST_F(SpoolerTest, DeletePrinterTakesItsRecordsAway) {
  HANDLE printer = Open(u"Office Laser", PRINTER_ALL_ACCESS);
  std::u16string document = u"Report";
  DOC_INFO_1W doc{Mutable(document), nullptr, nullptr};
  // A finished job is left on the printer, so the deletion runs on a printer that has been used.
  EXPECT_NE(0u, StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)));
  EXPECT_TRUE(EndDocPrinter(printer));
  EXPECT_TRUE(DeletePrinter(printer));
  // The handle outlives the printer: it still has to be closed, and closing it succeeds.
  EXPECT_TRUE(ClosePrinter(printer));
  HANDLE again = nullptr;
  EXPECT_FALSE(OpenPrinterW(u"Office Laser", &again, nullptr));
  char devices[64];
  // The default text comes back when the entry is missing, so "gone" shows that the Devices line
  // was removed with the printer.
  GetProfileStringA("Devices", "Office Laser", "gone", devices, sizeof devices);
  EXPECT_STREQ("gone", devices);
}

TEST_F(SpoolerTest, EnumerationOfLocalPrintersAndConnections) {
  InstallConnection(u"SERVER1", u"Plotter", u"Test Laser", u"\\\\SERVER1\\plot", u"plot");
  InstallPrinter({u"Shared Laser", u"Test Laser", u"LPT2:", u"laser", 0});
  DWORD needed = 0, returned = 0;
  EXPECT_FALSE(
      EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &returned));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, buffer.data(), needed, &needed,
                            &returned));
  // Two local printers and one connection. The local ones come first, and the connection is named
  // with its server in front.
  ASSERT_EQ(3u, returned);
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  EXPECT_EQ(std::u16string(u"Office Laser"), info[0].pPrinterName);
  EXPECT_EQ(std::u16string(u"Shared Laser"), info[1].pPrinterName);
  EXPECT_EQ(std::u16string(u"\\\\SERVER1\\Plotter"), info[2].pPrinterName);
  EXPECT_EQ(std::u16string(u"\\\\SERVER1"), info[2].pServerName);
  // The attributes are compared as a whole, so a connection must not carry
  // PRINTER_ATTRIBUTE_LOCAL.
  EXPECT_EQ(static_cast<DWORD>(PRINTER_ATTRIBUTE_NETWORK | PRINTER_ATTRIBUTE_SHARED), info[2].Attributes);

  // The shared printers of a server by its name.
  AddServerPrinter(u"SERVER2", u"Hidden", u"Test Laser", u"LPT1:", u"");
  AddServerPrinter(u"SERVER2", u"Colour", u"Test Laser", u"LPT1:", u"colour");
  std::u16string server = u"\\\\SERVER2";
  EXPECT_FALSE(
      EnumPrintersW(PRINTER_ENUM_SHARED | PRINTER_ENUM_NAME, Mutable(server), 2, nullptr, 0, &needed, &returned));
  // Clears the old records and takes the new size before the second enumeration fills the buffer.
  buffer.assign(needed, 0);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_SHARED | PRINTER_ENUM_NAME, Mutable(server), 2, buffer.data(), needed, &needed,
                            &returned));
  // Two printers were added on SERVER2, but one comes back: the one shared as colour.
  ASSERT_EQ(1u, returned);
  EXPECT_EQ(std::u16string(u"colour"), reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pShareName);
}

TEST_F(SpoolerTest, DriversByEnvironmentAndVersion) {
  TestDriver old;
  // The same driver now exists as version 2 next to version 3 from SetUp. The printer must use
  // version 3, although version 2 was installed later.
  old.version = 2;
  old.driverPath = u"C:\\old\\testlaser2.dll";
  InstallDriver(old);
  HANDLE printer = Open(u"Office Laser");
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed));
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  EXPECT_EQ(3u, info->cVersion);
  EXPECT_EQ(TestDriver().driverPath, info->pDriverPath);
  EXPECT_EQ(std::u16string(u"common.dll"), info->pDependentFiles);
  // The dependent files are strings laid end to end. "common.dll" has 10 characters and a
  // terminator, so the next name starts at offset 11.
  EXPECT_EQ(std::u16string(u"fonts.dat"), info->pDependentFiles + 11);
  ClosePrinter(printer);

  DWORD returned = 0;
  EXPECT_FALSE(EnumPrinterDriversA(nullptr, nullptr, 3, nullptr, 0, &needed, &returned));
  buffer.assign(needed, 0);
  ASSERT_TRUE(EnumPrinterDriversA(nullptr, nullptr, 3, buffer.data(), needed, &needed, &returned));
  // The enumeration lists both versions as separate records, version 2 first, while
  // GetPrinterDriverW above picked one.
  ASSERT_EQ(2u, returned);
  const auto* drivers = reinterpret_cast<const DRIVER_INFO_3A*>(buffer.data());
  EXPECT_EQ(2u, drivers[0].cVersion);
  EXPECT_STREQ("C:\\old\\testlaser2.dll", drivers[0].pDriverPath);
  EXPECT_STREQ("Windows NT x86", drivers[1].pEnvironment);
  char bad[] = "Windows IA64";
  EXPECT_FALSE(EnumPrinterDriversA(nullptr, bad, 3, nullptr, 0, &needed, &returned));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT), GetLastError());

  char folder[260];
  ASSERT_TRUE(
      GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed));
  EXPECT_STREQ("C:\\Windows\\System32\\spool\\drivers\\w32x86", folder);
}

TEST_F(SpoolerTest, DocumentPropertiesMergesWhatTheDriverSupports) {
  HANDLE printer = Open(u"Office Laser");
  std::vector<BYTE> in(260), out(260);
  auto* input = reinterpret_cast<DEVMODEW*>(in.data());
  // Starts from a complete record, then narrows dmFields to what the test sets. The merge goes by
  // these flags.
  ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, nullptr, input, nullptr, DM_OUT_BUFFER));
  input->dmFields = DM_COPIES | DM_PAPERSIZE | DM_ORIENTATION | DM_PELSWIDTH | DM_DUPLEX;
  input->dmCopies = 500;  // above the driver's 99
  input->dmPaperSize = DMPAPER_A4;
  input->dmOrientation = DMORIENT_LANDSCAPE;
  input->dmPelsWidth = 1234;  // not a field of the driver
  input->dmDuplex = 2;
  // Offset 220 is the first byte after the public DEVMODEW, where the 40 private bytes begin.
  in[220] = 0x5A;  // the driver's private part travels with it
  auto* output = reinterpret_cast<DEVMODEW*>(out.data());
  ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, nullptr, output, input, DM_IN_BUFFER | DM_OUT_BUFFER));
  EXPECT_EQ(99, output->dmCopies);
  EXPECT_EQ(DMPAPER_A4, output->dmPaperSize);
  // The input set just the paper size; the merge brings the form name into line with it.
  EXPECT_EQ(std::u16string(u"A4"), output->dmFormName);
  EXPECT_EQ(DMORIENT_LANDSCAPE, output->dmOrientation);
  EXPECT_EQ(0u, output->dmPelsWidth);
  EXPECT_EQ(2, output->dmDuplex);
  EXPECT_EQ(0x5A, out[220]);

  // The dialog is answered like a box: Cancel leaves the output alone.
  platform::ScriptMessageBoxAnswers({IDCANCEL});
  // Filled with 0xEE so that a write by the cancelled call would show in the first byte.
  std::vector<BYTE> untouched(260, 0xEE);
  EXPECT_EQ(IDCANCEL, DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(untouched.data()),
                                          input, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER));
  EXPECT_EQ(0xEE, untouched[0]);
  // A dmSize of 100 is shorter than the 220 of DEVMODEW. Such an input is refused with a negative
  // result instead of being merged.
  input->dmSize = 100;
  EXPECT_LT(DocumentPropertiesW(nullptr, printer, nullptr, output, input, DM_IN_BUFFER | DM_OUT_BUFFER), 0);
  ClosePrinter(printer);
}

TEST_F(SpoolerTest, DeviceCapabilitiesFromTheDriver) {
  EXPECT_EQ(99, DeviceCapabilitiesW(u"Office Laser", u"LPT1:", DC_COPIES, nullptr, nullptr));
  EXPECT_EQ(1, DeviceCapabilitiesW(u"Office Laser", u"LPT1:", DC_DUPLEX, nullptr, nullptr));
  EXPECT_TRUE(DeviceCapabilitiesW(u"Office Laser", u"LPT1:", DC_FIELDS, nullptr, nullptr) & DM_COLLATE);
  // Without an output buffer DC_BINS returns the number of bins, which must be 3 before the arrays
  // of three below are filled.
  ASSERT_EQ(3, DeviceCapabilitiesA("Office Laser", "LPT1:", DC_BINS, nullptr, nullptr));
  WORD bins[3];
  EXPECT_EQ(3, DeviceCapabilitiesA("Office Laser", "LPT1:", DC_BINS, reinterpret_cast<LPSTR>(bins), nullptr));
  EXPECT_EQ(7, bins[1]);
  // Each name has a fixed slot of CCHBINNAME characters, 24 here, so the second starts at 24 and
  // the third at 48.
  char names[3 * CCHBINNAME];
  EXPECT_EQ(3, DeviceCapabilitiesA("Office Laser", "LPT1:", DC_BINNAMES, names, nullptr));
  EXPECT_STREQ("  Automatically select", names + CCHBINNAME);
  // A name of 24 characters fills its slot without a terminator.
  EXPECT_EQ(std::string("ABCDEFGHIJKLMNOPQRSTUVWX"), std::string(names + 2 * CCHBINNAME, CCHBINNAME));
  EXPECT_EQ(-1, DeviceCapabilitiesA("Nowhere", "LPT1:", DC_COPIES, nullptr, nullptr));
}

TEST_F(SpoolerTest, BinNamesInTheAnsiCodePage) {
  TestDriver driver;
  driver.name = u"Euro Laser";
  driver.model.bins = {{1, u"Fach f\u00fcr Briefe"}};
  InstallDriver(driver);
  InstallPrinter({u"Euro", u"Euro Laser", u"LPT2:", u"", 0});
  // The extra zeroed byte ends the string even if a name fills its whole slot.
  char names[CCHBINNAME + 1] = {};
  ASSERT_EQ(1, DeviceCapabilitiesA("Euro", "LPT2:", DC_BINNAMES, names, nullptr));
  // The letter U+00FC becomes the single byte 0xFC, as in the Western code page; UTF-8 would give
  // two bytes.
  EXPECT_STREQ("Fach f\xfcr Briefe", names);
}

TEST_F(SpoolerTest, BrokenDriverDescriptionGivesDefaults) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-"
                          u"3\\Test Laser",
                          0, KEY_ALL_ACCESS, &key));
  // The values are written straight into the driver's registry key, each broken in its own way: a
  // private size far too large, a resolution of zero, margins of an odd length and a bin entry
  // without a number.
  DWORD huge = 100000, zero = 0;
  BYTE margins[7] = {};
  const char16_t bins[] = u"x tray\0\0";
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"Private Size", 0, REG_DWORD, reinterpret_cast<BYTE*>(&huge), 4));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"Resolution", 0, REG_DWORD, reinterpret_cast<BYTE*>(&zero), 4));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"Margins", 0, REG_BINARY, margins, sizeof margins));
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueExW(key, u"Bins", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(bins), sizeof bins));
  RegCloseKey(key);
  platform::DriverModel model;
  // Reading still succeeds. Each bad value falls back separately: private size 0, 300 dpi, the
  // left margin of 250 and no bins.
  ASSERT_TRUE(platform::GetDriverModel(u"Test Laser", &model));
  EXPECT_EQ(0, model.privateSize);
  EXPECT_EQ(300, model.resolution);
  EXPECT_EQ(250, model.margins[0]);
  EXPECT_TRUE(model.bins.empty());
}

TEST_F(SpoolerTest, FormsAndTheDefaultPrinter) {
  HANDLE printer = Open(u"Office Laser");
  DWORD needed = 0, returned = 0;
  EXPECT_FALSE(EnumFormsW(printer, 1, nullptr, 0, &needed, &returned));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumFormsW(printer, 1, buffer.data(), needed, &needed, &returned));
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  // An assertion and not an expectation, because forms[8] is the ninth record and is read next.
  ASSERT_GE(returned, 9u);
  EXPECT_EQ(std::u16string(u"A4"), forms[8].pName);
  // Form sizes are in thousandths of a millimetre, so 210000 by 297000 is 210 by 297 mm.
  EXPECT_EQ(210000, forms[8].Size.cx);
  EXPECT_EQ(297000, forms[8].Size.cy);
  ClosePrinter(printer);

  char name[8];
  DWORD size = sizeof name;
  // No default has been set in the profile yet, which is a different error from a buffer that is
  // too small.
  EXPECT_FALSE(GetDefaultPrinterA(name, &size));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  ASSERT_TRUE(WriteProfileStringA("Windows", "Device", "Office Laser,winspool,LPT1:"));
  EXPECT_FALSE(GetDefaultPrinterA(name, &size));
  // The name is the part before the first comma. "Office Laser" has 12 characters and needs 13
  // bytes with its terminator, so the 8 bytes of name fail and size returns 13, which the next
  // call passes on.
  EXPECT_EQ(13u, size);
  char enough[13];
  EXPECT_TRUE(GetDefaultPrinterA(enough, &size));
  EXPECT_STREQ("Office Laser", enough);
}

TEST_F(SpoolerTest, PrinterData) {
  HANDLE printer = Open(u"Office Laser", PRINTER_ALL_ACCESS);
  DWORD value = 42, type = 0, needed = 0, read = 0;
  std::u16string name = u"Resolution";
  // The printer data calls return the error code itself, so it is compared directly and not
  // through GetLastError.
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            SetPrinterDataW(printer, Mutable(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            GetPrinterDataW(printer, Mutable(name), &type, reinterpret_cast<LPBYTE>(&read), 4, &needed));
  EXPECT_EQ(42u, read);
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
  ClosePrinter(printer);
  // This handle is opened before the user changes, so the refusal below comes from the write and
  // not from the opening.
  printer = Open(u"Office Laser");
  UseUser();
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED),
            SetPrinterDataW(printer, Mutable(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4));
  ClosePrinter(printer);
}

TEST_F(SpoolerTest, JobsFromStartToPrinted) {
  HANDLE printer = Open(u"Office Laser");
  DOC_INFO_1A doc{const_cast<char*>("Report"), nullptr, nullptr};
  DWORD id = StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(0u, id);
  // Reads the job anew at every call and returns its status. A job that cannot be read gives
  // 0xFFFFFFFF, which matches none of the states expected below; the cast keeps both return types
  // the same.
  auto status = [&] {
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(printer, id, 2, nullptr, 0, &needed));
    std::vector<BYTE> buffer(needed);
    if (!GetJobW(printer, id, 2, buffer.data(), needed, &needed)) return DWORD(0xFFFFFFFF);
    EXPECT_EQ(std::u16string(u"Report"), reinterpret_cast<JOB_INFO_2W*>(buffer.data())->pDocument);
    return reinterpret_cast<JOB_INFO_2W*>(buffer.data())->Status;
  };
  // The job spools from StartDocPrinterA until EndDocPrinter, then waits with status 0. The two
  // SetJobW commands move it on to printing and printed, each replacing the earlier status.
  EXPECT_EQ(static_cast<DWORD>(JOB_STATUS_SPOOLING), status());
  EXPECT_EQ(1u, reinterpret_cast<PRINTER_INFO_2W*>(Get(printer, 2).data())->cJobs);
  EXPECT_TRUE(EndDocPrinter(printer));
  EXPECT_EQ(0u, status());
  EXPECT_TRUE(SetJobW(printer, id, 0, nullptr, JOB_CONTROL_SENT_TO_PRINTER));
  EXPECT_EQ(static_cast<DWORD>(JOB_STATUS_PRINTING), status());
  EXPECT_TRUE(SetJobW(printer, id, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED));
  EXPECT_EQ(static_cast<DWORD>(JOB_STATUS_PRINTED), status());
  DWORD second = StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  // The first job is finished but its id is not used again; ids go up.
  EXPECT_GT(second, id);
  EXPECT_TRUE(EndDocPrinter(printer));
  // Another user may not touch these jobs.
  UseUser();
  EXPECT_FALSE(SetJobW(printer, second, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  // Back to the profile of the jobs' owner: the same command that was refused a moment ago now
  // succeeds.
  UseProfile(ProfileNamed("winxp"));
  EXPECT_TRUE(SetJobW(printer, second, 0, nullptr, JOB_CONTROL_DELETE));
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(printer, second, 1, nullptr, 0, &needed));
  // A deleted job is an invalid parameter. For a job that exists, the same call without a buffer
  // would give ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  ClosePrinter(printer);
}

TEST_F(SpoolerTest, TwoProcessesShareTheirPrintersAndJobs) {
  ASSERT_EQ(0u, ExitCodeOf(StartTestProgram("spooler_helper add-printer \"Second Laser\"")));
  HANDLE printer = Open(u"Second Laser");
  ASSERT_NE(nullptr, printer);
  // The helper returns the job's id as its exit code, and 0 if it could not open the printer or
  // start the job.
  DWORD id = ExitCodeOf(StartTestProgram("spooler_helper print \"Second Laser\""));
  ASSERT_NE(0u, id);
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(printer, id, 1, nullptr, 0, &needed));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetJobW(printer, id, 1, buffer.data(), needed, &needed));
  EXPECT_EQ(std::u16string(u"From another process"), reinterpret_cast<JOB_INFO_1W*>(buffer.data())->pDocument);
  // The change is made here and read back in the other process. JOB_STATUS_PRINTED is 128,
  // distinct from the helper's own codes 253, 254 and 255.
  ASSERT_TRUE(SetJobW(printer, id, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED));
  EXPECT_EQ(static_cast<DWORD>(JOB_STATUS_PRINTED),
            ExitCodeOf(StartTestProgram("spooler_helper status \"Second Laser\" " + std::to_string(id))));
  ClosePrinter(printer);
}

// A program that dies while it spools a job leaves no job behind: the job
// is gone, as Windows' spooler deletes it when the program's handles run
// down. A job of a process that is still there stays.
TEST_F(SpoolerTest, AJobWhoseProgramDiedWhileItSpooledIsGone) {
  ASSERT_EQ(0u, ExitCodeOf(StartTestProgram("spooler_helper add-printer \"Second Laser\"")));
  HANDLE printer = Open(u"Second Laser");
  ASSERT_NE(nullptr, printer);
  // With "start" the helper exits right after StartDocPrinterA, without EndDocPrinter or
  // ClosePrinter, so its job is still spooling when the process ends.
  const DWORD dead = ExitCodeOf(StartTestProgram("spooler_helper start \"Second Laser\""));
  ASSERT_NE(0u, dead);
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Mine"), nullptr, nullptr};
  // A job in the same state, but of this living process, for comparison with the dead one.
  const DWORD mine = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(0u, mine);
  DWORD needed = 0;
  // Clears the last error, so the code checked next must come from GetJobW.
  SetLastError(0);
  EXPECT_FALSE(GetJobW(printer, dead, 1, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError()) << "gone with its program";
  // Both queries return FALSE, so the error code tells them apart: ERROR_INSUFFICIENT_BUFFER means
  // the job was found and just needs room.
  EXPECT_FALSE(GetJobW(printer, mine, 1, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError()) << "its program is still there";
  ASSERT_TRUE(EndDocPrinter(printer));
  ClosePrinter(printer);
}

}  // namespace
}  // namespace vqxtest
