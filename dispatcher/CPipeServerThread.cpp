// CPipeServerThread: listening, the hand-over of clients, and the end.
#include "dispatcher/CPipeServerThread.h"

#include <utility>

#include "dispatcher/CPipeConnection.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/pipes.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/waits.h"
#include "platform/mfc/cwinthread.h"
#include "platform/user/message_queue.h"
#include "support/system/ErrorReporter.h"

namespace {

// How often Shutdown wakes the listening instance until the thread has
// seen the stop request.
constexpr DWORD kShutdownPoll = 20;
constexpr size_t kMaxPipeName = 255;

}  // namespace

CPipeServerThread::CPipeServerThread(LPCSTR pipeName) : name_(pipeName ? pipeName : "") {
  if (name_.size() > kMaxPipeName) name_.resize(kMaxPipeName);
  InitializeCriticalSection(&lock_);
}

CPipeServerThread::~CPipeServerThread() {
  Shutdown();
  DeleteCriticalSection(&lock_);
}

void CPipeServerThread::Shutdown() {
  if (!IsRunning()) return;
  SetEvent(stopEvent_.get());
  // The thread may be between making an instance and waiting on it, where
  // one disconnection would be undone by the wait: wake it until it ends.
  while (IsRunning()) {
    EnterCriticalSection(&lock_);
    if (listening_) DisconnectNamedPipe(listening_.get());
    LeaveCriticalSection(&lock_);
    // A connection may wait for this thread's window to answer its request:
    // messages sent meanwhile are handled.
    if (thread_ &&
        MsgWaitForMultipleObjects(1, &thread_->m_hThread, FALSE, kShutdownPoll, QS_SENDMESSAGE) == WAIT_OBJECT_0)
      break;
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
  }
  WaitForEnd(FALSE);
}

bool CPipeServerThread::MakeInstance() {
  EnterCriticalSection(&lock_);
  if (!listening_ && !IsStopRequested()) {
    HANDLE pipe = CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE,
                                   PIPE_UNLIMITED_INSTANCES, kPipeMessageSize, kPipeMessageSize, 0, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) listening_.reset(pipe);
  }
  const bool ready = static_cast<bool>(listening_);
  const bool stopping = IsStopRequested();
  LeaveCriticalSection(&lock_);
  if (!ready && !stopping) ShowApiError(TEXT("CreateNamedPipe"));
  return ready && !stopping;
}

int CPipeServerThread::Run() {
  ReapEndedConnections();
  if (!MakeInstance()) return 0;
  const BOOL connected = ConnectNamedPipe(listening_.get(), nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
  if (IsStopRequested()) return 0;
  if (!connected) {
    // A client that came and went at once: listen again on a new instance.
    CloseInstance();
    return 1;
  }
  EnterCriticalSection(&lock_);
  OwnedHandle pipe = std::move(listening_);
  LeaveCriticalSection(&lock_);
  std::unique_ptr<CPipeConnection> connection = CreateConnection(std::move(pipe));
  if (connection->Start(0, THREAD_PRIORITY_NORMAL)) connections_.push_back(std::move(connection));
  return 1;
}

UINT CPipeServerThread::OnExit() {
  CloseInstance();
  // Each thread has ended before its object goes, so that no virtual call
  // of the thread meets an object half destroyed.
  for (auto& connection : connections_) connection->Interrupt();
  for (auto& connection : connections_) connection->Stop(FALSE);
  connections_.clear();
  return CWorkerThread::OnExit();
}

std::unique_ptr<CPipeConnection> CPipeServerThread::CreateConnection(OwnedHandle pipe) {
  return std::make_unique<CPipeConnection>(std::move(pipe));
}

void CPipeServerThread::CloseInstance() {
  EnterCriticalSection(&lock_);
  if (listening_) {
    DisconnectNamedPipe(listening_.get());
    listening_.reset();
  }
  LeaveCriticalSection(&lock_);
}

void CPipeServerThread::ReapEndedConnections() {
  connections_.remove_if([](const std::unique_ptr<CPipeConnection>& connection) { return !connection->IsRunning(); });
}
