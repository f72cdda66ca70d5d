// CWorkerThread: the base of every background thread of the system. It owns
// the thread (a CWinThread), the events through which its owner stops,
// pauses and resumes it, the loop that calls the subclass's work step, and
// an embedded CSharedMemory through which a worker can publish its state to
// other processes.
//
// States: Idle (no thread), Running, Pause requested (the worker pauses at
// its next loop check), Paused, Stopping (it leaves its loop at the next
// check) and Ended. Run returning 0 ends the loop without a request.
//
// Pausing. The worker pauses on its own thread: it signals "paused" and
// sleeps until its owner resumes or stops it. Resume wakes it through an
// event of its own, so a Resume that comes between "paused" and the sleep
// is not lost; and a paused worker wakes for a stop request, so stopping or
// destroying a paused worker ends it instead of waiting forever.
//
// Ownership. A worker started without autoDelete is stopped and destroyed
// by its owner (the destructor stops it first; a subclass whose Run or
// OnExit uses its own members stops it in its own destructor, which runs
// before the base's). A worker started with
// autoDelete deletes itself in OnExit: its owner must not touch the object
// once its loop may have ended (it neither stops nor waits for it).
//
// Threads. Start, Stop, Pause, Resume, WaitForEnd, IsRunning, IsPaused and
// SetPriority are called on the owner's thread; the worker's thread calls
// IsStopRequested and IsPauseRequested inside long work steps (the events
// are manual-reset: a request stays visible until Start or Resume resets
// it), and may call Pause on itself. LockShared guards the shared block.
// While the owner waits for the worker (Stop, Pause, WaitForEnd) it answers
// the messages sent to its windows, so a worker may send to them.
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/threads.h"
#include "support/system/CSharedMemory.h"
#include "support/system/OwnedHandles.h"

class CWinThread;

class CWorkerThread {
 public:
  // Creates the events (not signalled); no thread yet.
  CWorkerThread();
  // Stop without busy cursor, then releases the thread object, the events
  // and the shared block.
  virtual ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // One work step on the worker's thread; non-zero to be called again. The
  // base returns 1.
  virtual int Run();
  // Called once on the worker's thread when the loop ends; its result is the
  // thread's exit code. The base deletes an autoDelete worker and ends the
  // thread (it does not return then); otherwise it returns 0.
  virtual UINT OnExit();

  // Starts the thread with `priority` (a THREAD_PRIORITY_ value): 1 when
  // running, also when it already was (no second thread); 0 when the events
  // could not be made or the thread could not be created (not reported).
  // Clears the stop and pause requests of an earlier run.
  int Start(int autoDelete, int priority);
  // 1 while the thread has not ended; an ended thread's object is released.
  int IsRunning();
  // Running and paused.
  int IsPaused();
  int IsStopRequested();
  int IsPauseRequested();

  // Asks the worker to stop and waits until it has (a paused worker wakes
  // for it). `busyCursor`: the hourglass while waiting.
  void Stop(BOOL busyCursor);
  // On the owner's thread: asks the worker to pause and waits until it has
  // paused or ended; nothing when not running or already paused. On the
  // worker's own thread: pauses until resumed or stopped.
  void Pause(BOOL busyCursor);
  // Lets a paused worker go on; nothing when it is not paused.
  void Resume();
  // Waits until the thread has ended and releases its object.
  void WaitForEnd(BOOL busyCursor);
  // SetThreadPriority of the running thread; FALSE without one.
  [[nodiscard]] BOOL SetPriority(int priority);

  // The embedded shared block.
  [[nodiscard]] int CreateSharedMemory(LPCTSTR name, DWORD size) { return shared_.Create(name, size); }
  void LockShared() { shared_.Lock(); }
  void UnlockShared() { shared_.Unlock(); }
  LPVOID GetSharedView() const { return shared_.GetView(); }
  LPVOID GetSharedViewInto(LPVOID* out) const { return shared_.GetViewInto(out); }
  LPCTSTR GetSharedName() const { return shared_.GetName(); }

 protected:
  friend UINT WorkerThreadProc(LPVOID worker);

  CWinThread* thread_ = nullptr;
  OwnedHandle stopEvent_;
  OwnedHandle pauseRequestEvent_;
  OwnedHandle pausedEvent_;
  // Auto-reset: one Resume lets one pause end, however late the worker
  // comes to sleep.
  OwnedHandle resumeEvent_;
  int autoDelete_ = 1;
  CSharedMemory shared_;

 private:
  [[nodiscard]] bool IsWorkerThread() const;
  void PauseSelf();
  void ReleaseThreadObject();
};

// The worker's thread procedure: the loop of stop check, pause check and
// Run, then OnExit.
UINT WorkerThreadProc(LPVOID worker);
