// CSharedMemory: a named block of memory on the paging file, shared by the
// processes of the machine, guarded between processes by a named mutex and
// between this process's threads by a critical section; and the
// machine-wide counter (one DWORD in a 4-byte block) by which the
// dispatchers of all sessions count themselves.
//
// Names are kernel-object names: "Global\" or "Local\" in front, or neither
// for the caller's session (platform/kernel/named_object.h). The block and
// the mutex live while any process has them open, and go with the last
// handle, also when that process crashed.
//
// Errors. The failing system calls of Create, Open and WaitMutex are
// counted per process: the first is reported (kStrSystemCallFailed with the
// call's name and the system's text), every later one is quiet, and so is a
// failure while the count is not 0 when copying the name. GetCounter looks
// quietly: its failures neither show nor count, on the calling thread only.
//
// The counter. IncrementCounter, GetCounter and DecrementCounter keep the
// mutex only while they read or change the count, open the block only
// while they hold the mutex (its creator holds it until the block exists),
// and wait for it at most kCounterWaitLimit milliseconds, so that a process
// that hangs while it holds the mutex costs the others a count of -1, not
// their thread. A block named without a namespace takes its mutex's
// ("Global\" or "Local\"), so that both are one object for the same
// processes; a machine-wide count needs a "Global\" mutex.
//
// Mutex ownership. WaitMutex also takes a mutex whose owner ended without
// releasing it (WAIT_ABANDONED): the caller owns it then as after any other
// successful wait and releases it as usual.
//
// Threads. Lock and Unlock guard the view against this process's other
// threads; every other member is used by one thread at a time. An object
// holds the mutex, the mapping, the view and a copy of the name, and
// releases them in Close or its destructor.
#pragma once

#include "platform/base/clock.h"
#include "platform/base/types.h"
#include "platform/kernel/critical_section.h"
#include "support/base/MallocPtr.h"
#include "support/system/OwnedHandles.h"

class IProgressWindow;

// How long a counter operation waits for the counter's mutex.
constexpr DWORD kCounterWaitLimit = 30000;

class CSharedMemory {
 public:
  CSharedMemory();
  // Deletes the critical section, then Close.
  ~CSharedMemory();
  CSharedMemory(const CSharedMemory&) = delete;
  CSharedMemory& operator=(const CSharedMemory&) = delete;

  // Closes the mutex handle, unmaps the view, closes the mapping and frees
  // the name, each only when present.
  void Close();

  // Creates the block of `size` bytes (or opens it when it exists, keeping
  // its size) and maps all of it: 1 when new, 2 when it existed, 0 on
  // failure. A block the object held before is let go first.
  [[nodiscard]] int Create(LPCTSTR name, DWORD size);
  // Opens an existing block and maps all of it: 1, or 0 on failure.
  [[nodiscard]] int Open(LPCTSTR name);

  // Creates the named mutex (or opens it when it exists; the initial
  // ownership is then not granted): 1 new, 2 existed, 0 failure. Not
  // reported. A mutex the object held before is closed first.
  int CreateNamedMutex(LPCTSTR name, BOOL initialOwner);
  // Opens an existing named mutex (SYNCHRONIZE access) and keeps it: the
  // handle, null on failure (not reported).
  HANDLE OpenNamedMutex(LPCTSTR name);
  // Waits until the calling thread owns the mutex, dispatching the
  // thread's messages meanwhile (with `progress`, its window's, shown for
  // the wait): 1 when it is owned; 0 when `abort` (optional) is signalled
  // first, the pump says stop (a cancel, or WM_QUIT), `timeout`
  // milliseconds pass (ERROR_TIMEOUT), there is no mutex, or the wait fails
  // (reported).
  [[nodiscard]] int WaitMutex(IProgressWindow* progress = nullptr, HANDLE abort = nullptr, DWORD timeout = INFINITE);
  [[nodiscard]] BOOL ReleaseNamedMutex();

  void Lock();
  void Unlock();

  // The view's address, null when none; the second form also stores it in
  // *out.
  LPVOID GetView() const { return view_; }
  LPVOID GetViewInto(LPVOID* out) const;
  // The name Create or Open kept, null before either (and after Close).
  LPCTSTR GetName() const { return name_.get(); }

  // Counts this process in: the new count, -1 on failure. The first call
  // makes the mutex (kept for the object's life) and, when the mutex is new,
  // the block with the count 1: no process keeps the mutex, so none was
  // counted.
  int IncrementCounter(LPCTSTR block, LPCTSTR mutexName);
  // The count, -1 when it cannot be had (no mutex or block: nothing counted).
  int GetCounter(LPCTSTR block, LPCTSTR mutexName);
  // Counts this process out: the new count (the caller that sees 0 was the
  // last), -1 without a mutex or block. The count does not go below 0.
  int DecrementCounter();

  // Forgets the failures counted so far, as in a new process (for tests,
  // which share one process).
  static void ForgetCountedErrors();

 private:
  // Unmaps the view, closes the mapping and frees the name.
  void CloseBlock();
  [[nodiscard]] bool MapBlock();
  [[nodiscard]] bool KeepName(LPCTSTR name);
  DWORD* Count() const { return static_cast<DWORD*>(view_); }

  OwnedHandle mutex_;
  CRITICAL_SECTION lock_;
  MallocPtr<TCHAR> name_;
  OwnedHandle mapping_;
  LPVOID view_ = nullptr;
};
