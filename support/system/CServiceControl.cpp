// A Windows service with its dependents, and the spooler's service.
#include "support/system/CServiceControl.h"

#include <cstring>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/system/ErrorReporter.h"
#include "support/system/HeapMemory.h"
#include "support/system/UserSecurity.h"

namespace {

// Opens a service through the service control manager and drives it by request and poll: a start
// or stop is asked for, then the state is queried until it is the wanted one or the time runs out.
// StopWithDependents fills the dependents list that StartWithDependents later walks backwards, so
// Restart needs both on the same object. The spooler functions at the end wrap a short-lived
// object for one query or one restart.
constexpr DWORD kFullServiceAccess = SERVICE_STOP | SERVICE_START | SERVICE_ENUMERATE_DEPENDENTS | SERVICE_QUERY_STATUS;
// Lacks the right to enumerate, since only the main service is asked for its dependents.
constexpr DWORD kDependentAccess = SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS;

bool ShowTimedOut(LPCTSTR routine) {
  ShowMessageById(kStrSystemCallFailed, {routine, TEXT("--timed out waiting for service")});
  return false;
}

// Returns false so that a caller can report and fail in one return statement.
bool Failed(LPCTSTR call) {
  ShowApiError(call);
  return false;
}

}  // namespace

CServiceControl::CServiceControl(LPCSTR name, bool fullAccess) {
  const size_t length = name ? std::strlen(name) : 0;
  name_.reset(static_cast<LPSTR>(AllocMem(length + 1, TRUE)));
  if (name_ && name) std::memcpy(name_.get(), name, length);
  // On this early return both handles stay null, which IsRunning, StopWithDependents and
  // StartWithDependents answer with false.
  if (ProductInfo.NtLevel == 0 || !name_) return;
  manager_.reset(OpenSCManagerA(nullptr, nullptr, fullAccess ? SC_MANAGER_ALL_ACCESS : GENERIC_READ));
  if (manager_)
    service_.reset(OpenServiceA(manager_.get(), name_.get(), fullAccess ? kFullServiceAccess : GENERIC_READ));
}

bool CServiceControl::IsRunning() {
  if (!service_) return false;
  SERVICE_STATUS status;
  if (!QueryServiceStatus(service_.get(), &status)) return Failed(TEXT("QueryServiceStatus"));
  return status.dwCurrentState == SERVICE_RUNNING;
}

bool CServiceControl::Start() { return MyStartService(service_.get()); }

bool CServiceControl::Stop() { return StopServiceAndWait(service_.get()); }

bool CServiceControl::WaitForState(DWORD state, DWORD /*timeout*/) { return WaitService(service_.get(), state); }

bool CServiceControl::EnumDependents() {
  DWORD needed = 0, count = 0;
  // Without a buffer, success means there are no active dependents and `needed` stays 0;
  // ERROR_MORE_DATA means `needed` now holds the bytes to allocate.
  if (!EnumDependentServicesA(service_.get(), SERVICE_ACTIVE, nullptr, 0, &needed, &count) &&
      GetLastError() != ERROR_MORE_DATA)
    return Failed(TEXT("EnumDependentServices"));
  dependents_.reset();
  dependentCount_ = 0;
  // An empty list still gets a block, so that "listed" and "none" differ.
  dependents_.reset(static_cast<LPENUM_SERVICE_STATUSA>(AllocMem(needed ? needed : 1, TRUE)));
  if (!dependents_) {
    ShowInternalError(TEXT("could not allocate service list"));
    return false;
  }
  // The block holds the entries and the name strings they point to, so names are valid only while
  // dependents_ is kept. A list that outgrew `needed` since the first call fails here, with the
  // count left at 0.
  if (needed && !EnumDependentServicesA(service_.get(), SERVICE_ACTIVE, dependents_.get(), needed, &needed, &count))
    return Failed(TEXT("EnumDependentServices"));
  dependentCount_ = needed ? count : 0;
  return true;
}

OwnedService CServiceControl::OpenDependent(LPCSTR name) {
  OwnedService dependent(OpenServiceA(manager_.get(), name, kDependentAccess));
  if (!dependent) ShowApiError(TEXT("OpenService"));
  return dependent;
}

// Dependents go first because the manager refuses to stop a service that others running still
// depend on. The first failure ends the walk, and dependents stopped by then stay stopped.
bool CServiceControl::StopWithDependents() {
  if (!service_ || !EnumDependents()) return false;
  for (DWORD i = 0; i < dependentCount_; ++i) {
    const OwnedService dependent = OpenDependent(dependents_.get()[i].lpServiceName);
    if (!dependent) return false;
    SERVICE_STATUS status;
    // The list was taken before any stop; one may have stopped meanwhile.
    const bool stopped = QueryServiceStatus(dependent.get(), &status) && status.dwCurrentState == SERVICE_STOPPED;
    // A stop request to a service already stopped would fail and end the whole walk. When the
    // query itself fails, the stop is still tried.
    if (!stopped && !StopServiceAndWait(dependent.get())) return false;
  }
  return StopServiceAndWait(service_.get());
}

bool CServiceControl::StartWithDependents() {
  if (!service_ || !MyStartService(service_.get())) return false;
  // The test reads the index before lowering it, so the unsigned counter ends cleanly: a count of
  // 3 visits 2, 1, 0, and a count of 0 visits nothing.
  for (DWORD i = dependentCount_; i-- > 0;) {
    const OwnedService dependent = OpenDependent(dependents_.get()[i].lpServiceName);
    if (!dependent || !MyStartService(dependent.get())) return false;
  }
  return true;
}

// When stopping fails, nothing is started again.
bool CServiceControl::Restart() { return StopWithDependents() && StartWithDependents(); }

// Acts on the state seen in each round: a service still stopping is polled until it is stopped and
// only then started, and one already starting is just waited for.
bool MyStartService(SC_HANDLE service) {
  const DWORD start = GetTickCount();
  for (;;) {
    // The unsigned difference survives the tick counter's wrap: from 0xFFFFFF00 to 0x00000100
    // gives 512 ms.
    if (GetTickCount() - start > kServiceWaitMilliseconds) return ShowTimedOut(TEXT("MyStartService"));
    SERVICE_STATUS status;
    if (!QueryServiceStatus(service, &status)) return Failed(TEXT("QueryServiceStatus"));
    if (status.dwCurrentState == SERVICE_STOPPED && !StartServiceA(service, 0, nullptr))
      return Failed(TEXT("StartService"));
    if (status.dwCurrentState == SERVICE_RUNNING) {
      Sleep(kServiceSettleMilliseconds);
      return true;
    }
    Sleep(kServicePollMilliseconds);
  }
}

bool StopServiceAndWait(SC_HANDLE service) {
  SERVICE_STATUS status;
  // Fails for a service that is not running, so callers must check the state first where that can
  // happen.
  if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) return Failed(TEXT("ControlService"));
  return WaitService(service, SERVICE_STOPPED);
}

bool WaitService(SC_HANDLE service, DWORD state) {
  const DWORD start = GetTickCount();
  for (;;) {
    SERVICE_STATUS status;
    // A failing query is simply asked again.
    if (QueryServiceStatus(service, &status) && status.dwCurrentState == state) {
      Sleep(kServiceSettleMilliseconds);
      return true;
    }
    // Tested after the query, so the state is looked at once at least; a query that keeps failing
    // ends here too.
    if (GetTickCount() - start > kServiceWaitMilliseconds) return ShowTimedOut(TEXT("WaitService"));
    // A pause between polls, so that a slow service does not cost a whole
    // processor for half a minute.
    Sleep(kServicePollMilliseconds);
  }
}

bool IsSpoolerRunning() {
  if (ProductInfo.NtLevel == 0) return true;
  CServiceControl spooler("spooler", false);
  return spooler.IsRunning();
}

bool RestartSpooler() {
  if (ProductInfo.NtLevel == 0) return true;
  // Zero and negative results are both refused, before the service is opened with full access.
  if (IsAdministrator() <= 0) return false;
  CServiceControl spooler("spooler", true);
  return spooler.Restart();
}
