// CJobQueue: the records of the protocol and the pending jobs.
#include "dispatcher/CJobQueue.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/base/clock.h"

#include "dispatcher/CHandler.h"
#include "dispatcher/CJob.h"
#include "dispatcher/DispatcherLog.h"
#include "dispatcher/HandlerCallback.h"
#include "dispatcher/JobRecords.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/protocol/DispatcherClient.h"
#include "support/protocol/VqStartDoc.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/CTempFileList.h"
#include "support/system/spooler/CSpoolerQueue.h"

CJobQueue::CJobQueue() = default;

CJobQueue::~CJobQueue() {
  if (window_) SetHandlerCallbackWindow(nullptr);
  active_.clear();
  pending_.clear();
  // Newest first, as they were created last.
  while (!handlers_.empty()) handlers_.pop_back();
  doomed_.clear();
  library_.Free();
}

void CJobQueue::SetWindow(HWND window) {
  // Without the window its timer is gone: the library goes with the last
  // handler from now on.
  if (!window && handlers_.empty() && doomed_.empty()) library_.Free();
  window_ = window;
  SetHandlerCallbackWindow(window);
}

LRESULT CJobQueue::OnCopyData(const COPYDATASTRUCT* data) {
  if (!data) return 0;
  const ULONG_PTR code = data->dwData;
  if (code != DISPCMD_STARTDOC && code != DISPCMD_ENDDOC && code != DISPCMD_ABORTDOC) return 0;
  // A change of the settings since the last job applies to this one.
  settings_.Refresh();
  const std::span<const BYTE> record(static_cast<const BYTE*>(data->lpData), data->lpData ? data->cbData : 0);
  if (code == DISPCMD_STARTDOC) return OnStartRecord(record);
  if (code == DISPCMD_ENDDOC) return OnEndRecord(record);
  return OnAbortRequest(record);
}

LRESULT CJobQueue::OnStartRecord(std::span<const BYTE> record) {
  StartRecordFields fields;
  if (LPCSTR refused = ReadStartRecord(record, &fields)) {
    LogDispatcherEventFmt("record refused: %s", refused);
    return 0;
  }
  if (fields.Version != VqStartDoc::kVersion || fields.DriverVersion != VqStartDoc::kDriverVersion) {
    ShowMessageById(kStrDriverVersionMismatch, {ProductInfo.AppTitle});
    return 0;
  }
  std::unique_ptr<CJob> job(new (std::nothrow) CJob);
  if (!job) {
    ShowInternalError(TEXT("could not allocate a CJob"));
    return 0;
  }
  job->JobId = fields.JobId;
  job->JobType = fields.JobType;
  job->ProductCode = fields.ProductCode;
  job->ShowDlg = fields.ShowDlg;
  job->ReadWrite = 1;
  job->DeleteFile = 1;
  job->DocName = std::move(fields.DocName);
  job->PrinterName = std::move(fields.PrinterName);
  job->HandlerName = std::move(fields.HandlerName);
  job->StartTick = GetTickCount();
  (void)EndAbandonedJobs();
  if (active_.size() >= kMaxActiveJobs) {
    std::unique_ptr<CJob> oldest = std::move(active_.front());
    active_.pop_front();
    EndAsAborted(std::move(oldest), "too many jobs started and not ended");
  }
  if (!StartJob(job.get())) return 0;
  active_.push_back(std::move(job));
  return 1;
}

LRESULT CJobQueue::OnEndRecord(std::span<const BYTE> record) {
  EndRecordFields fields;
  if (LPCSTR refused = ReadEndRecord(record, &fields)) {
    // The job stays active: a stray record cannot end another sender's job.
    LogDispatcherEventFmt("record refused: %s", refused);
    return 0;
  }
  std::unique_ptr<CJob> job = TakeActiveJob(fields.JobId);
  if (!job) return 1;
  job->ReadWrite = fields.ReadWrite;
  job->DeleteFile = fields.DeleteFile;
  job->FileName = std::move(fields.FileName);
  // The handler is called from the timer, so that the sender is free at once.
  if (EndJob(job.get(), 0)) return 1;
  AppendPending(std::move(job));
  SetPendingTimer();
  return 1;
}

LRESULT CJobQueue::OnAbortRequest(std::span<const BYTE> record) {
  DWORD jobId = 0;
  if (LPCSTR refused = ReadAbortRequest(record, &jobId)) {
    LogDispatcherEventFmt("record refused: %s", refused);
    return 0;
  }
  // Out of the list before the call, which may re-enter the queue.
  if (std::unique_ptr<CJob> job = TakeActiveJob(jobId)) (void)AbortJob(job.get());
  return 1;
}

std::unique_ptr<CJob> CJobQueue::TakeActiveJob(DWORD jobId) {
  auto found = std::find_if(active_.begin(), active_.end(), [&](const auto& job) { return job->JobId == jobId; });
  if (found == active_.end()) return nullptr;
  std::unique_ptr<CJob> job = std::move(*found);
  active_.erase(found);
  return job;
}

void CJobQueue::AppendPending(std::unique_ptr<CJob> job) {
  ListAsLeftover(*job);
  pending_.push_back(std::move(job));
}

void CJobQueue::ListAsLeftover(CJob& job) {
  if (job.FileName.empty()) return;
  CTempFileList list;
  // The position keeps the jobs' order when a later start recovers them.
  const DWORD position = ++leftoverPosition_ & 0xFFFF;
  if (list.Add(job.FileName.c_str(), position, job.ReadWrite != 0, job.DeleteFile != 0)) {
    job.LeftoverEntry = position | (job.ReadWrite ? CTempFileList::kTempFileFlag : 0) |
                        (job.DeleteFile ? CTempFileList::kTempFileDelete : 0);
  }
}

void CJobQueue::UnlistLeftover(const CJob& job) {
  if (job.FileName.empty() || !job.LeftoverEntry) return;
  CTempFileList list;
  // A handler that keeps the file may have listed it under the same name
  // with its own word: that entry is the handler's.
  if (list.GetDword(job.FileName.c_str(), 0) == job.LeftoverEntry) (void)list.Remove(job.FileName.c_str(), false);
}

void CJobQueue::EndAsAborted(std::unique_ptr<CJob> job, LPCSTR why) {
  LogDispatcherEventFmt("job %lu of \"%.200s\" ended as aborted: %s", static_cast<unsigned long>(job->JobId),
                        job->PrinterName.c_str(), why);
  (void)AbortJob(job.get());
}

int CJobQueue::EndAbandonedJobs(bool now) {
  const DWORD tick = GetTickCount();
  if (!now && senderChecked_ && tick - lastSenderCheck_ < kSenderCheckInterval) return 0;
  senderChecked_ = true;
  lastSenderCheck_ = tick;
  std::vector<const CJob*> gone;
  for (const auto& job : active_) {
    if (tick - job->StartTick < kSenderGrace) continue;
    CSpoolerQueue queue(job->PrinterName.c_str());
    DWORD status = 0;
    if (!queue.GetJobStatus(job->JobId, &status)) gone.push_back(job.get());
  }
  // Out of the list one at a time before each call, which may re-enter the
  // queue (and end a job of the list itself).
  int ended = 0;
  for (const CJob* abandoned : gone) {
    // (A job made meanwhile in the place of one that ended is another.)
    auto found = std::find_if(active_.begin(), active_.end(), [&](const auto& job) {
      return job.get() == abandoned && tick - job->StartTick >= kSenderGrace;
    });
    if (found == active_.end()) continue;
    std::unique_ptr<CJob> job = std::move(*found);
    active_.erase(found);
    EndAsAborted(std::move(job), "its sender is gone");
    ++ended;
  }
  return ended;
}

void CJobQueue::SetPendingTimer() {
  if (window_) SetTimer(window_, kPendingJobsTimer, 0, nullptr);
}

void CJobQueue::OnPendingTimer() {
  if (window_) KillTimer(window_, kPendingJobsTimer);
  ProcessPendingJobs();
}

void CJobQueue::ProcessPendingJobs() {
  (void)EndAbandonedJobs();
  // The head is read again after every call: a call may have changed the
  // list (its window's loop handles further records and timers).
  while (!pending_.empty()) {
    std::unique_ptr<CJob> job = std::move(pending_.front());
    pending_.pop_front();
    if (!EndJob(job.get(), 1)) {
      AppendPending(std::move(job));
      break;
    }
    UnlistLeftover(*job);
  }
  if (!pending_.empty()) SetPendingTimer();
}

int CJobQueue::StartJob(CJob* job) {
  if (job->HandlerName.empty()) return 0;
  return StartJobInHandler(job, false);
}

int CJobQueue::EndJob(CJob* job, int callNow) {
  if (job->HandlerName.empty()) return 1;
  return EndJobInHandler(job, callNow);
}

int CJobQueue::AbortJob(CJob* job) {
  if (job->HandlerName.empty() || !job->Handler) return 1;
  return AbortJobInHandler(job);
}
