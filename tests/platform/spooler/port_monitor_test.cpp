// The spooler's side of port monitors, with a monitor that fails as a test
// asks: what it takes from a monitor's table and port records, and how a
// job is sent to a port that takes bytes slowly or fails.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/kernel/module.h"
#include "platform/spooler/spooler_model.h"
#include "platform/spooler/winsplp.h"
#include "platform/spooler/winspool.h"
#include "tests/common/machine_fixture.h"
#include "tests/fixtures/SpoolerSetup.h"
#include "tests/platform/spooler/test_port_monitor.h"

namespace vqxtest {
namespace {

// The fixture and the test monitor share one control block: tests set in it how the monitor should
// fail and read from it what the monitor received. The spooler is driven only through its public
// calls, and each test chooses its settings before calling Install or printing.
class PortMonitorHostTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    InstallDriver(TestDriver());
    // The fixture keeps its own reference to the module, so the control block inside it stays
    // valid until TearDown, whatever the spooler does with its own.
    module_ = LoadLibraryW(u"vqxtestmon.dll");
    ASSERT_NE(nullptr, module_) << GetLastError();
    auto control = reinterpret_cast<PFN_VqxTestMonitorControl>(GetProcAddress(module_, "VqxTestMonitorControl"));
    ASSERT_NE(nullptr, control);
    // The block lives in the module, so it is reset to defaults here to keep settings and counters
    // of an earlier test out of this one.
    monitor_ = control();
    *monitor_ = TestMonitorControl();
  }
  void TearDown() override {
    // gtest runs TearDown even when a fatal check stops SetUp, so the module may never have been
    // loaded.
    if (module_) (void)FreeLibrary(module_);
    MachineTest::TearDown();
  }

  static BOOL Install() {
    // The structure takes pointers to writable text, so the names are local strings that live
    // until the call returns.
    std::u16string name = u"Test Port", file = u"vqxtestmon.dll";
    MONITOR_INFO_2W info{name.data(), nullptr, file.data()};
    return AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  }

  // Returns null when the spooler refuses the printer, leaving the reason in GetLastError; one
  // test relies on that. Otherwise the caller closes the handle.
  static HANDLE AddPrinterOnTestPort() {
    std::u16string name = u"On Test", driver = u"Test Laser", port = u"TEST1:";
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driver.data();
    info.pPortName = port.data();
    return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  }

  // Spools `size` bytes and ends the job; its id.
  static DWORD PrintBytes(HANDLE printer, DWORD size) {
    std::u16string document = u"Bytes";
    DOC_INFO_1W doc{document.data(), nullptr, nullptr};
    const DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    EXPECT_NE(0u, job) << GetLastError();
    std::vector<BYTE> data(size, 0x42);
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(printer, data.data(), size, &written)) << GetLastError();
    // The callers look at the monitor's counters and the job's status as soon as this returns, so
    // they count on the job having been sent to the port by then.
    EXPECT_TRUE(EndDocPrinter(printer)) << GetLastError();
    return job;
  }

  // The job's status; 0xFFFFFFFF when it is gone.
  static DWORD JobStatus(HANDLE printer, DWORD job) {
    BYTE buffer[1024];
    DWORD needed = 0;
    if (!GetJobW(printer, job, 1, buffer, sizeof buffer, &needed)) return 0xFFFFFFFF;
    // The byte buffer has no alignment guarantee for the structure, so the record is copied out
    // before a field is read.
    JOB_INFO_1W info;
    std::memcpy(&info, buffer, sizeof info);
    return info.Status;
  }

  HMODULE module_ = nullptr;
  TestMonitorControl* monitor_ = nullptr;
};

TEST_F(PortMonitorHostTest, AJobGoesToAPortThatTakesFewBytesAtATimeUntilItIsWhole) {
  ASSERT_TRUE(Install()) << GetLastError();
  HANDLE printer = AddPrinterOnTestPort();
  ASSERT_NE(nullptr, printer) << GetLastError();
  // With at most 1000 bytes taken per write, 4500 bytes need four full writes and one of 500,
  // which gives the five writes expected below.
  monitor_->writeLimit = 1000;
  const DWORD job = PrintBytes(printer, 4500);
  EXPECT_EQ(4500u, monitor_->bytes);
  EXPECT_EQ(5, monitor_->writes);
  EXPECT_EQ(job, monitor_->lastJob);
  EXPECT_EQ(std::u16string(u"On Test"), monitor_->lastPrinter);
  EXPECT_EQ(1, monitor_->opens);
  EXPECT_EQ(1, monitor_->closes);
  // A job that was sent whole is removed, so its lookup fails and gives the "gone" value rather
  // than a status.
  EXPECT_EQ(0xFFFFFFFFu, JobStatus(printer, job));
  ClosePrinter(printer);
}

TEST_F(PortMonitorHostTest, AFailingPortLeavesTheJobInErrorUntilItIsRestarted) {
  // failWriteAfter counts the writes that succeed first: 1 makes the second write fail, while -1
  // is used where no write should fail by count.
  struct Case {
    const char* what;
    bool failStartDoc;
    int failWriteAfter;
    bool takeNothing;
  };
  const Case cases[] = {
      {"the document cannot start", true, -1, false},
      {"the second write fails", false, 1, false},
      {"a write takes nothing", false, -1, true},
  };
  ASSERT_TRUE(Install()) << GetLastError();
  HANDLE printer = AddPrinterOnTestPort();
  ASSERT_NE(nullptr, printer) << GetLastError();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *monitor_ = TestMonitorControl();
    monitor_->writeLimit = 1000;
    monitor_->failStartDoc = c.failStartDoc;
    monitor_->failWriteAfter = c.failWriteAfter;
    // A write that takes no bytes makes no progress, so the spooler must put the job in error
    // instead of offering the same bytes again for ever.
    monitor_->takeNothing = c.takeNothing;
    const DWORD job = PrintBytes(printer, 3000);
    EXPECT_EQ(static_cast<DWORD>(JOB_STATUS_ERROR), JobStatus(printer, job));
    EXPECT_EQ(monitor_->opens, monitor_->closes) << "the port is closed again";

    *monitor_ = TestMonitorControl();
    // The control block was reset just before, so the monitor works again and its byte count
    // starts from 0. Exactly 3000 then means the restart sent the whole job, not just what was
    // left after the failure.
    ASSERT_TRUE(SetJobW(printer, job, 0, nullptr, JOB_CONTROL_RESTART));
    EXPECT_EQ(3000u, monitor_->bytes) << "sent whole from its start";
    EXPECT_EQ(0xFFFFFFFFu, JobStatus(printer, job));
  }
  ClosePrinter(printer);
}

TEST_F(PortMonitorHostTest, AMonitorIsTakenAtItsWordAndNoFurther) {
  // A table too short to hold the port operations is no monitor.
  monitor_->tableSize = 4 * sizeof(void*);
  EXPECT_FALSE(Install());
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINT_MONITOR), GetLastError());
  // A size beyond the table is read as the table.
  monitor_->tableSize = sizeof(MONITOREX);
  ASSERT_TRUE(Install()) << GetLastError();
  HANDLE printer = AddPrinterOnTestPort();
  ASSERT_NE(nullptr, printer) << GetLastError();
  ClosePrinter(printer);
}

TEST_F(PortMonitorHostTest, PortRecordsOutsideTheMonitorsBufferGiveNoPort) {
  monitor_->portOutsideBuffer = true;
  ASSERT_TRUE(Install()) << GetLastError();
  DWORD needed = 0, returned = 0;
  // The first call has no buffer and fails, but it reports the bytes needed, which size the buffer
  // for the second.
  EXPECT_FALSE(EnumPortsW(nullptr, 1, nullptr, 0, &needed, &returned));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumPortsW(nullptr, 1, buffer.data(), needed, &needed, &returned));
  for (DWORD i = 0; i < returned; ++i) {
    EXPECT_NE(std::u16string(u"TEST1:"), reinterpret_cast<PORT_INFO_1W*>(buffer.data())[i].pName);
  }
  // The port is missing for printers as well as from the list: one that names it is refused as
  // using an unknown port.
  EXPECT_EQ(nullptr, AddPrinterOnTestPort());
  EXPECT_EQ(static_cast<DWORD>(ERROR_UNKNOWN_PORT), GetLastError());
}

}  // namespace
}  // namespace vqxtest
