// The polls of the waits for print jobs.
#include "support/system/spooler/PrintJobWait.h"

#include "platform/base/clock.h"
#include "support/base/ProductInfo.h"
#include "support/system/MessagePump.h"
#include "support/system/spooler/CSpoolerQueue.h"

namespace {

// States after which the job will not print (any more).
constexpr DWORD kJobDone = JOB_STATUS_PRINTED | JOB_STATUS_DELETED | JOB_STATUS_DELETING | JOB_STATUS_ERROR;

// Dispatches the thread's messages and pauses before the next poll; false
// once the wait has lasted `limit` milliseconds (tick differences stay right
// across the tick count's wrap).
bool NextPoll(DWORD start, DWORD limit) {
  DispatchPendingMessages(nullptr, 0, 0);
  Sleep(kPrintJobPollInterval);
  return GetTickCount() - start < limit;
}

}  // namespace

void WaitForEmptyQueue(IPrintQueue& queue, DWORD limit) {
  const DWORD start = GetTickCount();
  DWORD count = 0;
  while (queue.GetJobCount(&count) && count > 0 && NextPoll(start, limit)) {
  }
}

void WaitForJobPrinted(IPrintQueue& queue, DWORD jobId, DWORD limit) {
  const DWORD start = GetTickCount();
  DWORD status = 0;
  while (queue.GetJobStatus(jobId, &status) && (status & kJobDone) == 0 && NextPoll(start, limit)) {
  }
}

void WaitForPrintJob(LPCTSTR printer, DWORD jobId, DWORD limit) {
  if (!printer || !*printer || jobId == 0) return;
  CSpoolerQueue queue(printer);
  if (!queue.IsOpen()) return;
  if (ProductInfo.Win9xLevel != 0) {
    WaitForEmptyQueue(queue, limit);
  } else {
    WaitForJobPrinted(queue, jobId, limit);
  }
}
