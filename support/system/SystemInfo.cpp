// The Windows level and version, the computer and user names, token
// privileges and the restart.
#include "support/system/SystemInfo.h"

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/locale.h"
#include "platform/kernel/computer_name.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/version.h"
#include "platform/services/security.h"
#include "platform/services/user_name.h"
#include "platform/user/shutdown.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/PathText.h"
#include "support/system/OwnedHandles.h"
#include "support/system/VersionInfo.h"

namespace {

// Version 4.0 gives level 1, 4.10 level 2 and 4.90 level 3. The result is at least 1, as 0 means
// "not this family" in GetOsVersion.
int Win9xLevelOf(DWORD major, DWORD minor) {
  if (major < 4 || (major == 4 && minor == 0)) return 1;
  if (major == 4 && minor < 90) return 2;
  return 3;
}

// Version 4.0 gives level 1, 5.0 level 2, 5.1 level 3, and 5.2 or later level 4.
int NtLevelOf(DWORD major, DWORD minor) {
  if (major < 5) return 1;
  if (major == 5 && minor == 0) return 2;
  if (major == 5 && minor == 1) return 3;
  return 4;
}

// The product version of the system's user32.dll, which names the system
// better than what it reports of itself (a program may be told an older
// version for compatibility); 0.0 when it cannot be read.
void GetUser32Version(DWORD* major, DWORD* minor) {
  TCHAR path[MAX_PATH];
  WORD productMajor = 0, productMinor = 0;
  MakeSystemDirPath(TEXT("user32.dll"), path);
  // On an empty path or an unreadable file the two fields keep their zeros, which the caller takes
  // as "unknown".
  if (path[0]) GetFileVersionFields(path, nullptr, nullptr, &productMajor, &productMinor, nullptr, nullptr, nullptr);
  *major = productMajor;
  *minor = productMinor;
}

}  // namespace

// On success one of the two levels is nonzero and tells the family; when the system cannot be
// identified, both levels and the version stay 0. `major` and `minor` may be null.
void GetOsVersion(int* win9xLevel, int* ntLevel, WORD* major, WORD* minor) {
  *win9xLevel = 0;
  *ntLevel = 0;
  if (major) *major = 0;
  if (minor) *minor = 0;
  OSVERSIONINFO info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionEx(&info)) return;
  if (info.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS && info.dwPlatformId != VER_PLATFORM_WIN32_NT) return;
  DWORD systemMajor = info.dwMajorVersion, systemMinor = info.dwMinorVersion;
  DWORD user32Major = 0, user32Minor = 0;
  GetUser32Version(&user32Major, &user32Minor);
  // Both numbers are replaced together, so that the version is not mixed from two sources. The
  // family still comes from GetVersionEx.
  if (user32Major != 0 || user32Minor != 0) {
    systemMajor = user32Major;
    systemMinor = user32Minor;
  }
  if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
    *win9xLevel = Win9xLevelOf(systemMajor, systemMinor);
  else
    *ntLevel = NtLevelOf(systemMajor, systemMinor);
  if (major) *major = static_cast<WORD>(systemMajor);
  if (minor) *minor = static_cast<WORD>(systemMinor);
}

// `out` must hold kOsNameSize characters. An unidentified system leaves the name part empty,
// though a language may still be appended.
void GetOsName(LPTSTR out) {
  int win9xLevel = 0, ntLevel = 0;
  WORD major = 0, minor = 0;
  GetOsVersion(&win9xLevel, &ntLevel, &major, &minor);
  static const LPCTSTR kWin9xNames[] = {TEXT("Windows 95"), TEXT("Windows 98"), TEXT("Windows Me")};
  static const LPCTSTR kNtNames[] = {TEXT("Windows 2000"), TEXT("Windows XP"), TEXT("Windows 2003 Server")};
  out[0] = 0;
  // Levels start at 1 and the tables at 0; NT level 1 has its own branch, so the NT table starts
  // with level 2.
  if (win9xLevel >= 1 && win9xLevel <= 3)
    wsprintf(out, TEXT("%s"), kWin9xNames[win9xLevel - 1]);
  else if (ntLevel == 1)
    wsprintf(out, TEXT("Windows NT %d.%d"), major, minor);
  else if (ntLevel >= 2 && ntLevel <= 4)
    wsprintf(out, TEXT("%s"), kNtNames[ntLevel - 2]);
  TCHAR language[80];
  // A system language other than English is appended, as in "Windows XP German"; a failed query
  // adds nothing.
  if (GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_SENGLANGUAGE, language, 80) > 0 &&
      lstrcmpi(language, TEXT("English")) != 0) {
    const int length = lstrlen(out);
    // The bound is what the name has left free: after the 10 characters of "Windows XP",
    // kOsNameSize - 10.
    wnsprintf(out + length, kOsNameSize - length, TEXT(" %s"), language);
  }
}

// `size` goes in as the capacity of `out` and comes back as the length without the terminator, so
// it is returned unchanged, unlike in GetUserNameText.
int GetComputerNameText(LPTSTR out) {
  DWORD size = kComputerNameSize;
  if (!GetComputerName(out, &size)) {
    out[0] = 0;
    return 0;
  }
  return static_cast<int>(size);
}

int GetUserNameText(LPTSTR out) {
  DWORD size = kUserNameSize;
  if (!GetUserName(out, &size) || size == 0) {
    out[0] = 0;
    return 0;
  }
  // A name of 4 characters comes back as 5, giving 4.
  return static_cast<int>(size - 1);  // counted with its terminator
}

bool EnablePrivilege(LPCTSTR name, bool enable) {
  // Windows 9x has no privileges, so there is nothing to switch and callers may go on.
  if (ProductInfo.NtLevel == 0) return true;
  TOKEN_PRIVILEGES change{};
  if (!LookupPrivilegeValue(nullptr, name, &change.Privileges[0].Luid)) return false;
  change.PrivilegeCount = 1;
  change.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  OwnedHandle token;
  const DWORD access = TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY;
  // A thread that impersonates has a token of its own, and that one decides its rights; the
  // process token is used when the thread's cannot be opened.
  if (!OpenThreadToken(GetCurrentThread(), access, FALSE, token.put()) &&
      !OpenProcessToken(GetCurrentProcess(), access, token.put()))
    return false;
  // The call succeeds even when the account lacks the privilege; only the
  // last error tells.
  return AdjustTokenPrivileges(token.get(), FALSE, &change, 0, nullptr, nullptr) && GetLastError() == ERROR_SUCCESS;
}

// The privilege has to be enabled first, since NT refuses the restart without it; if that fails,
// ExitWindowsEx is not called.
bool RestartWindows() { return EnablePrivilege(SE_SHUTDOWN_NAME, true) && ExitWindowsEx(EWX_REBOOT, 0); }
