// Starting the second processes of tests (programs the build puts beside
// the test program) through CreateProcess, and their exit codes.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace vqxtest {

// Starts the command line (the program's name first); returns its process
// handle (the thread handle is closed), null on failure.
HANDLE StartTestProgram(const std::string& commandLine);

// Waits for the process and returns its exit code; 0xFFFFFFFF when the wait
// fails.
DWORD ExitCodeOf(HANDLE process);

}  // namespace vqxtest
