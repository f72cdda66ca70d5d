// IsPipeAvailable and OpenPipe.
#include "support/protocol/Pipes.h"

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/pipes.h"
#include "support/system/OwnedHandles.h"

// Tells whether a named pipe exists and opens its client end in message mode.
bool IsPipeAvailable(LPCTSTR name) {
  // A timeout of 0 is NMPWAIT_USE_DEFAULT_WAIT, the wait the server chose for its pipe, so this
  // call can block.
  if (WaitNamedPipe(name, 0)) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_BAD_NETPATH;
}

HANDLE OpenPipe(LPCTSTR name, DWORD timeout) {
  // A failed wait is answered by CreateFile with the reason.
  WaitNamedPipe(name, timeout);
  OwnedFileHandle pipe(CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!pipe) return nullptr;
  DWORD mode = PIPE_READMODE_MESSAGE;
  // On failure the owner closes the pipe as it leaves scope.
  if (!SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr)) return nullptr;
  return pipe.release();
}
