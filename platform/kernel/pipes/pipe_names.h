// The named-pipe stand-in's files in the runtime folder run/pipes: who
// serves a name, the shape its first instance gave it, the listening socket
// of each instance that waits for a client, and the client's search for one.
//
// Files of a name (its part after "\pipe\", case folded as SocketFileName
// does):
// - "l-<name>": the name's lock file. The process that serves the name holds
//   an exclusive flock on it for as long as it has an instance (a process
//   that died holds none), and keeps the name's PipeShape in it. It is never
//   removed, so that no two servers can lock two files of one name.
// - "p-<name>~<n>~<g>": the socket of instance n while it listens for a
//   client, g counting the times this process listened. It is bound under a
//   temporary name and renamed into place once it listens, with a backlog of
//   one: the first client's connect takes the instance, a second one finds
//   it full (EAGAIN). The client that took it removes the file, so that
//   waiters see the instance busy; the server takes its client by removing
//   the file too and shutting the socket down before it accepts, so that no
//   later client can slip into the queue. Each listening gets a file name of
//   its own, so that a late removal never hits a later one. '~' is escaped
//   in names, so nothing of ours clashes with a name.
//
// Internal to the platform's pipes. Thread-safe.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace platform::pipes {

// What every instance of a name shares, as its first instance fixed it.
struct PipeShape {
  DWORD access = 0;  // PIPE_ACCESS_* as the server sees it
  bool messageType = false;
  DWORD maxInstances = 0;  // PIPE_UNLIMITED_INSTANCES: no limit
  DWORD outBufferSize = 0;
  DWORD inBufferSize = 0;
  DWORD defaultTimeout = 0;  // for NMPWAIT_USE_DEFAULT_WAIT, in ms (never 0)
};

// "\\server\pipe\name" taken apart: the name, or false with the last error
// set (ERROR_INVALID_NAME, ERROR_BAD_NETPATH for another computer).
bool SplitPipePath(std::u16string_view path, std::u16string* name);

// The files of a name (see above).
std::string LockFileOf(std::u16string_view name);
std::string InstanceFileOf(std::u16string_view name, std::string_view tag);

// A name served by this process: the lock on its file and the numbers of its
// instances. Gone with its last instance.
class ServedName {
 public:
  ~ServedName();
  ServedName(const ServedName&) = delete;
  ServedName& operator=(const ServedName&) = delete;

  const std::u16string& Name() const { return name_; }
  const PipeShape& Shape() const { return shape_; }
  // A number for a new instance; -1 when the shape's maximum is reached.
  int AddInstance();
  void RemoveInstance(int number);

 private:
  friend std::shared_ptr<ServedName> ServeName(const std::u16string&, const PipeShape&, bool);
  ServedName(std::u16string name, const PipeShape& shape, int lockFd)
      : name_(std::move(name)), shape_(shape), lockFd_(lockFd) {}
  std::u16string name_;
  PipeShape shape_;
  int lockFd_;
  std::mutex mutex_;
  std::set<int> numbers_;
};

// This process's served name for `name`, taken (with `shape`) when it has
// none. Null with the last error set: ERROR_ACCESS_DENIED with `first` when
// the name is served already (here or by another process), ERROR_PIPE_BUSY
// without it when another process serves the name.
std::shared_ptr<ServedName> ServeName(const std::u16string& name, const PipeShape& shape, bool first);

// A socket listening for instance `number` of `name`: the descriptor
// (non-blocking) and its file, or -1 with the last error set.
int ListenForInstance(std::u16string_view name, int number, std::string* file);

// Whether a process serves `name`, with the shape it gave it.
bool FindServer(std::u16string_view name, PipeShape* shape);

// Connects to an instance of `name` that listens, for reading and/or
// writing: the descriptor (blocking) and the name's shape, or -1 with the
// last error set: ERROR_FILE_NOT_FOUND when no process serves the name,
// ERROR_ACCESS_DENIED when the pipe's direction does not allow the access or
// the server is of another user (PeerAllowed), ERROR_PIPE_BUSY when no
// instance is free.
int ConnectToInstance(std::u16string_view name, bool canRead, bool canWrite, PipeShape* shape);

// Waits until an instance of `name` listens (INFINITE: without limit); FALSE
// with ERROR_FILE_NOT_FOUND when no process serves the name (also when it
// goes meanwhile) and ERROR_SEM_TIMEOUT when none came in time. The wait is
// in real time, not on the platform's clock.
BOOL WaitForInstance(std::u16string_view name, DWORD milliseconds);

}  // namespace platform::pipes
