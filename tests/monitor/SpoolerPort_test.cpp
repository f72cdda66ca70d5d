// The product's port in the spooler: the monitor installed as a set-up
// installs it, its port listed and printed on as a program prints, and
// what reaches it.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/tstring.h"
#include "platform/registry/registry.h"
#include "platform/spooler/spooler_model.h"
#include "platform/spooler/winspool.h"
#include "tests/monitor/monitor_fixture.h"

namespace vqxtest {
namespace {

// The spooler structures take non-const strings even for input, so literals need the cast.
LPTSTR Mutable(LPCTSTR text) { return const_cast<LPTSTR>(text); }

// Drives the monitor through the spooler's public calls, where PortMonitorTest calls its table
// directly. The helpers wrap the structures those calls need. They report failure through their
// results and leave the last error for the test to check.
class SpoolerPortTest : public MonitorMachineTest {
 protected:
  // The structure wants the environment before the file, the reverse of the parameters here. A
  // null environment is passed on as null.
  static BOOL Install(LPCTSTR name, LPCTSTR file, LPCTSTR environment = nullptr) {
    MONITOR_INFO_2 info{Mutable(name), Mutable(environment), Mutable(file)};
    return AddMonitor(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  }

  // Looks for the monitor's registry key instead of asking the spooler, so it also shows whether a
  // failed installation left a key behind.
  static bool Installed(LPCTSTR name) {
    HKEY key = nullptr;
    std::basic_string<TCHAR> path = TEXT("SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\");
    path += name;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  // A printer on the product's port, after its monitor is installed.
  static HANDLE AddVirtualPrinter() {
    PRINTER_INFO_2 info{};
    info.pPrinterName = Mutable(TEXT("Virtual"));
    info.pDriverName = Mutable(TEXT("Test Laser"));
    info.pPortName = Mutable(TEXT("VQX1:"));
    return AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  }

  // Returns the job's id, or 0 on failure. The null output file leaves the data to go to the
  // printer's port.
  static DWORD StartJob(HANDLE printer) {
    DOC_INFO_1 doc{Mutable(TEXT("Raw bytes")), nullptr, Mutable(TEXT("RAW"))};
    return StartDocPrinter(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  }

  // Asks for the job without a buffer: a job that is found gives ERROR_INSUFFICIENT_BUFFER, and
  // any other error counts as no job. The result of GetJob itself says nothing here, as it fails
  // either way.
  static bool JobExists(HANDLE printer, DWORD job) {
    DWORD needed = 0;
    GetJob(printer, job, 1, nullptr, 0, &needed);
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
  }

  // The tests compare these counts with absolute numbers, so they rely on the counts starting at
  // zero in each test.
  static int PortCalls(platform::SpoolerCall call) { return platform::SpoolerCallCount(call); }

  // The folder depends on the Windows family of the machine profile, and is given as a host path
  // so that std::filesystem can look into it.
  std::string SpoolFolder() const {
    return HostPath(platform::Machine().IsNt() ? "C:\\Windows\\System32\\spool\\PRINTERS"
                                               : "C:\\Windows\\Spool\\Printers");
  }
};

TEST_F(SpoolerPortTest, TheInstalledMonitorGivesTheSpoolerItsPort) {
  HANDLE early = AddVirtualPrinter();
  EXPECT_EQ(nullptr, early);
  EXPECT_EQ(static_cast<DWORD>(ERROR_UNKNOWN_PORT), GetLastError()) << "no monitor has the port yet";

  ASSERT_TRUE(Install(kTestTitle, kMonitorModule)) << GetLastError();
  EXPECT_TRUE(Installed(kTestTitle));
  // A second installation under the same name is refused, even with the same module.
  EXPECT_FALSE(Install(kTestTitle, kMonitorModule));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PRINT_MONITOR_ALREADY_INSTALLED), GetLastError());

  for (DWORD level : {1u, 2u}) {
    SCOPED_TRACE(level);
    DWORD needed = 0, returned = 0;
    // The first call only learns the size needed, and the second fills a buffer of exactly that
    // size.
    EXPECT_FALSE(EnumPorts(nullptr, level, nullptr, 0, &needed, &returned));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumPorts(nullptr, level, buffer.data(), needed, &needed, &returned)) << GetLastError();
    // Other monitors may list ports too, so the entries are searched and the matches counted.
    // Exactly one must be the product's.
    int found = 0;
    for (DWORD i = 0; i < returned; ++i) {
      if (level == 1) {
        found += _tcscmp(reinterpret_cast<PORT_INFO_1*>(buffer.data())[i].pName, TEXT("VQX1:")) == 0;
        continue;
      }
      const PORT_INFO_2& port = reinterpret_cast<PORT_INFO_2*>(buffer.data())[i];
      if (_tcscmp(port.pPortName, TEXT("VQX1:")) != 0) continue;
      ++found;
      EXPECT_EQ(0, _tcscmp(kTestTitle, port.pMonitorName));
      EXPECT_EQ(0, _tcscmp(kTestTitle, port.pDescription));
      EXPECT_EQ(static_cast<DWORD>(PORT_TYPE_WRITE), port.fPortType);
    }
    EXPECT_EQ(1, found);
  }

  // The same call that failed at the start of the test now succeeds, because the port exists.
  HANDLE printer = AddVirtualPrinter();
  ASSERT_NE(nullptr, printer) << GetLastError();
  ClosePrinter(printer);
}

TEST_F(SpoolerPortTest, AMonitorThatCannotStartIsNotInstalled) {
  struct Case {
    LPCTSTR file;
    LPCTSTR environment;
    DWORD error;
  };
  // The first four names are not plain file names: they climb out of the folder, carry a drive or
  // a path, or are empty. The last case names the good module, so only its environment can be at
  // fault.
  const Case cases[] = {
      {TEXT("..\\vqxmon1.dll"), nullptr, ERROR_INVALID_PARAMETER},
      {TEXT("C:vqxmon1.dll"), nullptr, ERROR_INVALID_PARAMETER},
      {TEXT("/tmp/vqxmon1.so"), nullptr, ERROR_INVALID_PARAMETER},
      {TEXT(""), nullptr, ERROR_INVALID_PARAMETER},
      {TEXT("vqxnothere.dll"), nullptr, ERROR_MOD_NOT_FOUND},
      // Loads, but has no monitor entry point: the marker library.
      {TEXT("vqxent1a.dll"), nullptr, ERROR_INVALID_PRINT_MONITOR},
#ifdef UNICODE
      // The ANSI build gives the NT spooler no table.
      {TEXT("vqxmon1a.dll"), nullptr, ERROR_INVALID_PRINT_MONITOR},
#endif
      {kMonitorModule, TEXT("Windows IA64"), ERROR_INVALID_ENVIRONMENT},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    EXPECT_FALSE(Install(TEXT("Broken"), c.file, c.environment));
    EXPECT_EQ(c.error, GetLastError());
    // No case may leave a key behind. All of them share one name, so a leftover would also spoil
    // the cases after it.
    EXPECT_FALSE(Installed(TEXT("Broken")));
  }
}

TEST_F(SpoolerPortTest, AJobPrintedOnThePortReachesItWholeAndIsGone) {
  ASSERT_TRUE(Install(kTestTitle, kMonitorModule)) << GetLastError();
  HANDLE printer = AddVirtualPrinter();
  ASSERT_NE(nullptr, printer) << GetLastError();
  const DWORD job = StartJob(printer);
  ASSERT_NE(0u, job) << GetLastError();
  std::vector<BYTE> data(100000, 0x1B);
  DWORD total = 0;
  // The sizes cover a write larger than one chunk, a tiny one, an empty one and another large one.
  // None exceeds the 100,000 bytes of the buffer.
  for (DWORD size : {100000u, 5u, 0u, 70000u}) {
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer, data.data(), size, &written)) << GetLastError();
    EXPECT_EQ(size, written);
    total += size;
  }
  DWORD needed = 0;
  GetJob(printer, job, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetJob(printer, job, 2, info.data(), needed, &needed));
  // The job's size must be the sum of the writes: 100000 + 5 + 0 + 70000 = 170005.
  EXPECT_EQ(total, reinterpret_cast<JOB_INFO_2*>(info.data())->Size);
  EXPECT_EQ(0, PortCalls(platform::SpoolerCall::StartDocPort)) << "nothing is sent while the job spools";

  ASSERT_TRUE(EndDocPrinter(printer)) << GetLastError();
  EXPECT_EQ(1, PortCalls(platform::SpoolerCall::StartDocPort));
  // The monitor takes each chunk whole: 170,005 bytes in 64 KiB chunks.
  EXPECT_EQ(3, PortCalls(platform::SpoolerCall::WritePort));
  EXPECT_FALSE(JobExists(printer, job)) << "a printed job is removed";
  // is_empty throws when the folder does not exist, so this also requires that the spooler has
  // created it.
  EXPECT_TRUE(std::filesystem::is_empty(SpoolFolder())) << "with its spool file";
  ClosePrinter(printer);
}

TEST_F(SpoolerPortTest, ACancelledJobNeverReachesThePort) {
  ASSERT_TRUE(Install(kTestTitle, kMonitorModule)) << GetLastError();
  HANDLE printer = AddVirtualPrinter();
  ASSERT_NE(nullptr, printer) << GetLastError();
  const DWORD job = StartJob(printer);
  ASSERT_NE(0u, job);
  BYTE data[64] = {};
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(printer, data, sizeof data, &written));
  // What the graphics driver does with the spooler's copy of every job.
  ASSERT_TRUE(SetJob(printer, job, 0, nullptr, JOB_CONTROL_CANCEL));
  // The program learns of the cancellation at its next write, which must also reset the count left
  // by the write before.
  EXPECT_FALSE(WritePrinter(printer, data, sizeof data, &written));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PRINT_CANCELLED), GetLastError());
  EXPECT_EQ(0u, written);
  // Ending a cancelled document still succeeds, so a program can finish its usual sequence of
  // calls.
  EXPECT_TRUE(EndDocPrinter(printer));
  EXPECT_EQ(0, PortCalls(platform::SpoolerCall::StartDocPort));
  EXPECT_EQ(0, PortCalls(platform::SpoolerCall::WritePort));
  EXPECT_TRUE(std::filesystem::is_empty(SpoolFolder()));
  ClosePrinter(printer);
}

TEST_F(SpoolerPortTest, APausedJobWaitsUntilItIsResumed) {
  ASSERT_TRUE(Install(kTestTitle, kMonitorModule)) << GetLastError();
  HANDLE printer = AddVirtualPrinter();
  ASSERT_NE(nullptr, printer) << GetLastError();
  const DWORD job = StartJob(printer);
  ASSERT_NE(0u, job);
  BYTE data[10] = {};
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(printer, data, sizeof data, &written));
  ASSERT_TRUE(SetJob(printer, job, 0, nullptr, JOB_CONTROL_PAUSE));
  // EndDocPrinter succeeds although the job is paused. The job merely stays queued, and nothing
  // reaches the port.
  ASSERT_TRUE(EndDocPrinter(printer));
  EXPECT_EQ(0, PortCalls(platform::SpoolerCall::StartDocPort));
  EXPECT_TRUE(JobExists(printer, job));
  // Resuming sends the job before SetJob returns, so the counts can be checked at once without
  // waiting. Its 10 bytes fit in a single chunk.
  ASSERT_TRUE(SetJob(printer, job, 0, nullptr, JOB_CONTROL_RESUME));
  EXPECT_EQ(1, PortCalls(platform::SpoolerCall::StartDocPort));
  EXPECT_EQ(1, PortCalls(platform::SpoolerCall::WritePort));
  EXPECT_FALSE(JobExists(printer, job));
  ClosePrinter(printer);
}

TEST_F(SpoolerPortTest, WritePrinterNeedsAStartedDocument) {
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinter(TEXT("Office Laser"), &printer, nullptr));
  BYTE data[4] = {};
  // Starts at 9 so that the failing write must be seen to clear it.
  DWORD written = 9;
  EXPECT_FALSE(WritePrinter(printer, data, sizeof data, &written));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SPL_NO_STARTDOC), GetLastError());
  EXPECT_EQ(0u, written);
  const DWORD job = StartJob(printer);
  ASSERT_NE(0u, job);
  // With a document started, the null data is the only thing left to refuse.
  EXPECT_FALSE(WritePrinter(printer, nullptr, 4, &written));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  // A printer on a local port keeps its queued job for SetJob, as before.
  ASSERT_TRUE(WritePrinter(printer, data, sizeof data, &written));
  ASSERT_TRUE(EndDocPrinter(printer));
  // In contrast to a job on the product's port, this one is still there after EndDocPrinter.
  EXPECT_TRUE(JobExists(printer, job));
  ClosePrinter(printer);
}

}  // namespace
}  // namespace vqxtest
