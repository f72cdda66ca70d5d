// Printer facts by name, shares, the default printer, and the wait for a
// print job over the spooler's queue.
#include "support/gdi/printer/PrinterDetails.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/clock.h"
#include "platform/base/tstring.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/spooler/winspool.h"
#include "support/system/HeapMemory.h"
#include "support/system/spooler/CSpoolerQueue.h"
#include "support/system/spooler/PrintJobWait.h"
#include "tests/fixtures/SpoolerSetup.h"
#include "tests/support/gdi/printer/printer_fixture.h"

namespace vqxtest {
namespace {

bool Equal(LPCTSTR a, LPCTSTR b) { return _tcscmp(a, b) == 0; }

// Reads the raw Device entry of the profile, so the texts written by SetDefaultPrinter are checked
// without going through the functions under test.
std::string DeviceEntry() {
  char device[300];
  GetProfileStringA("Windows", "Device", "", device, sizeof device);
  return device;
}

TEST_F(PrinterTest, DetailsOfAPrinter) {
  TCHAR driver[MAX_PATH], port[MAX_PATH], share[MAX_PATH], file[MAX_PATH];
  ASSERT_TRUE(GetPrinterDetails(TEXT("Office Laser"), driver, port, share, file));
  EXPECT_TRUE(Equal(driver, TEXT("Test Laser")));
  EXPECT_TRUE(Equal(port, TEXT("LPT1:")));
  EXPECT_TRUE(Equal(share, TEXT("")));
  // Only the base name of the driver file is returned, without folder or extension.
  EXPECT_TRUE(Equal(file, TEXT("testlaser")));
  EXPECT_FALSE(GetPrinterDriverFile(TEXT("Nowhere"), file));
  // The buffer still held "testlaser" from the call before: a failed lookup must empty it, so that
  // a caller cannot go on with the former printer's file.
  EXPECT_TRUE(Equal(file, TEXT("")));

  LPTSTR devicePort = GetDevicePort(TEXT("Office Laser"));
  ASSERT_NE(nullptr, devicePort);
  EXPECT_TRUE(Equal(devicePort, TEXT("LPT1:")));
  // The port text is allocated for the caller, who frees it with FreeMem. An unknown printer gives
  // null instead.
  FreeMem(devicePort);
  EXPECT_EQ(nullptr, GetDevicePort(TEXT("Nowhere")));
  EXPECT_TRUE(PrinterSupportsDuplex(TEXT("Office Laser")));
  EXPECT_TRUE(PrinterExists(TEXT("Office Laser")));
  EXPECT_FALSE(PrinterExists(TEXT("Nowhere")));
  EXPECT_TRUE(Equal(GetDriverEnvironment(), TEXT("Windows NT x86")));
}

TEST_F(PrinterTest, SharesOfLocalAndNetworkPrinters) {
  ASSERT_TRUE(SetPrinterShare(TEXT("Office Laser"), TEXT("laser")));
  TCHAR share[MAX_PATH];
  ASSERT_TRUE(GetPrinterShareName(TEXT("Office Laser"), share));
  EXPECT_TRUE(Equal(share, TEXT("laser")));
  // A null share name ends the sharing. The record is then read directly, as it is the attribute
  // bit that has to be gone.
  ASSERT_TRUE(SetPrinterShare(TEXT("Office Laser"), nullptr));
  HANDLE handle = OpenTestPrinter();
  DWORD needed = 0;
  // This first call is expected to fail; it only asks for the size of the record.
  GetPrinter(handle, 2, nullptr, 0, &needed);
  std::vector<BYTE> record(needed);
  ASSERT_TRUE(GetPrinter(handle, 2, record.data(), needed, &needed));
  EXPECT_EQ(0u, reinterpret_cast<PRINTER_INFO_2*>(record.data())->Attributes & PRINTER_ATTRIBUTE_SHARED);
  ClosePrinter(handle);

  InstallConnection(u"SERVER1", u"Plotter", u"Test Laser", u"\\\\SERVER1\\plot", u"plot");
  AddServerPrinter(u"SERVER1", u"Colour", u"Test Laser", u"LPT1:", u"colour");
  ASSERT_TRUE(GetLanManShareName(TEXT("\\\\SERVER1\\Plotter"), share));
  EXPECT_TRUE(Equal(share, TEXT("plot")));
  ASSERT_TRUE(GetPrinterShareName(TEXT("\\\\SERVER1\\Plotter"), share));
  EXPECT_TRUE(Equal(share, TEXT("plot")));
  EXPECT_FALSE(GetLanManShareName(TEXT("\\\\SERVER1\\Nothing"), share));
  // A local printer name has no server part, so there is no share to look up on a server.
  EXPECT_FALSE(GetLanManShareName(TEXT("Office Laser"), share));

  TCHAR name[MAX_PATH];
  // The result is the length of the full name: two backslashes, 7 for SERVER1, one backslash and 6
  // for Colour make 16. The share was added in lower case, so the comparison ignores case; 0 means
  // not found, with the name emptied.
  EXPECT_EQ(16, FindPrinterByShare(TEXT("SERVER1"), TEXT("COLOUR"), name));
  EXPECT_TRUE(Equal(name, TEXT("\\\\SERVER1\\Colour")));
  EXPECT_EQ(0, FindPrinterByShare(TEXT("SERVER1"), TEXT("none"), name));
  EXPECT_TRUE(Equal(name, TEXT("")));
}

TEST_F(PrinterTest, DefaultPrinterDeviceTexts) {
  // A bare printer name is completed to the form name, driver, port.
  EXPECT_TRUE(SetDefaultPrinter(TEXT("Office Laser")));
  EXPECT_EQ("Office Laser,WINSPOOL,LPT1:", DeviceEntry());
  TCHAR name[64];
  DWORD size = 64;
  ASSERT_TRUE(GetDefaultPrinter(name, &size));
  EXPECT_TRUE(Equal(name, TEXT("Office Laser")));
  // A text that already has the three parts is written unchanged, including the lower-case
  // winspool.
  EXPECT_TRUE(SetDefaultPrinter(TEXT("Other,winspool,LPT2:")));
  EXPECT_EQ("Other,winspool,LPT2:", DeviceEntry());
  EXPECT_FALSE(SetDefaultPrinter(TEXT("Nowhere")));
  // 260 characters leave no room for a terminator in a MAX_PATH buffer. Neither this refusal nor
  // that of the unknown printer may touch the entry already written.
  EXPECT_FALSE(SetDefaultPrinter(std::basic_string<TCHAR>(260, 'x').c_str()));
  EXPECT_EQ("Other,winspool,LPT2:", DeviceEntry());

  // A write that fails is a failure, whatever the broadcast says.
  platform::InjectRegistryFault(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows",
                                platform::RegistryFault::Write);
  EXPECT_FALSE(SetDefaultPrinter(TEXT("Office Laser")));
}

TEST_F(PrinterTest, DefaultPrinterOnWindows9xNamesTheDriverFile) {
  UseWindows("win98");
  TestDriver driver;
  // The middle part of the entry is taken from this path on Windows 98, cut down to "testlaser",
  // where the NT form has WINSPOOL.
  driver.driverPath = u"C:\\Windows\\System\\testlaser.drv";
  InstallDriver(driver);
  InstallPrinter({u"Old Laser", u"Test Laser", u"LPT2:", u"", 0});
  EXPECT_TRUE(SetDefaultPrinter(TEXT("Old Laser")));
  EXPECT_EQ("Old Laser,testlaser,LPT2:", DeviceEntry());
}

TEST_F(PrinterTest, WaitForAPrintJobOfTheSpooler) {
  // With the test clock in place, the elapsed times below can be compared exactly and do not
  // depend on the speed of the machine.
  platform::UseTestClock(SYSTEMTIME{2024, 5, 0, 2, 12, 0, 0, 0});
  HANDLE handle = OpenTestPrinter();
  DOC_INFO_1 doc{const_cast<LPTSTR>(TEXT("Report")), nullptr, nullptr};
  DWORD job = StartDocPrinter(handle, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(0u, job);
  ASSERT_TRUE(EndDocPrinter(handle));
  CSpoolerQueue queue(TEXT("Office Laser"));
  // The status starts as 0xFF so that the 0 of a waiting job is seen to be written by the call.
  DWORD count = 0, status = 0xFF;
  ASSERT_TRUE(queue.GetJobCount(&count));
  EXPECT_EQ(1u, count);
  ASSERT_TRUE(queue.GetJobStatus(job, &status));
  EXPECT_EQ(0u, status);
  // An unknown job id is a failure, distinct from a known job whose status is 0.
  EXPECT_FALSE(queue.GetJobStatus(job + 1, &status));

  // A queued job is waited for until the limit; a printed one not at all.
  DWORD start = GetTickCount();
  WaitForPrintJob(TEXT("Office Laser"), job, 1000);
  EXPECT_GE(GetTickCount() - start, 1000u);
  // Once the last page is reported as ejected the job counts as printed, and the wait returns with
  // no time passed.
  ASSERT_TRUE(SetJob(handle, job, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED));
  start = GetTickCount();
  WaitForPrintJob(TEXT("Office Laser"), job, 1000);
  EXPECT_EQ(0u, GetTickCount() - start);
  // An unknown printer ends the wait at once too. The start time needs no renewal, because the
  // call before took no time.
  WaitForPrintJob(TEXT("Nowhere"), job, 1000);
  EXPECT_EQ(0u, GetTickCount() - start);
  ClosePrinter(handle);
}

}  // namespace
}  // namespace vqxtest
