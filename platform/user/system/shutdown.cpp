// Shutdown requests, recorded only.
#include "platform/user/shutdown.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/kernel/handles.h"
#include "platform/services/security.h"

namespace {

// EWX_LOGOFF is 0 and so can never match this mask. EWX_REBOOT | EWX_FORCE is 6, and 6 & 11 leaves
// 2: the privilege is needed.
constexpr UINT kNeedsPrivilege = EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF;

// Shared by the writer and the reader, so both use the same file.
std::string LogPath() { return platform::MachineRoot() + "/run/shutdown.log"; }

// Any step that fails counts as the privilege not being enabled, so the request is then refused.
bool ShutdownPrivilegeEnabled() {
  LUID wanted;
  HANDLE token = nullptr;
  if (!LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &wanted) ||
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return false;
  }
  DWORD size = 0;
  // Asked without a buffer, it fails by design and only sets the size.
  (void)GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
  // Sized by the first call, since the number of privileges in a token varies. If that call left
  // the size at 0, the second one is skipped.
  std::string buffer(size, '\0');
  bool enabled = false;
  if (size && GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) {
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
      const LUID_AND_ATTRIBUTES& held = privileges->Privileges[i];
      if (held.Luid.LowPart == wanted.LowPart && held.Luid.HighPart == wanted.HighPart) {
        // Holding the privilege is not enough: one that is present but disabled gives false.
        enabled = (held.Attributes & SE_PRIVILEGE_ENABLED) != 0;
      }
    }
  }
  CloseHandle(token);
  return enabled;
}

}  // namespace

BOOL ExitWindowsEx(UINT flags, DWORD reason) {
  // The tests run in this order so that the token is opened only when the flags and the system
  // call for it.
  if ((flags & kNeedsPrivilege) && platform::Machine().IsNt() && !ShutdownPrivilegeEnabled()) {
    return platform::Fail(ERROR_PRIVILEGE_NOT_HELD);
  }
  // One write of a whole line, so that lines of several processes never mix.
  const std::string line = std::to_string(flags) + " " + std::to_string(reason) + "\n";
  // O_APPEND puts each write at the current end of the file, whichever process wrote last.
  const int fd = open(LogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return platform::FailFromErrno();
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  return written || platform::FailFromErrno();
}

namespace platform {

std::vector<ShutdownRequest> ShutdownRequests() {
  std::vector<ShutdownRequest> requests;
  std::ifstream log(LogPath());
  // Reads pairs of numbers until one fails to parse or the file ends; the line "2 0" gives flags 2
  // and reason 0. Without a log file the list is empty.
  for (ShutdownRequest request; log >> request.flags >> request.reason;) requests.push_back(request);
  return requests;
}

}  // namespace platform
