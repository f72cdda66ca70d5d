/*
 * Runs the kernel tests' second process with CreateProcessA and collects its exit code, which is
 * how many helper commands report their result.
 */
#include "tests/platform/kernel/helper_process.h"

#include <vector>

#include "platform/kernel/waits.h"

namespace vqxtest {

HANDLE StartHelper(const std::string& arguments) {
  std::string line = "kernel_helper " + arguments;
  std::vector<char> commandLine(line.begin(), line.end());
  commandLine.push_back(0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION information{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &information)) {
    return nullptr;
  }
  CloseHandle(information.hThread);
  return information.hProcess;
}

// Blocks without limit until the process ends; 0xFFFFFFFF means that the wait or the query failed.
// The handle stays open for the caller to close.
DWORD ExitCodeOf(HANDLE process) {
  DWORD code = 0xFFFFFFFF;
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code)) {
    return 0xFFFFFFFF;
  }
  return code;
}

}  // namespace vqxtest
