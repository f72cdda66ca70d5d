// Named pipes: the client's side (WaitNamedPipe, and CreateFile of a pipe
// name "\\.\pipe\name", or "\\<this computer>\pipe\name") and the
// server's (CreateNamedPipe, ConnectNamedPipe, DisconnectNamedPipe), with
// handles that ReadFile, WriteFile, GetFileType and CloseHandle take.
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
//
// The server: every instance that CreateNamedPipe makes for a name in this
// process waits for its clients on one listening socket; another process
// cannot serve the same name at the same time (ERROR_PIPE_BUSY). Pipes are
// always message pipes (a byte-mode pipe keeps message boundaries too), and
// there is no overlapped I/O: ConnectNamedPipe waits until a client comes.
//
// A reader waits for a message without limit unless platform::SetPipeTimeout
// gave its handle one (the stand-in for an overlapped read with a timed
// wait): then a read or write that waits longer fails with ERROR_SEM_TIMEOUT.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/types.h"
#include "platform/kernel/handles.h"

#define NMPWAIT_USE_DEFAULT_WAIT 0x00000000
#define NMPWAIT_NOWAIT 0x00000001
#define NMPWAIT_WAIT_FOREVER 0xFFFFFFFF

#define PIPE_ACCESS_INBOUND 0x00000001
#define PIPE_ACCESS_OUTBOUND 0x00000002
#define PIPE_ACCESS_DUPLEX 0x00000003
#define FILE_FLAG_FIRST_PIPE_INSTANCE 0x00080000
#define PIPE_TYPE_BYTE 0x00000000
#define PIPE_TYPE_MESSAGE 0x00000004
#define PIPE_READMODE_BYTE 0x00000000
#define PIPE_READMODE_MESSAGE 0x00000002
#define PIPE_WAIT 0x00000000
#define PIPE_NOWAIT 0x00000001
#define PIPE_UNLIMITED_INSTANCES 255

#ifndef ERROR_PIPE_CONNECTED
#define ERROR_PIPE_CONNECTED 535L
#endif
#ifndef ERROR_PIPE_LISTENING
#define ERROR_PIPE_LISTENING 536L
#endif

struct OVERLAPPED;

// An instance of the pipe `name` (on this computer only: "\\.\pipe\..."),
// INVALID_HANDLE_VALUE with the last error set on failure: ERROR_PIPE_BUSY
// when `maxInstances` (1 to PIPE_UNLIMITED_INSTANCES) instances exist or
// another process serves the name; ERROR_ACCESS_DENIED for
// FILE_FLAG_FIRST_PIPE_INSTANCE when one exists; ERROR_NOT_SUPPORTED for
// PIPE_NOWAIT or FILE_FLAG_OVERLAPPED. The buffer sizes, the default
// time-out and the security attributes are taken as given: who may connect
// is decided by the user check above.
HANDLE CreateNamedPipeA(LPCSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD outBufferSize,
                        DWORD inBufferSize, DWORD defaultTimeout, SECURITY_ATTRIBUTES* security);
HANDLE CreateNamedPipeW(LPCWSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD outBufferSize,
                        DWORD inBufferSize, DWORD defaultTimeout, SECURITY_ATTRIBUTES* security);
inline HANDLE CreateNamedPipe(LPCSTR n, DWORD o, DWORD p, DWORD m, DWORD ob, DWORD ib, DWORD t,
                              SECURITY_ATTRIBUTES* s) {
  return CreateNamedPipeA(n, o, p, m, ob, ib, t, s);
}
inline HANDLE CreateNamedPipe(LPCWSTR n, DWORD o, DWORD p, DWORD m, DWORD ob, DWORD ib, DWORD t,
                              SECURITY_ATTRIBUTES* s) {
  return CreateNamedPipeW(n, o, p, m, ob, ib, t, s);
}
// Waits until a client connects to the instance (clients of other users are
// turned away without waking it). FALSE with ERROR_PIPE_CONNECTED when one
// is connected already; an OVERLAPPED is refused (ERROR_NOT_SUPPORTED).
BOOL ConnectNamedPipe(HANDLE pipe, OVERLAPPED* overlapped);
// Ends the instance's connection (the client's reads then fail with
// ERROR_BROKEN_PIPE) so that it can connect the next client. Not while
// another thread reads or writes the instance.
BOOL DisconnectNamedPipe(HANDLE pipe);

// Succeeds at once when a server offers the pipe; fails at once with
// ERROR_FILE_NOT_FOUND when none does (also when the socket of a server that
// died is left), whatever the time-out. A name this process serves with
// CreateNamedPipe is busy while clients hold every instance it made (an
// instance whose client has closed counts as free): the wait fails at once
// with ERROR_SEM_TIMEOUT. An instance of a pipe another process serves
// counts as free.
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
// handle is not one. An instance without a client fails with
// ERROR_PIPE_LISTENING.
BOOL ReadPipe(HANDLE pipe, LPVOID buffer, DWORD size, LPDWORD read, bool* handled);
BOOL WritePipe(HANDLE pipe, LPCVOID buffer, DWORD size, LPDWORD written, bool* handled);

// Gives reads and writes of a pipe handle a limit of `milliseconds` (0: no
// limit, as at first); FALSE with ERROR_INVALID_HANDLE for other handles.
BOOL SetPipeTimeout(HANDLE pipe, DWORD milliseconds);

// The listening end of a pipe: it offers the pipe from Listen until it is
// destroyed, and Accept gives a handle to each client that connects
// (clients of other users are turned away).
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
  // The same, as the connected socket (-1 with the last error set).
  int AcceptSocket();

 private:
  PipeListener(int fd, std::string path, int lockFd, std::string lockPath)
      : fd_(fd), path_(std::move(path)), lockFd_(lockFd), lockPath_(std::move(lockPath)) {}
  int fd_;
  std::string path_;
  // Locked while the listener lives, so that a socket left by a server that
  // died is told from an offered pipe.
  int lockFd_;
  std::string lockPath_;
};

}  // namespace platform
