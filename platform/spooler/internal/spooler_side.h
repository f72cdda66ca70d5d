// The spooler-side library of a printer whose driver sends its output as
// job data: the module its printer data value "SPLUserModePrinterDriver"
// names, loaded for one job, which then takes that job's data instead of
// the spool file (winsplp.h, the DrvSpl hooks). Internal to the spooler.
#pragma once

#include <memory>

#include "platform/base/types.h"
#include "platform/spooler/winsplp.h"

namespace platform::spooler {

class SpoolerSideJob {
 public:
  // Loads the library `printer`'s data names and starts job `jobId` in it;
  // null when the printer names none, or it cannot be loaded or refuses the
  // job (the job then spools as any other). Takes no spooler lock, and must
  // be called without one: the library calls back into the spooler.
  static std::shared_ptr<SpoolerSideJob> Start(HANDLE printer, DWORD jobId);
  // Closes the library's job and unloads it.
  ~SpoolerSideJob();
  SpoolerSideJob(const SpoolerSideJob&) = delete;
  SpoolerSideJob& operator=(const SpoolerSideJob&) = delete;

  BOOL Write(LPVOID buffer, DWORD size, LPDWORD written) const;
  BOOL StartPage() const;
  BOOL EndPage() const;
  BOOL EndDoc() const;

 private:
  SpoolerSideJob() = default;
  HMODULE module_ = nullptr;
  HANDLE job_ = nullptr;
  PFN_DrvSplWritePrinter write_ = nullptr;
  PFN_DrvSplStartPage startPage_ = nullptr;
  PFN_DrvSplEndPage endPage_ = nullptr;
  PFN_DrvSplEndDoc endDoc_ = nullptr;
  PFN_DrvSplClose close_ = nullptr;
};

}  // namespace platform::spooler
