// CPipeConnection: the reading loop of one client and the pipe's one close.
#include "dispatcher/CPipeConnection.h"

#include <utility>

#include "platform/kernel/files.h"
#include "platform/kernel/pipes.h"

CPipeConnection::CPipeConnection(OwnedHandle pipe) : pipe_(std::move(pipe)), buffer_(kPipeMessageSize) {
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
  if (!ReadFile(pipe_.get(), buffer_.data(), kPipeMessageSize, &read, nullptr) || read == 0) return 0;
  return HandleRequest(buffer_.data(), read);
}

UINT CPipeConnection::OnExit() {
  ClosePipe();
  return CWorkerThread::OnExit();
}

void CPipeConnection::Interrupt() {
  EnterCriticalSection(&lock_);
  if (pipe_) DisconnectNamedPipe(pipe_.get());
  LeaveCriticalSection(&lock_);
}

int CPipeConnection::HandleRequest(const BYTE*, DWORD) { return 1; }

bool CPipeConnection::WriteReply(const void* data, DWORD size) {
  DWORD written = 0;
  if (!WriteFile(pipe_.get(), data, size, &written, nullptr) || written != size) return false;
  (void)FlushFileBuffers(pipe_.get());
  return true;
}

void CPipeConnection::ClosePipe() {
  EnterCriticalSection(&lock_);
  if (pipe_) {
    (void)FlushFileBuffers(pipe_.get());
    DisconnectNamedPipe(pipe_.get());
    pipe_.reset();
  }
  LeaveCriticalSection(&lock_);
}
