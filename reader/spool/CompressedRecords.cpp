// Compressed record bodies: limits, inflation and writing.
#include "reader/spool/CompressedRecords.h"

#include <memory>
#include <new>

#include "codec/CBufferDeflater.h"
#include "codec/CodecRegistry.h"
#include "codec/WgzStream.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "support/base/ByteOrder.h"
#include "support/system/ErrorReporter.h"

namespace {

// Deflate's largest expansion: a 258-byte match coded in two bits.
constexpr ULONGLONG kDeflateMaxRatio = 1032;

// A write that succeeds but takes fewer bytes than asked counts as a failure too.
bool WriteAll(HANDLE file, const void* bytes, DWORD count) {
  DWORD written = 0;
  if (!WriteFile(file, bytes, count, &written, nullptr) || written != count) {
    ShowApiError(TEXT("WriteFile"));
    return false;
  }
  return true;
}

bool Position(HANDLE file, DWORD* position) {
  *position = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
  // The returned value alone cannot prove an error, as 0xFFFFFFFF is also a possible low half of a
  // position.
  if (*position == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
    ShowApiError(TEXT("SetFilePointer"));
    return false;
  }
  return true;
}

bool SeekTo(HANDLE file, DWORD offset) {
  LONG high = 0;
  // The high half of 0 keeps offsets from 2 GB up from being taken as negative distances.
  if (SetFilePointer(file, static_cast<LONG>(offset), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    ShowApiError(TEXT("SetFilePointer"));
    return false;
  }
  return true;
}

// The deflater of the records this thread writes.
thread_local CBufferDeflater recordDeflater;

// Deflates the body (raw deflate) into `packed`; *size receives its length.
bool DeflateBody(const BYTE* body, DWORD length, std::unique_ptr<BYTE[]>* packed, DWORD* size) {
  const DWORD bound = recordDeflater.Bound(kWgzRawDeflate, length);
  if (bound != 0) packed->reset(new (std::nothrow) BYTE[bound]);
  // The tests run in this order so that a bound of 0 or a failed allocation ends in the same
  // report without Deflate being given a null buffer.
  if (bound == 0 || !*packed || !recordDeflater.Deflate(kWgzRawDeflate, body, length, packed->get(), bound, size)) {
    ShowInternalError(TEXT("WriteCompressedRecord: deflating failed"));
    return false;
  }
  return true;
}

}  // namespace

DWORD MaxInflatedSize(DWORD storedLength) {
  // The product needs 64 bits: 5,000,000 stored bytes give 5,160,000,000, more than a DWORD holds.
  // 100 stored bytes give 103,200; from 1,040,448 on the cap applies.
  const ULONGLONG most = static_cast<ULONGLONG>(storedLength) * kDeflateMaxRatio;
  return most < kMaxInflatedRecord ? static_cast<DWORD>(most) : kMaxInflatedRecord;
}

// A recorded length is either accepted as it is or refused, never lowered. Without one the limit
// is only an upper bound, and the body may turn out shorter.
RecordStatus InflationLimit(const RecordHeader& header, bool haveToc, DWORD largestRecord, DWORD* limit) {
  *limit = 0;
  if (!haveToc) return RecordStatus::NoToc;
  if (header.uncompressedKnown) {
    if (header.uncompressedLength > largestRecord || header.uncompressedLength > kMaxInflatedRecord) {
      return RecordStatus::TooLarge;
    }
    // For example, 10 stored bytes reach at most 10,320, so a recorded length of 20,000 is refused
    // before anything is allocated or inflated.
    if (header.uncompressedLength > MaxInflatedSize(header.length)) return RecordStatus::DataError;
    *limit = header.uncompressedLength;
    return RecordStatus::Ok;
  }
  // With 3 stored bytes and a largest record of 5,000 the limit is 3,096, which keeps the caller's
  // buffer small for small bodies.
  const DWORD reach = MaxInflatedSize(header.length);
  *limit = largestRecord < reach ? largestRecord : reach;
  return RecordStatus::Ok;
}

RecordStatus InflateRecordBody(HANDLE file, const RecordHeader& header, DWORD limit, BYTE* out, DWORD* produced) {
  *produced = 0;
  RecordCodec* codec = TheCodecRegistry.FindCodec(header.codec);
  if (codec == nullptr) return RecordStatus::UnknownCodec;
  DWORD got = 0;
  // limit + 1 cannot wrap for a limit from InflationLimit, which is at most kMaxInflatedRecord.
  if (!codec->DecompressToMemory(file, header.bodyOffset, header.length, out, limit + 1, &got)) {
    return RecordStatus::DataError;
  }
  // With a recorded length of 100, a result of 101 is TooLarge and one of 90 fails the next test
  // as DataError. *produced stays 0 in both cases.
  if (got > limit) return RecordStatus::TooLarge;
  if (header.uncompressedKnown && got != header.uncompressedLength) {
    return RecordStatus::DataError;
  }
  *produced = got;
  return RecordStatus::Ok;
}

int WriteCompressedRecord(HANDLE file, BYTE opcode, const void* body, DWORD length, DWORD* storedLength) {
  if (storedLength) *storedLength = 0;
  const BYTE head[3] = {opcode, kSizeCodeDword, kCodecRawDeflate};
  const BYTE zeros[8] = {};
  std::unique_ptr<BYTE[]> packed;
  DWORD written = 0;
  // Deflating comes before the first write, so a failure here leaves the file untouched. A later
  // failure can leave a partial record behind.
  if (!DeflateBody(static_cast<const BYTE*>(body), length, &packed, &written)) return 0;
  DWORD lengths = 0;
  // The position is taken between the 3-byte head and the zeros, so it is the offset of the two
  // length fields that are patched below.
  if (!WriteAll(file, head, sizeof head) || !Position(file, &lengths) || !WriteAll(file, zeros, sizeof zeros) ||
      !WriteAll(file, packed.get(), written)) {
    return 0;
  }
  DWORD end = 0;
  if (!Position(file, &end)) return 0;
  BYTE patch[8];
  // The stored length comes first, then the uncompressed one: a body of 1,000 bytes deflated to
  // 300 is patched with 300 and 1,000.
  StoreLittleEndian32(patch, written);
  StoreLittleEndian32(patch + 4, length);
  // Going back to `end` matters as much as the patch, since the next record is written at the file
  // pointer and would otherwise overwrite this body.
  if (!SeekTo(file, lengths) || !WriteAll(file, patch, sizeof patch) || !SeekTo(file, end)) return 0;
  if (storedLength) *storedLength = written;
  return 1;
}
