/*
 * Runs CServiceControl and the spooler functions against simulated services with set dependencies,
 * delays and refusals. The tests check the order of stops and starts, the time limit on waiting,
 * and which failing call a message box names. The fixture selects Windows XP, loads the test
 * strings and sets a test clock, so long waits are measured in simulated time. Results are read
 * from the services' start and stop counts and from the message box log.
 */
#include "support/system/CServiceControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/user/messagebox.h"
#include "support/base/ProductInfo.h"
#include "support/system/SystemInfo.h"
#include "tests/support/support_fixture.h"

namespace {

class ServiceControlTest : public vqxtest::SupportTest {
 protected:
  void SetUp() override {
    SupportTest::SetUp();
    UseWindowsProfile(vqxtest::ProfileNamed("winxp"));
    UseTestStrings();
    // The third field is the day of the week: this is Friday, 1 March 2024, 12:00.
    // SupportTest::TearDown puts the real clock back.
    platform::UseTestClock(SYSTEMTIME{2024, 3, 5, 1, 12, 0, 0, 0});
    platform::ClearMessageBoxLog();
  }
  static platform::ServiceDefinition Service(const char16_t* name, std::vector<std::u16string> dependencies,
                                             bool running, DWORD startMs = 0, DWORD stopMs = 0) {
    platform::ServiceDefinition definition;
    definition.name = name;
    definition.displayName = name;
    definition.dependencies = std::move(dependencies);
    definition.running = running;
    definition.startMilliseconds = startMs;
    definition.stopMilliseconds = stopMs;
    return definition;
  }
  // The spooler with two running dependents, one depending on the other,
  // and a stopped one.
  static void InstallSpoolerDependents() {
    platform::InstallService(Service(u"Fax", {u"Spooler"}, true, 1200, 800));
    platform::InstallService(Service(u"Bridge", {u"Fax"}, true, 500, 300));
    platform::InstallService(Service(u"Idle", {u"Spooler"}, false));
  }
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : platform::MessageBoxLog()) texts.push_back(box.text);
    return texts;
  }
};

TEST_F(ServiceControlTest, RestartStopsDependentsFirstAndStartsThemInReverse) {
  InstallSpoolerDependents();
  // The manager refuses a stop while a dependent runs and a start while a
  // dependency does not, so any other order fails.
  ASSERT_TRUE(RestartSpooler());
  // The only order that works stops Bridge, Fax and Spooler, then starts Spooler, Fax and Bridge.
  // Counts of exactly 1 also rule out repeated requests.
  for (const char16_t* name : {u"Spooler", u"Fax", u"Bridge"}) {
    EXPECT_TRUE(platform::IsServiceRunning(name));
    EXPECT_EQ(platform::ServiceStopCount(name), 1u);
    EXPECT_EQ(platform::ServiceStartCount(name), 1u);
  }
  EXPECT_EQ(platform::ServiceStartCount(u"Idle"), 0u) << "a stopped dependent stays stopped";
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_TRUE(IsSpoolerRunning());
}

TEST_F(ServiceControlTest, ADependentThatStoppedMeanwhileIsSkipped) {
  // Both are listed as active; Slow's stop lasts long enough for Leaving's
  // own pending stop to end before its turn.
  platform::InstallService(Service(u"Slow", {u"Spooler"}, true, 0, 2000));
  platform::InstallService(Service(u"Leaving", {u"Spooler"}, true, 0, 1000));
  {
    CServiceControl leaving("Leaving", true);
    SERVICE_STATUS status;
    // Only asks for the stop and does not wait, so the service is still stopping, and thus still
    // active, when the dependents are listed.
    ASSERT_TRUE(ControlService(leaving.GetService(), SERVICE_CONTROL_STOP, &status));
  }
  CServiceControl spooler("spooler", true);
  ASSERT_TRUE(spooler.StopWithDependents());
  EXPECT_EQ(spooler.GetDependentCount(), 2u);
  // The one stop counted is the request made by the test itself; StopWithDependents listed the
  // service but sent it nothing.
  EXPECT_EQ(platform::ServiceStopCount(u"Leaving"), 1u) << "not asked again";
  EXPECT_FALSE(platform::IsServiceRunning(u"Spooler"));
  EXPECT_FALSE(IsSpoolerRunning());
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ServiceControlTest, AServiceThatNeverRunsTimesOutAfterThirtySeconds) {
  platform::ServiceDefinition stuck = Service(u"Stuck", {}, false);
  // The start request is accepted, but the service does not reach the running state, so only the
  // time limit can end the wait.
  stuck.neverStarts = true;
  platform::InstallService(stuck);
  CServiceControl service("Stuck", true);
  const DWORD start = GetTickCount();
  EXPECT_FALSE(service.Start());
  const DWORD waited = GetTickCount() - start;
  // The wait ends at the first poll past the limit, so it may overrun by up to one poll interval
  // but no more.
  EXPECT_GT(waited, kServiceWaitMilliseconds);
  EXPECT_LE(waited, kServiceWaitMilliseconds + kServicePollMilliseconds);
  EXPECT_EQ(platform::ServiceStartCount(u"Stuck"), 1u) << "started once, then waited";
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("MyStartService"), std::string::npos);
  EXPECT_NE(BoxTexts()[0].find("--timed out waiting for service"), std::string::npos);

  // A stop that takes longer ends the same way.
  platform::ClearMessageBoxLog();
  platform::InstallService(Service(u"Sluggish", {}, true, 0, 45000));
  CServiceControl sluggish("Sluggish", true);
  EXPECT_FALSE(sluggish.Stop());
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("WaitService"), std::string::npos);
  // The timed-out wait has used up more than 30 of the 45 seconds, so 15 more carry the service
  // past its end. With a limit of 0 the state must already be right.
  platform::AdvanceTestClock(15000);
  EXPECT_TRUE(sluggish.WaitForState(SERVICE_STOPPED, 0)) << "stopped once its time came";
}

TEST_F(ServiceControlTest, FailingCallsAreShownByName) {
  platform::ServiceDefinition refusing = Service(u"Refusing", {}, false);
  refusing.refusesStart = true;
  platform::InstallService(refusing);
  CServiceControl service("Refusing", true);
  EXPECT_FALSE(service.Start());
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("StartService"), std::string::npos);
  // Emptied so that the single box expected next can only come from the stop.
  platform::ClearMessageBoxLog();
  // The service never started, and a stop request to a service that is not running fails in
  // ControlService.
  EXPECT_FALSE(service.Stop());
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("ControlService"), std::string::npos);

  CServiceControl missing("NoSuchService", true);
  // A service that cannot be opened leaves a null handle, and the calls below then return false.
  EXPECT_EQ(missing.GetService(), nullptr);
  EXPECT_FALSE(missing.IsRunning());
  EXPECT_FALSE(missing.StopWithDependents());
  EXPECT_FALSE(missing.StartWithDependents());
}

TEST_F(ServiceControlTest, OnlyAnAdministratorRestartsTheSpooler) {
  platform::MachineProfile user = vqxtest::ProfileNamed("winxp");
  // These are the well-known groups Everyone and Users; without Administrators the restart must be
  // refused before anything is stopped, as the count of 0 shows.
  user.groups = "S-1-1-0,S-1-5-32-545";
  UseWindowsProfile(user);
  EXPECT_FALSE(RestartSpooler());
  EXPECT_EQ(platform::ServiceStopCount(u"Spooler"), 0u);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_TRUE(IsSpoolerRunning()) << "reading needs no administrator";
}

TEST_F(ServiceControlTest, Windows9xReportsSuccessWithoutAManager) {
  // Windows 98 has no service manager, so the spooler functions return true although the control
  // object holds no service, and no box appears.
  UseWindowsProfile(vqxtest::ProfileNamed("win98"));
  EXPECT_TRUE(IsSpoolerRunning());
  EXPECT_TRUE(RestartSpooler());
  CServiceControl spooler("spooler", true);
  EXPECT_EQ(spooler.GetService(), nullptr);
  EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
