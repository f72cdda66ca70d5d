// Waiting until a print job is done, for clean-up that must not take away
// what the job still uses while the spooler prints it (its temporary fonts).
//
// The wait asks the spooler about one printer's queue through IPrintQueue;
// the spooler's side of it (OpenPrinter, GetPrinter level 2, GetJob level 2
// with their buffers grown as the calls ask) and WaitForPrintJob, which
// picks the form by Windows level, come with the spooler of this machine.
//
// A wait polls every kPrintJobPollInterval milliseconds, dispatching the
// calling thread's pending messages between polls (a WM_QUIT stays posted
// and does not end the wait), and gives up after `limit` milliseconds: a job
// that stays in the queue (paused, blocked, or behind other jobs) must not
// keep its waiter forever.
#pragma once

#include "platform/base/types.h"
#include "platform/spooler/winspool.h"

constexpr DWORD kPrintJobPollInterval = 250;
// How long a wait for a print job lasts at most: half an hour.
constexpr DWORD kPrintJobWaitLimit = 30 * 60 * 1000;

// One printer's queue as the spooler reports it.
class IPrintQueue {
 public:
  virtual ~IPrintQueue() = default;
  // The number of jobs in the queue; false when it cannot be had.
  [[nodiscard]] virtual bool GetJobCount(DWORD* count) = 0;
  // The job's status bits (JOB_STATUS_...); false when the job is gone or
  // its status cannot be had.
  [[nodiscard]] virtual bool GetJobStatus(DWORD jobId, DWORD* status) = 0;
};

// The Windows 9x form: until the queue is empty (a count that cannot be had
// ends the wait too).
void WaitForEmptyQueue(IPrintQueue& queue, DWORD limit = kPrintJobWaitLimit);
// Waits for a job of a printer of this machine (CSpoolerQueue): nothing for
// an empty name, job id 0 or a printer that does not open; on Windows 9x
// WaitForEmptyQueue, on NT WaitForJobPrinted.
void WaitForPrintJob(LPCTSTR printer, DWORD jobId, DWORD limit = kPrintJobWaitLimit);
// The NT form: until the job has been printed (its status has
// JOB_STATUS_PRINTED, whatever other bits it has), is deleted or being
// deleted, is in error, or is gone.
void WaitForJobPrinted(IPrintQueue& queue, DWORD jobId, DWORD limit = kPrintJobWaitLimit);
