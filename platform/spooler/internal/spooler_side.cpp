/*
 * Passes a print job to a driver's own user-mode module instead of handling its data here. Start
 * finds the module through the printer's data, loads it and opens the job in it; the page, write
 * and end calls then forward to the module's entry points with the job handle it returned. The
 * object owns both the module and that handle until it is destroyed.
 */
#include "platform/spooler/internal/spooler_side.h"

#include "platform/base/error.h"
#include "platform/kernel/module.h"
#include "platform/registry/registry.h"
#include "platform/spooler/winspool.h"

namespace platform::spooler {

std::shared_ptr<SpoolerSideJob> SpoolerSideJob::Start(HANDLE printer, DWORD jobId) {
  WCHAR value[] = u"SPLUserModePrinterDriver";
  WCHAR library[MAX_PATH] = {};
  DWORD type = 0, needed = 0;
  // One character less than the zeroed buffer is offered, so the name stays terminated even if the
  // stored string is not.
  if (GetPrinterDataW(printer, value, &type, reinterpret_cast<LPBYTE>(library), sizeof library - sizeof(WCHAR),
                      &needed) != ERROR_SUCCESS ||
      type != REG_SZ || library[0] == 0) {
    return nullptr;
  }
  // From here on an early return destroys the object, which unloads the module.
  std::shared_ptr<SpoolerSideJob> job(new SpoolerSideJob());
  job->module_ = LoadLibraryW(library);
  if (job->module_ == nullptr) return nullptr;
  auto start = reinterpret_cast<PFN_DrvSplStartDoc>(GetProcAddress(job->module_, "DrvSplStartDoc"));
  job->write_ = reinterpret_cast<PFN_DrvSplWritePrinter>(GetProcAddress(job->module_, "DrvSplWritePrinter"));
  job->startPage_ = reinterpret_cast<PFN_DrvSplStartPage>(GetProcAddress(job->module_, "DrvSplStartPage"));
  job->endPage_ = reinterpret_cast<PFN_DrvSplEndPage>(GetProcAddress(job->module_, "DrvSplEndPage"));
  job->endDoc_ = reinterpret_cast<PFN_DrvSplEndDoc>(GetProcAddress(job->module_, "DrvSplEndDoc"));
  job->close_ = reinterpret_cast<PFN_DrvSplClose>(GetProcAddress(job->module_, "DrvSplClose"));
  // Only these three entry points are required; a missing page or end call counts as success.
  if (start == nullptr || job->write_ == nullptr || job->close_ == nullptr) return nullptr;
  job->job_ = start(printer, jobId);
  if (job->job_ == nullptr) return nullptr;
  return job;
}

SpoolerSideJob::~SpoolerSideJob() {
  // close_ points into the module, so it must run before the module is freed.
  if (job_ != nullptr) (void)close_(job_);
  if (module_ != nullptr) (void)FreeLibrary(module_);
}

BOOL SpoolerSideJob::Write(LPVOID buffer, DWORD size, LPDWORD written) const {
  return write_(job_, buffer, size, written);
}
BOOL SpoolerSideJob::StartPage() const { return startPage_ != nullptr ? startPage_(job_) : TRUE; }
BOOL SpoolerSideJob::EndPage() const { return endPage_ != nullptr ? endPage_(job_) : TRUE; }
BOOL SpoolerSideJob::EndDoc() const { return endDoc_ != nullptr ? endDoc_(job_) : TRUE; }

}  // namespace platform::spooler
