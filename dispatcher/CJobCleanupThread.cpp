// CJobCleanupThread: the clean-up after a print job.
#include "dispatcher/CJobCleanupThread.h"

#include <memory>
#include <new>

#include "platform/kernel/threads.h"
#include "support/system/files/TemporaryFonts.h"
#include "support/system/spooler/PrintJobWait.h"

// Waits for one print job, then removes its fonts, on a thread that owns itself. The constructor
// copies the printer name and the list handles, so the caller's array may go once
// CreateJobCleanupThread returns; the lists themselves are not duplicated.
CJobCleanupThread::CJobCleanupThread(LPCSTR printer, DWORD jobId, const HGLOBAL* fontLists, int count)
    : printer_(printer ? printer : ""), jobId_(jobId) {
  if (fontLists && count > 0) fontLists_.assign(fontLists, fontLists + count);
}

int CJobCleanupThread::Run() {
  WaitForPrintJob(printer_.c_str(), jobId_);
  for (HGLOBAL list : fontLists_) RemoveTemporaryFonts(list);
  fontLists_.clear();
  return 0;
}

void* WINAPI CreateJobCleanupThread(LPCSTR printer, DWORD jobId, const HGLOBAL* fontLists, int count) {
  std::unique_ptr<CJobCleanupThread> thread(new (std::nothrow) CJobCleanupThread(printer, jobId, fontLists, count));
  // If the start fails, unique_ptr deletes the object without touching the font lists.
  if (!thread || !thread->Start(1, THREAD_PRIORITY_IDLE)) return nullptr;
  // Running: the thread deletes itself when it ends.
  return thread.release();
}
