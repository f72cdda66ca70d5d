// CWinThread and AfxBeginThread: a worker thread as the MFC-shaped code
// starts and ends it, on CreateThread (platform/kernel/threads.h).
//
// AfxBeginThread makes a CWinThread on the heap and a thread that runs
// procedure(parameter). The thread is always created suspended, so that its
// handle, id and priority are in place before it runs; it then starts at
// once unless CREATE_SUSPENDED was asked for, in which case ResumeThread
// starts it. When the procedure returns (or the thread calls AfxEndThread)
// the object is deleted if m_bAutoDelete is set, which it is unless the
// caller clears it before the thread can end (start suspended to be sure):
// an auto-deleting object must not be touched once its thread may have
// ended. A kept object is deleted by its owner, which closes the handle.
//
// Only worker threads: there is no message loop of the object's own
// (InitInstance, Run). A CWinThread is used from the thread that made it and
// from its own thread; its members are not locked.
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/threads.h"

typedef UINT (*AFX_THREADPROC)(LPVOID parameter);

class CWinThread {
 public:
  CWinThread(AFX_THREADPROC procedure, LPVOID parameter);
  // Closes the thread handle (the thread itself runs on).
  virtual ~CWinThread();
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;

  // Makes the thread; `createFlags` 0 or CREATE_SUSPENDED, `stackSize` 0 for
  // the default. FALSE (with the last error set, no handle) on failure or
  // when the object has a thread already.
  BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES attributes = nullptr);
  DWORD ResumeThread();
  // Only the object's own thread can suspend itself (threads.h).
  DWORD SuspendThread();
  int GetThreadPriority();
  BOOL SetThreadPriority(int priority);
  operator HANDLE() const { return m_hThread; }

  // Deletes the object when m_bAutoDelete is set; called when the thread
  // ends.
  virtual void Delete();

  BOOL m_bAutoDelete = TRUE;
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  AFX_THREADPROC m_pfnThreadProc;
  LPVOID m_pThreadParams;
};

// The running object, null on failure (the last error set). `priority` is a
// THREAD_PRIORITY_ value (one the system refuses leaves the thread at normal
// priority, as in MFC); `createFlags` 0 or CREATE_SUSPENDED.
CWinThread* AfxBeginThread(AFX_THREADPROC procedure, LPVOID parameter, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0, LPSECURITY_ATTRIBUTES attributes = nullptr);
// Ends the calling thread with `exitCode`, unwinding its stack; its
// CWinThread is deleted first when `deleteThread` is set and the object
// deletes itself (m_bAutoDelete).
[[noreturn]] void AfxEndThread(UINT exitCode, BOOL deleteThread = TRUE);
// The CWinThread of the calling thread, null for a thread not started by one.
CWinThread* AfxGetThread();
