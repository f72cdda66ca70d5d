// The hooks through which the spooler hands a job's data to the
// spooler-side library: the driver handle they pass around is the job's
// CUserModeJob.
#include "driver/interface/SpoolerHooks.h"

#include <new>

#include "driver/interface/CUserModeJob.h"
#include "support/system/ErrorReporter.h"

namespace {

// Turns the spooler's calls into calls on one heap-allocated CUserModeJob, whose address is the
// driver handle returned at start. Buffers go to Write, EndDoc ends the job before cleaning up,
// and Abort only cleans up. The object lives until DrvSplClose deletes it.
CUserModeJob* JobOf(HANDLE driver) { return static_cast<CUserModeJob*>(driver); }

}  // namespace

extern "C" {

HANDLE DrvSplStartDoc(HANDLE printer, DWORD jobId) {
  auto* job = new (std::nothrow) CUserModeJob();
  if (job == nullptr) {
    ShowInternalError(u"could not create CUserModeJob");
    return nullptr;
  }
  job->Init(printer, jobId);
  return job;
}

BOOL DrvSplWritePrinter(HANDLE driver, LPVOID buffer, DWORD count, LPDWORD written) {
  DWORD taken = 0;
  if (driver == nullptr || (buffer == nullptr && count != 0)) return FALSE;
  const bool ok = JobOf(driver)->Write(buffer, count, &taken);
  // Stored on failure too, so the caller learns the count Write reported.
  if (written != nullptr) *written = taken;
  if (ok) return TRUE;
  (void)JobOf(driver)->Cleanup();
  // The job is cleaned up but not deleted, so the handle stays valid for the close.
  return FALSE;
}

BOOL DrvSplStartPage(HANDLE driver) {
  if (driver == nullptr) return FALSE;
  JobOf(driver)->StartPage();
  return TRUE;
}

BOOL DrvSplEndPage(HANDLE driver) { return driver != nullptr ? TRUE : FALSE; }

BOOL DrvSplEndDoc(HANDLE driver) {
  if (driver == nullptr) return FALSE;
  JobOf(driver)->EndJob();
  return JobOf(driver)->Cleanup() ? TRUE : FALSE;
}

BOOL DrvSplAbort(HANDLE driver) {
  if (driver == nullptr) return FALSE;
  return JobOf(driver)->Cleanup() ? TRUE : FALSE;
}

BOOL DrvSplClose(HANDLE driver) {
  // Deleting null does nothing, so a null handle needs no test.
  delete JobOf(driver);
  return TRUE;
}

}  // extern "C"
