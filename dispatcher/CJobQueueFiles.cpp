// CJobQueue: files named on the dispatcher's command line, or left behind
// by an earlier session, turned into jobs here or handed to the dispatcher
// that already runs.
#include "dispatcher/CJobQueue.h"

#include <new>

#include "dispatcher/CJob.h"
#include "dispatcher/DispatcherLog.h"
#include "dispatcher/JobRecords.h"
#include "platform/kernel/files.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/PathText.h"
#include "support/gdi/printer/ProductPrinters.h"
#include "support/protocol/DispatcherClient.h"
#include "support/protocol/VqEndDoc.h"
#include "support/protocol/VqStartDoc.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/JobFilePaths.h"
#include "support/system/files/UserFolders.h"

namespace {

// Forwarded files are numbered from here: a spooler's job ids are small,
// and a forwarded file's end record must not end a print job of the same
// number that is active in the receiving dispatcher.
constexpr DWORD kForwardedJobIdBase = 0x80000000;

// The product's own printer when it is installed, else the first printer
// that uses the product's driver; false when there is none.
bool ChooseProductPrinter(char (&printer)[MAX_PATH]) {
  if (IsProductPrinter(ProductInfo.PrinterName)) {
    CopyStringBounded(printer, MAX_PATH, ProductInfo.PrinterName);
    return true;
  }
  return GetProductPrinterName(0, printer) > 0;
}

// The file a forwarded job names: the file itself when the receiver may take
// it as it is (IsNormalJobFilePath), else a copy made in the jobs folder,
// which the receiver is to delete after use. False when no copy could be
// made.
bool FileForForwarding(LPCSTR full, char (&out)[MAX_PATH], DWORD* deleteFile) {
  *deleteFile = 0;
  if (IsNormalJobFilePath(full)) {
    CopyStringBounded(out, MAX_PATH, full);
    return true;
  }
  char folder[MAX_PATH] = {};
  if (!GetJobsDir(folder) || !GetTempFileNameA(folder, "VQX", 0, out)) return false;
  if (!CopyFileA(full, out, FALSE)) {
    (void)DeleteFileA(out);
    return false;
  }
  *deleteFile = 1;
  return true;
}

// A job of this process for `path`, or null (reported).
std::unique_ptr<CJob> MakeLocalJob(DWORD number, LPCSTR printer, LPCSTR path) {
  char full[MAX_PATH] = {};
  if (!GetFullPath(path, full, MAX_PATH)) {
    LogDispatcherEventFmt("file not opened, its path is too long: %s", path);
    return nullptr;
  }
  std::unique_ptr<CJob> job(new (std::nothrow) CJob);
  if (!job) {
    ShowInternalError(TEXT("could not allocate a CJob"));
    return nullptr;
  }
  job->JobId = number;
  job->JobType = 1;
  job->ShowDlg = SHOWDLG_VIEW;
  job->ReadWrite = 1;
  job->DeleteFile = 0;
  job->PrinterName = printer;
  job->HandlerName = ProductInfo.HandlerLibrary;
  job->FileName = full;
  return job;
}

// A job for a file named on the command line. The handler takes job files
// only from the jobs folder, so a file from elsewhere is shown as a copy made
// there, which the handler deletes after use; the file itself is left as it
// is. Null (logged) when no copy could be made.
std::unique_ptr<CJob> MakeCommandLineJob(DWORD number, LPCSTR printer, LPCSTR typed) {
  char full[MAX_PATH] = {};
  char file[MAX_PATH] = {};
  DWORD deleteFile = 0;
  if (!GetFullPath(typed, full, MAX_PATH) || !FileForForwarding(full, file, &deleteFile)) {
    LogDispatcherEventFmt("file not opened: %s", typed);
    return nullptr;
  }
  std::unique_ptr<CJob> job = MakeLocalJob(number, printer, file);
  if (job) {
    job->DeleteFile = deleteFile;
  } else if (deleteFile) {
    (void)DeleteFileA(file);
  }
  return job;
}

void ForwardFile(DWORD jobId, LPCSTR typed, LPCSTR printer, HWND window) {
  char full[MAX_PATH] = {};
  char file[MAX_PATH] = {};
  DWORD deleteFile = 0;
  if (!GetFullPath(typed, full, MAX_PATH) || !FileForForwarding(full, file, &deleteFile)) {
    LogDispatcherEventFmt("file not handed over: %s", typed);
    return;
  }
  VqStartDoc* start = VqStartDoc::Allocate();
  if (!start) return;
  start->JobId = jobId;
  start->JobType = 1;
  start->ProductCode = static_cast<WORD>(ProductInfo.ProductCode);
  start->ShowDlg = SHOWDLG_VIEW;
  start->SetDocName(typed);
  start->SetPrinterName(printer);
  start->SetHandlerName(ProductInfo.HandlerLibrary);
  DWORD reply = 0;
  const int sent = SendToDispatcher(DISPCMD_STARTDOC, start, start->GetSize(), &reply, window, nullptr);
  VqStartDoc::Free(start);
  if (sent != kDispatchDone || reply != 1) {
    if (deleteFile) (void)DeleteFileA(file);
    return;
  }
  VqEndDoc* end = VqEndDoc::Allocate();
  if (!end) return;
  end->JobId = jobId;
  end->ReadWrite = 1;
  end->DeleteFile = deleteFile;
  end->SetFileName(file);
  (void)SendToDispatcher(DISPCMD_ENDDOC, end, end->GetSize(), &reply, window, nullptr);
  VqEndDoc::Free(end);
}

}  // namespace

int CJobQueue::OpenFilesAsJobs(const std::vector<std::string>& files, const std::vector<LeftoverEntry>& leftovers) {
  if (files.empty() && leftovers.empty()) return 0;
  char printer[MAX_PATH] = {};
  if (!ChooseProductPrinter(printer)) return 0;
  DWORD number = 0;
  int queued = 0;
  auto queue = [&](std::unique_ptr<CJob> job) {
    if (!job) return;
    if (!StartJob(job.get())) return;
    ++queued;
    (void)EndJob(job.get(), 0);
    AppendPending(std::move(job));
  };
  for (const std::string& file : files) queue(MakeCommandLineJob(++number, printer, file.c_str()));
  for (const LeftoverEntry& entry : leftovers) {
    std::unique_ptr<CJob> job = MakeLocalJob(++number, printer, entry.Path.c_str());
    if (job) {
      job->ReadWrite = (entry.Flags >> 16) & 1;
      job->DeleteFile = (entry.Flags & 0x20000) >> 16;
    }
    queue(std::move(job));
  }
  if (queued) SetPendingTimer();
  return queued;
}

void ForwardFilesToDispatcher(const std::vector<std::string>& files, HWND window) {
  char printer[MAX_PATH] = {};
  if (files.empty() || !ChooseProductPrinter(printer)) return;
  for (size_t i = 0; i < files.size(); ++i) {
    ForwardFile(kForwardedJobIdBase + static_cast<DWORD>(i) + 1, files[i].c_str(), printer, window);
  }
}
