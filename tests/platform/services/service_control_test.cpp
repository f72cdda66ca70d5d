/*
 * Runs the Windows service control calls against a simulated machine, where services are installed
 * by definition and their delays follow a test clock. The fixture opens one manager handle with
 * full access, and the helpers open short-lived service handles from it to read a state or list
 * dependents. Since time is under the test's control, pending states can be checked to the
 * millisecond without real waiting. Tests that switch the profile open their own manager, because
 * the rights under test are decided when a handle is opened. The spooler test also shows that a
 * service's state reaches the printer calls.
 */
#include "platform/services/service_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/spooler/winspool.h"
#include "tests/common/machine_fixture.h"

namespace {

class ServiceControlTest : public vqxtest::MachineTest {
 protected:
  // The base fixture has to set up the machine before the clock is fixed and the manager opened on
  // it.
  void SetUp() override {
    MachineTest::SetUp();
    platform::UseTestClock(SYSTEMTIME{2024, 3, 5, 1, 12, 0, 0, 0});
    manager_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager_, nullptr);
  }
  void TearDown() override {
    // The handle is null if SetUp failed before opening it. It is closed while the machine still
    // exists, before the base fixture tears down.
    if (manager_) CloseServiceHandle(manager_);
    MachineTest::TearDown();
  }
  // With the default delays of zero a start or stop takes effect at once, which the dependency
  // test relies on when it stops services one after another.
  static void Install(const char16_t* name, std::vector<std::u16string> dependencies, bool running, DWORD startMs = 0,
                      DWORD stopMs = 0) {
    platform::ServiceDefinition definition;
    definition.name = name;
    definition.displayName = std::u16string(name) + u" service";
    definition.dependencies = std::move(dependencies);
    definition.running = running;
    definition.startMilliseconds = startMs;
    definition.stopMilliseconds = stopMs;
    platform::InstallService(definition);
  }
  // Returns 0 when the service cannot be opened or queried; real states start at 1, so the two
  // cannot be confused. Only query access is requested.
  DWORD State(const char* name) {
    SC_HANDLE service = OpenServiceA(manager_, name, SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    const BOOL ok = service && QueryServiceStatus(service, &status);
    if (service) CloseServiceHandle(service);
    return ok ? status.dwCurrentState : 0;
  }
  // The names EnumDependentServicesA lists for `name`.
  std::vector<std::string> Dependents(const char* name, DWORD state) {
    SC_HANDLE service = OpenServiceA(manager_, name, SERVICE_ENUMERATE_DEPENDENTS);
    std::vector<std::string> names;
    DWORD needed = 0, count = 0;
    EXPECT_FALSE(EnumDependentServicesA(service, state, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
    std::vector<BYTE> buffer(needed);
    auto* entries = reinterpret_cast<LPENUM_SERVICE_STATUSA>(buffer.data());
    // Without dependents the needed size is 0, and `needed - 1` would wrap round to 4294967295, so
    // both calls are skipped.
    if (needed) {
      // The short call writes the required size back into `needed`, and the next call passes it on
      // as the buffer length.
      EXPECT_FALSE(EnumDependentServicesA(service, state, entries, needed - 1, &needed, &count)) << "one byte short";
      EXPECT_TRUE(EnumDependentServicesA(service, state, entries, needed, &needed, &count));
    }
    // The names point into `buffer`, so they are copied into strings before it goes away.
    for (DWORD i = 0; needed && i < count; ++i) names.push_back(entries[i].lpServiceName);
    CloseServiceHandle(service);
    return names;
  }

  SC_HANDLE manager_ = nullptr;
};

TEST_F(ServiceControlTest, StartAndStopTakeTheirTimeOnTheClock) {
  Install(u"Slow", {}, false, 3000, 1000);
  // The lower-case name must find "Slow": service names are matched without case.
  SC_HANDLE service = OpenServiceA(manager_, "slow", SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS);
  ASSERT_NE(service, nullptr);
  ASSERT_TRUE(StartServiceA(service, 0, nullptr));
  EXPECT_EQ(State("Slow"), static_cast<DWORD>(SERVICE_START_PENDING));
  // A service that is still starting already counts as running for a second start. The refused
  // call does not raise the start count, which is 1 at the end.
  EXPECT_FALSE(StartServiceA(service, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));
  platform::AdvanceTestClock(2999);
  EXPECT_EQ(State("Slow"), static_cast<DWORD>(SERVICE_START_PENDING));
  // After 2999 ms the service is still pending; Sleep moves the test clock by the last one, and at
  // exactly 3000 it runs.
  Sleep(1);
  EXPECT_EQ(State("Slow"), static_cast<DWORD>(SERVICE_RUNNING));

  SERVICE_STATUS status{};
  // The status handed back already shows the pending stop, not the running state from before the
  // request.
  ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_STOP_PENDING));
  platform::AdvanceTestClock(1000);
  EXPECT_EQ(State("Slow"), static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
  EXPECT_EQ(platform::ServiceStartCount(u"Slow"), 1u);
  EXPECT_EQ(platform::ServiceStopCount(u"Slow"), 1u);
  CloseServiceHandle(service);
}

TEST_F(ServiceControlTest, DependencyRulesHoldForStartAndStop) {
  // Top needs Middle, which needs Base; Idle needs Base too but is stopped. Each service is
  // installed after the one it names, and "middle" in lower case still refers to Middle.
  Install(u"Base", {}, true);
  Install(u"Middle", {u"Base"}, true);
  Install(u"Top", {u"middle"}, true);
  Install(u"Idle", {u"Base"}, false);
  // Top depends on Base only through Middle, yet it is listed, and ahead of Middle. Stopping
  // services in list order therefore never meets one that is still needed.
  EXPECT_EQ(Dependents("Base", SERVICE_ACTIVE), (std::vector<std::string>{"Top", "Middle"}))
      << "those that depend on others of the list first";
  EXPECT_EQ(Dependents("Base", SERVICE_STATE_ALL), (std::vector<std::string>{"Top", "Middle", "Idle"}));
  EXPECT_EQ(Dependents("Top", SERVICE_ACTIVE), std::vector<std::string>{});

  SC_HANDLE base = OpenServiceA(manager_, "Base", SERVICE_STOP | SERVICE_START);
  SC_HANDLE top = OpenServiceA(manager_, "Top", SERVICE_STOP | SERVICE_START);
  SERVICE_STATUS status{};
  // Base cannot stop while Middle and Top run. The stops that follow go from Top down to Base, the
  // order in which each is accepted.
  EXPECT_FALSE(ControlService(base, SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEPENDENT_SERVICES_RUNNING));
  ASSERT_TRUE(ControlService(top, SERVICE_CONTROL_STOP, &status));
  SC_HANDLE middle = OpenServiceA(manager_, "Middle", SERVICE_STOP | SERVICE_START);
  ASSERT_TRUE(ControlService(middle, SERVICE_CONTROL_STOP, &status));
  ASSERT_TRUE(ControlService(base, SERVICE_CONTROL_STOP, &status));
  EXPECT_FALSE(StartServiceA(top, 0, nullptr)) << "Middle is not running";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DEPENDENCY_FAIL));
  for (SC_HANDLE handle : {base, middle, top}) CloseServiceHandle(handle);
}

TEST_F(ServiceControlTest, ChangingServicesNeedsAnAdministrator) {
  platform::MachineProfile profile = vqxtest::ProfileNamed("winxp");
  // Leaves out S-1-5-32-544, the administrators group, so this user may read but not change
  // services.
  profile.groups = "S-1-1-0,S-1-5-32-545";
  UseProfile(profile);
  EXPECT_EQ(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Opened anew, since the fixture's handle was granted under the earlier profile with full
  // access.
  SC_HANDLE reader = OpenSCManagerA(nullptr, nullptr, GENERIC_READ);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(OpenServiceA(reader, "Spooler", SERVICE_STOP), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SC_HANDLE spooler = OpenServiceA(reader, "spooler", GENERIC_READ);
  ASSERT_NE(spooler, nullptr);
  SERVICE_STATUS status{};
  ASSERT_TRUE(QueryServiceStatus(spooler, &status));
  EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
  // Opening was allowed for reading; the control call then checks what the handle was granted, so
  // the stop fails here too.
  EXPECT_FALSE(ControlService(spooler, SERVICE_CONTROL_STOP, &status)) << "the handle grants reading only";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(OpenServiceA(reader, "NoSuchService", GENERIC_READ), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
  CloseServiceHandle(spooler);
  CloseServiceHandle(reader);

  // Drops the ordinary users group as well, so that full access can come only from the user's SID.
  profile.groups = "S-1-1-0";
  profile.userSid = "S-1-5-18";  // the local system is always one
  UseProfile(profile);
  SC_HANDLE full = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  EXPECT_NE(full, nullptr);
  CloseServiceHandle(full);
}

TEST_F(ServiceControlTest, TheSpoolerServiceGatesThePrinterFunctions) {
  SC_HANDLE spooler = OpenServiceA(manager_, "Spooler", SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS);
  ASSERT_NE(spooler, nullptr);
  SERVICE_STATUS status{};
  ASSERT_TRUE(ControlService(spooler, SERVICE_CONTROL_STOP, &status));
  DWORD needed = 0, returned = 0;
  EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
  HANDLE printer = nullptr;
  EXPECT_FALSE(OpenPrinterA(nullptr, &printer, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
  ASSERT_TRUE(StartServiceA(spooler, 0, nullptr));
  // With no buffer the call succeeds if there are no printers and otherwise reports that the
  // buffer is too small. Either answer shows that the spooler is reachable again, so the test does
  // not depend on the machine's printers.
  EXPECT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned) ||
              GetLastError() == ERROR_INSUFFICIENT_BUFFER);
  CloseServiceHandle(spooler);
}

TEST_F(ServiceControlTest, TheMachinesServicesFollowItsWindows) {
  // The second column is set in the profile and the third is the expected outcome. Windows 2000
  // has no TermService even with terminal services on, while on XP the setting decides.
  const struct {
    const char* profile;
    bool terminalServices;
    bool termService;
  } rows[] = {{"winxp", true, true}, {"winxp", false, false}, {"win2000", true, false}, {"win2003", true, true}};
  for (const auto& row : rows) {
    platform::MachineProfile profile = vqxtest::ProfileNamed(row.profile);
    profile.terminalServices = row.terminalServices;
    UseProfile(profile);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, GENERIC_READ);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = OpenServiceA(manager, "TermService", GENERIC_READ);
    EXPECT_EQ(service != nullptr, row.termService) << row.profile;
    // Half of the rows expect no service, so there may be no handle to close.
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
  }
  // Windows 98 has no service manager at all: even a read-only open fails as not implemented, not
  // as access denied.
  UseProfile(vqxtest::ProfileNamed("win98"));
  EXPECT_EQ(OpenSCManagerA(nullptr, nullptr, GENERIC_READ), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
}

}  // namespace
