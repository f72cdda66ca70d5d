// CPipeConnection: one client of a message-mode pipe server, served on a
// worker thread of its own: it reads one message at a time (at most
// kPipeMessageSize bytes) and hands it to its request handler until the
// client closes the pipe, a read fails, a message is too long, or the
// handler answers 0.
//
// Ownership. The connection owns the connected pipe handle it is given and
// is the only one that closes it (in its exit step). The server wakes a
// connection that blocks in its read with Interrupt, which disconnects the
// pipe but leaves the handle open, so that no other thread ever uses a
// handle that was closed (whose number may already belong to another file).
//
// Threads. The handler runs on the connection's thread. Interrupt may be
// called from any thread at any time; the handle is guarded by a lock
// between it and the exit step.
#pragma once

#include <vector>

#include "platform/base/types.h"
#include "platform/kernel/critical_section.h"
#include "support/system/CWorkerThread.h"
#include "support/system/OwnedHandles.h"

// The largest request a pipe server reads, in bytes; a longer message ends
// the connection.
constexpr DWORD kPipeMessageSize = 2048;

class CPipeConnection : public CWorkerThread {
 public:
  explicit CPipeConnection(OwnedHandle pipe);
  // Stops the thread (the caller interrupts first when the client may be
  // idle), then closes the pipe if the exit step has not.
  ~CPipeConnection() override;

  // Reads one message and handles it: 0 ends the connection.
  int Run() override;
  // Closes the pipe (flush, disconnect, close), then the base's exit step.
  UINT OnExit() override;

  // Disconnects the pipe, so that a read in progress fails; nothing once
  // the exit step has closed it.
  void Interrupt();

 protected:
  // One request of `size` bytes (1 to kPipeMessageSize): non-zero to go on
  // reading. The base accepts every message and does nothing.
  virtual int HandleRequest(const BYTE* data, DWORD size);
  // Writes one reply message and flushes: false when the write failed.
  [[nodiscard]] bool WriteReply(const void* data, DWORD size);

 private:
  void ClosePipe();

  CRITICAL_SECTION lock_;
  OwnedHandle pipe_;
  std::vector<BYTE> buffer_;
};
