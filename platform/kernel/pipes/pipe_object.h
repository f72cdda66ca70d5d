// A named pipe's handle object: a client's end, or an instance of a name this
// process serves, with the states, modes and transfers that pipes.h
// describes.
//
// Wire: every message on the socket starts with one byte of its kind: data
// (the message follows; it may be empty) or the server's disconnection,
// which it sends before it shuts its end down, so that the client tells a
// disconnection from the server's close.
//
// Locks: reads (and the queue of what was received but not yet read) are
// one at a time under readMutex_; the state (which sockets the object has)
// under stateMutex_, taken after readMutex_ when both are needed and never
// held while a call waits. Sockets are shared with the calls that use them,
// so that a descriptor is never closed under a call in progress.
//
// Internal to the platform's pipes. Thread-safe.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/handles.h"
#include "platform/kernel/pipes.h"
#include "platform/kernel/pipes/pipe_names.h"

namespace platform::pipes {

// A socket descriptor, closed when the last user lets go.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket();
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

class PipeObject : public KernelObject {
 public:
  // A client's end, connected through `fd` to an instance of a pipe of
  // `shape`. It reads in byte-read mode and waits, until SetMode says else.
  PipeObject(int fd, bool canRead, bool canWrite, const PipeShape& shape);
  // Instance `number` of `served`, listening on `listenFd` at `file`; `access`
  // (PIPE_ACCESS_*) and `pipeMode` as CreateNamedPipe was given them
  // (checked).
  PipeObject(std::shared_ptr<ServedName> served, int number, int listenFd, std::string file, DWORD access,
             DWORD pipeMode);
  ~PipeObject() override;

  BOOL Read(LPVOID buffer, DWORD size, LPDWORD read);
  BOOL Write(LPCVOID buffer, DWORD size, LPDWORD written);
  BOOL Peek(LPVOID buffer, DWORD size, LPDWORD read, LPDWORD available, LPDWORD leftOfMessage);
  BOOL Transact(LPCVOID request, DWORD requestSize, LPVOID reply, DWORD replySize, LPDWORD read);
  BOOL Connect();
  BOOL Disconnect();
  // PIPE_READMODE_* | PIPE_WAIT or PIPE_NOWAIT.
  BOOL SetMode(DWORD mode);
  void GetInfo(LPDWORD flags, LPDWORD outBufferSize, LPDWORD inBufferSize, LPDWORD maxInstances) const;
  // The process at the server's or at the client's end.
  BOOL EndProcessId(bool server, PULONG id) const;
  BOOL SetTimeout(DWORD milliseconds);

 protected:
  void LastHandleClosed() override;

 private:
  enum class State { Listening, Connected, Disconnected, Closed };
  enum class Arrival { Direct, Queued, Nothing, TimedOut, Closed, Disconnected, Failed };
  struct Received {
    std::vector<char> bytes;
    size_t at = 0;
    size_t Left() const { return bytes.size() - at; }
  };

  bool IsServer() const { return served_ != nullptr; }
  bool Waits() const { return !noWait_.load(); }
  // The connected socket, or null with the last error of the state set; a
  // listening instance takes a client that connected meanwhile.
  std::shared_ptr<Socket> Connection();
  // With stateMutex_ held: takes the client waiting at the listening
  // socket, if any; false when none came (or it was turned away).
  bool TakeWaitingClient();
  bool ListenAgain();
  void ApplyTimeout(int fd) const;
  // The next message, straight into `direct` when it fits there, else onto
  // the queue; with readMutex_ held.
  Arrival Receive(int fd, bool wait, void* direct, DWORD directSize, DWORD* directLength);
  // The error of an arrival that brought no message; with readMutex_ held.
  BOOL FailArrival(Arrival arrival, int error);
  BOOL ReadMessage(int fd, LPVOID buffer, DWORD size, LPDWORD read, bool wait);
  BOOL ReadBytes(int fd, LPVOID buffer, DWORD size, LPDWORD read);
  // Hands out the front of the queue as message-read mode does.
  BOOL GiveFrontMessage(LPVOID buffer, DWORD size, LPDWORD read);
  // Moves all that has arrived onto the queue; the arrival that ended it.
  Arrival DrainArrived(int fd);
  // `readLocked`: the caller holds readMutex_.
  BOOL WriteMessage(LPCVOID buffer, DWORD size, LPDWORD written, bool readLocked);
  BOOL WriteFailed(int error, bool readLocked);

  const bool canRead_, canWrite_;
  const PipeShape shape_;
  const std::shared_ptr<ServedName> served_;
  const int number_ = -1;
  std::atomic<bool> readMessages_{false};
  std::atomic<bool> noWait_{false};
  std::atomic<DWORD> timeout_{0};
  // Set by the server's disconnection message (client's end).
  std::atomic<bool> disconnected_{false};

  mutable std::mutex stateMutex_;
  State state_ = State::Connected;
  std::shared_ptr<Socket> listening_;
  std::string listeningFile_;
  std::shared_ptr<Socket> connection_;
  ULONG peerProcess_ = 0;

  std::mutex readMutex_;
  std::deque<Received> queue_;
};

}  // namespace platform::pipes
