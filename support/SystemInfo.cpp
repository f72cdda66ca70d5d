// The Windows level and version, the computer name, and token privileges.
#include "support/SystemInfo.h"

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/locale.h"
#include "platform/kernel/computer_name.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/version.h"
#include "platform/services/security.h"
#include "support/ProductInfo.h"

namespace {

// Version 4.0 gives 1, 4.10 gives 2 and 4.90 gives 3.
int Win9xLevelOf(DWORD major, DWORD minor) {
  if (major < 4 || (major == 4 && minor == 0)) return 1;
  if (major == 4 && minor < 90) return 2;
  return 3;
}

// Version 5.0 gives 2 and 5.1 gives 3; 5.2 and everything above share 4.
int NtLevelOf(DWORD major, DWORD minor) {
  if (major < 5) return 1;
  if (major == 5 && minor == 0) return 2;
  if (major == 5 && minor == 1) return 3;
  return 4;
}

}  // namespace

// At most one of the two levels becomes nonzero, which tells the Windows families apart. All
// results stay 0 when the version cannot be had or the platform is neither family; `major` and
// `minor` may be null.
void GetOsVersion(int* win9xLevel, int* ntLevel, WORD* major, WORD* minor) {
  *win9xLevel = 0;
  *ntLevel = 0;
  if (major) *major = 0;
  if (minor) *minor = 0;
  OSVERSIONINFO info{};
  // GetVersionEx fails unless the structure's size is set beforehand.
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionEx(&info)) return;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    *win9xLevel = Win9xLevelOf(info.dwMajorVersion, info.dwMinorVersion);
  } else if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    *ntLevel = NtLevelOf(info.dwMajorVersion, info.dwMinorVersion);
  } else {
    return;
  }
  if (major) *major = static_cast<WORD>(info.dwMajorVersion);
  if (minor) *minor = static_cast<WORD>(info.dwMinorVersion);
}

void GetOsName(LPTSTR out) {
  int win9xLevel = 0, ntLevel = 0;
  WORD major = 0, minor = 0;
  GetOsVersion(&win9xLevel, &ntLevel, &major, &minor);
  static const LPCTSTR kWin9xNames[] = {TEXT("Windows 95"), TEXT("Windows 98"), TEXT("Windows Me")};
  static const LPCTSTR kNtNames[] = {TEXT("Windows 2000"), TEXT("Windows XP"), TEXT("Windows 2003 Server")};
  // Stays empty when both levels are 0. Levels count from 1, and NT level 1 prints its version
  // number, so the NT table starts at level 2.
  out[0] = 0;
  if (win9xLevel >= 1 && win9xLevel <= 3)
    wsprintf(out, TEXT("%s"), kWin9xNames[win9xLevel - 1]);
  else if (ntLevel == 1)
    wsprintf(out, TEXT("Windows NT %d.%d"), major, minor);
  else if (ntLevel >= 2 && ntLevel <= 4)
    wsprintf(out, TEXT("%s"), kNtNames[ntLevel - 2]);
  TCHAR language[80];
  if (GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_SENGLANGUAGE, language, 80) > 0 &&
      lstrcmpi(language, TEXT("English")) != 0) {
    const int length = lstrlen(out);
    // Appends within what is left of kOsNameSize, so `out` must have that many characters; a
    // German system gives "Windows XP German".
    wnsprintf(out + length, kOsNameSize - length, TEXT(" %s"), language);
  }
}

int GetComputerNameText(LPTSTR out) {
  // Goes in as the buffer's capacity and comes back as the name's length without the NUL.
  DWORD size = kComputerNameSize;
  if (!GetComputerName(out, &size)) {
    out[0] = 0;
    return 0;
  }
  return static_cast<int>(size);
}

bool EnablePrivilege(LPCTSTR name, bool enable) {
  // Windows 9x has no privileges, so there is nothing to change and callers may go on.
  if (ProductInfo.NtLevel == 0) return true;
  TOKEN_PRIVILEGES change{};
  if (!LookupPrivilegeValue(nullptr, name, &change.Privileges[0].Luid)) return false;
  change.PrivilegeCount = 1;
  change.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  HANDLE token = nullptr;
  const DWORD access = TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY;
  // A thread has its own token only while impersonating; otherwise the open fails and the
  // process's token is changed.
  if (!OpenThreadToken(GetCurrentThread(), access, FALSE, &token) &&
      !OpenProcessToken(GetCurrentProcess(), access, &token))
    return false;
  // The call succeeds even when the account lacks the privilege; only the
  // last error tells.
  const bool done =
      AdjustTokenPrivileges(token, FALSE, &change, 0, nullptr, nullptr) && GetLastError() == ERROR_SUCCESS;
  // Closed only after the last error has been read, since this call may change it.
  CloseHandle(token);
  return done;
}
