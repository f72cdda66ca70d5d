// The machine of the dispatcher's tests: the product's settings, a driver
// folder holding the recording handler library as the product's handler
// library, a jobs folder, and a dispatcher window of the test's thread
// whose records, timer 0 and deletion requests go to a CJobQueue. Records
// come from real processes (record_sender); the test's thread answers them
// while it waits.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dispatcher/CJobQueue.h"
#include "tests/common/machine_fixture.h"
#include "tests/dispatcher/TestHandlerState.h"

namespace vqxtest {

// The machine alone: the product's settings (in this process and the
// registry), a driver folder, a jobs folder, and the recording handler
// library on demand.
class DispatcherMachineTest : public MachineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Puts a handler library into the driver folder as the product's handler
  // library and holds a load of it, so that its state lives on; returns its
  // state.
  TestHandlerState& InstallHandler(bool plain = false);
  // Takes it away again (the test's load is freed).
  void RemoveHandler();

  // A job file of a few bytes in the jobs folder; its Windows path.
  std::string MakeJobFile(const std::string& name);
  bool FileExists(const std::string& windowsPath) const;
  // The dispatcher log's lines.
  std::vector<std::string> LogLines() const;

  TestHandlerState* handler_ = nullptr;
  std::string jobsFolder_;
  std::string driverFolder_;  // host path

 private:
  HMODULE strings_ = nullptr;
  HMODULE handlerModule_ = nullptr;
};

// A dispatcher window of the test's thread whose records, timer 0 and
// deletion requests go to a CJobQueue. Records come from real processes
// (record_sender); the test's thread answers them while it waits.
class DispatcherTest : public DispatcherMachineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs record_sender with the commands and answers its records while it
  // runs; no timer is handled meanwhile. The sender's log lines.
  std::vector<std::string> Send(const std::vector<std::string>& commands);
  // Handles the waiting messages (timers included), at most `limit`.
  int Pump(int limit = 100);
  // Handles one timer message of the window; false when none is due.
  bool PumpOneTimer();

  std::unique_ptr<CJobQueue> queue_;
  HWND window_ = nullptr;
};

// The calls of `state` whose line starts with `prefix`.
std::vector<std::string> CallsStartingWith(const TestHandlerState& state, const std::string& prefix);

}  // namespace vqxtest
