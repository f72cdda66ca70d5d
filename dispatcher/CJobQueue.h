// CJobQueue: the dispatcher's job queue and its handlers. It receives the
// protocol's records (start, end and abort of a job) from the dispatcher
// window, keeps the jobs that have started (active) and those that have
// ended and wait for their handler (pending), and hands each job to the
// handler of its printer and handler library, one call at a time.
//
// Records (OnCopyData, the window's WM_COPYDATA; see JobRecords.h for what
// is refused as malformed, with reply 0 and a line in the dispatcher's
// log):
// - start (DISPCMD_STARTDOC): a start record of another version shows
//   kStrDriverVersionMismatch; otherwise the job is started in its handler
//   (OnStartDocA) and becomes active when the handler takes it. Reply 1
//   when active, else 0.
// - end (DISPCMD_ENDDOC): the first active job of that id takes the spool
//   file and moves to the pending list, and timer 0 of the window is set
//   with 0 ms; the handler is never called from inside the record's
//   message. An unknown id is ignored. Reply 1.
// - abort (DISPCMD_ABORTDOC): the first active job of that id is aborted in
//   its handler (OnAbortDocA) and destroyed. Reply 1.
// - any other code: reply 0, nothing done.
//
// Active jobs whose sender is gone (EndAbandonedJobs): a job's start record
// names the spooler's print job (its id, on its printer); once the spooler
// no longer has that print job, and the job has been active for
// kSenderGrace milliseconds (a start and end sent one right after the other,
// as for the files of a command line, name no print job), its sender can
// never end it: it ends as aborted (OnAbortDocA, logged), and no file is
// touched (a job file its sender left stays on disk for the recovery of
// leftover jobs). The check runs on each start record and each walk of the
// pending jobs, at most every kSenderCheckInterval milliseconds; the
// application may run it from a timer of its own as well. At most
// kMaxActiveJobs jobs are active: a start record beyond that ends the
// oldest as aborted first (logged), so that start records that are never
// ended cannot grow the queue without bound.
//
// Pending jobs wait with their file in the user's TempFiles list
// (CTempFileList: its position, read-write and delete flags) until their
// handler has taken them (the entry then goes, unless the handler wrote its
// own entry for the file meanwhile), so that the jobs of a dispatcher that
// dies are recovered at the next start.
// Pending jobs (ProcessPendingJobs, on timer 0 and when the dispatcher is
// idle) are handed to their handler's OnEndDocA from the head of the list;
// the first job the handler refuses (HANDLER_BUSY) moves to the tail, the
// walk stops and timer 0 is set again, so that it is retried. A handler
// that answers HANDLER_NEWHANDLER gets the job given to a fresh handler, at
// most kMaxHandlerRenewals times in a row. A job whose handler library
// cannot be loaded is dropped at its end (logged); its spool file stays in
// the jobs folder. The queue never deletes a spool file.
//
// Handlers: one per printer name and handler library (both compared without
// regard to case), created at the first job that needs it. A handler is
// deleted when a call asks for it, when its library asks through the
// callback (message DeleteHandlerMessage()), or with the queue; jobs bound
// to it forget it and find a handler again at their next call. Two rules
// guard a handler that is busy:
// - a handler whose call is in progress further up the stack (its window
//   runs a modal loop that re-entered the dispatcher) is taken out of the
//   list at once but destroyed only when that call has returned;
// - an abort does not delete a handler that reports itself active
//   (IsHandlerActive: its window is open or it holds jobs it has still to
//   finish), whatever the abort call answered.
//
// The handler library: each handler holds a load of its own, and the queue
// holds one more from the first handler on, so that the jobs of a burst,
// each of which ends with its handler deleted, do not load and free the
// library (its start-up and shut-down) once a job. The queue lets go of its
// load kHandlerLibraryKeep milliseconds after the last handler went (window
// timer kHandlerLibraryTimer; at once without a window), so that a library
// installed anew, or settings its start-up reads, apply from the next burst.
//
// Re-entry: a handler call may dispatch further records and timer messages
// to the window; a job is always taken out of its list before its handler
// is called, and the pending walk reads the head again after each call.
//
// Ownership: the queue owns its jobs and handlers; the destructor destroys
// the jobs without handler calls (their spool files stay on disk), then the
// handlers (DeleteHandler, PreUnload, the library freed). Main thread only.
#pragma once

#include <list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dispatcher/CompatibilitySettingsWatch.h"
#include "platform/base/types.h"
#include "platform/user/window.h"
#include "support/protocol/HandlerPlugin.h"
#include "support/system/CDll.h"

class CHandler;
class CJob;

// The id of the window timer that asks for the pending jobs to be handled.
constexpr UINT_PTR kPendingJobsTimer = 0;
// The window timer after which the queue lets go of its load of the handler
// library, and its time in milliseconds.
constexpr UINT_PTR kHandlerLibraryTimer = 3;
constexpr UINT kHandlerLibraryKeep = 10000;
// How many fresh handlers one end of a job may ask for in a row.
constexpr int kMaxHandlerRenewals = 4;
// How many jobs may be active at once, and how long an active job's print
// job may be missing from the spooler before the job counts as abandoned
// (checked at most every kSenderCheckInterval), in milliseconds.
constexpr size_t kMaxActiveJobs = 64;
constexpr DWORD kSenderGrace = 30000;
constexpr DWORD kSenderCheckInterval = 5000;

// A job file left behind by an earlier session: its path and the viewer's
// flag word (0x10000 the file may be written, 0x20000 it is to be deleted
// after use).
struct LeftoverEntry {
  std::string Path;
  DWORD Flags = 0;
};

class CJobQueue {
 public:
  CJobQueue();
  ~CJobQueue();
  CJobQueue(const CJobQueue&) = delete;
  CJobQueue& operator=(const CJobQueue&) = delete;

  // The dispatcher's main window: its timer 0 and the target of the handler
  // callback's deletion requests (null: none).
  void SetWindow(HWND window);

  // The window's messages.
  LRESULT OnCopyData(const COPYDATASTRUCT* data);
  // Timer 0: kills it, then ProcessPendingJobs.
  void OnPendingTimer();
  // Timer kHandlerLibraryTimer: kills it; frees the queue's load of the
  // handler library when no handler is left.
  void OnHandlerLibraryTimer();
  // The registered message "VQM_WM_DELETEHANDLER" (DeleteHandlerMessage()):
  // deletes the first handler whose handle is `handle`; none: nothing.
  // Result 1.
  LRESULT OnDeleteHandlerMessage(WPARAM handle);

  // Queue operations.
  // OnStartDocA of the job's handler: its result, 0 when no handler could
  // be bound (or the job has no handler library).
  int StartJob(CJob* job);
  // callNow 0: 0 (the job is to wait in the pending list); else the end
  // call's result (non-zero: the handler took the job). 1 at once for a job
  // without handler library.
  int EndJob(CJob* job, int callNow);
  // OnAbortDocA of the job's handler; 1 without one.
  int AbortJob(CJob* job);
  void ProcessPendingJobs();
  // Ends as aborted every active job whose sender is gone (see above); at
  // most once every kSenderCheckInterval unless `now` is set. The number
  // ended.
  int EndAbandonedJobs(bool now = false);
  // Command-line files and leftover files of this process as local jobs of
  // the product's printer, numbered from 1 over both, pending at once;
  // timer 0 set when any was queued. The number queued; 0 without a printer
  // of the product.
  int OpenFilesAsJobs(const std::vector<std::string>& files, const std::vector<LeftoverEntry>& leftovers);

  // Handlers.
  CHandler* FindOrCreateHandler(CJob* job, bool forceNew);
  int StartJobInHandler(CJob* job, bool forceNew);
  int EndJobInHandler(CJob* job, int callNow);
  int AbortJobInHandler(CJob* job);
  void DeleteHandlerObject(CHandler* handler);
  // Whether IsHandlerActive of any handler answers non-zero, or a deleted
  // handler waits for its call to return.
  [[nodiscard]] bool AnyHandlerActive();

  // What tests and the application look at.
  const std::list<std::unique_ptr<CJob>>& ActiveJobs() const { return active_; }
  const std::list<std::unique_ptr<CJob>>& PendingJobs() const { return pending_; }
  const std::list<std::unique_ptr<CHandler>>& Handlers() const { return handlers_; }
  // Whether the queue holds its own load of the handler library.
  [[nodiscard]] bool HoldsHandlerLibrary() const { return library_.GetHandle() != nullptr; }

 private:
  LRESULT OnStartRecord(std::span<const BYTE> record);
  LRESULT OnEndRecord(std::span<const BYTE> record);
  LRESULT OnAbortRequest(std::span<const BYTE> record);
  std::unique_ptr<CJob> TakeActiveJob(DWORD jobId);
  // Aborts a job taken out of the active list, with a line in the log.
  void EndAsAborted(std::unique_ptr<CJob> job, LPCSTR why);
  void AppendPending(std::unique_ptr<CJob> job);
  // A pending job's file in the user's TempFiles list while it waits, so
  // that a dispatcher that dies before its handler took the job leaves it
  // for the recovery of leftover jobs at the next start.
  void ListAsLeftover(CJob& job);
  void UnlistLeftover(const CJob& job);
  void SetPendingTimer();
  int EndJobRenewing(CJob* job, int renewals);
  void UnbindJobs(const CHandler* handler);
  // Unbinds a job from a handler that is no longer listed.
  void ForgetDeletedHandler(CJob* job) const;
  // Destroys the handlers taken out of the list whose calls have returned.
  void DestroyIdleDoomedHandlers();
  // The queue's own load of a freshly loaded handler's library.
  void KeepLibraryLoaded(const CHandler& handler);
  // Once the last handler is gone: the queue's load is freed after a while.
  void ReleaseLibraryLater();

  HWND window_ = nullptr;
  CCompatibilitySettingsWatch settings_;
  // Declared before the handlers: freed after them.
  CDll library_;
  std::list<std::unique_ptr<CJob>> active_;
  std::list<std::unique_ptr<CJob>> pending_;
  std::list<std::unique_ptr<CHandler>> handlers_;
  // Deleted while a call of theirs was in progress.
  std::vector<std::unique_ptr<CHandler>> doomed_;
  DWORD lastSenderCheck_ = 0;
  bool senderChecked_ = false;
  DWORD leftoverPosition_ = 0;
};

// The registered message by which handler libraries ask for a handler's
// deletion ("VQM_WM_DELETEHANDLER").
UINT DeleteHandlerMessage();

// Sends start and end records for `files` (paths as typed) to the running
// dispatcher's `window`, for the product's printer; see the .cpp for the
// job ids. Nothing without a printer of the product.
void ForwardFilesToDispatcher(const std::vector<std::string>& files, HWND window);

// The dispatcher's start-up call to the product's handler library
// (OnDispatcherStartup): its answer, 1 when the library or the entry point
// is missing.
int CallDispatcherStartup(int machineHousekeeping, int userHousekeeping, int isDispatcher);
