// GetVersionEx: the Windows family and version of the machine profile.
#pragma once

#include "platform/base/machine.h"
#include "platform/base/types.h"

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
typedef OSVERSIONINFOA* LPOSVERSIONINFOA;
typedef OSVERSIONINFOW* LPOSVERSIONINFOW;
#ifdef UNICODE
typedef OSVERSIONINFOW OSVERSIONINFO;
typedef OSVERSIONINFOEXW OSVERSIONINFOEX;
#else
typedef OSVERSIONINFOA OSVERSIONINFO;
typedef OSVERSIONINFOEXA OSVERSIONINFOEX;
#endif

static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(OSVERSIONINFOW) == 276, "Windows layouts");
static_assert(sizeof(OSVERSIONINFOEXA) == 156 && sizeof(OSVERSIONINFOEXW) == 284, "Windows layouts");

#define VER_SUITE_TERMINAL 0x00000010

#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003

// dwOSVersionInfoSize must be the size of the plain or the EX structure of
// that width (else ERROR_INSUFFICIENT_BUFFER). The profile gives platform,
// version, build and the service-pack text. On Windows 9x the high word of
// dwBuildNumber holds the major and minor version, as there. The EX fields:
// the service-pack number read from a text "Service Pack N", the suite
// VER_SUITE_TERMINAL on Windows 2000 with Terminal Services (none else), and
// a workstation up to version 5.1, a server from 5.2 on.
[[nodiscard]] BOOL GetVersionExA(LPOSVERSIONINFOA info);
[[nodiscard]] BOOL GetVersionExW(LPOSVERSIONINFOW info);
[[nodiscard]] inline BOOL GetVersionEx(LPOSVERSIONINFOA i) { return GetVersionExA(i); }
[[nodiscard]] inline BOOL GetVersionEx(LPOSVERSIONINFOW i) { return GetVersionExW(i); }
[[nodiscard]] inline BOOL GetVersionEx(OSVERSIONINFOEXA* i) {
  return GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(i));
}
[[nodiscard]] inline BOOL GetVersionEx(OSVERSIONINFOEXW* i) {
  return GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(i));
}
