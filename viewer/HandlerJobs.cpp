#include "viewer/HandlerJobs.h"

#include <cstring>

#include "support/system/CDll.h"
#include "support/system/ErrorReporter.h"
#include "support/system/SystemServices.h"
#include "support/system/files/FileOperations.h"
#include "support/system/files/FileQueries.h"
#include "support/system/files/JobFilePaths.h"
#include "support/system/settings/CPrinterSettingsKey.h"
#include "support/system/settings/CUserSettingsKey.h"
#include "viewer/CPdfPropSheet.h"
#include "viewer/MapiMail.h"
#include "viewer/OutputFiles.h"
#include "viewer/SpoolFileDeletion.h"

namespace {

constexpr char kCollectJobs[] = "CollectJobs";
constexpr char kOutputFile[] = "OutputFile";
constexpr char kOutputFilePerm[] = "OutputFilePerm";

// The job's own copy of its strings, each cut at its field's end: the
// record comes from another process and need not be terminated.
template <size_t N>
void CopyField(const char (&field)[N], char (&out)[N]) {
  const void* end = std::memchr(field, '\0', N);
  const size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - field) : N - 1;
  std::memcpy(out, field, length);
  out[length] = '\0';
}

// The job with every string terminated.
VqJob Terminated(const VqJob& job) {
  VqJob copy = job;
  CopyField(job.DocName, copy.DocName);
  CopyField(job.PrinterName, copy.PrinterName);
  CopyField(job.FileName, copy.FileName);
  return copy;
}

void DeleteJobFile(const VqJob& job) {
  if (job.DeleteFile) (void)DeleteSpoolFile(job.FileName);
}

// The configured output: OutputFile while it names a file that may be
// written, else OutputFilePerm; empty when neither is set.
void ReadConfiguredOutput(CUserSettingsKey& user, char (&out)[MAX_PATH]) {
  out[0] = '\0';
  char once[MAX_PATH] = "";
  if (user.GetStringInto(kOutputFile, once, MAX_PATH, false) > 0 && IsFileWritable(once)) {
    std::strcpy(out, once);
    return;
  }
  (void)user.GetStringInto(kOutputFilePerm, out, MAX_PATH, false);
}

// Converts every collected job into one PDF file and acts on the action of
// the job of this call. (The printer's key is only ever opened, never made:
// a printer name comes from another process's record, and each new one
// would stay in the registry for good.)
void ConvertDirectly(CPdfPropSheet& sheet, const VqJob& job, DWORD action) {
  CVqJobArray& jobs = sheet.CollectedJobs();
  CUserSettingsKey user(1);
  char configured[MAX_PATH];
  ReadConfiguredOutput(user, configured);
  char output[MAX_PATH];
  const bool converted = ResolveOutputFile(configured, jobs[0].DocName, output) && sheet.ConvertCollectedJobs(output);
  if (!converted && output[0] == '\0') {
    // No path at all: the spool files marked for deletion go all the same.
    for (int i = 0; i < jobs.GetSize(); ++i) DeleteJobFile(jobs[i]);
  }
  // Converted (or given up): a later job must not convert these again.
  jobs.RemoveAll();

  (void)user.DeleteValue(kOutputFile);
  CPrinterSettingsKey printer(job.PrinterName, CPrinterSettingsKey::kOpenExistingForWrite);
  if (printer.HasValue(kCollectJobs)) (void)printer.SetDword(kCollectJobs, 0);

  if (!converted) return;
  if (action == SHOWDLG_OPEN) (void)ShellOpenFile(output, nullptr);
  if (action == SHOWDLG_MAIL) (void)SendFileByMail(output, nullptr);
}

// Actions 2 to 4, the job collected: true when the handler is to wait for
// more jobs (the printer's CollectJobs, 2 or more, is counted down).
bool KeepsCollecting(const VqJob& job) {
  CPrinterSettingsKey printer(job.PrinterName, CPrinterSettingsKey::kOpenExistingForWrite);
  const auto toCollect = static_cast<int>(printer.GetDword(kCollectJobs, 0));
  if (toCollect < 2) return false;
  (void)printer.SetDword(kCollectJobs, static_cast<DWORD>(toCollect - 1));
  return true;
}

// Actions 0 and 1: the delete flag.
int ViewJob(CPdfPropSheet& sheet, const VqJob& job) {
  if (!sheet.AddJobFile(job.FileName, job.DeleteFile ? 1 : 0)) {
    DeleteJobFile(job);
    return 1;
  }
  if (sheet.GetSafeHwnd() != nullptr) return 0;
  (void)sheet.DoModal();
  return 1;
}

}  // namespace

void EndDocInSheet(CPdfPropSheet& sheet, const VqJob& record, int* result, int* deleteHandler) {
  if (sheet.GetBusy() != 0) {
    *result = HANDLER_BUSY;
    *deleteHandler = 0;
    return;
  }
  *result = HANDLER_DONE;
  *deleteHandler = 1;
  // Held for the window's rich-edit controls while the call runs; the
  // system may not have it, which is no error.
  const CDll richEdit("riched32.dll", true);

  const VqJob job = Terminated(record);
  const DWORD action = job.ShowDlg & SHOWDLG_ACTION_MASK;
  if (!IsJobFilePath(job.FileName)) {
    ShowInternalError("job file outside the jobs folder");
  } else if (action <= SHOWDLG_VIEW) {
    *deleteHandler = ViewJob(sheet, job);
  } else if (action <= SHOWDLG_SAVE) {
    // A job that cannot be collected keeps its spool file for the
    // recovery of leftover jobs.
    if (!sheet.CollectedJobs().Add(job))
      ShowInternalError("could not grow CVqJobArray");
    else if (KeepsCollecting(job))
      *deleteHandler = 0;
    else
      ConvertDirectly(sheet, job, action);
  } else {
    DeleteJobFile(job);
  }
  // The handler lives on while its window is open, and while it holds
  // collected jobs (a viewed job may have come between them).
  if (sheet.GetSafeHwnd() != nullptr || sheet.CollectedJobs().GetSize() != 0) *deleteHandler = 0;
}

int SheetActivity(CPdfPropSheet& sheet) { return sheet.GetSafeHwnd() != nullptr ? 1 : sheet.CollectedJobs().GetSize(); }
