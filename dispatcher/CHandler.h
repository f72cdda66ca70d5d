// CHandler: the dispatcher's handler object, a handler library loaded for
// one printer (CHandlerDll), through which the job queue calls the library
// for the start, end and abort of each job.
//
// A handler knows whether one of its calls is in progress: a call may run a
// modal window whose message loop re-enters the dispatcher, and a handler
// must not be destroyed under a call of its own (the job queue defers such
// a deletion until the call has returned). Main thread only.
#pragma once

#include "dispatcher/CHandlerDll.h"

class CJob;

class CHandler : public CHandlerDll {
 public:
  using CHandlerDll::CHandlerDll;

  // OnStartDocA, OnEndDocA and OnAbortDocA share this type.
  using JobEntry = decltype(&::OnEndDocA);

  // Calls `entry` (null: nothing, the results stay as preset) with the
  // handler's handle, a job record built from `job` and the two results,
  // then keeps what the call left in the record's ShowDlg and HandlerData.
  void CallEntry(JobEntry entry, CJob* job, int* result, int* deleteHandler);
  // Whether a call of this handler is in progress further up the stack.
  [[nodiscard]] bool InCall() const { return callDepth_ > 0; }
  // IsHandlerActive of the library; 0 (idle) when it does not export it.
  int IsActive();

 private:
  int callDepth_ = 0;
};
