// CWinThread, AfxBeginThread and AfxEndThread.
#include "platform/mfc/cwinthread.h"

#include <new>

#include "platform/base/error.h"
#include "platform/kernel/handles.h"

namespace {

// Set by ThreadEntry while the procedure runs and cleared before the object may be deleted, so
// AfxGetThread then gives null on that thread rather than a dangling pointer.
thread_local CWinThread* currentThread = nullptr;

DWORD WINAPI ThreadEntry(LPVOID parameter) {
  CWinThread* thread = static_cast<CWinThread*>(parameter);
  currentThread = thread;
  const UINT exitCode = thread->m_pfnThreadProc(thread->m_pThreadParams);
  currentThread = nullptr;
  // May free the object, which is why the exit code is held in a local.
  thread->Delete();
  return exitCode;
}

}  // namespace

CWinThread::CWinThread(AFX_THREADPROC procedure, LPVOID parameter)
    : m_pfnThreadProc(procedure), m_pThreadParams(parameter) {}

CWinThread::~CWinThread() {
  if (m_hThread) CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD createFlags, UINT stackSize, LPSECURITY_ATTRIBUTES attributes) {
  // Nothing here resets m_hThread when the thread ends, so one object starts at most one thread.
  if (m_hThread || !m_pfnThreadProc || (createFlags & ~static_cast<DWORD>(CREATE_SUSPENDED)) != 0)
    return platform::Fail(ERROR_INVALID_PARAMETER);
  // Suspended until the handle and id are stored, which the thread may read.
  DWORD id = 0;
  HANDLE handle = ::CreateThread(attributes, stackSize, ThreadEntry, this, CREATE_SUSPENDED, &id);
  if (!handle) return FALSE;
  m_hThread = handle;
  m_nThreadID = id;
  // Once resumed, the thread may finish and delete this object, so no member is touched after this
  // call.
  if (!(createFlags & CREATE_SUSPENDED)) ::ResumeThread(handle);
  return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

DWORD CWinThread::SuspendThread() { return ::SuspendThread(m_hThread); }

int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

BOOL CWinThread::SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }

void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC procedure, LPVOID parameter, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES attributes) {
  CWinThread* thread = new (std::nothrow) CWinThread(procedure, parameter);
  if (!thread) {
    platform::Fail(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Forcing CREATE_SUSPENDED keeps the thread from running, and so from deleting the object, until
  // the priority is set.
  if (!thread->CreateThread(createFlags | CREATE_SUSPENDED, stackSize, attributes)) {
    // No thread was made, so ThreadEntry will not delete the object; it is freed here whatever
    // m_bAutoDelete says.
    delete thread;
    return nullptr;
  }
  // As in MFC, a priority the system refuses leaves the thread at normal
  // priority rather than not starting it.
  thread->SetThreadPriority(priority);
  if (!(createFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

void AfxEndThread(UINT exitCode, BOOL deleteThread) {
  CWinThread* thread = currentThread;
  currentThread = nullptr;
  // ExitThread does not return to ThreadEntry, so the Delete there is not reached as well. With
  // `deleteThread` FALSE the object stays, even an auto-deleting one.
  if (thread && deleteThread) thread->Delete();
  ExitThread(exitCode);
}

CWinThread* AfxGetThread() { return currentThread; }
