// A named pipe's handle object: states, modes and transfers.
#include "platform/kernel/pipes/pipe_object.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/error.h"
#include "platform/kernel/pipes.h"
#include "platform/kernel/pipes/unix_socket.h"

namespace platform::pipes {
namespace {

// The kind byte that leads every message. Both ends, which may be two processes, must agree on
// these values.
constexpr char kData = 0;
constexpr char kDisconnection = 1;

// The process at the other end of a connected socket; 0 when unknown.
ULONG PeerProcess(int fd) {
  // SO_PEERCRED gives the credentials the kernel noted when the connection was made, so the answer
  // still holds after the peer has exited. A failed call yields 0, which EndProcessId reports as
  // an error.
  ucred peer{};
  socklen_t length = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 ? static_cast<ULONG>(peer.pid) : 0;
}

// One recvmsg into scattered buffers, so that the kind byte and the payload land apart without a
// copy. A signal only restarts it; any other failure is returned with errno as recvmsg left it,
// which Receive and its callers go by.
ssize_t ReceiveParts(int fd, iovec* parts, size_t count, int flags) {
  msghdr header{};
  header.msg_iov = parts;
  header.msg_iovlen = count;
  ssize_t got;
  do {
    got = recvmsg(fd, &header, flags);
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace

Socket::~Socket() {
  // What this end left unread is dropped before the close: a socket closed
  // with unread data resets its peer, which would then lose what it has not
  // read yet itself. Shut first, so that nothing more comes meanwhile.
  shutdown(fd_, SHUT_RDWR);
  char unread[256];
  // Ends on an error as well as on the end of the stream, so a listening socket, which has nothing
  // to receive, passes straight through to the close.
  while (recv(fd_, unread, sizeof unread, MSG_DONTWAIT) > 0) {
  }
  close(fd_);
}

// served_ stays null, which is what makes IsServer() false, and state_ starts as Connected. A
// client's state_ leaves that only for Closed; the server's disconnection is kept in disconnected_
// instead.
PipeObject::PipeObject(int fd, bool canRead, bool canWrite, const PipeShape& shape)
    : KernelObject(ObjectKind::Pipe),
      canRead_(canRead),
      canWrite_(canWrite),
      shape_(shape),
      connection_(std::make_shared<Socket>(fd)),
      peerProcess_(PeerProcess(fd)) {}

// The directions are the server's: PIPE_ACCESS_INBOUND lets it read, PIPE_ACCESS_OUTBOUND lets it
// write, and PIPE_ACCESS_DUPLEX has both bits. shape_ is read from `served` before served_ takes
// the pointer over, which holds only while shape_ is declared ahead of served_ in the class.
PipeObject::PipeObject(std::shared_ptr<ServedName> served, int number, int listenFd, std::string file, DWORD access,
                       DWORD pipeMode)
    : KernelObject(ObjectKind::Pipe),
      canRead_((access & PIPE_ACCESS_INBOUND) != 0),
      canWrite_((access & PIPE_ACCESS_OUTBOUND) != 0),
      shape_(served->Shape()),
      served_(std::move(served)),
      number_(number),
      readMessages_((pipeMode & PIPE_READMODE_MESSAGE) != 0),
      noWait_((pipeMode & PIPE_NOWAIT) != 0),
      state_(State::Listening),
      listening_(std::make_shared<Socket>(listenFd)),
      listeningFile_(std::move(file)) {}

PipeObject::~PipeObject() {
  // The number stays taken until the object itself goes, not just its last handle, so no new
  // instance gets it while this one still exists.
  if (served_) served_->RemoveInstance(number_);
}

// Takes the sockets out of the object under the lock and shuts them down outside it. The
// descriptors are closed only when the last call that shares them lets go, so a woken call never
// finds its number reused.
void PipeObject::LastHandleClosed() {
  std::shared_ptr<Socket> listening, connection;
  std::string file;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    file = listeningFile_;
    listening.swap(listening_);
    connection.swap(connection_);
    // From here Connection() fails with ERROR_INVALID_HANDLE, and a Connect() that was waiting
    // ends with ERROR_BROKEN_PIPE.
    state_ = State::Closed;
  }
  // Wakes this process's calls that still wait on them; the other end reads
  // the close.
  if (listening) {
    unlink(file.c_str());
    shutdown(listening->Fd(), SHUT_RDWR);
  }
  if (connection) shutdown(connection->Fd(), SHUT_RDWR);
}

// Splits milliseconds into seconds and microseconds: 2500 becomes 2 s and 500000 us. A timeout of
// 0 gives a zero timeval, which the socket takes as no limit at all.
void PipeObject::ApplyTimeout(int fd) const {
  const DWORD ms = timeout_.load();
  timeval limit{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

BOOL PipeObject::SetTimeout(DWORD milliseconds) {
  // Stored before the lock is taken: a client accepted earlier is found in connection_ below, and
  // one accepted later gets the new value from TakeWaitingClient(). In the other order a client
  // could keep the old limit.
  timeout_ = milliseconds;
  std::lock_guard<std::mutex> lock(stateMutex_);
  if (connection_) ApplyTimeout(connection_->Fd());
  return TRUE;
}

// Called with stateMutex_ held, since it replaces the socket, its file name and the state
// together. On failure state_ is left as it was, so callers see to it that it is Disconnected
// beforehand.
bool PipeObject::ListenAgain() {
  const int fd = ListenForInstance(served_->Name(), number_, &listeningFile_);
  if (fd < 0) return false;
  listening_ = std::make_shared<Socket>(fd);
  state_ = State::Listening;
  return true;
}

// The poll has a zero timeout, so this returns at once when nobody has come and can run under
// stateMutex_. On success the instance stops listening and has a connection; there is never both a
// listening socket and a connected one.
bool PipeObject::TakeWaitingClient() {
  pollfd waiting{listening_->Fd(), POLLIN, 0};
  if (poll(&waiting, 1, 0) <= 0 || !(waiting.revents & POLLIN)) return false;
  // Out of the folder and shut before the accept: the queue holds one
  // client, and no other may come in behind it.
  unlink(listeningFile_.c_str());
  // A client already queued survives the shutdown and can still be accepted; only new connects are
  // refused.
  shutdown(listening_->Fd(), SHUT_RDWR);
  const int fd = accept4(listening_->Fd(), nullptr, nullptr, SOCK_CLOEXEC);
  listening_.reset();
  if (fd >= 0 && PeerAllowed(fd)) {
    connection_ = std::make_shared<Socket>(fd);
    peerProcess_ = PeerProcess(fd);
    ApplyTimeout(fd);
    state_ = State::Connected;
    return true;
  }
  if (fd >= 0) close(fd);
  // The client was turned away or the accept failed. Disconnected is set first so that, if
  // listening again fails, the state matches an object without sockets; if it succeeds,
  // ListenAgain() moves it on to Listening.
  state_ = State::Disconnected;
  (void)ListenAgain();
  return false;
}

// Hands out a shared reference, so the caller can wait on the socket after stateMutex_ is
// released. disconnected_ is asked first because a client's state_ still says Connected after the
// server has disconnected it.
std::shared_ptr<Socket> PipeObject::Connection() {
  if (disconnected_) return Fail(ERROR_PIPE_NOT_CONNECTED), nullptr;
  std::lock_guard<std::mutex> lock(stateMutex_);
  switch (state_) {
    case State::Listening:
      if (TakeWaitingClient()) return connection_;
      return Fail(ERROR_PIPE_LISTENING), nullptr;
    case State::Connected:
      return connection_;
    case State::Disconnected:
      return Fail(ERROR_PIPE_NOT_CONNECTED), nullptr;
    case State::Closed:
      break;
  }
  return Fail(ERROR_INVALID_HANDLE), nullptr;
}

PipeObject::Arrival PipeObject::Receive(int fd, bool wait, void* direct, DWORD directSize, DWORD* directLength) {
  char kind = kData;
  iovec head{&kind, 1};
  // Peeks at the kind byte only. With MSG_TRUNC the result is the full length of the message
  // rather than the one byte copied, so the size is known before a buffer is chosen.
  const ssize_t length = ReceiveParts(fd, &head, 1, MSG_PEEK | MSG_TRUNC | (wait ? 0 : MSG_DONTWAIT));
  if (length < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Arrival::Failed;
    // EAGAIN on a waiting receive can only come from the limit that ApplyTimeout() set; without
    // waiting it just means nothing is there.
    return wait ? Arrival::TimedOut : Arrival::Nothing;
  }
  // Even an empty message carries its kind byte and has length 1, so 0 is unmistakably the end of
  // the stream.
  if (length == 0) return Arrival::Closed;
  if (kind == kDisconnection) {
    (void)ReceiveParts(fd, &head, 1, 0);
    return Arrival::Disconnected;
  }
  const auto payload = static_cast<size_t>(length) - 1;
  // A message that does not fit is never cut: with 5 payload bytes and room for 4, it goes whole
  // onto the queue, and the caller takes its part from there.
  if (direct && payload <= directSize) {
    iovec parts[2] = {{&kind, 1}, {direct, directSize}};
    // Takes the message just peeked at. readMutex_ keeps other readers out, so it is the same one
    // and the call does not wait; a different length means the connection ended in between.
    const ssize_t got = ReceiveParts(fd, parts, 2, 0);
    if (got != length) return got < 0 ? Arrival::Failed : Arrival::Closed;
    *directLength = static_cast<DWORD>(payload);
    return Arrival::Direct;
  }
  Received message;
  message.bytes.resize(payload);
  iovec parts[2] = {{&kind, 1}, {message.bytes.data(), payload}};
  const ssize_t got = ReceiveParts(fd, parts, 2, 0);
  if (got != length) return got < 0 ? Arrival::Failed : Arrival::Closed;
  queue_.push_back(std::move(message));
  return Arrival::Queued;
}

// `error` is the errno of the receive and counts only for Failed. stateMutex_ is taken here while
// the caller holds readMutex_, the order the class prescribes.
BOOL PipeObject::FailArrival(Arrival arrival, int error) {
  switch (arrival) {
    case Arrival::Nothing:
      return Fail(ERROR_NO_DATA);
    case Arrival::TimedOut:
      return Fail(ERROR_SEM_TIMEOUT);
    case Arrival::Disconnected:
      // What the server left unread goes with its disconnection.
      disconnected_ = true;
      queue_.clear();
      return Fail(ERROR_PIPE_NOT_CONNECTED);
    case Arrival::Failed:
      // A reset is treated as the other end's close, and so falls through.
      if (error != ECONNRESET) return Fail(Win32ErrorFromErrno(error));
      [[fallthrough]];
    case Arrival::Closed: {
      // This server's own disconnection ended a read of another thread.
      std::lock_guard<std::mutex> lock(stateMutex_);
      return Fail(state_ == State::Disconnected ? ERROR_PIPE_NOT_CONNECTED : ERROR_BROKEN_PIPE);
    }
    case Arrival::Direct:
    case Arrival::Queued:
      break;
  }
  return TRUE;
}

// A buffer too small is a failure that still delivers: a 10-byte message read with size 4 gives 4
// bytes and ERROR_MORE_DATA, and the message leaves the queue only once a later read has taken the
// other 6. An empty message succeeds with a count of 0.
BOOL PipeObject::GiveFrontMessage(LPVOID buffer, DWORD size, LPDWORD read) {
  Received& front = queue_.front();
  const size_t count = std::min<size_t>(size, front.Left());
  if (count) std::memcpy(buffer, front.bytes.data() + front.at, count);
  front.at += count;
  if (read) *read = static_cast<DWORD>(count);
  if (front.Left() != 0) return Fail(ERROR_MORE_DATA);
  queue_.pop_front();
  return TRUE;
}

BOOL PipeObject::ReadMessage(int fd, LPVOID buffer, DWORD size, LPDWORD read, bool wait) {
  // The queue holds older messages than the socket, so the socket is read only when the queue is
  // empty.
  if (queue_.empty()) {
    DWORD length = 0;
    const Arrival arrival = Receive(fd, wait, buffer, size, &length);
    if (arrival == Arrival::Direct) {
      if (read) *read = length;
      return TRUE;
    }
    if (arrival != Arrival::Queued) return FailArrival(arrival, errno);
  }
  return GiveFrontMessage(buffer, size, read);
}

// With size 10 and messages of 4 and 8 bytes, the first goes straight into the buffer, the second
// does not fit the 6 left and is queued, 6 of its bytes are copied, and 2 stay for the next read.
BOOL PipeObject::ReadBytes(int fd, LPVOID buffer, DWORD size, LPDWORD read) {
  if (size == 0) return TRUE;
  auto* out = static_cast<char*>(buffer);
  DWORD done = 0;
  // What has arrived, across message boundaries, up to the buffer's size;
  // the read waits only while nothing at all has come.
  bool came = !queue_.empty();
  for (;;) {
    while (!queue_.empty() && done < size) {
      Received& front = queue_.front();
      const size_t count = std::min<size_t>(size - done, front.Left());
      std::memcpy(out + done, front.bytes.data() + front.at, count);
      front.at += count;
      done += static_cast<DWORD>(count);
      if (front.Left() == 0) queue_.pop_front();
    }
    if (done == size) break;
    DWORD length = 0;
    // Once anything has come, even an empty message, the receive no longer waits. A read can
    // therefore succeed with 0 bytes.
    const Arrival arrival = Receive(fd, Waits() && !came, out + done, size - done, &length);
    if (arrival == Arrival::Direct) {
      done += length;
    } else if (arrival != Arrival::Queued) {
      // The end of the stream is told by the next read, once this one has
      // handed out what came before it; a disconnection takes all.
      if (arrival == Arrival::Disconnected || !came) return FailArrival(arrival, errno);
      break;
    }
    came = true;
  }
  if (read) *read = done;
  return TRUE;
}

BOOL PipeObject::Read(LPVOID buffer, DWORD size, LPDWORD read) {
  if (read) *read = 0;
  if (!canRead_) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard<std::mutex> lock(readMutex_);
  if (disconnected_) return Fail(ERROR_PIPE_NOT_CONNECTED);
  // What an earlier short read or a peek left behind goes out first, without asking the socket.
  if (readMessages_ && !queue_.empty()) return GiveFrontMessage(buffer, size, read);
  std::shared_ptr<Socket> socket = Connection();
  if (!socket) return FALSE;
  if (readMessages_) return ReadMessage(socket->Fd(), buffer, size, read, Waits());
  return ReadBytes(socket->Fd(), buffer, size, read);
}

BOOL PipeObject::WriteFailed(int error, bool readLocked) {
  if (error == EAGAIN || error == EWOULDBLOCK) return Fail(ERROR_SEM_TIMEOUT);
  if (error != EPIPE && error != ECONNRESET) return Fail(Win32ErrorFromErrno(error));
  if (IsServer()) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return Fail(state_ == State::Disconnected ? ERROR_PIPE_NOT_CONNECTED : ERROR_NO_DATA);
  }
  // A client learns of a disconnection from the message before the end; a
  // read in progress in another thread will tell it instead.
  std::unique_lock<std::mutex> reading(readMutex_, std::defer_lock);
  // The caller's own hold must be passed in, because a std::mutex may not be tried again by the
  // thread that owns it; Transact() writes while holding it.
  if (readLocked || reading.try_lock()) {
    std::shared_ptr<Socket> socket;
    {
      std::lock_guard<std::mutex> lock(stateMutex_);
      socket = connection_;
    }
    if (socket && DrainArrived(socket->Fd()) == Arrival::Disconnected) (void)FailArrival(Arrival::Disconnected, 0);
  }
  return Fail(disconnected_ ? ERROR_PIPE_NOT_CONNECTED : ERROR_NO_DATA);
}

BOOL PipeObject::WriteMessage(LPCVOID buffer, DWORD size, LPDWORD written, bool readLocked) {
  if (written) *written = 0;
  if (!canWrite_) return Fail(ERROR_ACCESS_DENIED);
  std::shared_ptr<Socket> socket = Connection();
  if (!socket) return FALSE;
  char kind = kData;
  iovec parts[2] = {{&kind, 1}, {const_cast<void*>(buffer), size}};
  msghdr header{};
  header.msg_iov = parts;
  // An empty write still sends the kind byte, so the reader gets an empty message, and `buffer` is
  // not looked at.
  header.msg_iovlen = size ? 2 : 1;
  ssize_t sent;
  do {
    sent = sendmsg(socket->Fd(), &header, MSG_NOSIGNAL | (Waits() ? 0 : MSG_DONTWAIT));
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) {
    // A pipe that does not wait takes nothing while it is full.
    if (!Waits() && (errno == EAGAIN || errno == EWOULDBLOCK)) return TRUE;
    return WriteFailed(errno, readLocked);
  }
  // The kind byte is not the caller's, so it is taken off the count.
  if (written) *written = static_cast<DWORD>(sent - 1);
  return TRUE;
}

BOOL PipeObject::Write(LPCVOID buffer, DWORD size, LPDWORD written) {
  return WriteMessage(buffer, size, written, false);
}

PipeObject::Arrival PipeObject::DrainArrived(int fd) {
  for (;;) {
    DWORD unused = 0;
    const Arrival arrival = Receive(fd, false, nullptr, 0, &unused);
    if (arrival != Arrival::Queued) return arrival;
  }
}

// Empties the socket into the queue and copies from there without moving `at`, so later reads get
// the same bytes. On a message pipe holding 10 and 5 bytes, a peek with size 4 reports 15
// available, 4 read and 6 left of the message.
BOOL PipeObject::Peek(LPVOID buffer, DWORD size, LPDWORD read, LPDWORD available, LPDWORD leftOfMessage) {
  if (read) *read = 0;
  if (available) *available = 0;
  if (leftOfMessage) *leftOfMessage = 0;
  std::lock_guard<std::mutex> lock(readMutex_);
  if (disconnected_) return Fail(ERROR_PIPE_NOT_CONNECTED);
  std::shared_ptr<Socket> socket = Connection();
  if (!socket) return FALSE;
  const Arrival end = DrainArrived(socket->Fd());
  // An end of the stream is reported only when nothing is queued; a disconnection is reported
  // regardless, since it discards the queue.
  if (end == Arrival::Disconnected || (end != Arrival::Nothing && queue_.empty())) return FailArrival(end, errno);
  size_t total = 0;
  for (const Received& message : queue_) total += message.Left();
  if (available) *available = static_cast<DWORD>(total);
  // A message pipe is peeked in its messages whatever its read mode.
  auto* out = static_cast<char*>(buffer);
  size_t copied = 0;
  for (const Received& message : queue_) {
    // Without a buffer nothing is copied, and the whole first message counts as left.
    const size_t count = std::min<size_t>(buffer ? size - copied : 0, message.Left());
    if (count) std::memcpy(out + copied, message.bytes.data() + message.at, count);
    copied += count;
    if (shape_.messageType) {
      if (leftOfMessage) *leftOfMessage = static_cast<DWORD>(message.Left() - count);
      break;
    }
  }
  if (read) *read = static_cast<DWORD>(copied);
  return TRUE;
}

BOOL PipeObject::Transact(LPCVOID request, DWORD requestSize, LPVOID reply, DWORD replySize, LPDWORD read) {
  if (read) *read = 0;
  if (!shape_.messageType || !readMessages_) return Fail(ERROR_BAD_PIPE);
  // Held from the check for unread messages until the reply is in, so that no other thread's read
  // can take the reply.
  std::lock_guard<std::mutex> lock(readMutex_);
  if (disconnected_) return Fail(ERROR_PIPE_NOT_CONNECTED);
  std::shared_ptr<Socket> socket = Connection();
  if (!socket) return FALSE;
  // The reply must be the next message: nothing may wait unread.
  const Arrival end = DrainArrived(socket->Fd());
  if (!queue_.empty()) return Fail(ERROR_PIPE_BUSY);
  if (end != Arrival::Nothing) return FailArrival(end, errno);
  DWORD written = 0;
  if (!WriteMessage(request, requestSize, &written, true)) return FALSE;
  // Waits for the reply even on a pipe set to PIPE_NOWAIT.
  return ReadMessage(socket->Fd(), reply, replySize, read, true);
}

BOOL PipeObject::Connect() {
  if (!IsServer()) return Fail(ERROR_INVALID_FUNCTION);
  std::shared_ptr<Socket> listening;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (state_ == State::Closed) return Fail(ERROR_INVALID_HANDLE);
    if (state_ == State::Connected) return Fail(ERROR_PIPE_CONNECTED);
    if (state_ == State::Disconnected) {
      if (!ListenAgain()) return FALSE;
      // A pipe that does not wait says once that it listens again.
      if (!Waits()) return TRUE;
    } else if (TakeWaitingClient()) {
      // The client came before the call; one that has gone again already
      // left nothing to talk to.
      char kind = 0;
      // Peeks, so the client's first message stays for Read(). 0 means the client has closed; a
      // failure for want of data means it is there but silent, which counts as connected.
      const ssize_t got = recv(connection_->Fd(), &kind, 1, MSG_PEEK | MSG_DONTWAIT);
      return Fail(got == 0 ? ERROR_NO_DATA : ERROR_PIPE_CONNECTED);
    }
    if (!Waits()) return Fail(ERROR_PIPE_LISTENING);
    listening = listening_;
  }
  // The wait is on a shared copy of the socket with no lock held, so Disconnect() or the last
  // handle's close can shut it down and wake the poll. What happened is then read from the state
  // under the lock.
  for (;;) {
    pollfd waiting{listening->Fd(), POLLIN, 0};
    if (poll(&waiting, 1, -1) < 0 && errno != EINTR) return FailFromErrno();
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (listening_ != listening) {
      // Disconnected, closed, or connected by another call meanwhile.
      if (state_ == State::Connected) return TRUE;
      return Fail(state_ == State::Closed ? ERROR_BROKEN_PIPE : ERROR_PIPE_NOT_CONNECTED);
    }
    if (TakeWaitingClient()) return TRUE;
    if (!listening_) return FALSE;
    // A client was turned away and the instance listens on a new socket, so the wait moves to that
    // one.
    listening = listening_;
  }
}

BOOL PipeObject::Disconnect() {
  if (!IsServer()) return Fail(ERROR_INVALID_FUNCTION);
  std::shared_ptr<Socket> listening, connection;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (state_ == State::Disconnected) return Fail(ERROR_PIPE_NOT_CONNECTED);
    if (state_ == State::Closed) return Fail(ERROR_INVALID_HANDLE);
    // A client waiting in the queue is connected as far as it knows: it is
    // told like any other.
    if (state_ == State::Listening) (void)TakeWaitingClient();
    listening.swap(listening_);
    connection.swap(connection_);
    state_ = State::Disconnected;
  }
  if (listening) {
    unlink(listeningFile_.c_str());
    shutdown(listening->Fd(), SHUT_RDWR);
  }
  if (connection) {
    // Sent without waiting: a client that lets its pipe fill up reads the
    // end as the server's close.
    const char kind = kDisconnection;
    (void)send(connection->Fd(), &kind, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    shutdown(connection->Fd(), SHUT_RDWR);
  }
  // Taken only after the shutdown: a read that waits holds readMutex_ and needs the shutdown to
  // wake it, or this would wait for it. What the client sent but nobody read is dropped, so the
  // next client's reads start clean.
  std::lock_guard<std::mutex> lock(readMutex_);
  queue_.clear();
  return TRUE;
}

BOOL PipeObject::SetMode(DWORD mode) {
  // PIPE_READMODE_BYTE and PIPE_WAIT are both 0, so a mode of 0 sets byte reads that wait. Both
  // checks come before either store, so a refused mode changes nothing.
  if (mode & ~static_cast<DWORD>(PIPE_READMODE_MESSAGE | PIPE_NOWAIT)) return Fail(ERROR_INVALID_PARAMETER);
  if ((mode & PIPE_READMODE_MESSAGE) && !shape_.messageType) return Fail(ERROR_INVALID_PARAMETER);
  readMessages_ = (mode & PIPE_READMODE_MESSAGE) != 0;
  noWait_ = (mode & PIPE_NOWAIT) != 0;
  return TRUE;
}

void PipeObject::GetInfo(LPDWORD flags, LPDWORD outBufferSize, LPDWORD inBufferSize, LPDWORD maxInstances) const {
  if (flags) *flags = (IsServer() ? PIPE_SERVER_END : PIPE_CLIENT_END) | (shape_.messageType ? PIPE_TYPE_MESSAGE : 0);
  if (outBufferSize) *outBufferSize = shape_.outBufferSize;
  if (inBufferSize) *inBufferSize = shape_.inBufferSize;
  if (maxInstances) *maxInstances = shape_.maxInstances;
}

// Asking for one's own end gives this process; only the other end needs the recorded peer.
BOOL PipeObject::EndProcessId(bool server, PULONG id) const {
  if (server == IsServer()) {
    *id = static_cast<ULONG>(getpid());
    return TRUE;
  }
  std::lock_guard<std::mutex> lock(stateMutex_);
  // peerProcess_ is not cleared when a client goes, so a server must be connected for the number
  // to mean its present client.
  if (IsServer() && state_ != State::Connected) return Fail(ERROR_PIPE_NOT_CONNECTED);
  *id = peerProcess_;
  return peerProcess_ != 0 ? TRUE : Fail(ERROR_INVALID_HANDLE);
}

}  // namespace platform::pipes
