// The Windows version of the machine profile.
#include "platform/kernel/version.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/error.h"

namespace {

// The fields both widths share; `ex` points at the EX fields or is null.
template <class Info, class Ex>
void Fill(Info* info, Ex* ex, const std::u16string& servicePack) {
  // The size field is left as the caller set it, since it has already decided whether `ex` is
  // null.
  const platform::MachineProfile& machine = platform::Machine();
  info->dwMajorVersion = machine.majorVersion;
  info->dwMinorVersion = machine.minorVersion;
  info->dwPlatformId = machine.platformId;
  info->dwBuildNumber = machine.buildNumber & 0xFFFF;
  // Windows 9x carries the version in the high word of the build number, which the mask above left
  // free: 4.10 build 2222 gives 0x040A08AE.
  if (machine.platformId == VER_PLATFORM_WIN32_WINDOWS)
    info->dwBuildNumber |= ((machine.majorVersion & 0xFF) << 24) | ((machine.minorVersion & 0xFF) << 16);
  // A caller with the plain structure has no memory behind it for the fields below.
  if (!ex) return;
  ex->wServicePackMajor = 0;
  ex->wServicePackMinor = 0;
  const std::u16string prefix = u"Service Pack ";
  // An empty or different text does not match and leaves the service pack at 0. strtoul stops at
  // the first non-digit, so "Service Pack 6a" gives 6.
  if (servicePack.compare(0, prefix.size(), prefix) == 0) {
    const std::string digits = platform::Utf8FromUtf16(servicePack.substr(prefix.size()));
    ex->wServicePackMajor = static_cast<WORD>(std::strtoul(digits.c_str(), nullptr, 10) & 0xFFFF);
  }
  // Windows 2000 names a Terminal Server in its suite; later versions run
  // the service on every edition and the suite no longer tells.
  ex->wSuiteMask = machine.IsNt() && machine.majorVersion == 5 && machine.minorVersion == 0 && machine.terminalServices
                       ? VER_SUITE_TERMINAL
                       : 0;
  // The product type is derived from the version: NT 5.2 and later report a server, NT 4.0, 5.0
  // and 5.1 a workstation.
  const bool server = machine.majorVersion > 5 || (machine.majorVersion == 5 && machine.minorVersion >= 2);
  ex->wProductType = machine.IsNt() && server ? VER_NT_SERVER : VER_NT_WORKSTATION;
  ex->wReserved = 0;
}

}  // namespace

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info) return platform::Fail(ERROR_INVALID_PARAMETER);
  // The caller must set the size before the call, as it alone tells which layout the buffer has.
  // Any other size fails before anything is written.
  const bool ex = info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA);
  if (!ex && info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return platform::Fail(ERROR_INSUFFICIENT_BUFFER);
  const std::u16string servicePack = platform::Utf16FromUtf8(platform::Machine().servicePack);
  Fill(info, ex ? reinterpret_cast<OSVERSIONINFOEXA*>(info) : nullptr, servicePack);
  const std::string text = platform::AnsiFromUtf16(servicePack);
  // Cleared first, so that the copy, which stops one byte short of the array, always ends in a
  // zero.
  std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
  std::memcpy(info->szCSDVersion, text.data(), std::min(text.size(), sizeof(info->szCSDVersion) - 1));
  return TRUE;
}

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  if (!info) return platform::Fail(ERROR_INVALID_PARAMETER);
  const bool ex = info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW);
  if (!ex && info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) return platform::Fail(ERROR_INSUFFICIENT_BUFFER);
  const std::u16string servicePack = platform::Utf16FromUtf8(platform::Machine().servicePack);
  Fill(info, ex ? reinterpret_cast<OSVERSIONINFOEXW*>(info) : nullptr, servicePack);
  std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
  // The limit of 127 counts UTF-16 units, while memcpy takes bytes, hence the multiplication; a
  // longer text is cut.
  std::memcpy(info->szCSDVersion, servicePack.data(), std::min<size_t>(servicePack.size(), 127) * sizeof(WCHAR));
  return TRUE;
}
