// CJobCleanupThread: the clean-up after a print job whose spool files
// installed temporary fonts: on a thread of idle priority it waits until
// the job has printed (WaitForPrintJob: at once for an empty printer name
// or job id 0), then removes the fonts of each font list it was given
// (RemoveTemporaryFonts, which also frees the list) and ends, deleting
// itself.
//
// Handler libraries start it through the dispatcher's callback
// (kHandlerCallbackCleanupFactory). The thread touches only its own copies
// and never calls back into the dispatcher.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"
#include "support/protocol/HandlerPlugin.h"
#include "support/system/CWorkerThread.h"

class CJobCleanupThread : public CWorkerThread {
 public:
  CJobCleanupThread(LPCSTR printer, DWORD jobId, const HGLOBAL* fontLists, int count);

  // The wait and the removal; 0, so that the loop ends after one step.
  int Run() override;

 private:
  std::string printer_;
  DWORD jobId_;
  std::vector<HGLOBAL> fontLists_;
};

// A CreateJobCleanupProc: the started thread (owned by itself), or null when
// it could not be made or started (the lists then stay the caller's).
void* WINAPI CreateJobCleanupThread(LPCSTR printer, DWORD jobId, const HGLOBAL* fontLists, int count);
