// The reader's side of the spool-file benchmarks: a spool file opened with
// CVqFile and every record read whole, from the version record to the end
// of the trailer. The reader's benchmark measures it against its limit and
// the player's benchmark measures playing against it, so both read the
// file the same way here.
#pragma once

#include <cstddef>

#include "platform/kernel/files.h"
#include "reader/spool/CVqFile.h"

namespace bench {

struct RecordTotals {
  size_t records = 0;
  size_t bytes = 0;  // body bytes after inflating
};

// Zero totals when the file does not open.
inline RecordTotals ReadEveryRecord(LPCSTR path) {
  RecordTotals totals;
  CVqFile file(FALSE, FALSE);
  if (!file.Open(path, 0, 0, nullptr) || !file.Seek(4, FILE_BEGIN)) return totals;
  const DWORD size = file.GetFileSize();
  RecordDescriptor record{};
  DWORD at = 4;
  while (at < size && file.ReadRecordHeader(&record, ReadWholeRecord)) {
    ++totals.records;
    totals.bytes += record.consumed;
    at = record.bodyOffset + record.storedLength;
  }
  return totals;
}

}  // namespace bench
