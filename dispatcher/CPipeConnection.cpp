// CPipeConnection: the reading loop of one client and the pipe's one close.
#include "dispatcher/CPipeConnection.h"

#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/pipes.h"

CPipeConnection::CPipeConnection(HANDLE pipe) : pipe_(pipe), buffer_(kPipeMessageSize) {
  InitializeCriticalSection(&lock_);
}

CPipeConnection::~CPipeConnection() {
  Stop(FALSE);
  ClosePipe();
  DeleteCriticalSection(&lock_);
}

int CPipeConnection::Run() {
  DWORD read = 0;
  // A message longer than the buffer fails with ERROR_MORE_DATA: the
  // connection ends rather than take a cut record.
  if (!ReadFile(pipe_, buffer_.data(), kPipeMessageSize, &read, nullptr) || read == 0) return 0;
  return HandleRequest(buffer_.data(), read);
}

UINT CPipeConnection::OnExit() {
  ClosePipe();
  return CWorkerThread::OnExit();
}

void CPipeConnection::Interrupt() {
  EnterCriticalSection(&lock_);
  if (pipe_) DisconnectNamedPipe(pipe_);
  LeaveCriticalSection(&lock_);
}

int CPipeConnection::HandleRequest(const BYTE*, DWORD) { return 1; }

bool CPipeConnection::WriteReply(const void* data, DWORD size) {
  DWORD written = 0;
  if (!WriteFile(pipe_, data, size, &written, nullptr) || written != size) return false;
  (void)FlushFileBuffers(pipe_);
  return true;
}

void CPipeConnection::ClosePipe() {
  EnterCriticalSection(&lock_);
  if (pipe_) {
    (void)FlushFileBuffers(pipe_);
    DisconnectNamedPipe(pipe_);
    CloseHandle(pipe_);
    pipe_ = nullptr;
  }
  LeaveCriticalSection(&lock_);
}
