// The port monitor module of the character build: its tables as each
// spooler asks for them, its one port, and the operations on it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "monitor/PortMonitor.h"
#include "platform/base/error.h"
#include "platform/base/tstring.h"
#include "platform/kernel/module.h"
#include "platform/spooler/winsplp.h"
#include "platform/spooler/winspool.h"
#include "tests/monitor/monitor_fixture.h"

namespace vqxtest {
namespace {

// Loads the monitor module and lets its InitializeMonitorEx fill table_, so that the tests call
// the port operations straight through the table's function pointers, with no spooler in between.
// A failed assertion in SetUp skips the test body but not TearDown, which is why TearDown checks
// module_ before it frees it.
class PortMonitorTest : public MonitorMachineTest {
 protected:
  void SetUp() override {
    MonitorMachineTest::SetUp();
    module_ = LoadLibrary(kMonitorModule);
    ASSERT_NE(nullptr, module_) << GetLastError();
    auto init = reinterpret_cast<BOOL (*)(LPTSTR, LPMONITOR)>(GetProcAddress(module_, "InitializeMonitorEx"));
    ASSERT_NE(nullptr, init);
    ASSERT_TRUE(init(nullptr, &table_));
  }
  void TearDown() override {
    if (module_) (void)FreeLibrary(module_);
    MonitorMachineTest::TearDown();
  }

  // Gives nullptr when the open fails, so callers assert on the handle before they use it. The
  // check is an EXPECT because gtest's ASSERT macros cannot return from a function that has a
  // result. The caller closes the handle through pfnClosePort.
  HANDLE OpenPort() {
    HANDLE port = nullptr;
    EXPECT_TRUE(table_.pfnOpenPort(const_cast<LPTSTR>(TEXT("VQX1:")), &port));
    return port;
  }

  HMODULE module_ = nullptr;
  // Zeroed first, so a slot that the module leaves alone reads as null rather than as garbage.
  MONITOR table_{};
};

TEST_F(PortMonitorTest, TablesHoldTheOperationsInTheSpoolersSlotOrder) {
  EXPECT_EQ(nullptr, table_.pfnOpenPortEx);
  EXPECT_EQ(nullptr, table_.pfnGetPrinterDataFromPort);
  EXPECT_EQ(nullptr, table_.pfnSetPortTimeOuts);
  // The slots have different function types, so each is reduced to a flag, with its name kept for
  // the failure message.
  const std::pair<const char*, bool> operations[] = {
      {"EnumPorts", table_.pfnEnumPorts != nullptr},         {"OpenPort", table_.pfnOpenPort != nullptr},
      {"StartDocPort", table_.pfnStartDocPort != nullptr},   {"WritePort", table_.pfnWritePort != nullptr},
      {"ReadPort", table_.pfnReadPort != nullptr},           {"EndDocPort", table_.pfnEndDocPort != nullptr},
      {"ClosePort", table_.pfnClosePort != nullptr},         {"AddPort", table_.pfnAddPort != nullptr},
      {"ConfigurePort", table_.pfnConfigurePort != nullptr}, {"DeletePort", table_.pfnDeletePort != nullptr},
  };
  for (const auto& [name, present] : operations) EXPECT_TRUE(present) << name;
  auto initNt = reinterpret_cast<PFN_InitializePrintMonitor>(GetProcAddress(module_, "InitializePrintMonitor"));
  ASSERT_NE(nullptr, initNt);
#ifdef UNICODE
  EXPECT_NE(nullptr, table_.pfnAddPortEx);
  EXPECT_EQ(nullptr, table_.pfnXcvOpenPort);
  EXPECT_EQ(nullptr, table_.pfnXcvDataPort);
  EXPECT_EQ(nullptr, table_.pfnXcvClosePort);
  LPMONITOREX block = initNt(nullptr);
  ASSERT_NE(nullptr, block);
  // The size covers the table and no more, so a spooler that trusts it
  // stays inside the block.
  EXPECT_EQ(sizeof(MONITORW), block->dwMonitorSize);
  // Both entry points must hand out the same operations, so the two tables are compared byte for
  // byte.
  EXPECT_EQ(0, std::memcmp(&block->Monitor, &table_, sizeof table_));
  // Filled anew on every call.
  block->Monitor.pfnWritePort = nullptr;
  EXPECT_EQ(table_.pfnWritePort, initNt(nullptr)->Monitor.pfnWritePort);
#else
  // The entry point is exported in this build too, but it answers null.
  EXPECT_EQ(nullptr, initNt(nullptr));
#endif
}

// The structure sits at the start of the buffer and the strings are packed against its end:
// description, monitor name, then port name last. The port name takes 6 characters with its
// terminator.
TEST_F(PortMonitorTest, EnumPortsPacksItsStringsAtTheBufferEnd) {
  const size_t portBytes = sizeof(TCHAR) * (_tcslen(TEXT("VQX1:")) + 1);
  const size_t titleBytes = sizeof(TCHAR) * (_tcslen(kTestTitle) + 1);
  struct Case {
    DWORD level;
    size_t needed;
    long extra;  // bytes of buffer beyond (or short of) the size needed
  };
  // Level 2 counts the title twice, once as monitor name and once as description. Each level is
  // tried with an exact buffer, one a byte short, and one with an odd surplus that leaves the end
  // unaligned for wide characters.
  const Case cases[] = {
      {1, sizeof(PORT_INFO_1) + portBytes, 0},
      {1, sizeof(PORT_INFO_1) + portBytes, -1},
      {1, sizeof(PORT_INFO_1) + portBytes, 7},
      {2, sizeof(PORT_INFO_2) + portBytes + 2 * titleBytes, 0},
      {2, sizeof(PORT_INFO_2) + portBytes + 2 * titleBytes, -1},
      {2, sizeof(PORT_INFO_2) + portBytes + 2 * titleBytes, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << ", extra " << c.extra);
    // An extra of -1 becomes the largest size_t, and the unsigned sum wraps round to needed - 1.
    const size_t size = c.needed + static_cast<size_t>(c.extra);
    std::vector<BYTE> buffer(size + 16, 0xCD);  // room past the end, to see nothing is written there
    DWORD needed = 0, returned = 99;
    const BOOL ok = table_.pfnEnumPorts(nullptr, c.level, buffer.data(), static_cast<DWORD>(size), &needed, &returned);
    // The size needed is reported on success as well as on failure.
    EXPECT_EQ(c.needed, needed);
    if (c.extra < 0) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
      EXPECT_EQ(0u, returned);
      // A failed call leaves the whole buffer alone, including the part where the structure would
      // have fitted.
      EXPECT_EQ(std::vector<BYTE>(buffer.size(), 0xCD), buffer);
      continue;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(1u, returned);
    for (size_t i = size; i < buffer.size(); ++i) ASSERT_EQ(0xCD, buffer[i]) << "byte " << i;
    // The port name ends at the last whole character of the buffer.
    const BYTE* end = buffer.data() + size - size % sizeof(TCHAR);
    LPTSTR port;
    if (c.level == 1) {
      PORT_INFO_1 info;
      // Copied out instead of read through a cast, so the check does not depend on the type or
      // alignment of the byte buffer.
      std::memcpy(&info, buffer.data(), sizeof info);
      port = info.pName;
    } else {
      PORT_INFO_2 info;
      std::memcpy(&info, buffer.data(), sizeof info);
      port = info.pPortName;
      EXPECT_EQ(reinterpret_cast<const BYTE*>(info.pMonitorName), end - portBytes - titleBytes);
      EXPECT_EQ(reinterpret_cast<const BYTE*>(info.pDescription), end - portBytes - 2 * titleBytes);
      EXPECT_EQ(0, _tcscmp(kTestTitle, info.pMonitorName));
      EXPECT_EQ(0, _tcscmp(kTestTitle, info.pDescription));
      EXPECT_EQ(static_cast<DWORD>(PORT_TYPE_WRITE), info.fPortType);
      EXPECT_EQ(0u, info.Reserved);
    }
    EXPECT_EQ(reinterpret_cast<const BYTE*>(port), end - portBytes);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(port) % alignof(TCHAR));
    EXPECT_EQ(0, _tcscmp(TEXT("VQX1:"), port));
  }
}

TEST_F(PortMonitorTest, EnumPortsRefusesOtherLevelsWithoutTouchingTheCounters) {
  std::vector<BYTE> buffer(4096);
  for (DWORD level : {0u, 3u, 4u}) {
    // Values that no real answer would give, so a write to either counter shows.
    DWORD needed = 77, returned = 88;
    EXPECT_FALSE(table_.pfnEnumPorts(nullptr, level, buffer.data(), 4096, &needed, &returned));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_LEVEL), GetLastError());
    EXPECT_EQ(77u, needed);
    EXPECT_EQ(88u, returned);
  }
  // No buffer at all is a buffer too small.
  DWORD needed = 0, returned = 0;
  // The size of 4096 would be ample, so only the null pointer can cause the refusal.
  EXPECT_FALSE(table_.pfnEnumPorts(nullptr, 1, nullptr, 4096, &needed, &returned));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(sizeof(PORT_INFO_1) + 6 * sizeof(TCHAR), needed);
}

TEST_F(PortMonitorTest, WritesTakeEveryByteAndReadsGiveNone) {
  HANDLE port = OpenPort();
  ASSERT_NE(nullptr, port);
  std::vector<BYTE> data(1 << 20, 0x5A);
  for (DWORD size : {0u, 1u, 4097u, 1u << 20}) {
    // Starts at a wrong value, so that the write of 0 bytes must store its count too.
    DWORD written = 12345;
    EXPECT_TRUE(table_.pfnWritePort(port, data.data(), size, &written));
    EXPECT_EQ(size, written);
  }
  DWORD read = 5;
  // Reading fails outright, yet it must still clear the count, which starts at 5.
  EXPECT_FALSE(table_.pfnReadPort(port, data.data(), 100, &read));
  EXPECT_EQ(0u, read);
  EXPECT_TRUE(table_.pfnClosePort(port));
}

TEST_F(PortMonitorTest, ADocumentHoldsItsPrinterFromStartToEnd) {
  HANDLE port = OpenPort();
  ASSERT_NE(nullptr, port);
  // The port handle is a pointer to the monitor's own PortInfo, which lets the test watch the
  // printer and job fields change under the calls.
  const auto* info = static_cast<const PortInfo*>(port);
  EXPECT_EQ(nullptr, info->printer);
  EXPECT_EQ(0u, info->jobId);
  // Ending a document never started closes nothing.
  EXPECT_TRUE(table_.pfnEndDocPort(port));

  // The document info is null: the monitor has to start a document without it.
  ASSERT_TRUE(table_.pfnStartDocPort(port, const_cast<LPTSTR>(TEXT("Office Laser")), 42, 1, nullptr));
  ASSERT_NE(nullptr, info->printer);
  EXPECT_EQ(42u, info->jobId);
  DWORD needed = 0;
  // A query without a buffer probes the handle: the complaint about the buffer size shows that the
  // handle itself was accepted.
  EXPECT_FALSE(GetPrinter(info->printer, 2, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError()) << "a live printer handle";
  // Kept aside because EndDocPort clears the field, and the old handle is needed to show that it
  // was closed.
  HANDLE held = info->printer;
  EXPECT_TRUE(table_.pfnEndDocPort(port));
  EXPECT_EQ(nullptr, info->printer);
  EXPECT_FALSE(ClosePrinter(held)) << "the monitor closed it";
  // Ending twice is harmless, since the printer field is already null.
  EXPECT_TRUE(table_.pfnEndDocPort(port));
  EXPECT_TRUE(table_.pfnClosePort(port));
}

TEST_F(PortMonitorTest, StartingADocumentOnAnUnknownPrinterFailsWithTheSpoolersError) {
  HANDLE direct = nullptr;
  // Opening the same name directly gives the error to expect, so the test fixes no particular
  // code.
  ASSERT_FALSE(OpenPrinter(TEXT("No Such Printer"), &direct, nullptr));
  const DWORD expected = GetLastError();
  HANDLE port = OpenPort();
  ASSERT_NE(nullptr, port);
  // Clears the error left by the direct call. Without this, a StartDocPort that failed without
  // setting an error would still match.
  SetLastError(0);
  EXPECT_FALSE(table_.pfnStartDocPort(port, const_cast<LPTSTR>(TEXT("No Such Printer")), 7, 1, nullptr));
  EXPECT_EQ(expected, GetLastError());
  EXPECT_EQ(nullptr, static_cast<const PortInfo*>(port)->printer);
  // After the failed start no printer is held, so ending the document has nothing to close and
  // still succeeds.
  EXPECT_TRUE(table_.pfnEndDocPort(port));
  EXPECT_TRUE(table_.pfnClosePort(port));
}

}  // namespace
}  // namespace vqxtest
