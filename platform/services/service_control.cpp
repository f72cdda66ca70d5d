// The service control manager of the machine.
#include "platform/services/service_control.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/services/internal/local_system.h"

namespace {

constexpr char16_t kSpooler[] = u"Spooler";
constexpr char16_t kTermService[] = u"TermService";
constexpr char kAdministrators[] = "S-1-5-32-544";
constexpr char kLocalSystem[] = "S-1-5-18";
// What reading grants; any other right changes something.
constexpr DWORD kManagerReadRights = SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS;
constexpr DWORD kServiceReadRights =
    SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS | SERVICE_INTERROGATE;
// What GENERIC_READ turns into for a service. SERVICE_INTERROGATE is not part of it, though asking
// for that right by name needs no administrator either.
constexpr DWORD kGenericReadServiceRights = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS;

// One service and its present state. No timer drives it: a pending state ends when Advance next
// looks at the service after `changeAt`.
struct Service {
  platform::ServiceDefinition definition;
  DWORD state = SERVICE_STOPPED;
  ULONGLONG changeAt = 0;  // when a pending state ends, on GetTickCount64
  DWORD starts = 0;
  DWORD stops = 0;
};

// A service is remembered by name and not by pointer, because the list can be rebuilt or grow
// while the handle is open. ServiceOf looks the name up again at each use.
struct OpenHandle {
  bool manager;
  std::u16string service;  // its name, for a service handle
  DWORD access;
};

// The one record behind the service functions; `mutex` guards all its fields. `ready` false means
// that `services` belongs to an earlier machine, and Services() rebuilds it at the next use. The
// handles live apart from the list and survive that rebuild.
struct Manager {
  std::mutex mutex;
  bool ready = false;
  std::vector<Service> services;
  std::map<uintptr_t, OpenHandle> handles;
  uintptr_t nextHandle = 0x5C000;
};

Manager& TheManager() {
  static Manager* manager = [] {
    auto* created = new Manager;  // never destroyed: used until exit
    // A machine change only marks the list as out of date. The rebuild waits for the next call
    // that needs the list, which then reads the new profile.
    platform::OnMachineChanged([created] {
      std::lock_guard<std::mutex> lock(created->mutex);
      created->ready = false;
    });
    return created;
  }();
  return *manager;
}

// The machine's own services; needs the lock held.
std::vector<Service>& Services(Manager& manager) {
  if (manager.ready) return manager.services;
  // Services added by InstallService go too, as do the start and stop counts, so they last only
  // until the machine next changes.
  manager.services.clear();
  const platform::MachineProfile& machine = platform::Machine();
  Service spooler;
  spooler.definition.name = kSpooler;
  spooler.definition.displayName = u"Print Spooler";
  spooler.definition.running = true;
  manager.services.push_back(spooler);
  // Needs both the profile's flag and version 5.1 or later: 5.0 gets no such service, 5.1 and 6.0
  // do.
  if (machine.terminalServices &&
      (machine.majorVersion > 5 || (machine.majorVersion == 5 && machine.minorVersion >= 1))) {
    Service terminal;
    terminal.definition.name = kTermService;
    terminal.definition.displayName = u"Terminal Services";
    terminal.definition.running = true;
    manager.services.push_back(terminal);
  }
  for (Service& service : manager.services) service.state = SERVICE_RUNNING;
  manager.ready = true;
  return manager.services;
}

// Ends a pending state whose time has come.
void Advance(Service& service) {
  // The comparisons use >=, so a pending state of 0 milliseconds ends on the first look. A service
  // with `neverStarts` stays in SERVICE_START_PENDING however late it is.
  const ULONGLONG now = GetTickCount64();
  if (service.state == SERVICE_START_PENDING && !service.definition.neverStarts && now >= service.changeAt)
    service.state = SERVICE_RUNNING;
  else if (service.state == SERVICE_STOP_PENDING && now >= service.changeAt)
    service.state = SERVICE_STOPPED;
}

// Needs the lock held. The service is advanced before it is returned, so callers read its state as
// of now. The pointer is good only under the lock and until the list changes.
Service* FindService(Manager& manager, std::u16string_view name) {
  for (Service& service : Services(manager))
    if (platform::CompareNoCase(service.definition.name, name) == 0) {
      Advance(service);
      return &service;
    }
  return nullptr;
}

// True for the local system account or a member of the administrators group. The groups are one
// comma-separated text, and whole items are compared, so a longer SID that merely begins with the
// wanted one does not match.
bool IsAdministrator() {
  const platform::MachineProfile& machine = platform::Machine();
  if (machine.userSid == kLocalSystem) return true;
  size_t start = 0;
  while (start < machine.groups.size()) {
    size_t end = machine.groups.find(',', start);
    if (end == std::string::npos) end = machine.groups.size();
    if (machine.groups.compare(start, end - start, kAdministrators) == 0) return true;
    // Steps over the comma: in "S-1-1-0,S-1-5-32-544" the first item ends at 7 and the next starts
    // at 8. After the last item `start` is past the size and the loop ends.
    start = end + 1;
  }
  return false;
}

// When this returns true the last error is already set, so callers just return their failure
// value.
bool NoServicesHere() {
  if (platform::Machine().IsNt()) return false;
  platform::Fail(ERROR_CALL_NOT_IMPLEMENTED);
  return true;
}

SC_HANDLE NewHandle(Manager& manager, OpenHandle handle) {
  // The step comes before the use, so the first handle is 0x5C004. Values are not handed out again
  // after a close, which keeps a stale handle from reaching a newer record.
  const uintptr_t id = manager.nextHandle += 4;
  manager.handles[id] = std::move(handle);
  return reinterpret_cast<SC_HANDLE>(id);
}

// The record of an open handle of the wanted kind; needs the lock held.
OpenHandle* HandleOf(Manager& manager, SC_HANDLE handle, bool wantManager) {
  auto it = manager.handles.find(reinterpret_cast<uintptr_t>(handle));
  // A handle of the other kind is treated like an unknown one, so a manager handle passed as a
  // service gives ERROR_INVALID_HANDLE.
  if (it == manager.handles.end() || it->second.manager != wantManager) {
    platform::Fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &it->second;
}

// The service of a handle that grants `access`; needs the lock held.
Service* ServiceOf(Manager& manager, SC_HANDLE handle, DWORD access) {
  OpenHandle* open = HandleOf(manager, handle, false);
  if (!open) return nullptr;
  // The handle must grant every right asked for, not just one of them.
  if ((open->access & access) != access) {
    platform::Fail(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // The name can be gone although the handle is still open: a machine change drops installed
  // services.
  Service* service = FindService(manager, open->service);
  if (!service) platform::Fail(ERROR_SERVICE_DOES_NOT_EXIST);
  return service;
}

// Reports the state as stored, so the service should have been through Advance first. The wait
// hint is the full configured time of the pending state, not what is left of it.
SERVICE_STATUS StatusOf(const Service& service) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = service.state;
  status.dwControlsAccepted = service.state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  status.dwWaitHint = service.state == SERVICE_START_PENDING  ? service.definition.startMilliseconds
                      : service.state == SERVICE_STOP_PENDING ? service.definition.stopMilliseconds
                                                              : 0;
  return status;
}

// Pending states count as active. A service that is still stopping therefore cannot be started
// again, and one that is still starting keeps the services it depends on from being stopped.
bool Active(const Service& service) { return service.state != SERVICE_STOPPED; }

// Direct dependencies only; CollectDependents follows the chain.
bool DependsOn(const Service& service, std::u16string_view name) {
  for (const std::u16string& dependency : service.definition.dependencies)
    if (platform::CompareNoCase(dependency, name) == 0) return true;
  return false;
}

// The services that depend on `name`, those that depend on others of the
// list first; needs the lock held.
void CollectDependents(Manager& manager, std::u16string_view name, std::vector<Service*>* out) {
  for (Service& service : Services(manager)) {
    if (!DependsOn(service, name)) continue;
    // Going deeper before adding the service gives the order in which they can be stopped. If B
    // needs A and C needs B, the call for A first collects C, then adds B.
    CollectDependents(manager, service.definition.name, out);
    // A service can be reached by more than one path, and is listed once.
    if (std::find(out->begin(), out->end(), &service) == out->end()) {
      Advance(service);
      out->push_back(&service);
    }
  }
}

SC_HANDLE OpenManager(std::u16string_view machine, const std::u16string* database, DWORD access) {
  if (NoServicesHere()) return nullptr;
  if (!platform::services::IsLocalSystemName(machine)) {
    platform::Fail(RPC_S_SERVER_UNAVAILABLE);
    return nullptr;
  }
  // Null and empty both mean the default database; otherwise only ServicesActive is accepted, in
  // any case of letters.
  if (database && !database->empty() && platform::CompareNoCase(*database, u"ServicesActive") != 0) {
    platform::Fail(ERROR_INVALID_NAME);
    return nullptr;
  }
  // GENERIC_READ is replaced by the rights it stands for. Left in, its own bit would lie outside
  // the read rights and make the test below demand an administrator.
  const DWORD wanted = access & GENERIC_READ ? (access & ~GENERIC_READ) | kManagerReadRights : access;
  if ((wanted & ~kManagerReadRights) && !IsAdministrator()) {
    platform::Fail(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  Manager& manager = TheManager();
  std::lock_guard<std::mutex> lock(manager.mutex);
  return NewHandle(manager, {true, std::u16string(), wanted});
}

SC_HANDLE OpenNamedService(SC_HANDLE managerHandle, std::u16string_view name, DWORD access) {
  if (NoServicesHere()) return nullptr;
  Manager& manager = TheManager();
  std::lock_guard<std::mutex> lock(manager.mutex);
  if (!HandleOf(manager, managerHandle, true)) return nullptr;
  const Service* service = FindService(manager, name);
  if (!service) {
    platform::Fail(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  // The same replacement as in OpenManager, with the service's rights. The handle then carries the
  // specific rights, which ServiceOf tests on later calls.
  const DWORD wanted = access & GENERIC_READ ? (access & ~GENERIC_READ) | kGenericReadServiceRights : access;
  if ((wanted & ~kServiceReadRights) && !IsAdministrator()) {
    platform::Fail(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Stores the name as the list spells it, whatever case the caller used.
  return NewHandle(manager, {false, service->definition.name, wanted});
}

// Accepts a start and returns at once; the caller polls the status to see the service reach
// SERVICE_RUNNING. Nothing changes until all the checks have passed.
BOOL Start(SC_HANDLE handle) {
  if (NoServicesHere()) return FALSE;
  Manager& manager = TheManager();
  std::lock_guard<std::mutex> lock(manager.mutex);
  Service* service = ServiceOf(manager, handle, SERVICE_START);
  if (!service) return FALSE;
  if (Active(*service)) return platform::Fail(ERROR_SERVICE_ALREADY_RUNNING);
  // Dependencies are not started on the caller's behalf: one that is missing, stopped or still
  // pending makes the start fail.
  for (const std::u16string& dependency : service->definition.dependencies) {
    const Service* needed = FindService(manager, dependency);
    if (!needed || needed->state != SERVICE_RUNNING) return platform::Fail(ERROR_SERVICE_DEPENDENCY_FAIL);
  }
  if (service->definition.refusesStart) return platform::Fail(ERROR_SERVICE_DEPENDENCY_FAIL);
  service->state = SERVICE_START_PENDING;
  // With 2000 milliseconds at tick 10000, the service stays pending until it is looked at from
  // tick 12000 on. With 0, the Advance below makes it run before the call returns.
  service->changeAt = GetTickCount64() + service->definition.startMilliseconds;
  // Counts accepted starts, so a service that never gets past pending is counted too.
  ++service->starts;
  Advance(*service);
  return TRUE;
}

// Copies the entries and, after them, their texts; needs the lock held.
template <class Entry, class Char>
BOOL EnumDependents(SC_HANDLE handle, DWORD state, Entry* buffer, DWORD size, LPDWORD needed, LPDWORD returned,
                    std::basic_string<Char> (*convert)(const std::u16string&)) {
  if (NoServicesHere()) return FALSE;
  // `state` must have at least one of the active and inactive bits, and no others.
  if (!needed || !returned || (state & ~SERVICE_STATE_ALL) || !state) return platform::Fail(ERROR_INVALID_PARAMETER);
  Manager& manager = TheManager();
  std::lock_guard<std::mutex> lock(manager.mutex);
  OpenHandle* open = HandleOf(manager, handle, false);
  if (!open) return FALSE;
  if (!(open->access & SERVICE_ENUMERATE_DEPENDENTS)) return platform::Fail(ERROR_ACCESS_DENIED);
  std::vector<Service*> dependents;
  CollectDependents(manager, open->service, &dependents);
  std::vector<Service*> listed;
  // The filter runs after collecting and keeps the order, so the active ones can be stopped from
  // first to last.
  for (Service* service : dependents)
    if (state & (Active(*service) ? SERVICE_ACTIVE : SERVICE_INACTIVE)) listed.push_back(service);
  std::vector<std::basic_string<Char>> texts;
  // The size covers the entries and two terminated texts for each. "Spooler" and "Print Spooler"
  // take 8 + 14 characters: 44 bytes in the wide form, 22 in the ANSI one.
  size_t bytes = listed.size() * sizeof(Entry);
  for (const Service* service : listed) {
    texts.push_back(convert(service->definition.name));
    texts.push_back(convert(service->definition.displayName));
    bytes += (texts[texts.size() - 2].size() + 1 + texts.back().size() + 1) * sizeof(Char);
  }
  *needed = static_cast<DWORD>(bytes);
  *returned = 0;
  // The size needed is already set, so a caller can ask with a null buffer, allocate, and call
  // again. A null buffer fails even when there is nothing to list.
  if (!buffer || size < bytes) return platform::Fail(ERROR_MORE_DATA);
  // The texts start right after the last entry. The entries will point at them inside the caller's
  // buffer, so it must not be moved or freed while they are in use.
  auto* next = reinterpret_cast<Char*>(buffer + listed.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    Char* name = next;
    // `texts` holds two items for each service: the name at 2 * i and the display name at 2 * i +
    // 1. The extra character copied is the terminating null.
    std::memcpy(name, texts[2 * i].c_str(), (texts[2 * i].size() + 1) * sizeof(Char));
    Char* display = name + texts[2 * i].size() + 1;
    std::memcpy(display, texts[2 * i + 1].c_str(), (texts[2 * i + 1].size() + 1) * sizeof(Char));
    next = display + texts[2 * i + 1].size() + 1;
    buffer[i].lpServiceName = name;
    buffer[i].lpDisplayName = display;
    buffer[i].ServiceStatus = StatusOf(*listed[i]);
  }
  *returned = static_cast<DWORD>(listed.size());
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

std::string ToAnsi(const std::u16string& text) { return platform::AnsiFromUtf16(text); }
// Only copies, so that the wide form fits the same `convert` parameter as ToAnsi.
std::u16string ToWide(const std::u16string& text) { return text; }

}  // namespace

SC_HANDLE OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access) {
  const std::u16string name = database ? platform::Utf16FromAnsi(database) : std::u16string();
  // The converted machine name is a temporary that OpenManager sees through a view; it lives until
  // the call has returned.
  return OpenManager(machine ? platform::Utf16FromAnsi(machine) : std::u16string(), database ? &name : nullptr, access);
}

SC_HANDLE OpenSCManagerW(LPCWSTR machine, LPCWSTR database, DWORD access) {
  const std::u16string name = database ? std::u16string(database) : std::u16string();
  return OpenManager(machine ? std::u16string_view(machine) : std::u16string_view(), database ? &name : nullptr,
                     access);
}

SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access) {
  // Tested before the platform, so a null name gives ERROR_INVALID_NAME on Windows 9x as well.
  if (!name) {
    platform::Fail(ERROR_INVALID_NAME);
    return nullptr;
  }
  return OpenNamedService(manager, platform::Utf16FromAnsi(name), access);
}

SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR name, DWORD access) {
  if (!name) {
    platform::Fail(ERROR_INVALID_NAME);
    return nullptr;
  }
  return OpenNamedService(manager, name, access);
}

// Takes both kinds of handle. Only the handle's record goes; the service keeps its state. Closing
// the same handle twice fails the second time.
BOOL CloseServiceHandle(SC_HANDLE handle) {
  Manager& manager = TheManager();
  std::lock_guard<std::mutex> lock(manager.mutex);
  if (!manager.handles.erase(reinterpret_cast<uintptr_t>(handle))) return platform::Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

BOOL QueryServiceStatus(SC_HANDLE handle, LPSERVICE_STATUS status) {
  if (NoServicesHere()) return FALSE;
  if (!status) return platform::Fail(ERROR_INVALID_PARAMETER);
  Manager& manager = TheManager();
  std::lock_guard<std::mutex> lock(manager.mutex);
  // The lookup also advances the service, so polling here is enough to see a pending state end.
  const Service* service = ServiceOf(manager, handle, SERVICE_QUERY_STATUS);
  if (!service) return FALSE;
  *status = StatusOf(*service);
  return TRUE;
}

// The start arguments are ignored.
BOOL StartServiceA(SC_HANDLE service, DWORD, LPCSTR*) { return Start(service); }

BOOL StartServiceW(SC_HANDLE service, DWORD, LPCWSTR*) { return Start(service); }

BOOL ControlService(SC_HANDLE handle, DWORD control, LPSERVICE_STATUS status) {
  if (NoServicesHere()) return FALSE;
  if (!status) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (control != SERVICE_CONTROL_STOP && control != SERVICE_CONTROL_INTERROGATE)
    return platform::Fail(ERROR_INVALID_SERVICE_CONTROL);
  Manager& manager = TheManager();
  std::lock_guard<std::mutex> lock(manager.mutex);
  // The right needed depends on the control: a handle opened only to interrogate cannot stop the
  // service.
  Service* service = ServiceOf(manager, handle, control == SERVICE_CONTROL_STOP ? SERVICE_STOP : SERVICE_INTERROGATE);
  if (!service) return FALSE;
  if (control == SERVICE_CONTROL_STOP) {
    if (!Active(*service)) return platform::Fail(ERROR_SERVICE_NOT_ACTIVE);
    std::vector<Service*> dependents;
    CollectDependents(manager, service->definition.name, &dependents);
    // Dependents are not stopped along with it: while one is running or pending, the stop is
    // refused. The caller stops them first, in the order EnumDependentServices gives.
    for (const Service* dependent : dependents)
      if (Active(*dependent)) return platform::Fail(ERROR_DEPENDENT_SERVICES_RUNNING);
    // Past the test for a stopped service, this catches one that is still starting or already
    // stopping, and one set to refuse.
    if (service->state != SERVICE_RUNNING || service->definition.refusesStop)
      return platform::Fail(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
    service->state = SERVICE_STOP_PENDING;
    service->changeAt = GetTickCount64() + service->definition.stopMilliseconds;
    ++service->stops;
    // Ends a stop of 0 milliseconds at once, so the status returned already says SERVICE_STOPPED;
    // a longer one reports SERVICE_STOP_PENDING.
    Advance(*service);
  } else if (!Active(*service)) {
    return platform::Fail(ERROR_SERVICE_NOT_ACTIVE);
  }
  *status = StatusOf(*service);
  return TRUE;
}

BOOL EnumDependentServicesA(SC_HANDLE service, DWORD state, LPENUM_SERVICE_STATUSA buffer, DWORD size, LPDWORD needed,
                            LPDWORD returned) {
  return EnumDependents<ENUM_SERVICE_STATUSA, char>(service, state, buffer, size, needed, returned, ToAnsi);
}

BOOL EnumDependentServicesW(SC_HANDLE service, DWORD state, LPENUM_SERVICE_STATUSW buffer, DWORD size, LPDWORD needed,
                            LPDWORD returned) {
  return EnumDependents<ENUM_SERVICE_STATUSW, char16_t>(service, state, buffer, size, needed, returned, ToWide);
}

namespace platform {

void InstallService(const ServiceDefinition& definition) {
  Manager& manager = TheManager();
  std::lock_guard<std::mutex> lock(manager.mutex);
  // Fetched first because this may rebuild the list. If it were still out of date after the
  // addition, the next use would clear the new service away.
  std::vector<Service>& services = Services(manager);
  Service service;
  service.definition = definition;
  service.state = definition.running ? SERVICE_RUNNING : SERVICE_STOPPED;
  for (Service& existing : services) {
    if (CompareNoCase(existing.definition.name, definition.name) == 0) {
      // Replaces the whole record, so the counts start again at 0 and a pending state is dropped.
      // Open handles carry on with the new definition, as they go by name.
      existing = service;
      return;
    }
  }
  // Growing the list can move its elements, which is why pointers from FindService must not be
  // kept beyond the lock.
  services.push_back(service);
}

// A pending service does not count as running, nor does an unknown name.
bool IsServiceRunning(std::u16string_view name) {
  Manager& manager = TheManager();
  std::lock_guard<std::mutex> lock(manager.mutex);
  const Service* service = FindService(manager, name);
  return service && service->state == SERVICE_RUNNING;
}

// 0 for an unknown name too. The count starts again when the service is installed anew or the
// machine changes.
DWORD ServiceStartCount(std::u16string_view name) {
  Manager& manager = TheManager();
  std::lock_guard<std::mutex> lock(manager.mutex);
  const Service* service = FindService(manager, name);
  return service ? service->starts : 0;
}

// Counts accepted stop requests, including one whose service is still in SERVICE_STOP_PENDING;
// refused ones are left out.
DWORD ServiceStopCount(std::u16string_view name) {
  Manager& manager = TheManager();
  std::lock_guard<std::mutex> lock(manager.mutex);
  const Service* service = FindService(manager, name);
  return service ? service->stops : 0;
}

}  // namespace platform
