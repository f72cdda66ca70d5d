// CSpoolerQueue: one printer's queue as the spooler of this machine reports
// it, for the waits of PrintJobWait.h. Each query starts without a buffer
// and grows it to the size the spooler asks for (GetPrinter level 2 for the
// job count, GetJob level 2 for a job's status); any other failure, a job
// that no longer exists among them, makes the query fail.
//
// Owns its printer handle (opened for use). One thread at a time.
#pragma once

#include "platform/base/types.h"
#include "support/system/spooler/PrintJobWait.h"

class CSpoolerQueue : public IPrintQueue {
 public:
  explicit CSpoolerQueue(LPCTSTR printer);
  ~CSpoolerQueue() override;
  CSpoolerQueue(const CSpoolerQueue&) = delete;
  CSpoolerQueue& operator=(const CSpoolerQueue&) = delete;

  // Whether the printer opened.
  [[nodiscard]] bool IsOpen() const { return printer_ != nullptr; }
  [[nodiscard]] bool GetJobCount(DWORD* count) override;
  [[nodiscard]] bool GetJobStatus(DWORD jobId, DWORD* status) override;

 private:
  HANDLE printer_ = nullptr;
};
