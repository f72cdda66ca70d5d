// CServiceControl: one Windows service, queried, started and stopped with
// its dependent services; and the print spooler's service.
//
// Every failing service call is shown once in the system-call error box
// with the call's name; a wait that runs out shows it with the routine's
// name and "--timed out waiting for service". A start or a stop waits up to
// kServiceWaitMilliseconds per service on the platform's clock, polling the
// state every kServicePollMilliseconds. On Windows 9x nothing is opened and
// the spooler functions report success. One thread at a time per object.
#pragma once

#include "platform/base/types.h"
#include "platform/services/service_control.h"
#include "support/base/MallocPtr.h"
#include "support/system/OwnedHandles.h"

// How long a start or a stop may take.
constexpr DWORD kServiceWaitMilliseconds = 30000;
// The pause between two status queries, and after the wanted state.
constexpr DWORD kServicePollMilliseconds = 100;
constexpr DWORD kServiceSettleMilliseconds = 250;

class CServiceControl {
 public:
  // Opens the manager and the service (on NT only): with the rights to
  // start, stop, list dependents and query when `fullAccess`, else for
  // reading. A handle that does not open stays null.
  CServiceControl(LPCSTR name, bool fullAccess);
  CServiceControl(const CServiceControl&) = delete;
  CServiceControl& operator=(const CServiceControl&) = delete;

  // True when the service's state is SERVICE_RUNNING.
  [[nodiscard]] bool IsRunning();
  [[nodiscard]] bool Start();
  [[nodiscard]] bool Stop();
  // Waits for `state`; the time-out is always kServiceWaitMilliseconds.
  [[nodiscard]] bool WaitForState(DWORD state, DWORD timeout);
  // Lists the active dependent services (kept until the next call).
  [[nodiscard]] bool EnumDependents();
  // Stops the running dependents, first to last, then the service.
  [[nodiscard]] bool StopWithDependents();
  // Starts the service, then the dependents StopWithDependents listed, last
  // to first.
  [[nodiscard]] bool StartWithDependents();
  [[nodiscard]] bool Restart();

  SC_HANDLE GetService() const { return service_.get(); }
  DWORD GetDependentCount() const { return dependentCount_; }

 private:
  // A dependent opened for starting, stopping and querying; null after the
  // error box.
  OwnedService OpenDependent(LPCSTR name);

  MallocPtr<CHAR> name_;
  OwnedService manager_;
  OwnedService service_;
  MallocPtr<ENUM_SERVICE_STATUSA> dependents_;
  DWORD dependentCount_ = 0;
};

// Starts the service unless it runs, and waits until it does.
[[nodiscard]] bool MyStartService(SC_HANDLE service);
// Asks the service to stop and waits until it has.
[[nodiscard]] bool StopServiceAndWait(SC_HANDLE service);
// Waits until the service reaches `state`.
[[nodiscard]] bool WaitService(SC_HANDLE service, DWORD state);

// True when the spooler runs; true on Windows 9x.
[[nodiscard]] bool IsSpoolerRunning();
// Restarts the spooler with its dependents; true on Windows 9x, false for
// a user who is not an administrator.
[[nodiscard]] bool RestartSpooler();
