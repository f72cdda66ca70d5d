/*
 * Drives the Windows token and privilege calls against a simulated machine whose profile supplies
 * the user, the groups and the privileges. Tests that need other settings call UseProfile before
 * they open the token they inspect. Changes are made through one token handle and read back by
 * helpers that open or query the token anew, which shows that the state belongs to the token and
 * not to the handle. Variable-sized results are fetched in two calls, first for the size and then
 * for the data. Many checks read GetLastError directly after the call under test, so nothing may
 * come between the two.
 */
#include "platform/services/security.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "platform/kernel/handles.h"
#include "tests/common/machine_fixture.h"

namespace {

using vqxtest::MachineTest;

// A failed lookup is recorded as a test failure and yields a zero LUID; the caller carries on.
LUID Luid(const char16_t* name) {
  LUID luid{};
  EXPECT_TRUE(LookupPrivilegeValueW(nullptr, name, &luid)) << GetLastError();
  return luid;
}

// The attributes the token gives a privilege; -1 when it does not hold it.
long Attributes(const char16_t* name) {
  // Opens its own query handle to the process token, never the thread's, so it sees changes made
  // through other handles. The result -2 keeps a failed open apart from -1, a privilege not held,
  // and 0, one held but disabled.
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return -2;
  DWORD needed = 0;
  // Without a buffer the call must fail, but it reports the size needed for the second call.
  EXPECT_FALSE(GetTokenInformation(token, TokenPrivileges, nullptr, 0, &needed));
  std::vector<BYTE> buffer(needed);
  EXPECT_TRUE(GetTokenInformation(token, TokenPrivileges, buffer.data(), needed, &needed));
  CloseHandle(token);
  const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
  // The array is declared with one element although more follow it, so the entries are walked
  // through a pointer.
  const LUID_AND_ATTRIBUTES* entries = privileges->Privileges;
  const LUID luid = Luid(name);
  for (DWORD i = 0; i < privileges->PrivilegeCount; ++i)
    if (entries[i].Luid.LowPart == luid.LowPart) return static_cast<long>(entries[i].Attributes);
  return -1;
}

// Succeeds even when the token lacks the privilege, so callers must also look at GetLastError. The
// lookup by name runs before the adjusting call and therefore does not disturb that error.
BOOL Adjust(HANDLE token, const char16_t* name, DWORD attributes) {
  TOKEN_PRIVILEGES change{1, {{Luid(name), attributes}}};
  return AdjustTokenPrivileges(token, FALSE, &change, 0, nullptr, nullptr);
}

TEST_F(MachineTest, PrivilegeNamesHaveWindowsNumbers) {
  EXPECT_EQ(Luid(u"SeRestorePrivilege").LowPart, 18u);
  EXPECT_EQ(Luid(u"seshutdownprivilege").LowPart, 19u) << "names without case";
  LUID luid{};
  // The computer's own name is accepted like a null system name; an unknown system fails below
  // even though the privilege name is valid.
  EXPECT_TRUE(LookupPrivilegeValueA("VQXMACHINE", "SeBackupPrivilege", &luid)) << "this computer by name";
  EXPECT_EQ(luid.LowPart, 17u);
  EXPECT_FALSE(LookupPrivilegeValueW(nullptr, u"SeMadeUpPrivilege", &luid));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SUCH_PRIVILEGE));
  EXPECT_FALSE(LookupPrivilegeValueW(u"\\\\elsewhere", u"SeRestorePrivilege", &luid));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
}

TEST_F(MachineTest, HeldPrivilegesAreEnabledAndDisabledForTheWholeProcess) {
  EXPECT_EQ(Attributes(u"SeRestorePrivilege"), 0) << "held, disabled";
  EXPECT_EQ(Attributes(u"SeChangeNotifyPrivilege"), SE_PRIVILEGE_ENABLED | SE_PRIVILEGE_ENABLED_BY_DEFAULT);

  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  // Plants an unrelated error to prove that a full success resets it to ERROR_SUCCESS. Callers
  // depend on that, since the return value alone does not tell whether everything was assigned.
  SetLastError(ERROR_GEN_FAILURE);
  EXPECT_TRUE(Adjust(token, u"SeRestorePrivilege", SE_PRIVILEGE_ENABLED));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(Attributes(u"SeRestorePrivilege"), SE_PRIVILEGE_ENABLED) << "seen through another handle";

  // The previous state lists what changed, and a buffer too small for it
  // changes nothing.
  TOKEN_PRIVILEGES change{1, {{Luid(u"SeRestorePrivilege"), 0}}};
  TOKEN_PRIVILEGES previous{};
  DWORD needed = 0;
  // A length of 4 holds the count but no entry; 16 bytes are needed: 4 for the count, 8 for the
  // LUID and 4 for the attributes. The privilege must stay enabled, because the old state could
  // not be handed back.
  EXPECT_FALSE(AdjustTokenPrivileges(token, FALSE, &change, 4, &previous, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, sizeof(TOKEN_PRIVILEGES));
  EXPECT_EQ(Attributes(u"SeRestorePrivilege"), SE_PRIVILEGE_ENABLED);
  EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &change, sizeof(previous), &previous, &needed));
  EXPECT_EQ(previous.PrivilegeCount, 1u);
  // The previous state carries the attributes from before the call: enabled here, while the token
  // now reads 0.
  EXPECT_EQ(previous.Privileges[0].Attributes, static_cast<DWORD>(SE_PRIVILEGE_ENABLED));
  EXPECT_EQ(Attributes(u"SeRestorePrivilege"), 0);

  // With TRUE as the second argument the list of changes is ignored, so null is fine. Only the
  // enabled bit goes; the enabled-by-default bit stays.
  EXPECT_TRUE(AdjustTokenPrivileges(token, TRUE, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(Attributes(u"SeChangeNotifyPrivilege"), SE_PRIVILEGE_ENABLED_BY_DEFAULT) << "all disabled";
  EXPECT_TRUE(CloseHandle(token));
}

TEST_F(MachineTest, APrivilegeTheUserLacksIsNotAssignedThoughTheCallSucceeds) {
  platform::MachineProfile profile = vqxtest::ProfileNamed("winxp");
  // SeRestorePrivilege is left out, so the machine knows the name but this user does not hold it.
  profile.privileges = "SeChangeNotifyPrivilege,SeShutdownPrivilege";
  UseProfile(profile);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  EXPECT_TRUE(Adjust(token, u"SeRestorePrivilege", SE_PRIVILEGE_ENABLED));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED));
  EXPECT_EQ(Attributes(u"SeRestorePrivilege"), -1);

  // A number that belongs to no privilege fails the call outright, unlike a known privilege that
  // is merely not held.
  LUID unknown{999, 0};
  TOKEN_PRIVILEGES change{1, {{unknown, SE_PRIVILEGE_ENABLED}}};
  EXPECT_FALSE(AdjustTokenPrivileges(token, FALSE, &change, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SUCH_PRIVILEGE));
  CloseHandle(token);
}

TEST_F(MachineTest, TokenHandlesGrantOnlyTheirAccess) {
  HANDLE token = nullptr;
  // Opened without TOKEN_ADJUST_PRIVILEGES, so the adjustment must be refused although the user
  // holds the privilege.
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  EXPECT_FALSE(Adjust(token, u"SeRestorePrivilege", SE_PRIVILEGE_ENABLED));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Attributes(u"SeRestorePrivilege"), 0);
  CloseHandle(token);

  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
  // The variable still held the value of the closed handle, so null here shows that a failed open
  // clears it.
  EXPECT_EQ(token, nullptr);
  EXPECT_FALSE(OpenProcessToken(reinterpret_cast<HANDLE>(0x1234), TOKEN_QUERY, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(MachineTest, TheTokensUserIsTheProfilesUser) {
  platform::MachineProfile profile = vqxtest::ProfileNamed("winxp");
  profile.userSid = "S-1-5-21-11-22-33-1005";
  UseProfile(profile);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD needed = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // The SID follows the structure: 8 bytes of revision, count and authority, then 4 for each of
  // the five sub-authorities 21, 11, 22, 33 and 1005, which makes 28.
  EXPECT_EQ(needed, sizeof(TOKEN_USER) + 8 + 4 * 5);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(), needed, &needed));
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  // The SID pointer leads into the caller's buffer, so it is valid only as long as the buffer is
  // and must not be freed by itself.
  EXPECT_EQ(static_cast<const BYTE*>(user->User.Sid), buffer.data() + sizeof(TOKEN_USER)) << "in the same buffer";
  LPSTR text = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidA(user->User.Sid, &text));
  EXPECT_STREQ(text, "S-1-5-21-11-22-33-1005");
  LocalFree(text);
  CloseHandle(token);
}

TEST_F(MachineTest, Windows9xHasNoTokens) {
  // On this profile both calls fail as not implemented, rather than with an access or privilege
  // error.
  UseProfile(vqxtest::ProfileNamed("win98"));
  HANDLE token = nullptr;
  LUID luid{};
  EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
  EXPECT_FALSE(LookupPrivilegeValueW(nullptr, u"SeRestorePrivilege", &luid));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
}

// The SIDs of a token's groups, as text, with their attributes.
std::vector<std::pair<std::string, DWORD>> Groups(HANDLE token) {
  DWORD needed = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(needed);
  std::vector<std::pair<std::string, DWORD>> groups;
  if (!GetTokenInformation(token, TokenGroups, buffer.data(), needed, &needed)) return groups;
  const auto* list = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  // As with privileges, the array is declared with one element, so the walk goes through a
  // pointer.
  const SID_AND_ATTRIBUTES* entries = list->Groups;
  for (DWORD i = 0; i < list->GroupCount; ++i) {
    const BYTE* sid = static_cast<const BYTE*>(entries[i].Sid);
    // Checks the whole SID and not just its start, so a buffer reported too small by a few bytes
    // would show.
    EXPECT_TRUE(sid >= buffer.data() && sid + GetLengthSid(entries[i].Sid) <= buffer.data() + buffer.size())
        << "inside the buffer";
    LPSTR text = nullptr;
    EXPECT_TRUE(ConvertSidToStringSidA(entries[i].Sid, &text));
    // If the conversion fails, `text` is still null; the group then appears as an empty string and
    // the comparison in the test fails, without a crash.
    groups.push_back({text ? text : "", entries[i].Attributes});
    LocalFree(text);
  }
  return groups;
}

TEST_F(MachineTest, TheTokensGroupsAreTheProfiles) {
  platform::MachineProfile profile = vqxtest::ProfileNamed("winxp");
  // The middle entry is no SID: it must be skipped without losing the one after it or disturbing
  // the order.
  profile.groups = "S-1-1-0,not a sid,S-1-5-32-545";
  UseProfile(profile);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  const DWORD enabled = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
  const std::vector<std::pair<std::string, DWORD>> expected = {{"S-1-1-0", enabled}, {"S-1-5-32-545", enabled}};
  EXPECT_EQ(Groups(token), expected);
  CloseHandle(token);
}

TEST_F(MachineTest, AThreadTokenIsACopyAdjustedApart) {
  // Gives the calling thread its own copy of the process token; without this the thread open below
  // would fail with ERROR_NO_TOKEN.
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  HANDLE threadToken = nullptr;
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, TRUE, &threadToken));
  ASSERT_TRUE(Adjust(threadToken, u"SeRestorePrivilege", SE_PRIVILEGE_ENABLED));
  // Attributes reads the process token even while the thread impersonates, so 0 proves that the
  // two are adjusted apart.
  EXPECT_EQ(Attributes(u"SeRestorePrivilege"), 0) << "the process token is untouched";

  // Another thread has no token of its own.
  DWORD otherError = 0;
  // The last error is kept per thread, so it has to be read inside this thread and carried out.
  // The join makes the value ready for the check.
  std::thread other([&] {
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) otherError = GetLastError();
  });
  other.join();
  EXPECT_EQ(otherError, static_cast<DWORD>(ERROR_NO_TOKEN));

  EXPECT_TRUE(RevertToSelf());
  HANDLE token = nullptr;
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
  // The handle opened earlier remains the test's to close, even after the thread has dropped its
  // token.
  CloseHandle(threadToken);
  EXPECT_FALSE(ImpersonateSelf(SecurityAnonymous));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_IMPERSONATION_LEVEL));
}

TEST_F(MachineTest, ATokenOpenFaultFailsBothOpensUntilTheMachineChanges) {
  // Impersonation still succeeds under the fault. The thread thus has a token, and its failed open
  // shows the planted error instead of ERROR_NO_TOKEN.
  platform::SetTokenOpenFault(ERROR_ACCESS_DENIED);
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  HANDLE token = nullptr;
  EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(RevertToSelf());
  // Installing a profile also removes the fault, even though it is the same kind of machine, so
  // the next open succeeds.
  UseProfile(vqxtest::ProfileNamed("winxp"));
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  CloseHandle(token);
}

}  // namespace
