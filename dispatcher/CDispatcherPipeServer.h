// CDispatcherPipeServer: the dispatcher's pipe server, whose connections
// are CDispatcherPipeConnection objects. The pipe is named by
// MakeDispatcherPipeName.
#pragma once

#include "dispatcher/CPipeServerThread.h"

class CDispatcherPipeServer : public CPipeServerThread {
 public:
  // `mainWindow`: the dispatcher's main window, handed to every connection
  // (null: connections answer only requests 200 and 201).
  CDispatcherPipeServer(LPCSTR pipeName, HWND mainWindow);
  // Shuts the server down while this object is whole.
  ~CDispatcherPipeServer() override;

 protected:
  std::unique_ptr<CPipeConnection> CreateConnection(OwnedHandle pipe) override;

 private:
  HWND mainWindow_;
};

// The dispatcher's pipe name for `sessionId` into `out` (MAX_PATH): the
// product's pipe name and "_%08X" of the session (FFFFFFFF when unknown).
void MakeDispatcherPipeName(DWORD sessionId, LPSTR out);
