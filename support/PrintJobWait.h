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

#ifndef JOB_STATUS_ERROR
#define JOB_STATUS_PAUSED 0x00000001
#define JOB_STATUS_ERROR 0x00000002
#define JOB_STATUS_DELETING 0x00000004
#define JOB_STATUS_SPOOLING 0x00000008
#define JOB_STATUS_PRINTING 0x00000010
#define JOB_STATUS_OFFLINE 0x00000020
#define JOB_STATUS_PAPEROUT 0x00000040
#define JOB_STATUS_PRINTED 0x00000080
#define JOB_STATUS_DELETED 0x00000100
#endif

constexpr DWORD kPrintJobPollInterval = 250;
// How long a wait for a print job lasts at most: half an hour.
constexpr DWORD kPrintJobWaitLimit = 30 * 60 * 1000;

// One printer's queue as the spooler reports it.
class IPrintQueue {
 public:
  virtual ~IPrintQueue() = default;
  // The number of jobs in the queue; false when it cannot be had.
  virtual bool GetJobCount(DWORD* count) = 0;
  // The job's status bits (JOB_STATUS_...); false when the job is gone or
  // its status cannot be had.
  virtual bool GetJobStatus(DWORD jobId, DWORD* status) = 0;
};

// The Windows 9x form: until the queue is empty (a count that cannot be had
// ends the wait too).
void WaitForEmptyQueue(IPrintQueue& queue, DWORD limit = kPrintJobWaitLimit);
// The NT form: until the job has been printed (its status has
// JOB_STATUS_PRINTED, whatever other bits it has), is deleted or being
// deleted, is in error, or is gone.
void WaitForJobPrinted(IPrintQueue& queue, DWORD jobId, DWORD limit = kPrintJobWaitLimit);
