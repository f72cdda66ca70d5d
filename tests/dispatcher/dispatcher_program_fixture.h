// The dispatcher program vqxdis1a as the tests start it: real processes on
// the test's machine, whose message boxes and handler calls the test reads
// from files (VQX_MESSAGEBOX=file:..., VQX_TEST_HANDLER_LOG).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/dispatcher/dispatcher_fixture.h"

namespace vqxtest {

class DispatcherProgramTest : public DispatcherMachineTest {
 protected:
  void SetUp() override;
  // Ends every program the test started that still runs.
  void TearDown() override;

  // Waits for the dispatchers that the client side started to end (at most
  // kClientDispatcherExit ms each, then ends them).
  void EndDispatchersStartedByTheClient();
  // The ids of the dispatcher processes that the client side started (the
  // test's children that the fixture holds no handle of) and that still run.
  static std::vector<DWORD> DispatchersStartedByTheClient();
  static constexpr DWORD kClientDispatcherExit = 10000;

  // Starts "vqxdis1a <arguments>"; the process handle (the fixture's).
  HANDLE StartDispatcher(const std::string& arguments);
  // Runs "vqxdis1a <arguments>" to its end: its exit code (0xFFFFFFFF when
  // it did not end within `timeout` ms).
  DWORD RunDispatcher(const std::string& arguments, DWORD timeout = 20000);
  // Runs record_sender with the commands: its exit code.
  DWORD SendRecords(const std::vector<std::string>& commands);
  // The dispatcher's window, once another process has published it.
  HWND WaitForWindow(DWORD timeout = 30000);
  // Whether the process ends within `timeout` ms.
  bool Ends(HANDLE process, DWORD timeout);
  // Whether `process` ended by itself within `timeout` ms; if not, it is
  // terminated (and waited for).
  bool EndWithin(HANDLE process, DWORD timeout);
  // Polls until `condition` holds, at most `timeout` ms.
  bool WaitUntil(const std::function<bool()>& condition, DWORD timeout = 30000);

  // The lines of the boxes shown and of the handler calls so far.
  std::vector<std::string> Boxes() const;
  std::vector<std::string> HandlerCalls() const;
  bool HandlerCalled(const std::string& prefix) const;
  bool BoxShown(const std::string& part) const;

  // The host folder of the test program, where the build puts vqxdis1a.
  static std::string BinFolder();
  // A printer that uses the product's driver.
  void InstallProductPrinter();

 private:
  std::vector<HANDLE> started_;
};

}  // namespace vqxtest
