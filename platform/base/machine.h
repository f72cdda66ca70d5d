// The machine root and the machine profile.
//
// Everything the platform keeps as "the machine" lives under one folder, the
// machine root: drive C: and UNC shares as folders, the Windows folders, the
// registry database, the spooler's files, the runtime folder for sockets. It is
// named by the environment variable VQX_ROOT, else it is
// $XDG_DATA_HOME/vqx-machine (~/.local/share/vqx-machine).
//
// The facts Windows would report about itself (its family and version, the
// session, the user, the code pages, the screen) come from the machine profile,
// the file "machine.ini" in the root, so that tests can choose them. A root
// without that file gets the default profile (Windows XP, code page 1252,
// 1024x768 at 96 dpi), which is written there on first use.
#pragma once

#include <functional>
#include <string>

#include "platform/base/types.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

namespace platform {

struct MachineProfile {
  // What GetVersionEx reports.
  DWORD platformId = VER_PLATFORM_WIN32_NT;
  DWORD majorVersion = 5;
  DWORD minorVersion = 1;
  DWORD buildNumber = 2600;
  std::string servicePack = "Service Pack 2";

  // The Terminal Services session of every process of the machine.
  DWORD sessionId = 0;
  // Whether the system has Terminal Services: NT 4.0 is then the Terminal
  // Server edition (wtsapi32.dll and kernel32's Ctx* entries exist),
  // Windows 2000 reports VER_SUITE_TERMINAL, and from Windows XP on the
  // "TermService" service runs.
  bool terminalServices = true;
  // The session's initial program (WTSInitialProgram), empty for none.
  std::string initialProgram;
  // The logged-on user; "SYSTEM" with the SID S-1-5-18 is the local system
  // account, whose HKEY_CURRENT_USER is HKEY_USERS\.DEFAULT.
  std::string userName = "User";
  std::string userSid = "S-1-5-21-1004336348-1177238915-682003330-1003";
  std::string computerName = "VQXMACHINE";
  // The privileges the user's token holds, by name, separated by commas;
  // only SeChangeNotifyPrivilege starts enabled. The default user is an
  // administrator.
  std::string privileges =
      "SeBackupPrivilege,SeChangeNotifyPrivilege,SeDebugPrivilege,SeLoadDriverPrivilege,SeRestorePrivilege,"
      "SeSecurityPrivilege,SeShutdownPrivilege,SeSystemtimePrivilege,SeTakeOwnershipPrivilege";
  // The groups of the user's token, by SID, separated by commas. The default
  // user is a member of Administrators (S-1-5-32-544).
  std::string groups = "S-1-1-0,S-1-5-32-544,S-1-5-32-545,S-1-5-4";
  // Further local accounts that LookupAccountSid knows besides the user and
  // the well-known ones: "name:SID" entries separated by ';'.
  std::string accounts;

  // Code pages and locales. A machine whose ANSI code page is 932, 936, 949
  // or 950 is a double-byte (DBCS) system.
  UINT ansiCodePage = 1252;
  UINT oemCodePage = 437;
  LCID systemLocale = 0x0409;
  LCID userLocale = 0x0409;

  // Minutes to add to UTC to get local time.
  int timeZoneBiasMinutes = 0;

  // The primary display.
  int screenWidth = 1024;
  int screenHeight = 768;
  int dpiX = 96;
  int dpiY = 96;
  // Where windows are shown: "headless" (nowhere; tests read them back) or
  // "sdl" (windows of the desktop). The environment variable VQX_DISPLAY,
  // when set, overrides it for one process.
  std::string display = "headless";

  // The Windows folder as Windows names it.
  std::string windowsDirectory = "C:\\Windows";

  bool IsNt() const { return platformId == VER_PLATFORM_WIN32_NT; }
  bool IsDbcs() const;
  // "System32" on the NT family, "System" on Windows 9x.
  std::string SystemDirectory() const;
};

// The machine root (absolute, without a trailing slash). The first call
// creates the root and its standard folders when they are missing.
const std::string& MachineRoot();

// Makes `folder` the machine root of this process from now on (tests give
// each test its own). Settings cached from the old root are dropped.
void SetMachineRoot(const std::string& folder);

// The profile of the current root.
const MachineProfile& Machine();

// Writes `profile` to the current root and makes it the profile from now on.
void SetMachineProfile(const MachineProfile& profile);

// Registers a function that runs whenever the root or the profile changes,
// for the parts of the platform that cache what they read from the root.
void OnMachineChanged(std::function<void()> callback);

}  // namespace platform
