// Named pipes over Unix SOCK_SEQPACKET sockets: the Win32 calls.
#include "platform/kernel/pipes.h"

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/files/host_io.h"
#include "platform/kernel/pipes/pipe_names.h"
#include "platform/kernel/pipes/pipe_object.h"

using platform::pipes::PipeObject;

namespace platform {
namespace {

// Implements the Win32 named pipe calls as a thin layer over PipeObject and the helpers in
// platform::pipes. CreateInstance makes server ends and OpenPipeClient makes client ends; both
// wrap a descriptor in a PipeObject and publish it through the handle table, where later calls
// find it again with LookupPipe or LookupPipeQuietly. The ANSI calls convert the name and go
// through their wide twins, so the rules live in one place. Overlapped operation is refused with
// ERROR_NOT_SUPPORTED.
constexpr std::u16string_view kPipeFolder = u"\\pipe\\";
// The mode bits ValidModes lets through; a bit outside this mask makes CreateInstance fail with
// ERROR_INVALID_PARAMETER.
constexpr DWORD kPipeModes = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_NOWAIT | PIPE_REJECT_REMOTE_CLIENTS;

std::shared_ptr<PipeObject> LookupPipe(HANDLE handle) { return LookupHandleAs<PipeObject>(handle, ObjectKind::Pipe); }

// For ReadFile and WriteFile, which go on to other kinds of handles: no
// error is left when the handle is not a pipe.
std::shared_ptr<PipeObject> LookupPipeQuietly(HANDLE handle) {
  std::shared_ptr<KernelObject> object = LookupAnyHandle(handle);
  SetLastError(ERROR_SUCCESS);
  // The kind has to be compared first, because static_pointer_cast does no check of its own.
  return object && object->Kind() == ObjectKind::Pipe ? std::static_pointer_cast<PipeObject>(object) : nullptr;
}

// Whether the modes of CreateNamedPipe are pipe modes that go together.
bool ValidModes(DWORD openMode, DWORD pipeMode, DWORD maxInstances) {
  // PIPE_ACCESS_DUPLEX is both direction bits together, so the mask keeps inbound, outbound or
  // both; 0 means that no direction was asked for.
  const DWORD access = openMode & PIPE_ACCESS_DUPLEX;
  if (access == 0 || maxInstances == 0 || maxInstances > PIPE_UNLIMITED_INSTANCES) return false;
  if (pipeMode & ~kPipeModes) return false;
  // Reading by message needs a pipe that keeps message borders. A message pipe passes with either
  // read mode, a byte pipe only without PIPE_READMODE_MESSAGE.
  return (pipeMode & PIPE_TYPE_MESSAGE) || !(pipeMode & PIPE_READMODE_MESSAGE);
}

// Goes from plain checks to steps with lasting effects: modes, path, served name, instance number,
// listening socket, handle. A new step that can fail after AddInstance must give the number back
// as the socket step does.
HANDLE CreateInstance(std::u16string_view path, DWORD openMode, DWORD pipeMode, DWORD maxInstances,
                      const pipes::PipeShape& given) {
  if (!ValidModes(openMode, pipeMode, maxInstances)) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (openMode & FILE_FLAG_OVERLAPPED) {
    Fail(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string name;
  if (!pipes::SplitPipePath(path, &name)) return INVALID_HANDLE_VALUE;
  // Index 2 is where the server part starts: the dot in \\.\pipe\x. A path with another character
  // there, such as \\server\pipe\x, can be opened by a client but not created here.
  if (path.substr(2, 1) != u".") {
    Fail(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  std::shared_ptr<pipes::ServedName> served =
      pipes::ServeName(name, given, (openMode & FILE_FLAG_FIRST_PIPE_INSTANCE) != 0);
  if (!served) return INVALID_HANDLE_VALUE;
  const int number = served->AddInstance();
  if (number < 0) {
    Fail(ERROR_PIPE_BUSY);
    return INVALID_HANDLE_VALUE;
  }
  std::string file;
  const int listening = pipes::ListenForInstance(name, number, &file);
  if (listening < 0) {
    // No PipeObject holds the number yet, so it is given back by hand; otherwise the failed
    // attempt would keep its place among the instances.
    served->RemoveInstance(number);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = InsertHandle(std::make_shared<PipeObject>(served, number, listening, std::move(file),
                                                            openMode & PIPE_ACCESS_DUPLEX, pipeMode));
  // A failed insert gives null, but callers of CreateNamedPipe test for INVALID_HANDLE_VALUE, so
  // null is translated.
  return handle ? handle : INVALID_HANDLE_VALUE;
}

}  // namespace

// Judges by the shape of the path alone. In \\.\pipe\x the search from index 2 finds the backslash
// at 3, and the six characters from there are compared with the pipe folder, ignoring case. An
// empty server part, as in \\\pipe\x, gives serverEnd 2 and is turned down.
bool IsPipePath(std::u16string_view path) {
  if (path.size() < 4 || path[0] != u'\\' || path[1] != u'\\') return false;
  const size_t serverEnd = path.find(u'\\', 2);
  // npos must be ruled out before substr below, which throws when the start lies past the end.
  if (serverEnd == std::u16string_view::npos || serverEnd == 2) return false;
  return CompareNoCase(path.substr(serverEnd, kPipeFolder.size()), kPipeFolder) == 0;
}

// Unlike a server end, the client end has no served name or instance number; it is built from the
// connected descriptor, the directions asked for and the shape that ConnectToInstance fills in.
HANDLE OpenPipeClient(std::u16string_view path, bool canRead, bool canWrite) {
  std::u16string name;
  if (!pipes::SplitPipePath(path, &name)) return INVALID_HANDLE_VALUE;
  pipes::PipeShape shape;
  const int fd = pipes::ConnectToInstance(name, canRead, canWrite, &shape);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  HANDLE handle = InsertHandle(std::make_shared<PipeObject>(fd, canRead, canWrite, shape));
  return handle ? handle : INVALID_HANDLE_VALUE;
}

// FALSE has two meanings that `handled` tells apart: with false there, the handle is no pipe and
// the caller may try other kinds; with true, the pipe itself failed.
BOOL ReadPipe(HANDLE pipe, LPVOID buffer, DWORD size, LPDWORD read, bool* handled) {
  std::shared_ptr<PipeObject> object = LookupPipeQuietly(pipe);
  *handled = object != nullptr;
  return object ? object->Read(buffer, size, read) : FALSE;
}

// Keeps the same contract as ReadPipe: look at `handled` before the result.
BOOL WritePipe(HANDLE pipe, LPCVOID buffer, DWORD size, LPDWORD written, bool* handled) {
  std::shared_ptr<PipeObject> object = LookupPipeQuietly(pipe);
  *handled = object != nullptr;
  return object ? object->Write(buffer, size, written) : FALSE;
}

BOOL SetPipeTimeout(HANDLE pipe, DWORD milliseconds) {
  std::shared_ptr<PipeObject> object = LookupPipe(pipe);
  return object ? object->SetTimeout(milliseconds) : FALSE;
}

}  // namespace platform

BOOL WaitNamedPipeW(LPCWSTR name, DWORD timeout) {
  if (!name) return platform::Fail(ERROR_INVALID_PARAMETER);
  std::u16string pipeName;
  if (!platform::pipes::SplitPipePath(name, &pipeName)) return FALSE;
  // The default wait belongs to the server, so the server must be found first. An explicit timeout
  // skips this lookup and goes straight to WaitForInstance.
  if (timeout == NMPWAIT_USE_DEFAULT_WAIT) {
    platform::pipes::PipeShape shape;
    if (!platform::pipes::FindServer(pipeName, &shape)) return platform::Fail(ERROR_FILE_NOT_FOUND);
    timeout = shape.defaultTimeout;
  }
  return platform::pipes::WaitForInstance(pipeName, timeout);
}

BOOL WaitNamedPipeA(LPCSTR name, DWORD timeout) {
  // The converted string is a temporary that lives until the end of this full expression, long
  // enough for the call. A null name stays null, so the wide call reports it.
  return WaitNamedPipeW(name ? platform::WideFromAnsi(name).get() : nullptr, timeout);
}

HANDLE CreateNamedPipeW(LPCWSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD outBufferSize,
                        DWORD inBufferSize, DWORD defaultTimeout, SECURITY_ATTRIBUTES*) {
  // Has to come before the call below, which builds a string view from `name`; doing that from a
  // null pointer is undefined.
  if (!name) {
    platform::Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Filled from the raw arguments; CreateInstance checks the modes before it passes the shape on.
  const platform::pipes::PipeShape shape{openMode & PIPE_ACCESS_DUPLEX,
                                         (pipeMode & PIPE_TYPE_MESSAGE) != 0,
                                         maxInstances,
                                         outBufferSize,
                                         inBufferSize,
                                         defaultTimeout};
  return platform::CreateInstance(name, openMode, pipeMode, maxInstances, shape);
}

HANDLE CreateNamedPipeA(LPCSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD outBufferSize,
                        DWORD inBufferSize, DWORD defaultTimeout, SECURITY_ATTRIBUTES* security) {
  return CreateNamedPipeW(name ? platform::WideFromAnsi(name).get() : nullptr, openMode, pipeMode, maxInstances,
                          outBufferSize, inBufferSize, defaultTimeout, security);
}

BOOL ConnectNamedPipe(HANDLE pipe, OVERLAPPED* overlapped) {
  // Tested before the handle, so an overlapped call on a bad handle also gives
  // ERROR_NOT_SUPPORTED.
  if (overlapped) return platform::Fail(ERROR_NOT_SUPPORTED);
  std::shared_ptr<PipeObject> object = platform::LookupPipe(pipe);
  return object ? object->Connect() : FALSE;
}

BOOL DisconnectNamedPipe(HANDLE pipe) {
  std::shared_ptr<PipeObject> object = platform::LookupPipe(pipe);
  return object ? object->Disconnect() : FALSE;
}

BOOL PeekNamedPipe(HANDLE pipe, LPVOID buffer, DWORD size, LPDWORD read, LPDWORD available, LPDWORD leftOfMessage) {
  std::shared_ptr<PipeObject> object = platform::LookupPipe(pipe);
  return object ? object->Peek(buffer, size, read, available, leftOfMessage) : FALSE;
}

BOOL SetNamedPipeHandleState(HANDLE pipe, LPDWORD mode, LPDWORD maxCollectionCount, LPDWORD collectDataTimeout) {
  std::shared_ptr<PipeObject> object = platform::LookupPipe(pipe);
  if (!object) return FALSE;
  // Collecting is for clients of a server on another computer.
  if (maxCollectionCount || collectDataTimeout) return platform::Fail(ERROR_INVALID_PARAMETER);
  // A null mode asks for no change and succeeds once the handle has proved to be a pipe.
  return mode ? object->SetMode(*mode) : TRUE;
}

BOOL GetNamedPipeInfo(HANDLE pipe, LPDWORD flags, LPDWORD outBufferSize, LPDWORD inBufferSize, LPDWORD maxInstances) {
  std::shared_ptr<PipeObject> object = platform::LookupPipe(pipe);
  if (!object) return FALSE;
  object->GetInfo(flags, outBufferSize, inBufferSize, maxInstances);
  return TRUE;
}

BOOL TransactNamedPipe(HANDLE pipe, LPVOID request, DWORD requestSize, LPVOID reply, DWORD replySize, LPDWORD read,
                       OVERLAPPED* overlapped) {
  if (overlapped) return platform::Fail(ERROR_NOT_SUPPORTED);
  // A null buffer passes only with size 0. `read` is required, as it is how the caller learns the
  // length of the reply.
  if ((!request && requestSize) || (!reply && replySize) || !read) return platform::Fail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<PipeObject> object = platform::LookupPipe(pipe);
  return object ? object->Transact(request, requestSize, reply, replySize, read) : FALSE;
}

// One whole exchange as a client: open, switch to message reading, send the request and take the
// reply, close. `*read` is zeroed first so that it is defined on the early failures too.
BOOL CallNamedPipeW(LPCWSTR name, LPVOID request, DWORD requestSize, LPVOID reply, DWORD replySize, LPDWORD read,
                    DWORD timeout) {
  if (read) *read = 0;
  if (!name) return platform::Fail(ERROR_INVALID_PARAMETER);
  HANDLE pipe = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // One wait for a busy pipe, then one more try.
  if (pipe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY && timeout != NMPWAIT_NOWAIT &&
      WaitNamedPipeW(name, timeout)) {
    // Another client can take the free instance between the wait and this call; then this open
    // fails as well and its error goes to the caller.
    pipe = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  if (pipe == INVALID_HANDLE_VALUE) return FALSE;
  DWORD mode = PIPE_READMODE_MESSAGE;
  BOOL done = SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr) &&
              TransactNamedPipe(pipe, request, requestSize, reply, replySize, read, nullptr);
  // Saved before CloseHandle, which may change the last error; the caller needs the one from the
  // exchange.
  const DWORD error = GetLastError();
  CloseHandle(pipe);
  SetLastError(done ? ERROR_SUCCESS : error);
  return done;
}

BOOL CallNamedPipeA(LPCSTR name, LPVOID request, DWORD requestSize, LPVOID reply, DWORD replySize, LPDWORD read,
                    DWORD timeout) {
  return CallNamedPipeW(name ? platform::WideFromAnsi(name).get() : nullptr, request, requestSize, reply, replySize,
                        read, timeout);
}

BOOL GetNamedPipeServerProcessId(HANDLE pipe, PULONG processId) {
  if (!processId) return platform::Fail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<PipeObject> object = platform::LookupPipe(pipe);
  // The flag picks the end asked about: true for the server, false for the client in the call
  // below.
  return object ? object->EndProcessId(true, processId) : FALSE;
}

BOOL GetNamedPipeClientProcessId(HANDLE pipe, PULONG processId) {
  if (!processId) return platform::Fail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<PipeObject> object = platform::LookupPipe(pipe);
  return object ? object->EndProcessId(false, processId) : FALSE;
}
