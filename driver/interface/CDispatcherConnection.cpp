/*
 * Carries one print job's conversation with the dispatcher: find a window or pipe, announce the
 * job, ask for texts, then finish or cancel. StartJob comes first, because it makes the connection
 * and, once the job is accepted, stores the id that EndJob and AbortJob send. A nonzero jobId_
 * therefore means that the dispatcher still has to be told how the job ended. Ending a job closes
 * the pipe but keeps window_.
 */
#include "driver/interface/CDispatcherConnection.h"

#include <utility>

#include "platform/kernel/handles.h"
#include "support/base/ProductInfo.h"
#include "support/gdi/printer/DevModeValues.h"
#include "support/protocol/DispatcherClient.h"
#include "support/protocol/VqEndDoc.h"
#include "support/protocol/VqStartDoc.h"
#include "support/system/CTerminalServices.h"
#include "support/system/files/FileOperations.h"
#include "support/system/files/JobFilePaths.h"
#include "support/system/paper/Xdm.h"

CDispatcherConnection::~CDispatcherConnection() { ClosePipe(); }

// The source is left with job id 0, so a later AbortJob on it sends nothing and the moved job goes
// on undisturbed.
CDispatcherConnection::CDispatcherConnection(CDispatcherConnection&& other) noexcept
    : window_(std::exchange(other.window_, nullptr)),
      pipe_(std::move(other.pipe_)),
      jobId_(std::exchange(other.jobId_, 0)) {}

CDispatcherConnection& CDispatcherConnection::operator=(CDispatcherConnection&& other) noexcept {
  if (this != &other) {
    window_ = std::exchange(other.window_, nullptr);
    pipe_ = std::move(other.pipe_);
    jobId_ = std::exchange(other.jobId_, 0);
  }
  return *this;
}

void CDispatcherConnection::ClosePipe() { pipe_.reset(); }

int CDispatcherConnection::Connect(bool mayStart) {
  if (window_ != nullptr || pipe_) return 1;
  CTerminalServices terminalServices;
  if (terminalServices.IsLoaded() && terminalServices.GetSessionId() != static_cast<DWORD>(-1)) {
    // A window of another session cannot be reached; only the pipe names the session.
    FindDispatcher(nullptr, ProductInfo.PipeName, kTerminalServerPipeWait, nullptr, pipe_.put());
    // The spooler's process of these systems could not answer a message box.
    if (ProductInfo.NtLevel == 1 || ProductInfo.NtLevel == 2) MutableProductInfo().Silent = 1;
  } else {
    // LocateDispatcher fills plain handles; the pipe goes straight into pipe_, which owns it from
    // then on, while the window is only referred to.
    HWND window = nullptr;
    HANDLE pipe = nullptr;
    LocateDispatcher(0, &window, &pipe);
    window_ = window;
    pipe_.reset(pipe);
  }
  if (window_ != nullptr || pipe_) return 1;
  if (!mayStart || !StartDispatcher(nullptr, nullptr)) return 0;
  // The second attempt passes false, so the recursion ends after one start: if the dispatcher
  // still cannot be found, the inner call returns 0.
  return Connect(false);
}

int CDispatcherConnection::Send(DWORD code, const void* payload, DWORD size, DWORD* reply) {
  return SendToDispatcher(code, payload, size, reply, window_, window_ != nullptr ? nullptr : pipe_.get());
}

int CDispatcherConnection::StartJob(HANDLE printer, bool inSpoolerContext, LPCWSTR printerName, const DEVMODEW* devMode,
                                    DWORD jobId, LPCWSTR docName) {
  // A spooler context turns into mayStart false, so there the job fails if no dispatcher is
  // already running.
  if (!Connect(!inSpoolerContext)) return 0;
  WCHAR hive[kHiveNameSize] = {};
  // This has to follow Connect, since the question needs an open pipe. With only a window held the
  // hive stays empty, and the DEVMODE is then merged with a null hive name.
  if (inSpoolerContext) GetUserHiveName(hive);
  XDM xdm;
  BuildMergedDevMode(printer, hive[0] != 0 ? hive : nullptr, printerName, devMode, xdm);
  VqStartDoc* record = VqStartDoc::Allocate();
  if (record == nullptr) return 0;
  record->JobId = jobId;
  record->JobType = kPrintJobType;
  record->ProductCode = static_cast<WORD>(ProductInfo.ProductCode);
  record->ShowDlg = xdm.priv.ShowDlg;
  record->SetDocNameW(docName != nullptr ? docName : u"");
  record->SetPrinterNameW(printerName != nullptr ? printerName : u"");
  record->SetHandlerNameW(ProductInfo.HandlerLibrary != nullptr ? ProductInfo.HandlerLibrary : u"");
  DWORD reply = 0;
  const int sent = Send(DISPCMD_STARTDOC, record, record->GetSize(), &reply);
  VqStartDoc::Free(record);
  // Delivery alone is not enough: a reply other than 1 is a refusal. jobId_ stays unset then, so a
  // later AbortJob does not cancel a job that was never accepted.
  if (sent != kDispatchDone || reply != 1) return 0;
  jobId_ = jobId;
  return 1;
}

int CDispatcherConnection::GetUserHiveName(LPWSTR buffer) {
  buffer[0] = 0;
  // The buffer is emptied again on failure, so that nothing a failed request left in it is taken
  // for a name.
  if (!pipe_ || !SendPipeTextRequest(pipe_.get(), DISPCMD_GETUSERHIVE, buffer, kHiveNameSize)) buffer[0] = 0;
  return static_cast<int>(std::char_traits<char16_t>::length(buffer));
}

int CDispatcherConnection::GetOutputFileName(LPWSTR buffer) {
  buffer[0] = 0;
  if (!pipe_ || !SendPipeTextRequest(pipe_.get(), DISPCMD_GETOUTPUTFILE, buffer, kFileNameSize)) buffer[0] = 0;
  // The job is written into the file named here, which is truncated, and
  // deleted when the document fails: only a name the dispatcher itself
  // would take back as a job file is used, whoever answered.
  if (buffer[0] != 0 && !IsNormalJobFilePath(buffer)) buffer[0] = 0;
  if (buffer[0] == 0 && !CreateTempFile(buffer)) buffer[0] = 0;
  return static_cast<int>(std::char_traits<char16_t>::length(buffer));
}

// A failed allocation and a failed delivery both fall through to AbortJob, so after either result
// jobId_ is 0 and a further AbortJob does nothing.
int CDispatcherConnection::EndJob(LPCWSTR fileName) {
  VqEndDoc* record = VqEndDoc::Allocate();
  if (record != nullptr) {
    record->JobId = jobId_;
    record->ReadWrite = 1;
    record->DeleteFile = 1;
    record->SetFileNameW(fileName);
    const int sent = Send(DISPCMD_ENDDOC, record, record->GetSize(), nullptr);
    VqEndDoc::Free(record);
    if (sent == kDispatchDone) {
      jobId_ = 0;
      ClosePipe();
      return 1;
    }
  }
  AbortJob();
  return 0;
}

void CDispatcherConnection::AbortJob() {
  if (jobId_ == 0) return;
  // The id is the whole payload of the abort. The result is ignored, because the job is forgotten
  // and the pipe closed either way.
  const DWORD jobId = jobId_;
  (void)Send(DISPCMD_ABORTDOC, &jobId, sizeof jobId, nullptr);
  jobId_ = 0;
  ClosePipe();
}
