// CRecordStream: reading records from a spool file.
#include "reader/spool/CRecordStream.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "reader/spool/CompressedRecords.h"
#include "support/base/ByteOrder.h"

namespace {

// Zero bytes kept after every body.
constexpr size_t kBodySlack = 4;

}  // namespace

// Only the bits of the version word under kFormatVersionMask are kept. Until Init has run the size
// is 0, so SetPosition accepts no offset but 0.
CRecordStream::CRecordStream(HANDLE file, DWORD formatVersion)
    : file_(file), formatVersion_(formatVersion & kFormatVersionMask) {}

RecordStatus CRecordStream::Init() {
  DWORD high = 0;
  const DWORD size = ::GetFileSize(file_, &high);
  // 0xFFFFFFFF can also be the low half of a real size, so only the last error tells a failure
  // from a size.
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return RecordStatus::IoError;
  if (high != 0) {
    SetLastError(ERROR_INVALID_DATA);
    return RecordStatus::IoError;
  }
  fileSize_ = size;
  return RecordStatus::Ok;
}

RecordStatus CRecordStream::SetPosition(DWORD offset) {
  // An offset equal to the size is accepted: the position may stand at the end of the file, where
  // ReadHeader then gets 0 bytes to decode.
  if (offset > fileSize_) return RecordStatus::Truncated;
  position_ = offset;
  return RecordStatus::Ok;
}

void CRecordStream::SetLargestRecord(DWORD largestRecord) {
  haveToc_ = true;
  largestRecord_ = largestRecord;
}

RecordStatus CRecordStream::ReadBytes(DWORD offset, void* out, DWORD count, DWORD* got) {
  *got = 0;
  LONG high = 0;
  // Passing a high half makes the low half count as unsigned: offset 0x80000000 seeks to 2 GB,
  // where without it the cast to LONG would give a negative distance.
  if (SetFilePointer(file_, static_cast<LONG>(offset), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    return RecordStatus::IoError;
  }
  // Reaching the end of the file is no error here; it shows only as *got below count, which each
  // caller has to check or pass on.
  if (!ReadFile(file_, out, count, got, nullptr)) return RecordStatus::IoError;
  return RecordStatus::Ok;
}

RecordStatus CRecordStream::Reserve(size_t bytes) {
  if (bytes <= capacity_) return RecordStatus::Ok;
  // The old contents are not needed: every read fills the buffer afresh.
  buffer_.reset(static_cast<BYTE*>(std::malloc(bytes)));
  // The buffer only grows. After a failed allocation the capacity must be 0, or the next call
  // would take the null buffer for one that is large enough.
  capacity_ = buffer_ ? bytes : 0;
  return buffer_ ? RecordStatus::Ok : RecordStatus::NoMemory;
}

RecordStatus CRecordStream::ReadHeader(RecordHeader* header) {
  BYTE bytes[kMaxRecordHeaderSize];
  // This cannot wrap: SetPosition checks its offset against the size, and the reading methods
  // advance only past records that RecordFitsInFile accepted.
  const DWORD left = fileSize_ - position_;
  DWORD got = 0;
  RecordStatus status = ReadBytes(position_, bytes, left < sizeof bytes ? left : sizeof bytes, &got);
  if (status != RecordStatus::Ok) return status;
  // The decoder gets the count really read, since near the end of the file fewer bytes than the
  // largest header remain.
  status = DecodeRecordHeader(bytes, got, position_, formatVersion_, header);
  if (status != RecordStatus::Ok) return status;
  return RecordFitsInFile(*header, fileSize_) ? RecordStatus::Ok : RecordStatus::Truncated;
}

RecordStatus CRecordStream::SkipRecord(RecordHeader* header) {
  const RecordStatus status = ReadHeader(header);
  if (status == RecordStatus::Ok) position_ = header->bodyOffset + header->length;
  return status;
}

RecordStatus CRecordStream::ReadRecord(SpoolRecord* record) {
  *record = SpoolRecord();
  RecordHeader header;
  RecordStatus status = ReadHeader(&header);
  if (status != RecordStatus::Ok) return status;
  DWORD length = 0;
  if (header.codec == kCodecStored) {
    status = Reserve(static_cast<size_t>(header.length) + kBodySlack);
    if (status == RecordStatus::Ok) status = ReadBytes(header.bodyOffset, buffer_.get(), header.length, &length);
    if (status == RecordStatus::Ok && length != header.length) status = RecordStatus::Truncated;
  } else {
    DWORD limit = 0;
    status = InflationLimit(header, haveToc_, largestRecord_, &limit);
    // InflateRecordBody may fill limit + 1 bytes, and the zero bytes come on top: a limit of 100
    // reserves 105.
    if (status == RecordStatus::Ok) status = Reserve(static_cast<size_t>(limit) + 1 + kBodySlack);
    if (status == RecordStatus::Ok) status = InflateRecordBody(file_, header, limit, buffer_.get(), &length);
  }
  if (status != RecordStatus::Ok) return status;
  // The zeros go right after this body, not at the end of the buffer, because a larger earlier
  // record may have left its bytes there.
  std::memset(buffer_.get() + length, 0, kBodySlack);
  record->header = header;
  record->body = buffer_.get();
  record->length = length;
  // The step uses the stored length, not the inflated one in `length`, since the next header
  // follows the bytes in the file.
  position_ = header.bodyOffset + header.length;
  return RecordStatus::Ok;
}

RecordStatus CRecordStream::ReadRecordAt(DWORD offset, SpoolRecord* record) {
  const RecordStatus status = SetPosition(offset);
  return status == RecordStatus::Ok ? ReadRecord(record) : status;
}

RecordStatus CRecordStream::ReadDwordAt(DWORD offset, DWORD* value) {
  *value = 0;
  // Subtracting after the first test avoids the wrap that offset + 4 could have near 4 GB. With a
  // size of 10, offset 6 passes and offset 7 leaves 3 bytes and is Truncated.
  if (offset > fileSize_ || fileSize_ - offset < 4) return RecordStatus::Truncated;
  BYTE bytes[4];
  DWORD got = 0;
  const RecordStatus status = ReadBytes(offset, bytes, sizeof bytes, &got);
  if (status != RecordStatus::Ok) return status;
  if (got != sizeof bytes) return RecordStatus::Truncated;
  *value = LoadLittleEndian32(bytes);
  return RecordStatus::Ok;
}
