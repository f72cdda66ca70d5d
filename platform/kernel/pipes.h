// Named pipes: the client's side (CreateFile of a pipe name "\\.\pipe\name",
// or "\\<this computer>\pipe\name", WaitNamedPipe, CallNamedPipe) and the
// server's (CreateNamedPipe, ConnectNamedPipe, DisconnectNamedPipe), with
// handles that ReadFile, WriteFile, PeekNamedPipe, TransactNamedPipe,
// SetNamedPipeHandleState, GetNamedPipeInfo, GetFileType and CloseHandle
// take.
//
// Instances. Each CreateNamedPipe makes one instance of the name; a new
// instance listens for a client at once. A client's CreateFile connects to an
// instance that listens (also before the server calls ConnectNamedPipe,
// which then fails with ERROR_PIPE_CONNECTED, as on Windows); when every
// instance has its client it fails with ERROR_PIPE_BUSY, and with
// ERROR_FILE_NOT_FOUND when the name has no instance. DisconnectNamedPipe
// ends an instance's connection; the instance then listens again only from
// its next ConnectNamedPipe. WaitNamedPipe waits until an instance listens.
//
// Modes. A pipe is of message or byte type (PIPE_TYPE_*), as its first
// instance made it. A handle reads in byte-read mode (what has arrived, up to
// the buffer's size, across messages) or message-read mode (one message; a
// longer one fills the buffer, fails with ERROR_MORE_DATA, and the rest comes
// with the next reads). A client's handle starts in byte-read mode, whatever
// the server's; SetNamedPipeHandleState changes it. A handle in PIPE_NOWAIT
// mode never waits: a read with nothing to read fails with ERROR_NO_DATA, a
// write the pipe has no room for writes nothing and succeeds,
// ConnectNamedPipe reports the state (see there). Empty messages are
// messages.
//
// Ends. A reader whose other end closed its handle gets what was written
// before, then ERROR_BROKEN_PIPE; a writer ERROR_NO_DATA. A client whose
// server disconnected gets ERROR_PIPE_NOT_CONNECTED, and what the server
// wrote and the client had not read yet is gone; an instance that was
// disconnected gives ERROR_PIPE_NOT_CONNECTED, one that listens
// ERROR_PIPE_LISTENING. (A client that lets the pipe fill up without reading
// reads a disconnection as the server's close: the notice cannot reach it.)
//
// Where this departs from Windows, because a pipe here is Unix sockets: a
// pipe name is served by one process at a time (another process's
// CreateNamedPipe of the name fails with ERROR_PIPE_BUSY, or
// ERROR_ACCESS_DENIED with FILE_FLAG_FIRST_PIPE_INSTANCE); there is no
// overlapped I/O; a message is at most what the socket's buffer holds.
//
// A pipe is a SOCK_SEQPACKET socket per instance in the folder run/pipes of
// the machine root (mode 0700; the sockets 0600; see pipe_names.h). Pipe
// names are case-insensitive. Both ends check the other's user
// (SO_PEERCRED): only this user and root are accepted, so another user's
// process can neither serve nor use a pipe here (ERROR_ACCESS_DENIED for the
// client). Programs that must know who serves a pipe ask
// GetNamedPipeServerProcessId, as on Windows.
//
// Names that are not pipe names: ERROR_INVALID_NAME; a pipe on another
// computer: ERROR_BAD_NETPATH. Thread-safe.
//
// A handle's transfers can be given a time-out with platform::SetPipeTimeout
// (the stand-in for an overlapped transfer with a timed wait): a read or
// write that waits longer fails with ERROR_SEM_TIMEOUT.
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
#define PIPE_ACCEPT_REMOTE_CLIENTS 0x00000000
#define PIPE_REJECT_REMOTE_CLIENTS 0x00000008
#define PIPE_UNLIMITED_INSTANCES 255
#define PIPE_CLIENT_END 0x00000000
#define PIPE_SERVER_END 0x00000001

#ifndef ERROR_PIPE_CONNECTED
#define ERROR_PIPE_CONNECTED 535L
#endif
#ifndef ERROR_PIPE_LISTENING
#define ERROR_PIPE_LISTENING 536L
#endif

struct OVERLAPPED;
typedef ULONG* PULONG;

// An instance of the pipe `name` (on this computer only: "\\.\pipe\..."),
// INVALID_HANDLE_VALUE with the last error set on failure: ERROR_PIPE_BUSY
// when `maxInstances` (1 to 254, or PIPE_UNLIMITED_INSTANCES for no limit)
// instances exist or another process serves the name; ERROR_ACCESS_DENIED for
// FILE_FLAG_FIRST_PIPE_INSTANCE when the name exists; ERROR_INVALID_PARAMETER
// for a byte pipe in message-read mode or modes that are not pipe modes;
// ERROR_NOT_SUPPORTED for FILE_FLAG_OVERLAPPED. The type, the maximum, the
// buffer sizes and the default time-out (0: 50 ms) are the first instance's;
// the security attributes are taken as given: who may connect is decided by
// the user check above.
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
// turned away without waking it): TRUE. FALSE with ERROR_PIPE_CONNECTED when
// a client connected before the call (callers take it as success), with
// ERROR_NO_DATA when that client has closed its end again, and with
// ERROR_PIPE_NOT_CONNECTED or ERROR_BROKEN_PIPE when another thread
// disconnects or closes the instance meanwhile. In PIPE_NOWAIT mode it never
// waits: TRUE when a disconnected instance starts to listen again, else FALSE
// with ERROR_PIPE_LISTENING (no client yet) or ERROR_PIPE_CONNECTED. An
// OVERLAPPED is refused (ERROR_NOT_SUPPORTED); a client's handle gives
// ERROR_INVALID_FUNCTION.
BOOL ConnectNamedPipe(HANDLE pipe, OVERLAPPED* overlapped);
// Ends the instance's connection (the client then gets
// ERROR_PIPE_NOT_CONNECTED); what was unread is gone. ERROR_PIPE_NOT_CONNECTED
// for an instance that is disconnected already.
BOOL DisconnectNamedPipe(HANDLE pipe);

// Succeeds when an instance of the pipe listens for a client, at once or
// within `timeout` milliseconds (NMPWAIT_USE_DEFAULT_WAIT: the pipe's default
// time-out; NMPWAIT_WAIT_FOREVER: without limit); ERROR_SEM_TIMEOUT when none
// came in time. Fails at once with ERROR_FILE_NOT_FOUND when the name has no
// instance (also when the socket of a server that died is left), whatever
// the time-out. The wait is in real time. A success does not keep the
// instance for the caller.
BOOL WaitNamedPipeA(LPCSTR name, DWORD timeout);
BOOL WaitNamedPipeW(LPCWSTR name, DWORD timeout);
inline BOOL WaitNamedPipe(LPCSTR n, DWORD t) { return WaitNamedPipeA(n, t); }
inline BOOL WaitNamedPipe(LPCWSTR n, DWORD t) { return WaitNamedPipeW(n, t); }

// Copies what has arrived into `buffer` (may be null) without taking it from
// the pipe, and never waits: *read the bytes copied, *available all unread
// bytes, *leftOfMessage what remains of the first message beyond the bytes
// copied (0 for a byte pipe). A message pipe is peeked within its first
// message, whatever the handle's read mode. Each out pointer may be null.
// ERROR_BROKEN_PIPE once the other end is gone and nothing is left.
BOOL PeekNamedPipe(HANDLE pipe, LPVOID buffer, DWORD size, LPDWORD read, LPDWORD available, LPDWORD leftOfMessage);
// Sets the handle's read mode and wait mode (`mode`, may be null:
// PIPE_READMODE_BYTE or PIPE_READMODE_MESSAGE, with PIPE_WAIT or
// PIPE_NOWAIT). ERROR_INVALID_PARAMETER for message-read mode on a byte pipe,
// another bit, or a collection count or time-out (only for clients of another
// computer).
BOOL SetNamedPipeHandleState(HANDLE pipe, LPDWORD mode, LPDWORD maxCollectionCount, LPDWORD collectDataTimeout);
// PIPE_SERVER_END or PIPE_CLIENT_END, with PIPE_TYPE_MESSAGE for a message
// pipe; the buffer sizes and the maximum of instances the pipe was made
// with. Each out pointer may be null.
BOOL GetNamedPipeInfo(HANDLE pipe, LPDWORD flags, LPDWORD outBufferSize, LPDWORD inBufferSize, LPDWORD maxInstances);
// Writes one message and reads one reply, as WriteFile and ReadFile do, the
// read waiting whatever the wait mode. ERROR_BAD_PIPE unless the pipe is a
// message pipe in message-read mode; ERROR_PIPE_BUSY while unread data waits
// in the pipe; ERROR_MORE_DATA for a reply longer than `replySize` (the rest
// is read with ReadFile). An OVERLAPPED is refused (ERROR_NOT_SUPPORTED).
BOOL TransactNamedPipe(HANDLE pipe, LPVOID request, DWORD requestSize, LPVOID reply, DWORD replySize, LPDWORD read,
                       OVERLAPPED* overlapped);
// Connects to a message pipe (waiting up to `timeout` for an instance, as
// WaitNamedPipe does, when all are busy; NMPWAIT_NOWAIT: not at all), makes
// the handle message-read, transacts once and closes. A reply longer than
// `replySize` fails with ERROR_MORE_DATA and its rest is lost.
BOOL CallNamedPipeA(LPCSTR name, LPVOID request, DWORD requestSize, LPVOID reply, DWORD replySize, LPDWORD read,
                    DWORD timeout);
BOOL CallNamedPipeW(LPCWSTR name, LPVOID request, DWORD requestSize, LPVOID reply, DWORD replySize, LPDWORD read,
                    DWORD timeout);
inline BOOL CallNamedPipe(LPCSTR n, LPVOID q, DWORD qs, LPVOID r, DWORD rs, LPDWORD d, DWORD t) {
  return CallNamedPipeA(n, q, qs, r, rs, d, t);
}
inline BOOL CallNamedPipe(LPCWSTR n, LPVOID q, DWORD qs, LPVOID r, DWORD rs, LPDWORD d, DWORD t) {
  return CallNamedPipeW(n, q, qs, r, rs, d, t);
}
// The process at the server's end of the pipe, and at the client's (on the
// server's end: of the client connected now, else ERROR_PIPE_NOT_CONNECTED).
// Asked of its own end, a handle names its own process.
BOOL GetNamedPipeServerProcessId(HANDLE pipe, PULONG processId);
BOOL GetNamedPipeClientProcessId(HANDLE pipe, PULONG processId);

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

}  // namespace platform
