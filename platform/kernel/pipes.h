// Named pipes, as far as a client needs them: WaitNamedPipe, and CreateFile
// of a pipe name ("\\.\pipe\name", or "\\<this computer>\pipe\name") giving a
// handle that ReadFile, WriteFile, GetFileType and CloseHandle take. The
// server's side (CreateNamedPipe and its instances) is not here yet; what
// is here is the listening end it will build on.
//
// A pipe is a Unix SOCK_SEQPACKET socket, which keeps message boundaries as a
// message-mode pipe does, in the folder run/pipes of the machine root (mode
// 0700; the socket mode 0600). Pipe names are case-insensitive. Both ends
// check the other's user (SO_PEERCRED): only this user and root are
// accepted, so another user's process can neither serve nor use a pipe here
// (ERROR_ACCESS_DENIED for the client).
//
// Messages: WriteFile sends one message. ReadFile reads one message; a
// message longer than the buffer fills it, fails with ERROR_MORE_DATA, and
// the rest comes with the next reads, as in message-read mode. A closed
// other end gives ERROR_BROKEN_PIPE to a reader and ERROR_NO_DATA to a
// writer. An empty message cannot be told from the other end's close.
//
// Names that are not pipe names: ERROR_INVALID_NAME; a pipe on another
// computer: ERROR_BAD_NETPATH; a pipe that no server offers:
// ERROR_FILE_NOT_FOUND. Thread-safe.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/types.h"

#define NMPWAIT_USE_DEFAULT_WAIT 0x00000000
#define NMPWAIT_NOWAIT 0x00000001
#define NMPWAIT_WAIT_FOREVER 0xFFFFFFFF

// Succeeds at once when a server offers the pipe (an instance of a listening
// pipe is always free here); fails at once with ERROR_FILE_NOT_FOUND when
// none does, whatever the time-out.
BOOL WaitNamedPipeA(LPCSTR name, DWORD timeout);
BOOL WaitNamedPipeW(LPCWSTR name, DWORD timeout);
inline BOOL WaitNamedPipe(LPCSTR n, DWORD t) { return WaitNamedPipeA(n, t); }
inline BOOL WaitNamedPipe(LPCWSTR n, DWORD t) { return WaitNamedPipeW(n, t); }

namespace platform {

// Whether `path` has the form of a pipe name ("\\server\pipe\...").
bool IsPipePath(std::u16string_view path);

// What CreateFile does for a pipe name: connects to it.
// INVALID_HANDLE_VALUE with the last error set on failure.
HANDLE OpenPipeClient(std::u16string_view path, bool canRead, bool canWrite);

// ReadFile and WriteFile of a pipe handle; `handled` is false when the
// handle is not one.
BOOL ReadPipe(HANDLE pipe, LPVOID buffer, DWORD size, LPDWORD read, bool* handled);
BOOL WritePipe(HANDLE pipe, LPCVOID buffer, DWORD size, LPDWORD written, bool* handled);

// The listening end of a pipe, for the pipe server: it offers the pipe from
// Listen until it is destroyed, and Accept gives a handle to each client
// that connects (clients of other users are turned away).
class PipeListener {
 public:
  // Null with the last error set: ERROR_PIPE_BUSY when a server offers the
  // pipe already.
  static std::unique_ptr<PipeListener> Listen(std::u16string_view path);
  ~PipeListener();
  PipeListener(const PipeListener&) = delete;
  PipeListener& operator=(const PipeListener&) = delete;

  // Waits for the next client; a handle to the server's end, or
  // INVALID_HANDLE_VALUE with the last error set.
  HANDLE Accept();

 private:
  PipeListener(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

}  // namespace platform
