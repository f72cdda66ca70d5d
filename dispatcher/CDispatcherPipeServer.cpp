// CDispatcherPipeServer: the connection factory and the pipe's name.
#include "dispatcher/CDispatcherPipeServer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "dispatcher/CDispatcherPipeConnection.h"
#include "support/base/ProductInfo.h"

// Fits the general pipe server to this program: for each pipe handle it is given, CreateConnection
// moves the handle into a new connection object along with the stored window.
CDispatcherPipeServer::CDispatcherPipeServer(LPCSTR pipeName, HWND mainWindow)
    : CPipeServerThread(pipeName), mainWindow_(mainWindow) {}

// Shutdown has to precede the base destructor, because CreateConnection can no longer be
// dispatched to this class there.
CDispatcherPipeServer::~CDispatcherPipeServer() { Shutdown(); }

std::unique_ptr<CPipeConnection> CDispatcherPipeServer::CreateConnection(OwnedHandle pipe) {
  return std::make_unique<CDispatcherPipeConnection>(std::move(pipe), mainWindow_);
}

void MakeDispatcherPipeName(DWORD sessionId, LPSTR out) {
  char session[16];
  std::snprintf(session, sizeof session, "_%08X", static_cast<unsigned>(sessionId));
  // The product's name is cut, never the session.
  std::string name(ProductInfo.PipeName);
  // The suffix takes 9 characters, so the name keeps at most 260 - 1 - 9 = 250 and the NUL still
  // fits in `out`.
  name.resize(std::min<size_t>(name.size(), MAX_PATH - 1 - std::strlen(session)));
  name += session;
  std::memcpy(out, name.c_str(), name.size() + 1);
}
