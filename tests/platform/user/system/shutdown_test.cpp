// ExitWindowsEx checks the shutdown privilege as Windows does and records the
// request instead of acting on it.
#include "platform/user/shutdown.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/kernel/handles.h"
#include "platform/services/security.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {
namespace {

class ShutdownTest : public MachineTest {
 protected:
  // Turns the privilege on in the process token. The ASSERT macros need a void function, and a
  // failure here leaves this helper but does not stop the test that called it.
  static void EnableShutdownPrivilege() {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    // The zero LUID is a placeholder that the lookup on the next line fills in.
    TOKEN_PRIVILEGES wanted{1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
    ASSERT_TRUE(LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &wanted.Privileges[0].Luid));
    ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &wanted, 0, nullptr, nullptr));
    // AdjustTokenPrivileges can return TRUE without having assigned the privilege, so the last
    // error decides. It is read before CloseHandle, which could change it.
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(token);
  }
};

TEST_F(ShutdownTest, ARestartNeedsTheEnabledPrivilegeAndIsOnlyRecorded) {
  SetLastError(0);
  EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0)) << "held, not enabled";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
  EXPECT_TRUE(platform::ShutdownRequests().empty());
  EXPECT_TRUE(ExitWindowsEx(EWX_LOGOFF, 5)) << "logging off needs no privilege";
  EnableShutdownPrivilege();
  EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0x80020002));
  // Of the three calls two were accepted. The refused restart left no record, so the log-off comes
  // first.
  const std::vector<platform::ShutdownRequest> requests = platform::ShutdownRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].flags, static_cast<UINT>(EWX_LOGOFF));
  EXPECT_EQ(requests[0].reason, 5u);
  EXPECT_EQ(requests[1].flags, static_cast<UINT>(EWX_REBOOT | EWX_FORCE));
  EXPECT_EQ(requests[1].reason, 0x80020002u);
}

// The privilege is not enabled here, yet the shutdown is accepted and recorded under this profile.
TEST_F(ShutdownTest, Windows9xChecksNothing) {
  UseProfile(ProfileNamed("win98"));
  EXPECT_TRUE(ExitWindowsEx(EWX_SHUTDOWN, 0));
  ASSERT_EQ(platform::ShutdownRequests().size(), 1u);
}

}  // namespace
}  // namespace vqxtest
