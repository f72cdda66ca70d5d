// Starting the kernel tests' second process (kernel_helper, beside the test
// program) through CreateProcess.
#pragma once

#include <string>

#include "platform/kernel/processes.h"

namespace vqxtest {

// Starts "kernel_helper <arguments>"; returns its process handle (the thread
// handle is closed), null on failure.
HANDLE StartHelper(const std::string& arguments);

// Waits for the process and returns its exit code; 0xFFFFFFFF when the wait
// fails.
DWORD ExitCodeOf(HANDLE process);

}  // namespace vqxtest
