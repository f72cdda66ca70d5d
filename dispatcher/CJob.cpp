// CJob: one print job known to the dispatcher.
#include "dispatcher/CJob.h"

#include <cstring>

#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"

// Moves a job's data to and from the fixed-size record a handler sees. FillVqJob writes the whole
// record before a call; TakeBackFrom reads two fields afterwards, so a handler's changes to the
// others are dropped.
CJob::CJob() : ProductCode(static_cast<WORD>(ProductInfo.ProductCode)) {}

void CJob::FillVqJob(VqJob* record) const {
  // CHandler::CallEntry passes an uninitialised record, so this keeps stray stack bytes from the
  // handler.
  std::memset(record, 0, sizeof *record);
  record->Version = VqJob::kVersion;
  record->JobId = JobId;
  record->JobType = JobType;
  record->ProductCode = ProductCode;
  record->ShowDlg = ShowDlg;
  record->ReadWrite = ReadWrite;
  record->DeleteFile = DeleteFile;
  record->HandlerData = HandlerData;
  CopyStringBounded(record->DocName, VqJob::kDocNameSize, DocName.c_str());
  CopyStringBounded(record->PrinterName, VqJob::kNameSize, PrinterName.c_str());
  CopyStringBounded(record->FileName, VqJob::kNameSize, FileName.c_str());
}

void CJob::TakeBackFrom(const VqJob& record) {
  ShowDlg = record.ShowDlg;
  HandlerData = record.HandlerData;
}
