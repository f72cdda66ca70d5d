// CSpoolerQueue: a printer's queue from the spooler.
#include "support/system/spooler/CSpoolerQueue.h"

#include <vector>

#include "platform/base/error.h"
#include "platform/spooler/winspool.h"

namespace {

// How often a query asks again for a record that keeps growing.
constexpr int kQueryAttempts = 5;

// Runs `query` with a buffer grown to the size it asks for.
template <class Query>
bool GrowingQuery(std::vector<BYTE>* buffer, Query query) {
  buffer->clear();
  for (int attempt = 0; attempt < kQueryAttempts; ++attempt) {
    DWORD needed = 0;
    if (query(buffer->empty() ? nullptr : buffer->data(), static_cast<DWORD>(buffer->size()), &needed)) return true;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer->size()) return false;
    buffer->assign(needed, 0);
  }
  return false;
}

}  // namespace

CSpoolerQueue::CSpoolerQueue(LPCTSTR printer) {
  if (!printer || !*printer || !OpenPrinter(printer, &printer_, nullptr)) printer_ = nullptr;
}

CSpoolerQueue::~CSpoolerQueue() {
  if (printer_) ClosePrinter(printer_);
}

bool CSpoolerQueue::GetJobCount(DWORD* count) {
  std::vector<BYTE> buffer;
  if (!printer_ || !GrowingQuery(&buffer, [&](LPBYTE data, DWORD size, LPDWORD needed) {
        return GetPrinter(printer_, 2, data, size, needed);
      })) {
    return false;
  }
  *count = reinterpret_cast<const PRINTER_INFO_2*>(buffer.data())->cJobs;
  return true;
}

bool CSpoolerQueue::GetJobStatus(DWORD jobId, DWORD* status) {
  std::vector<BYTE> buffer;
  if (!printer_ || !GrowingQuery(&buffer, [&](LPBYTE data, DWORD size, LPDWORD needed) {
        return GetJob(printer_, jobId, 2, data, size, needed);
      })) {
    return false;
  }
  *status = reinterpret_cast<const JOB_INFO_2*>(buffer.data())->Status;
  return true;
}
