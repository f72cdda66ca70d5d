// CHandler: the dispatcher's handler object.
#include "dispatcher/CHandler.h"

#include "dispatcher/CJob.h"

void CHandler::CallEntry(JobEntry entry, CJob* job, int* result, int* deleteHandler) {
  if (!entry) return;
  // A record of its own for each call, so that a nested call of another job
  // cannot change this one's.
  VqJob record;
  job->FillVqJob(&record);
  ++callDepth_;
  entry(GetHandlerHandle(), &record, result, deleteHandler);
  --callDepth_;
  job->TakeBackFrom(record);
}

int CHandler::IsActive() {
  if (!isHandlerActive_) return 0;
  ++callDepth_;
  const int active = isHandlerActive_(GetHandlerHandle());
  --callDepth_;
  return active;
}
