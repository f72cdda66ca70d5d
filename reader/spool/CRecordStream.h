// CRecordStream: reads the records of a spool file from an open handle,
// header and body, decompressing compressed bodies (CompressedRecords.h),
// with every length checked against the file before it is used.
//
// The stream keeps its own read position (the next header's offset) and
// seeks before every read, so the codecs may move the file pointer in
// between. A body read is valid until the next read; it is followed by 4
// zero bytes, so that a string that fills the body can be read terminated.
//
// The handle stays the caller's. Failures are returned, not reported
// (except the codecs' own reports of damaged data); GetLastError holds the
// reason of an IoError. One thread at a time.
#pragma once

#include <cstddef>

#include "formats/spool/RecordFraming.h"
#include "formats/spool/SpoolFormat.h"
#include "platform/base/types.h"
#include "support/base/MallocPtr.h"

// A record read whole: its header and its (inflated) body.
struct SpoolRecord {
  RecordHeader header;
  const BYTE* body = nullptr;
  DWORD length = 0;  // body bytes at `body`: the uncompressed length
};

class CRecordStream {
 public:
  // `formatVersion` (bits 0-23 of the version word) decides the header form.
  CRecordStream(HANDLE file, DWORD formatVersion);
  CRecordStream(const CRecordStream&) = delete;
  CRecordStream& operator=(const CRecordStream&) = delete;

  // Takes the file's size; IoError when it cannot (or the file is 4 GB or
  // more). Call before reading.
  [[nodiscard]] RecordStatus Init();

  DWORD GetFileSize() const { return fileSize_; }
  DWORD GetFormatVersion() const { return formatVersion_; }
  DWORD GetPosition() const { return position_; }
  // The offset of the next header; Truncated when beyond the file.
  RecordStatus SetPosition(DWORD offset);

  // The TOC's largest-record value: compressed bodies are read only once it
  // is known (NoToc before).
  void SetLargestRecord(DWORD largestRecord);

  // The header at the position; the position moves to the next record.
  RecordStatus SkipRecord(RecordHeader* header);
  // The record at the position, body included; the position moves to the
  // next record. On failure the position stays at the failed record.
  [[nodiscard]] RecordStatus ReadRecord(SpoolRecord* record);
  // SetPosition, then ReadRecord.
  [[nodiscard]] RecordStatus ReadRecordAt(DWORD offset, SpoolRecord* record);
  // The DWORD at an offset of the file; the position does not move.
  [[nodiscard]] RecordStatus ReadDwordAt(DWORD offset, DWORD* value);

 private:
  [[nodiscard]] RecordStatus ReadHeader(RecordHeader* header);
  [[nodiscard]] RecordStatus ReadBytes(DWORD offset, void* out, DWORD count, DWORD* got);
  [[nodiscard]] RecordStatus Reserve(size_t bytes);

  HANDLE file_;
  DWORD formatVersion_;
  DWORD fileSize_ = 0;
  DWORD position_ = 0;
  bool haveToc_ = false;
  DWORD largestRecord_ = 0;
  MallocPtr<BYTE> buffer_;
  size_t capacity_ = 0;
};
