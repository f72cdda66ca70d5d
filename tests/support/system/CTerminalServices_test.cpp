/*
 * Checks terminal server detection, session queries, install mode, user tokens and process search
 * under simulated Windows versions. Most cases choose a machine profile first, add registry or
 * service state where the version looks at it, and only then build the CTerminalServices object or
 * call the free function. The process tests use the running test program itself as the process to
 * find, since it is sure to be there. Failures show up as plain values such as -1, 0 or a null
 * handle, and the tests pin down which one belongs to which case.
 */
#include "support/system/CTerminalServices.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/registry/registry.h"
#include "platform/services/service_control.h"
#include "support/base/ProductInfo.h"
#include "support/system/ProcessSearch.h"
#include "support/system/SystemInfo.h"
#include "tests/support/registry_fixture.h"

namespace {

constexpr char kProductOptions[] = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";

class TerminalServicesTest : public vqxtest::RegistryTest {
 protected:
  // Starts from a copy of the named profile and overrides only these two fields. Tests that need
  // other fields, such as the initial program or the privileges, fill in a profile themselves.
  void UseSystem(const char* name, bool terminalServices = true, DWORD sessionId = 0) {
    platform::MachineProfile profile = vqxtest::ProfileNamed(name);
    profile.terminalServices = terminalServices;
    profile.sessionId = sessionId;
    UseWindowsProfile(profile);
  }
  // Writes ProductSuite as the multi-string of the given names.
  void PutSuite(std::initializer_list<const char*> names) {
    // A multi-string is a run of terminated strings closed by an empty one. "Small Business" alone
    // gives 14 characters and two terminators, 16 UTF-16 units or 32 bytes. The bytes contain
    // zeros, so the length comes from size() and not from a terminator.
    std::string bytes;
    for (const char* name : names) bytes += vqxtest::Utf16Bytes(name, true);
    bytes += vqxtest::Utf16Bytes("", true);
    Put(HKEY_LOCAL_MACHINE, kProductOptions, "ProductSuite", 7 /* REG_MULTI_SZ */, bytes.data(), bytes.size());
  }
  // The service stays installed but is not running, which differs from a system without it.
  static void StopTermService() {
    platform::ServiceDefinition stopped;
    stopped.name = u"TermService";
    stopped.running = false;
    platform::InstallService(stopped);
  }
  // This program's Windows path and its file name without extension.
  static std::basic_string<TCHAR> ProgramPath() {
    TCHAR path[MAX_PATH];
    // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which a function returning a
    // string does not allow.
    EXPECT_GT(GetModuleFileName(nullptr, path, MAX_PATH), 0u);
    return path;
  }
  static std::string FileNameOf(const TCHAR* path) {
    const std::string text = vqxtest::Utf8(path);
    // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // returned.
    return text.substr(text.find_last_of('\\') + 1);
  }
  static std::basic_string<TCHAR> ProgramBaseName() {
    const std::basic_string<TCHAR> path = ProgramPath();
    std::basic_string<TCHAR> name = path.substr(path.find_last_of(TEXT('\\')) + 1);
    // Cuts at the first dot, so "a.b.exe" becomes "a". Without a dot find gives npos and the name
    // stays whole.
    return name.substr(0, name.find(TEXT('.')));
  }
};

TEST_F(TerminalServicesTest, WhatMakesATerminalServerDependsOnTheVersion) {
  // What decides changes by version: the suite on NT 4.0, the terminal services flag on Windows
  // 2000, the running service on XP. Several rows set the sign that should be ignored, such as the
  // suite on plain Windows 2000. The suite is written in lower case, so the comparison must ignore
  // case.
  const struct {
    const char* label;
    const char* profile;
    bool terminalServices;
    bool suite;  // ProductSuite names "Terminal Server"
    bool serviceStopped;
    bool expected;
  } rows[] = {
      {"Windows 98", "win98", true, true, false, false},
      {"NT 4.0 with the suite", "nt4", true, true, false, true},
      {"NT 4.0 without it", "nt4", true, false, false, false},
      {"Windows 2000 Terminal Server", "win2000", true, false, false, true},
      {"Windows 2000", "win2000", false, true, false, false},
      {"XP with the service", "winxp", true, false, false, true},
      {"XP with it stopped", "winxp", true, false, true, false},
      {"XP without it", "winxp", false, false, false, false},
  };
  for (const auto& row : rows) {
    UseSystem(row.profile, row.terminalServices);
    // The registry outlives a change of profile: every row writes the value.
    if (row.suite)
      PutSuite({"Small Business", "terminal server"});
    else
      PutSuite({"Small Business"});
    if (row.serviceStopped) StopTermService();
    EXPECT_EQ(IsTerminalServer(), row.expected) << row.label;
  }
}

TEST_F(TerminalServicesTest, TheSessionIdIsReadOnATerminalServerOnly) {
  // Being loaded and having a session are separate answers: the NT 4.0 edition without the suite
  // loads, but is no terminal server and so reports -1.
  const struct {
    const char* label;
    const char* profile;
    bool terminalServices;
    bool loaded;
    DWORD session;
  } rows[] = {
      {"XP, session 2", "winxp", true, true, 2},
      {"NT 4.0 edition without the suite", "nt4", true, true, static_cast<DWORD>(-1)},
      {"NT 4.0", "nt4", false, false, static_cast<DWORD>(-1)},
      {"Windows 98", "win98", true, false, static_cast<DWORD>(-1)},
  };
  for (const auto& row : rows) {
    // Session 2 is set in every row, so a -1 shows that the id was withheld and not that there was
    // none to read.
    UseSystem(row.profile, row.terminalServices, 2);
    CTerminalServices services;
    EXPECT_EQ(services.IsLoaded(), row.loaded) << row.label;
    EXPECT_EQ(services.GetSessionId(), row.session) << row.label;
  }
}

TEST_F(TerminalServicesTest, TheSessionsInitialProgramAndUserProcesses) {
  platform::MachineProfile profile = vqxtest::ProfileNamed("winxp");
  profile.initialProgram = "C:\\Apps\\published.exe";
  UseWindowsProfile(profile);
  CTerminalServices services;
  ASSERT_TRUE(services.IsLoaded());
  TCHAR program[MAX_PATH];
  // The result is the length without the terminator: "C:\Apps\published.exe" has 21 characters.
  EXPECT_EQ(services.GetInitialProgram(program), 21);
  EXPECT_EQ(vqxtest::Utf8(program), "C:\\Apps\\published.exe");

  const std::basic_string<TCHAR> own = ProgramPath();
  const std::basic_string<TCHAR> elsewhere = TEXT("C:\\Elsewhere\\") + own.substr(own.find_last_of(TEXT('\\')) + 1);
  EXPECT_TRUE(services.IsUserProcessRunning(own.c_str()));
  EXPECT_TRUE(services.IsUserProcessRunning(elsewhere.c_str())) << "only the file name counts";
  EXPECT_FALSE(services.IsUserProcessRunning(TEXT("C:\\Apps\\no-such-program.exe")));

  profile.initialProgram.clear();
  // The profile is a local copy, so clearing its field has no effect until it is put in use again.
  UseWindowsProfile(profile);
  CTerminalServices plain;
  EXPECT_EQ(plain.GetInitialProgram(program), 0);
  // The buffer still held the earlier path, so an empty answer has to write the terminator itself.
  EXPECT_EQ(program[0], 0);
}

TEST_F(TerminalServicesTest, InstallModeGoesThroughTheVersionsEntries) {
  const struct {
    const char* profile;
    int before, set, after;
  } rows[] = {
      {"nt4", 0, 1, 1},      // CtxSetIniMapping
      {"win2000", 0, 1, 1},  // SetTermsrvAppInstallMode
      {"win2003", 0, 1, 1},
  };
  for (const auto& row : rows) {
    UseSystem(row.profile);
    CTerminalServices services;
    EXPECT_EQ(services.GetInstallMode(), row.before) << row.profile;
    EXPECT_EQ(services.SetInstallMode(true), row.set) << row.profile;
    EXPECT_EQ(services.GetInstallMode(), row.after) << row.profile;
    // The result of SetInstallMode tells of success, not of the mode, so switching off also gives
    // 1.
    EXPECT_EQ(services.SetInstallMode(false), 1) << row.profile;
    EXPECT_EQ(services.GetInstallMode(), 0) << row.profile;
  }
  // Version 6.0 is made from the XP profile by changing its numbers. Both calls answer -1 there,
  // while NT 4.0 without terminal services below answers -1 to the query but 0 to the change.
  platform::MachineProfile vista = vqxtest::ProfileNamed("winxp");
  vista.majorVersion = 6;
  vista.minorVersion = 0;
  UseWindowsProfile(vista);
  CTerminalServices later;
  EXPECT_EQ(later.GetInstallMode(), -1);
  EXPECT_EQ(later.SetInstallMode(true), -1);
  UseSystem("nt4", false);
  CTerminalServices none;
  EXPECT_EQ(none.GetInstallMode(), -1);
  EXPECT_EQ(none.SetInstallMode(true), 0) << "nothing to call";
}

TEST_F(TerminalServicesTest, TheUserTokenNeedsTheTcbPrivilege) {
  CTerminalServices plain;
  EXPECT_EQ(plain.QueryUserToken(), nullptr) << "the default user does not hold it";
  platform::MachineProfile system = vqxtest::ProfileNamed("winxp");
  system.privileges = "SeChangeNotifyPrivilege,SeTcbPrivilege";
  UseWindowsProfile(system);
  CTerminalServices services;
  HANDLE token = services.QueryUserToken();
  EXPECT_NE(token, nullptr);
  // The caller owns the returned token and must close it. The check above lets the test go on
  // after a failure, hence the test for null.
  if (token) CloseHandle(token);
}

TEST_F(TerminalServicesTest, AProcessIsFoundByItsProgramsBaseName) {
  const std::basic_string<TCHAR> own = ProgramPath();
  std::basic_string<TCHAR> upper = ProgramBaseName();
  // Upper case shows that the search ignores case. Only the letters a to z are changed.
  for (TCHAR& c : upper) c = static_cast<TCHAR>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  const std::basic_string<TCHAR> star = upper + TEXT("*");
  // For a program named "prog" the patterns are "PROG*" and "?ROG". The second has neither a star
  // nor an extension, so it matches only if the search compares names without their extension.
  const std::basic_string<TCHAR> question = TEXT("?") + upper.substr(1);
  for (const char* profile : {"winxp", "nt4", "win98"}) {
    UseSystem(profile);
    for (const std::basic_string<TCHAR>& pattern : {star, question}) {
      TCHAR found[MAX_PATH] = {};
      EXPECT_TRUE(FindProcessByModuleName(pattern.c_str(), found, MAX_PATH))
          << profile << " " << vqxtest::Utf8(pattern.c_str());
      // Another copy of this program may be running (a parallel test run of
      // another build), so only the file name is sure to be ours.
      EXPECT_EQ(FileNameOf(found), FileNameOf(own.c_str())) << profile;
    }
    TCHAR found[MAX_PATH] = {};
    EXPECT_FALSE(FindProcessByModuleName(TEXT("no-such-program*"), found, MAX_PATH)) << profile;
  }
  // Eight characters leave room for 7 and the terminator, and a cut path still counts as found.
  // This runs under win98, the last profile of the loop. Only the first three characters, such as
  // "C:\", are compared, as another copy of the program may be the one found.
  TCHAR cut[8];
  ASSERT_TRUE(FindProcessByModuleName(star.c_str(), cut, 8));
  EXPECT_EQ(std::basic_string<TCHAR>(cut).size(), 7u) << "cut to the buffer";
  EXPECT_EQ(vqxtest::Utf8(cut).substr(0, 3), vqxtest::Utf8(own.substr(0, 3).c_str())) << "the same drive";
}

}  // namespace
