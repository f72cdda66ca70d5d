// CJobQueue: the handlers of the jobs, and the calls that hand jobs to them.
#include "dispatcher/CJobQueue.h"

#include <algorithm>
#include <new>

#include "dispatcher/CHandler.h"
#include "dispatcher/CJob.h"
#include "dispatcher/DispatcherLog.h"
#include "dispatcher/HandlerCallback.h"
#include "platform/base/codepage.h"
#include "platform/user/messages.h"
#include "support/base/ProductInfo.h"
#include "support/system/ErrorReporter.h"

UINT DeleteHandlerMessage() {
  static const UINT message = RegisterWindowMessageA("VQM_WM_DELETEHANDLER");
  return message;
}

CHandler* CJobQueue::FindOrCreateHandler(CJob* job, bool forceNew) {
  if (!forceNew) {
    for (const auto& handler : handlers_) {
      if (lstrcmpiA(handler->GetPrinterName(), job->PrinterName.c_str()) == 0 &&
          lstrcmpiA(handler->GetLibraryName(), job->HandlerName.c_str()) == 0) {
        job->Handler = handler.get();
        return handler.get();
      }
    }
  }
  std::unique_ptr<CHandler> handler(new (std::nothrow) CHandler(job->PrinterName.c_str(), job->HandlerName.c_str()));
  if (!handler) {
    ShowInternalError(TEXT("could not create a CHandler"));
    return nullptr;
  }
  if (!handler->IsLoaded()) {
    LogDispatcherEventFmt("job %u: handler library %s not loaded", job->JobId, job->HandlerName.c_str());
    return nullptr;
  }
  KeepLibraryLoaded(*handler);
  // A library without CreateHandlerA gives a handler with handle 0.
  (void)handler->CreateHandler(HandlerCallback, HANDLER_MODE_VIEWER, nullptr, nullptr);
  job->Handler = handler.get();
  handlers_.push_back(std::move(handler));
  return job->Handler;
}

int CJobQueue::StartJobInHandler(CJob* job, bool forceNew) {
  CHandler* handler = FindOrCreateHandler(job, forceNew);
  if (!handler) return 0;
  int result = HANDLER_DONE, deleteHandler = 0;
  handler->CallEntry(handler->onStartDocA_, job, &result, &deleteHandler);
  if (deleteHandler) DeleteHandlerObject(handler);
  DestroyIdleDoomedHandlers();
  ForgetDeletedHandler(job);
  return result;
}

int CJobQueue::EndJobInHandler(CJob* job, int callNow) {
  if (!callNow) return 0;
  return EndJobRenewing(job, 0);
}

int CJobQueue::EndJobRenewing(CJob* job, int renewals) {
  CHandler* handler = job->Handler ? job->Handler : FindOrCreateHandler(job, false);
  if (!handler) {
    // Dropped from the queue; its spool file stays where it is.
    LogDispatcherEventFmt("job %u dropped without a handler; its file stays: %s", job->JobId, job->FileName.c_str());
    return 1;
  }
  int result = HANDLER_DONE, deleteHandler = 1;
  handler->CallEntry(handler->onEndDocA_, job, &result, &deleteHandler);
  if (deleteHandler) DeleteHandlerObject(handler);
  DestroyIdleDoomedHandlers();
  ForgetDeletedHandler(job);
  if (result != HANDLER_NEWHANDLER) return result;
  if (renewals >= kMaxHandlerRenewals) {
    LogDispatcherEventFmt("job %u dropped: its handlers kept asking for a new one; its file stays: %s", job->JobId,
                          job->FileName.c_str());
    return 1;
  }
  if (!StartJobInHandler(job, true)) return 0;
  return EndJobRenewing(job, renewals + 1);
}

int CJobQueue::AbortJobInHandler(CJob* job) {
  CHandler* handler = job->Handler;
  if (!handler) return 1;
  int result = HANDLER_DONE, deleteHandler = 1;
  handler->CallEntry(handler->onAbortDocA_, job, &result, &deleteHandler);
  // An open window, or jobs the handler still holds, outlive the abort of
  // another job.
  if (deleteHandler && !handler->IsActive()) DeleteHandlerObject(handler);
  DestroyIdleDoomedHandlers();
  ForgetDeletedHandler(job);
  return result;
}

void CJobQueue::DeleteHandlerObject(CHandler* handler) {
  auto listed = std::find_if(handlers_.begin(), handlers_.end(), [&](const auto& h) { return h.get() == handler; });
  if (listed == handlers_.end()) return;  // already deleted (perhaps waiting for its call to return)
  doomed_.push_back(std::move(*listed));
  handlers_.erase(listed);
  UnbindJobs(handler);
  DestroyIdleDoomedHandlers();
}

void CJobQueue::ForgetDeletedHandler(CJob* job) const {
  // The job was out of the lists while its handler was deleted.
  const bool listed =
      std::any_of(handlers_.begin(), handlers_.end(), [&](const auto& h) { return h.get() == job->Handler; });
  if (!listed) job->Handler = nullptr;
}

void CJobQueue::UnbindJobs(const CHandler* handler) {
  for (auto* list : {&active_, &pending_}) {
    for (const auto& job : *list) {
      if (job->Handler == handler) job->Handler = nullptr;
    }
  }
}

void CJobQueue::DestroyIdleDoomedHandlers() {
  // Destroying a handler calls into its library, which may post or re-enter:
  // take each out of the list first.
  for (size_t i = 0; i < doomed_.size();) {
    if (doomed_[i]->InCall()) {
      ++i;
      continue;
    }
    std::unique_ptr<CHandler> handler = std::move(doomed_[i]);
    doomed_.erase(doomed_.begin() + static_cast<std::ptrdiff_t>(i));
    handler.reset();
    i = 0;
  }
  if (handlers_.empty() && doomed_.empty()) ReleaseLibraryLater();
}

void CJobQueue::KeepLibraryLoaded(const CHandler& handler) {
  if (window_) KillTimer(window_, kHandlerLibraryTimer);
  // By the module's full path: one more load of the module the handler
  // holds, found no other way.
  if (!library_.GetHandle() && handler.GetPath()) (void)library_.Load(handler.GetPath(), true);
}

void CJobQueue::ReleaseLibraryLater() {
  if (!library_.GetHandle()) return;
  if (window_ && SetTimer(window_, kHandlerLibraryTimer, kHandlerLibraryKeep, nullptr)) return;
  library_.Free();
}

void CJobQueue::OnHandlerLibraryTimer() {
  if (window_) KillTimer(window_, kHandlerLibraryTimer);
  if (handlers_.empty() && doomed_.empty()) library_.Free();
}

LRESULT CJobQueue::OnDeleteHandlerMessage(WPARAM handle) {
  for (const auto& handler : handlers_) {
    if (reinterpret_cast<WPARAM>(handler->GetHandlerHandle()) == handle) {
      DeleteHandlerObject(handler.get());
      break;
    }
  }
  return 1;
}

bool CJobQueue::AnyHandlerActive() {
  for (const auto& handler : handlers_) {
    if (handler->IsActive()) return true;
  }
  // A deleted handler whose call has not returned yet may still show its
  // window.
  return !doomed_.empty();
}

int CallDispatcherStartup(int machineHousekeeping, int userHousekeeping, int isDispatcher) {
  CHandler startup(nullptr, ProductInfo.HandlerLibrary);
  if (!startup.IsLoaded() || !startup.onDispatcherStartup_) return 1;
  return startup.onDispatcherStartup_(HandlerCallback, machineHousekeeping, userHousekeeping, isDispatcher);
}
