// CWorkerThread: start, the loop, pause and resume, stop.
#include "support/system/CWorkerThread.h"

#include "platform/kernel/handles.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/waits.h"
#include "platform/mfc/cwinthread.h"
#include "platform/user/message_queue.h"
#include "support/system/CBusyCursor.h"

namespace {

bool IsSignalled(HANDLE event) { return event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// The owner's waits for its worker answer what other threads send to the
// owner's windows meanwhile: a worker that sends to its owner's window (and
// waits for the answer) while the owner waits for it to pause or end would
// otherwise hold both for good. Posted messages wait for the owner's loop.
void WaitAnsweringSentMessages(DWORD count, const HANDLE* handles) {
  while (MsgWaitForMultipleObjects(count, handles, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + count) {
    MSG message;
    PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
  }
}

}  // namespace

CWorkerThread::CWorkerThread()
    : stopEvent_(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      pauseRequestEvent_(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      pausedEvent_(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      resumeEvent_(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {}

CWorkerThread::~CWorkerThread() {
  Stop(FALSE);
  ReleaseThreadObject();
}

int CWorkerThread::Run() { return 1; }

UINT CWorkerThread::OnExit() {
  if (!autoDelete_) return 0;
  // The thread object goes in AfxEndThread, after the worker.
  thread_ = nullptr;
  delete this;
  AfxEndThread(0);
}

int CWorkerThread::Start(int autoDelete, int priority) {
  if (IsRunning()) return 1;
  if (!stopEvent_ || !pauseRequestEvent_ || !pausedEvent_ || !resumeEvent_) return 0;
  for (const OwnedHandle* event : {&stopEvent_, &pauseRequestEvent_, &pausedEvent_, &resumeEvent_})
    ResetEvent(event->get());
  // Suspended until both auto-delete flags are set: the thread may end at
  // once.
  CWinThread* thread = AfxBeginThread(WorkerThreadProc, this, priority, 0, CREATE_SUSPENDED);
  if (!thread) return 0;
  thread->m_bAutoDelete = autoDelete ? TRUE : FALSE;
  autoDelete_ = autoDelete;
  thread_ = thread;
  thread->ResumeThread();
  return 1;
}

int CWorkerThread::IsRunning() {
  if (!thread_) return 0;
  if (WaitForSingleObject(thread_->m_hThread, 0) != WAIT_OBJECT_0) return 1;
  ReleaseThreadObject();
  return 0;
}

int CWorkerThread::IsPaused() { return IsRunning() && IsSignalled(pausedEvent_.get()); }

int CWorkerThread::IsStopRequested() { return IsSignalled(stopEvent_.get()); }

int CWorkerThread::IsPauseRequested() { return IsSignalled(pauseRequestEvent_.get()); }

void CWorkerThread::Stop(BOOL busyCursor) {
  if (!IsRunning()) return;
  SetEvent(stopEvent_.get());
  WaitForEnd(busyCursor);
}

void CWorkerThread::Pause(BOOL busyCursor) {
  if (!IsRunning()) return;
  if (IsWorkerThread()) {
    PauseSelf();
    return;
  }
  if (IsSignalled(pausedEvent_.get())) return;
  SetEvent(pauseRequestEvent_.get());
  CBusyCursor cursor(busyCursor);
  const HANDLE handles[2] = {pausedEvent_.get(), thread_->m_hThread};
  WaitAnsweringSentMessages(2, handles);
}

void CWorkerThread::PauseSelf() {
  SetEvent(pausedEvent_.get());
  const HANDLE wake[2] = {resumeEvent_.get(), stopEvent_.get()};
  if (WaitForMultipleObjects(2, wake, FALSE, INFINITE) != WAIT_OBJECT_0) {
    // Woken to stop: no longer paused while it ends.
    ResetEvent(pausedEvent_.get());
  }
}

void CWorkerThread::Resume() {
  if (!IsPaused()) return;
  ResetEvent(pauseRequestEvent_.get());
  ResetEvent(pausedEvent_.get());
  SetEvent(resumeEvent_.get());
}

void CWorkerThread::WaitForEnd(BOOL busyCursor) {
  // The worker cannot wait for its own end.
  if (!IsRunning() || IsWorkerThread()) return;
  CBusyCursor cursor(busyCursor);
  MSG message;
  PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);  // makes this thread's message queue
  WaitAnsweringSentMessages(1, &thread_->m_hThread);
  ReleaseThreadObject();
}

BOOL CWorkerThread::SetPriority(int priority) { return thread_ ? thread_->SetThreadPriority(priority) : FALSE; }

bool CWorkerThread::IsWorkerThread() const { return thread_ && thread_->m_nThreadID == GetCurrentThreadId(); }

void CWorkerThread::ReleaseThreadObject() {
  delete thread_;
  thread_ = nullptr;
}

UINT WorkerThreadProc(LPVOID parameter) {
  auto* worker = static_cast<CWorkerThread*>(parameter);
  for (;;) {
    if (worker->IsStopRequested()) break;
    if (worker->IsPauseRequested()) worker->PauseSelf();
    // A paused worker also wakes to stop.
    if (worker->IsStopRequested() || !worker->Run()) break;
  }
  return worker->OnExit();
}
