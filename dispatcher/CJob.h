// CJob: one print job known to the dispatcher, from its start record (or
// from a file the dispatcher opens itself) until its handler has taken it.
//
// A job is a heap object owned by the job list that holds it (the queue's
// active or pending list), or by the code that has just taken it out of
// one. It refers to the handler it is bound to without owning it. Strings
// are 8-bit, in the ANSI code page, kept whole; the job record a handler
// receives (VqJob) cuts them to its fields. Main thread only.
#pragma once

#include <string>

#include "platform/base/types.h"
#include "support/protocol/HandlerPlugin.h"

class CHandler;

class CJob {
 public:
  // A job without a record: id 0, job type 0, this product's code and
  // ShowDlg 1; its owner fills the rest.
  CJob();
  CJob(const CJob&) = delete;
  CJob& operator=(const CJob&) = delete;

  // The record for one handler call: zero-filled, then the job's fields
  // with the strings cut to their fields (never in half of a double-byte
  // character).
  void FillVqJob(VqJob* record) const;
  // Keeps what a handler call left in ShowDlg and HandlerData.
  void TakeBackFrom(const VqJob& record);

  DWORD JobId = 0;
  WORD JobType = 0;
  WORD ProductCode = 0;
  DWORD ShowDlg = SHOWDLG_VIEW;
  DWORD ReadWrite = 0;
  DWORD DeleteFile = 0;
  DWORD HandlerData = 0;
  std::string DocName;
  std::string PrinterName;
  std::string HandlerName;
  std::string FileName;  // empty until the job has ended
  CHandler* Handler = nullptr;
  DWORD StartTick = 0;  // GetTickCount when its start record came
  // The word of its entry in the user's TempFiles list while it waits; 0:
  // not listed.
  DWORD LeftoverEntry = 0;
};
