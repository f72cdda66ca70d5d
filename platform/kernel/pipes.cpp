// Named pipes over Unix SOCK_SEQPACKET sockets.
#include "platform/kernel/pipes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/kernel/host_io.h"
#include "platform/kernel/unix_socket.h"

namespace platform {
namespace {

// Serves and opens Windows-style named pipes, where one message is one packet of a Unix socket.
// Creating an instance registers its name in a process-wide table, and the first instance makes a
// listener that the later ones share. A client path is split, turned into a socket file and
// connected; the server's Connect accepts from the listener, so both sides end up as a PipeObject
// holding a descriptor. Reads keep the unread tail of a long message in that object. The table's
// mutex guards instance counts and client lists, while each object's own mutex guards its tail.
constexpr std::u16string_view kPipeFolder = u"\\pipe\\";

// The listening sockets of the names this process serves, shared by the
// instances of each name.
class ServedName {
 public:
  ServedName(std::unique_ptr<PipeListener> listening, DWORD most)
      : listener(std::move(listening)), maxInstances(most) {}
  // Owned here, so the socket and lock files go when the last instance lets go of this object.
  std::unique_ptr<PipeListener> listener;
  // Set by whoever creates the first instance; ServeName does not compare the maximum given by
  // later callers.
  DWORD maxInstances;
  DWORD instances = 0;  // guarded by ServedNames' mutex
  // The connections of the instances that have a client; the same mutex.
  std::vector<int> clients;
  // The caller must hold ServedNames' mutex. A descriptor that is not in the list is passed over.
  void Forget(int fd) { clients.erase(std::remove(clients.begin(), clients.end(), fd), clients.end()); }
};

struct ServedNames {
  std::mutex mutex;
  // Weak, so the table does not keep a name alive: the PipeObjects hold the shared references, and
  // an expired entry reads as a name not served.
  std::map<std::string, std::weak_ptr<ServedName>> byFile;
};

// Allocated once and not deleted, so a pipe object destroyed late in process exit still finds the
// mutex its destructor locks.
ServedNames& Served() {
  static ServedNames* names = new ServedNames;
  return *names;
}

// A pipe handle: a client's end, or an instance of a served name (which has
// a connection only between ConnectNamedPipe and DisconnectNamedPipe).
class PipeObject : public KernelObject {
 public:
  // Takes over a connected descriptor. Without a served name the object refuses Connect and
  // Disconnect.
  PipeObject(int fd, bool canRead, bool canWrite)
      : KernelObject(ObjectKind::Pipe), fd_(fd), canRead_(canRead), canWrite_(canWrite) {}
  // Starts without a connection. The caller has already counted this instance in ServeName, and
  // the destructor takes it off the count.
  PipeObject(std::shared_ptr<ServedName> served, bool canRead, bool canWrite)
      : KernelObject(ObjectKind::Pipe), fd_(-1), canRead_(canRead), canWrite_(canWrite), served_(std::move(served)) {}
  ~PipeObject() override;

  BOOL Read(LPVOID buffer, DWORD size, LPDWORD read);
  BOOL Write(LPCVOID buffer, DWORD size, LPDWORD written);
  BOOL Connect();
  BOOL Disconnect();
  BOOL SetTimeout(DWORD milliseconds);

 private:
  // Tells an instance without a client from an object that has no served name to get a client
  // from.
  BOOL NotConnected() const { return Fail(served_ ? ERROR_PIPE_LISTENING : ERROR_INVALID_HANDLE); }
  void ApplyTimeout(int fd) const;

  // The owned connection, or -1 for none. Atomic because Write, Connect and SetTimeout use it
  // without mutex_.
  std::atomic<int> fd_;
  bool canRead_, canWrite_;
  std::shared_ptr<ServedName> served_;
  // In milliseconds, 0 for no limit. It outlives a connection, so an instance's next client gets
  // the same limit.
  std::atomic<DWORD> timeout_{0};
  // Held through a whole Read, including its wait, so readers take turns and the tail of one
  // message is not mixed with another.
  std::mutex mutex_;
  std::vector<char> rest_;  // what is left of a message read in part
  // Offset in rest_ of the next byte to hand out; back to 0 once the tail is used up or dropped.
  size_t restAt_ = 0;
};

PipeObject::~PipeObject() {
  const int fd = fd_.load();
  if (fd >= 0) close(fd);
  if (served_) {
    std::lock_guard<std::mutex> lock(Served().mutex);
    --served_->instances;
    if (fd >= 0) served_->Forget(fd);
  }
}

// Hands out what is left of a message; ERROR_MORE_DATA while more remains.
BOOL GiveRest(std::vector<char>& rest, size_t& at, LPVOID buffer, DWORD size, LPDWORD read) {
  // For a 10-byte message and a 4-byte buffer, the calls give 4, 4 and 2 bytes: the offset goes to
  // 4 and 8 with ERROR_MORE_DATA, then to 10, which clears the tail and succeeds.
  const size_t count = std::min<size_t>(size, rest.size() - at);
  std::memcpy(buffer, rest.data() + at, count);
  at += count;
  if (read) *read = static_cast<DWORD>(count);
  if (at < rest.size()) return Fail(ERROR_MORE_DATA);
  rest.clear();
  at = 0;
  return TRUE;
}

// The Win32 error of a failed socket transfer.
DWORD TransferError(int error, bool writing) {
  // A send or receive that outlasts the socket's time-out fails with EAGAIN, so this is how the
  // limit set by ApplyTimeout reaches the caller.
  if (error == EAGAIN || error == EWOULDBLOCK) return ERROR_SEM_TIMEOUT;
  // The same lost peer is told differently by direction: a writer gets ERROR_NO_DATA, a reader
  // ERROR_BROKEN_PIPE.
  if (writing && (error == EPIPE || error == ECONNRESET)) return ERROR_NO_DATA;
  if (!writing && error == ECONNRESET) return ERROR_BROKEN_PIPE;
  return Win32ErrorFromErrno(error);
}

BOOL PipeObject::Read(LPVOID buffer, DWORD size, LPDWORD read) {
  if (read) *read = 0;
  if (!canRead_) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard<std::mutex> lock(mutex_);
  // Before the descriptor is looked at, so the rest of a message already taken from the socket
  // comes out ahead of newer ones, even if the peer has closed.
  if (!rest_.empty()) return GiveRest(rest_, restAt_, buffer, size, read);
  const int fd = fd_.load();
  if (fd < 0) return NotConnected();
  ssize_t length;
  do {
    // Peeking with MSG_TRUNC returns the full length of the next message and leaves it queued.
    // This is where a read waits, until a message, the end of the connection or the time-out.
    length = recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC);
  } while (length < 0 && errno == EINTR);
  if (length < 0) return Fail(TransferError(errno, false));
  if (length == 0) return Fail(ERROR_BROKEN_PIPE);
  if (static_cast<size_t>(length) <= size) {
    // The common case: the whole message fits the caller's buffer.
    const ssize_t got = ReceiveMessageBytes(fd, buffer, size, nullptr);
    if (got != length) return Fail(got < 0 ? TransferError(errno, false) : ERROR_BROKEN_PIPE);
    if (read) *read = static_cast<DWORD>(got);
    return TRUE;
  }
  // A packet socket throws away whatever does not fit the receiving buffer, so a message longer
  // than the caller's buffer is taken whole into rest_ and handed out in pieces.
  rest_.resize(static_cast<size_t>(length));
  if (ReceiveMessageBytes(fd, rest_.data(), rest_.size(), nullptr) != length) {
    rest_.clear();
    return Fail(TransferError(errno, false));
  }
  return GiveRest(rest_, restAt_, buffer, size, read);
}

BOOL PipeObject::Write(LPCVOID buffer, DWORD size, LPDWORD written) {
  if (written) *written = 0;
  if (!canWrite_) return Fail(ERROR_ACCESS_DENIED);
  // No mutex_ is taken here, so a thread can write while another waits in Read on the same handle.
  const int fd = fd_.load();
  if (fd < 0) return NotConnected();
  const ssize_t sent = SendMessageBytes(fd, buffer, size);
  if (sent < 0) return Fail(TransferError(errno, true));
  if (written) *written = static_cast<DWORD>(sent);
  return TRUE;
}

void PipeObject::ApplyTimeout(int fd) const {
  const DWORD ms = timeout_.load();
  // 1500 ms becomes 1 s and 500000 µs. For 0 both fields are zero, which the socket options take
  // as no limit.
  timeval limit{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

BOOL PipeObject::SetTimeout(DWORD milliseconds) {
  // Stored before the descriptor is looked at; without a connection the value waits for Connect to
  // apply it.
  timeout_ = milliseconds;
  const int fd = fd_.load();
  if (fd >= 0) ApplyTimeout(fd);
  return TRUE;
}

BOOL PipeObject::Connect() {
  if (!served_) return Fail(ERROR_INVALID_FUNCTION);
  if (fd_.load() >= 0) return Fail(ERROR_PIPE_CONNECTED);
  // Blocks with no mutex held. The listener is shared, so whichever instance is accepting takes
  // the next client.
  const int fd = served_->listener->AcceptSocket();
  if (fd < 0) return FALSE;
  // Applied before the descriptor is published in fd_, so no transfer can start on it without the
  // limit.
  ApplyTimeout(fd);
  int expected = -1;
  if (!fd_.compare_exchange_strong(expected, fd)) {
    // Another thread connected the same instance meanwhile.
    close(fd);
    return Fail(ERROR_PIPE_CONNECTED);
  }
  std::lock_guard<std::mutex> lock(Served().mutex);
  served_->clients.push_back(fd);
  return TRUE;
}

BOOL PipeObject::Disconnect() {
  if (!served_) return Fail(ERROR_INVALID_FUNCTION);
  // The exchange hands the descriptor to one caller, so two threads disconnecting at once cannot
  // both close it.
  const int fd = fd_.exchange(-1);
  if (fd >= 0) {
    {
      // Taken off the list before the close, because the kernel may reuse the number and Wait
      // would then poll an unrelated file.
      std::lock_guard<std::mutex> lock(Served().mutex);
      served_->Forget(fd);
    }
    // Wakes a Read blocked on this connection, which close alone would not do. That Read holds
    // mutex_, which is locked below to drop the tail.
    shutdown(fd, SHUT_RDWR);
    close(fd);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  rest_.clear();
  restAt_ = 0;
  return TRUE;
}

// "\\server\pipe\name" taken apart; false with the last error set.
bool SplitPipePath(std::u16string_view path, std::u16string* name) {
  if (!IsPipePath(path)) return Fail(ERROR_INVALID_NAME);
  // IsPipePath has made sure this backslash exists. In "\\.\pipe\foo" it is at index 3, and
  // skipping the 6 characters of "\pipe\" puts the name at index 9.
  const size_t serverEnd = path.find(u'\\', 2);
  const std::u16string_view server = path.substr(2, serverEnd - 2);
  if (server != u"." && CompareNoCase(server, Utf16FromUtf8(Machine().computerName)) != 0) {
    return Fail(ERROR_BAD_NETPATH);
  }
  *name = std::u16string(path.substr(serverEnd + kPipeFolder.size()));
  if (name->empty()) return Fail(ERROR_INVALID_NAME);
  return true;
}

// The socket file of a pipe name, and the file its listener keeps locked.
std::string PipeFile(const std::u16string& name) { return RuntimeFolder("pipes") + "/" + SocketFileName("p-", name); }
std::string LockFile(const std::u16string& name) { return RuntimeFolder("pipes") + "/" + SocketFileName("l-", name); }

// Whether a listener holds the lock file (a process that died holds none).
bool Listened(const std::u16string& name) {
  const int fd = open(LockFile(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A shared lock is refused with EWOULDBLOCK while a listener has its exclusive one. If it is
  // granted, nobody listens, and the close gives it back.
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

std::shared_ptr<PipeObject> LookupPipe(HANDLE handle) {
  std::shared_ptr<KernelObject> object = LookupAnyHandle(handle);
  // Clears what the handle lookup left as last error, so callers report their own.
  SetLastError(ERROR_SUCCESS);
  return object && object->Kind() == ObjectKind::Pipe ? std::static_pointer_cast<PipeObject>(object) : nullptr;
}

BOOL Wait(std::u16string_view path) {
  std::u16string name;
  if (!SplitPipePath(path, &name)) return FALSE;
  struct stat status;
  // The socket file alone proves nothing, as it outlives a server that died; the lock ends with
  // its process.
  if (stat(PipeFile(name).c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) || !Listened(name)) {
    return Fail(ERROR_FILE_NOT_FOUND);
  }
  // A name this process serves is busy while clients hold every instance.
  ServedNames& served = Served();
  std::lock_guard<std::mutex> lock(served.mutex);
  const auto found = served.byFile.find(PipeFile(name));
  const std::shared_ptr<ServedName> known = found == served.byFile.end() ? nullptr : found->second.lock();
  // With 2 instances and 1 client, one instance is still free and the answer is TRUE; with 2
  // clients the connections are looked at one by one.
  if (!known || known->instances == 0 || known->clients.size() < known->instances) return TRUE;
  for (int fd : known->clients) {
    // An instance whose client has gone will take the next one.
    pollfd peer{fd, POLLRDHUP, 0};
    if (poll(&peer, 1, 0) != 0) return TRUE;
  }
  return Fail(ERROR_SEM_TIMEOUT);
}

// The served name of `path` for one more instance; null with the last error
// set.
std::shared_ptr<ServedName> ServeName(std::u16string_view path, bool first, DWORD maxInstances) {
  std::u16string name;
  if (!SplitPipePath(path, &name)) return nullptr;
  // Serving takes the "." form alone, though SplitPipePath also accepts this computer's own name.
  if (path.substr(2, 1) != u".") return Fail(ERROR_INVALID_NAME), nullptr;
  const std::string file = PipeFile(name);
  ServedNames& served = Served();
  // Held from the lookup to the registration, so two threads creating the same name cannot both
  // start a listener.
  std::lock_guard<std::mutex> lock(served.mutex);
  // A name not seen before gets an empty entry here, whose lock() gives null just as an expired
  // one does.
  std::shared_ptr<ServedName> known = served.byFile[file].lock();
  if (known) {
    if (first) return Fail(ERROR_ACCESS_DENIED), nullptr;
    if (known->instances >= known->maxInstances) return Fail(ERROR_PIPE_BUSY), nullptr;
  } else {
    std::unique_ptr<PipeListener> listener = PipeListener::Listen(path);
    if (!listener) return nullptr;
    known = std::make_shared<ServedName>(std::move(listener), maxInstances);
    served.byFile[file] = known;
  }
  ++known->instances;
  return known;
}

HANDLE CreateInstance(std::u16string_view path, DWORD openMode, DWORD pipeMode, DWORD maxInstances) {
  const DWORD access = openMode & PIPE_ACCESS_DUPLEX;
  if (access == 0 || maxInstances == 0 || maxInstances > PIPE_UNLIMITED_INSTANCES) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if ((pipeMode & PIPE_NOWAIT) || (openMode & 0x40000000 /* FILE_FLAG_OVERLAPPED */)) {
    Fail(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  // Comes after the parameter checks because it has lasting effects: it may create files, and it
  // counts the instance.
  std::shared_ptr<ServedName> served = ServeName(path, openMode & FILE_FLAG_FIRST_PIPE_INSTANCE, maxInstances);
  if (!served) return INVALID_HANDLE_VALUE;
  // The directions are the server's: inbound lets this handle read, outbound lets it write.
  HANDLE handle = InsertHandle(
      std::make_shared<PipeObject>(std::move(served), access & PIPE_ACCESS_INBOUND, access & PIPE_ACCESS_OUTBOUND));
  return handle ? handle : INVALID_HANDLE_VALUE;
}

}  // namespace

// Checks the form, not the name: "\\.\PIPE\" passes whatever the case of the folder, and
// SplitPipePath then refuses the empty name.
bool IsPipePath(std::u16string_view path) {
  if (path.size() < 4 || path[0] != u'\\' || path[1] != u'\\') return false;
  const size_t serverEnd = path.find(u'\\', 2);
  if (serverEnd == std::u16string_view::npos || serverEnd == 2) return false;
  return CompareNoCase(path.substr(serverEnd, kPipeFolder.size()), kPipeFolder) == 0;
}

HANDLE OpenPipeClient(std::u16string_view path, bool canRead, bool canWrite) {
  std::u16string name;
  if (!SplitPipePath(path, &name)) return INVALID_HANDLE_VALUE;
  const int fd = ConnectSocket(PipeFile(name));
  if (fd < 0) {
    // No socket, or one that nobody listens on any more.
    Fail(errno == ENOENT || errno == ECONNREFUSED ? ERROR_FILE_NOT_FOUND
         : errno == EAGAIN                        ? ERROR_PIPE_BUSY
                                                  : Win32ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  // Checked once connected, since the peer's user is known only from a connection.
  if (!PeerAllowed(fd)) {
    close(fd);
    Fail(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = InsertHandle(std::make_shared<PipeObject>(fd, canRead, canWrite));
  return handle ? handle : INVALID_HANDLE_VALUE;
}

BOOL ReadPipe(HANDLE pipe, LPVOID buffer, DWORD size, LPDWORD read, bool* handled) {
  // This reference keeps the object alive through a transfer that waits, even if another thread
  // closes the handle.
  std::shared_ptr<PipeObject> object = LookupPipe(pipe);
  *handled = object != nullptr;
  return object ? object->Read(buffer, size, read) : FALSE;
}

BOOL WritePipe(HANDLE pipe, LPCVOID buffer, DWORD size, LPDWORD written, bool* handled) {
  std::shared_ptr<PipeObject> object = LookupPipe(pipe);
  *handled = object != nullptr;
  return object ? object->Write(buffer, size, written) : FALSE;
}

BOOL SetPipeTimeout(HANDLE pipe, DWORD milliseconds) {
  std::shared_ptr<PipeObject> object = LookupPipe(pipe);
  return object ? object->SetTimeout(milliseconds) : Fail(ERROR_INVALID_HANDLE);
}

std::unique_ptr<PipeListener> PipeListener::Listen(std::u16string_view path) {
  std::u16string name;
  if (!SplitPipePath(path, &name)) return nullptr;
  const std::string file = PipeFile(name);
  // Connecting is the probe: success means a live server, and a refusal means a socket file
  // without a listener.
  const int existing = ConnectSocket(file);
  if (existing >= 0) {
    close(existing);
    return Fail(ERROR_PIPE_BUSY), nullptr;
  }
  // A socket nobody listens on is what a server that died left.
  if (errno == ECONNREFUSED) unlink(file.c_str());
  const int fd = ListenOnSocket(file);
  // EADDRINUSE means that another server made the file between the probe and this call.
  if (fd < 0) return Fail(errno == EADDRINUSE ? ERROR_PIPE_BUSY : Win32ErrorFromErrno(errno)), nullptr;
  const std::string lockPath = LockFile(name);
  const int lockFd = open(lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  // The exclusive lock is what Listened tests for. It lasts as long as lockFd stays open, so the
  // listener keeps that descriptor.
  if (lockFd < 0 || flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because close and unlink may change errno.
    const int error = errno;
    if (lockFd >= 0) close(lockFd);
    close(fd);
    unlink(file.c_str());
    return Fail(Win32ErrorFromErrno(error)), nullptr;
  }
  return std::unique_ptr<PipeListener>(new PipeListener(fd, file, lockFd, lockPath));
}

PipeListener::~PipeListener() {
  // Unlinked before the socket closes: otherwise another server could find the old socket
  // refusing, put its own in place, and lose it to this unlink.
  unlink(path_.c_str());
  unlink(lockPath_.c_str());
  close(fd_);
  close(lockFd_);
}

int PipeListener::AcceptSocket() {
  for (;;) {
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // An interrupted call, or a client that gave up while queued, is no failure of the listener,
      // so it goes on waiting.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      FailFromErrno();
      return -1;
    }
    if (PeerAllowed(fd)) return fd;
    // A client of a user who is not accepted is dropped without the caller noticing, and the wait
    // goes on.
    close(fd);
  }
}

HANDLE PipeListener::Accept() {
  const int fd = AcceptSocket();
  if (fd < 0) return INVALID_HANDLE_VALUE;
  // The handle stands for this connection alone: it has no served name and is not counted as an
  // instance.
  HANDLE handle = InsertHandle(std::make_shared<PipeObject>(fd, true, true));
  return handle ? handle : INVALID_HANDLE_VALUE;
}

}  // namespace platform

BOOL WaitNamedPipeW(LPCWSTR name, DWORD) {
  if (!name) return platform::Fail(ERROR_INVALID_PARAMETER);
  return platform::Wait(name);
}

BOOL WaitNamedPipeA(LPCSTR name, DWORD timeout) { return WaitNamedPipeW(platform::WideFromAnsi(name).get(), timeout); }

HANDLE CreateNamedPipeW(LPCWSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD, DWORD, DWORD,
                        SECURITY_ATTRIBUTES*) {
  // Checked here because a string view cannot be made from a null pointer.
  if (!name) {
    platform::Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return platform::CreateInstance(name, openMode, pipeMode, maxInstances);
}

HANDLE CreateNamedPipeA(LPCSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD outBufferSize,
                        DWORD inBufferSize, DWORD defaultTimeout, SECURITY_ATTRIBUTES* security) {
  // Null is passed on for the wide version to report. The converted name is a temporary that lives
  // until the call returns.
  return CreateNamedPipeW(name ? platform::WideFromAnsi(name).get() : nullptr, openMode, pipeMode, maxInstances,
                          outBufferSize, inBufferSize, defaultTimeout, security);
}

BOOL ConnectNamedPipe(HANDLE pipe, OVERLAPPED* overlapped) {
  if (overlapped) return platform::Fail(ERROR_NOT_SUPPORTED);
  std::shared_ptr<platform::PipeObject> object = platform::LookupPipe(pipe);
  return object ? object->Connect() : platform::Fail(ERROR_INVALID_HANDLE);
}

BOOL DisconnectNamedPipe(HANDLE pipe) {
  std::shared_ptr<platform::PipeObject> object = platform::LookupPipe(pipe);
  return object ? object->Disconnect() : platform::Fail(ERROR_INVALID_HANDLE);
}
