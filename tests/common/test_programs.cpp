/*
 * Starts a helper program and waits for its exit code; the caller owns the process handle that
 * StartTestProgram returns, and ExitCodeOf leaves it open.
 */
#include "tests/common/test_programs.h"

#include <vector>

#include "platform/kernel/handles.h"
#include "platform/kernel/processes.h"
#include "platform/kernel/waits.h"

namespace vqxtest {

HANDLE StartTestProgram(const std::string& line) {
  // CreateProcessA takes a writable, zero-terminated command line, so the constant string is
  // copied.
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

DWORD ExitCodeOf(HANDLE process) {
  DWORD code = 0xFFFFFFFF;
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code)) {
    return 0xFFFFFFFF;
  }
  return code;
}

}  // namespace vqxtest
