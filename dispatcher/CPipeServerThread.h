// CPipeServerThread: a message-mode named-pipe server on a worker thread.
// One instance of the pipe listens at a time; each client that connects is
// handed, with its instance, to a connection (CPipeConnection, made by the
// virtual factory) that serves it on a thread of its own, and a new
// instance listens for the next.
//
// Instances: duplex, message type and message-read mode, unlimited
// instances, kPipeMessageSize bytes each way, the default time-out. Who may
// connect is the platform's to check: the pipe is this user's, and a client
// of another user is turned away before the server sees it (only this user
// and the local system account get through).
//
// Stopping. The listening instance waits for a client without a time-out;
// Shutdown asks the thread to stop and wakes it (disconnecting the
// instance) until it has ended; the exit step then interrupts every
// connection, waits for its thread and destroys it, so a client that keeps
// an idle connection open does not hold up the end of the server. Each
// pipe handle is closed once, by its owner: the listening instance by the
// server, a connected one by its connection.
//
// Failure: a pipe that cannot be made ends the thread after error message
// kStrSystemCallFailed naming "CreateNamedPipe"; the owner goes on without
// the pipe.
//
// Threads: constructed, started and shut down on the owner's thread; the
// connection list is the server thread's alone.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "platform/base/types.h"
#include "platform/kernel/critical_section.h"
#include "support/system/CWorkerThread.h"
#include "support/system/OwnedHandles.h"

class CPipeConnection;

class CPipeServerThread : public CWorkerThread {
 public:
  // `pipeName`: "\\.\pipe\..." (cut to 255 characters).
  explicit CPipeServerThread(LPCSTR pipeName);
  // Shutdown.
  ~CPipeServerThread() override;

  // One step: make an instance when none listens, wait for its client, hand
  // the client to a new connection; reaps the connections that ended.
  int Run() override;
  // Destroys every connection, closes the listening instance, then the
  // base's exit step.
  UINT OnExit() override;

  // Stops the thread and waits until it and its connections have ended.
  void Shutdown();

  LPCSTR GetPipeName() const { return name_.c_str(); }

 protected:
  // A connection for the client on `pipe`, which it owns; the base makes a
  // CPipeConnection.
  virtual std::unique_ptr<CPipeConnection> CreateConnection(OwnedHandle pipe);

 private:
  // The listening instance, made when there is none: false when it cannot
  // be made (reported) or a stop was asked for.
  [[nodiscard]] bool MakeInstance();
  void CloseInstance();
  void ReapEndedConnections();

  std::string name_;
  CRITICAL_SECTION lock_;  // guards listening_ between Shutdown and the thread
  OwnedHandle listening_;
  std::list<std::unique_ptr<CPipeConnection>> connections_;
};
