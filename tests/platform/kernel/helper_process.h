// Starting the kernel tests' second process (kernel_helper, beside the test
// program) through CreateProcess.
#pragma once

#include <string>

#include "platform/kernel/processes.h"
#include "tests/common/test_programs.h"

namespace vqxtest {

// Starts "kernel_helper <arguments>"; returns its process handle (the thread
// handle is closed), null on failure.
inline HANDLE StartHelper(const std::string& arguments) { return StartTestProgram("kernel_helper " + arguments); }

}  // namespace vqxtest
