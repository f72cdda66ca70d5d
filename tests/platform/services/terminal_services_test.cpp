/*
 * These tests check the emulated Terminal Services calls against a machine profile: which modules
 * and entries can be found, session queries, the process list and the user token. Most tests take
 * a named profile, change some of its fields and install it with UseProfile before making the
 * calls, so the expected answers follow from values the test set itself. Successful queries hand
 * back buffers that the caller releases, with WTSFreeMemory for WTS results and LocalFree for a
 * converted SID. Failures are checked together with GetLastError straight after the call, before
 * another call can replace the error.
 */
#include "platform/services/terminal_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/kernel/processes.h"
#include "platform/services/security.h"
#include "tests/common/machine_fixture.h"

namespace {

using vqxtest::MachineTest;

// Which system modules and entries each Windows has, as programs find them
// with LoadLibrary and GetProcAddress.
TEST_F(MachineTest, SystemModulesExportWhatTheirWindowsHas) {
  // Each row gives a profile and its Terminal Services switch, then what must be present. NT 4
  // appears twice because the switch decides there: without it neither wtsapi nor ctx is found,
  // with it both are. Windows 2000 has the module even without the switch, but not the
  // WTSQueryUserToken entry.
  const struct {
    const char* profile;
    bool terminalServices;
    bool wtsapi, psapi, toolHelp, ctx, termsrv, userToken;
  } rows[] = {
      {"win98", true, false, false, true, false, false, false},
      {"nt4", false, false, true, false, false, false, false},
      {"nt4", true, true, true, false, true, false, false},
      {"win2000", false, true, true, true, false, true, false},
      {"winxp", true, true, true, true, false, true, true},
  };
  for (const auto& row : rows) {
    platform::MachineProfile profile = vqxtest::ProfileNamed(row.profile);
    // The row's switch replaces whatever the named profile holds, so it has to be set before
    // UseProfile installs the profile.
    profile.terminalServices = row.terminalServices;
    UseProfile(profile);
    const std::string label = std::string(row.profile) + (row.terminalServices ? " with" : " without") + " TS";
    HMODULE wtsapi = LoadLibraryA("WTSAPI32.DLL");
    EXPECT_EQ(wtsapi != nullptr, row.wtsapi) << label;
    // Entry lookups make sense only in a loaded module; rows that expect no module end with the
    // check above.
    if (wtsapi) {
      EXPECT_NE(GetProcAddress(wtsapi, "WTSQuerySessionInformationA"), nullptr) << label;
      EXPECT_EQ(GetProcAddress(wtsapi, "WTSQueryUserToken") != nullptr, row.userToken) << label;
      EXPECT_EQ(GetProcAddress(wtsapi, "NoSuchEntry"), nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
      EXPECT_TRUE(FreeLibrary(wtsapi));
    }
    HMODULE psapi = LoadLibraryA("psapi");
    EXPECT_EQ(psapi != nullptr, row.psapi) << label;
    // GetModuleHandleA adds no reference to the module, so this handle is not passed to
    // FreeLibrary.
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    ASSERT_NE(kernel32, nullptr) << label;
    EXPECT_EQ(GetProcAddress(kernel32, "CreateToolhelp32Snapshot") != nullptr, row.toolHelp) << label;
    EXPECT_EQ(GetProcAddress(kernel32, "CtxGetIniMapping") != nullptr, row.ctx) << label;
    EXPECT_EQ(GetProcAddress(kernel32, "TermsrvAppInstallMode") != nullptr, row.termsrv) << label;
    EXPECT_NE(GetProcAddress(kernel32, "GetVersionExA"), nullptr) << label;
  }
}

TEST_F(MachineTest, ASystemModuleLivesInTheSystemFolder) {
  HMODULE byPath = LoadLibraryA("C:\\Windows\\System32\\wtsapi32.dll");
  ASSERT_NE(byPath, nullptr);
  // A bare name without extension and the full path in another letter case must reach the same
  // module, which shows as equal handles.
  EXPECT_EQ(byPath, LoadLibraryA("wtsapi32"));
  char name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(byPath, name, MAX_PATH), 0u);
  EXPECT_STREQ(name, "C:\\Windows\\System32\\wtsapi32.dll");
  EXPECT_EQ(LoadLibraryA("C:\\Elsewhere\\wtsapi32.dll"), nullptr) << "only the system folder's";
}

TEST_F(MachineTest, SessionInformationComesFromTheProfile) {
  platform::MachineProfile profile = vqxtest::ProfileNamed("winxp");
  // 3 is a session number the later checks can recognise: it must come back as the id, be accepted
  // as an explicit session, and make 4 an unknown one.
  profile.sessionId = 3;
  profile.initialProgram = "C:\\Apps\\published.exe";
  UseProfile(profile);
  LPSTR buffer = nullptr;
  DWORD bytes = 0;
  ASSERT_TRUE(
      WTSQuerySessionInformationA(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSSessionId, &buffer, &bytes));
  // The session id arrives as a raw DWORD in the buffer, not as text, so four bytes are expected
  // before the cast reads them.
  ASSERT_EQ(bytes, 4u);
  EXPECT_EQ(*reinterpret_cast<DWORD*>(buffer), 3u);
  WTSFreeMemory(buffer);
  ASSERT_TRUE(WTSQuerySessionInformationA(WTS_CURRENT_SERVER_HANDLE, 3, WTSInitialProgram, &buffer, &bytes));
  // The byte count includes the terminator: the path has 21 characters, so 22 bytes are compared,
  // the last one being the zero.
  EXPECT_EQ(std::string(buffer, bytes), std::string("C:\\Apps\\published.exe", 22));
  WTSFreeMemory(buffer);
  // Only the profile's own session exists here, so asking for 4 while the profile says 3 fails. No
  // buffer has to be freed after a failure.
  EXPECT_FALSE(WTSQuerySessionInformationA(WTS_CURRENT_SERVER_HANDLE, 4, WTSSessionId, &buffer, &bytes));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(MachineTest, TheProcessListNamesThisProcessAndItsUser) {
  PWTS_PROCESS_INFOA processes = nullptr;
  DWORD count = 0;
  ASSERT_TRUE(WTSEnumerateProcessesA(WTS_CURRENT_SERVER_HANDLE, 0, 1, &processes, &count));
  PSID user = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidA(platform::Machine().userSid.c_str(), &user));
  char program[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, program, MAX_PATH), 0u);
  // Process entries carry a bare file name, so the folder is cut off at the last backslash.
  // Without a backslash find_last_of gives npos, npos + 1 wraps to 0, and the whole string is
  // kept.
  const std::string fileName = std::string(program).substr(std::string(program).find_last_of('\\') + 1);
  bool found = false;
  for (DWORD i = 0; i < count; ++i) {
    // The list uses the host's process ids, so getpid finds the entry for this test program; other
    // entries are passed over unchecked.
    if (processes[i].ProcessId != static_cast<DWORD>(getpid())) continue;
    found = true;
    EXPECT_EQ(processes[i].pProcessName, fileName);
    ASSERT_NE(processes[i].pUserSid, nullptr);
    EXPECT_TRUE(EqualSid(processes[i].pUserSid, user));
    EXPECT_EQ(processes[i].SessionId, platform::Machine().sessionId);
  }
  EXPECT_TRUE(found);
  LocalFree(user);
  WTSFreeMemory(processes);
  // The third argument is the structure version. Version 1 was accepted above; 2 must be refused
  // as an invalid parameter.
  EXPECT_FALSE(WTSEnumerateProcessesA(WTS_CURRENT_SERVER_HANDLE, 0, 2, &processes, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(MachineTest, TheUserTokenNeedsTheTcbPrivilegeEnabled) {
  platform::MachineProfile profile = vqxtest::ProfileNamed("winxp");
  // Listing a privilege in the profile means the token holds it, not that it is enabled; the first
  // query below depends on that difference.
  profile.privileges = "SeChangeNotifyPrivilege,SeTcbPrivilege";
  UseProfile(profile);
  HANDLE token = nullptr;
  EXPECT_FALSE(WTSQueryUserToken(WTS_CURRENT_SESSION, &token)) << "held but disabled";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
  HANDLE process = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &process));
  // One entry is enabled, with LUID low part 7 and high part 0, which is SeTcbPrivilege. Adjusting
  // can only enable a privilege the token already holds, hence the profile's list above.
  TOKEN_PRIVILEGES enable{1, {{{7, 0}, SE_PRIVILEGE_ENABLED}}};
  ASSERT_TRUE(AdjustTokenPrivileges(process, FALSE, &enable, 0, nullptr, nullptr));
  CloseHandle(process);
  ASSERT_TRUE(WTSQueryUserToken(WTS_CURRENT_SESSION, &token));
  DWORD needed = 0;
  // A null buffer of size 0 makes this a size query. Failing with ERROR_INSUFFICIENT_BUFFER shows
  // the handle was accepted as a token, since a bad handle would give a different error.
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &needed)) << "a token that can be queried";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  CloseHandle(token);
}

}  // namespace
