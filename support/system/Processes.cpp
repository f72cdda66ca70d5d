// StartProgram and RunProcess.
#include "support/system/Processes.h"

#include <cstdlib>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/base/tstring.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/processes.h"
#include "platform/kernel/waits.h"
#include "support/base/MallocPtr.h"
#include "support/system/ErrorReporter.h"
#include "support/system/MessagePump.h"
#include "support/system/OwnedHandles.h"

bool StartProgram(LPCTSTR commandLine, int showCommand, int attempts, bool quiet, PROCESS_INFORMATION* started) {
  // CreateProcess may write into its command line.
  const MallocPtr<TCHAR> copy(commandLine ? _tcsdup(commandLine) : nullptr);
  // A null command line also ends here, with the same report as a failed allocation.
  if (!copy) {
    if (!quiet) ShowInternalError(TEXT("could not allocate buffer for CreateProcess"));
    return false;
  }
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  // Without this flag CreateProcess ignores wShowWindow.
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(showCommand);
  bool done = false;
  for (int attempt = 1;; ++attempt) {
    done = CreateProcess(nullptr, copy.get(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, started);
    // Tested after the attempt, so that a count of 0 still tries once; 3 attempts make at most 2
    // pauses. Leaving before the pause also keeps the last error of the final CreateProcess for
    // ShowApiError.
    if (done || attempt >= attempts) break;
    const DWORD error = GetLastError();
    Sleep(kRunProcessRetryDelay);
    SetLastError(error);
  }
  if (!done && !quiet) ShowApiError(TEXT("CreateProcess"));
  return done;
}

bool RunProcess(LPCTSTR commandLine, int showCommand, int attempts, bool wait, bool quiet) {
  PROCESS_INFORMATION started{};
  if (!StartProgram(commandLine, showCommand, attempts, quiet, &started)) return false;
  // Both handles are closed on return; closing them does not end the program.
  const OwnedHandle thread(started.hThread);
  const OwnedHandle process(started.hProcess);
  // Pending messages are dispatched before each wait, because MsgWaitForMultipleObjects does not
  // wake for input that was already in the queue when last looked at. WAIT_OBJECT_0 + 1 means
  // input; another result, failure included, ends the loop.
  if (wait) {
    // Input wakes the wait to be dispatched; the process's end or a
    // WM_QUIT ends it.
    while (DispatchPendingMessages(nullptr, 0, 0) &&
           MsgWaitForMultipleObjects(1, &started.hProcess, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    }
  }
  return true;
}
