// The reader's side of the spool-file benchmarks: a spool file opened with
// CVqFile and every record read whole, from the version record to the end
// of the trailer. The reader's benchmark measures it against its limit and
// the player's benchmark measures playing against it, so both read the
// file the same way here, after writing it the same way.
#pragma once

#include <cstddef>

#include "platform/kernel/files.h"
#include "reader/file/CVqFile.h"

namespace bench {

// Writes the job the benchmarks read; false when it cannot be written
// whole, so that no figure is measured on a missing or cut file.
inline bool WriteJobFile(LPCSTR path, const void* data, size_t size) {
  HANDLE handle = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
  return CloseHandle(handle) && ok;
}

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
