// Reading the records of the dispatcher protocol.
#include "dispatcher/JobRecords.h"

#include <cstring>

#include "platform/base/codepage.h"
#include "support/base/ProductInfo.h"
#include "support/protocol/VqEndDoc.h"
#include "support/protocol/VqStartDoc.h"
#include "support/system/files/JobFilePaths.h"

namespace {

// Bytes of fixed fields before the first string. In the start record they are 2 + 2 + 4 + 2 + 2 +
// 4.
constexpr DWORD kHeadSize = 16;

// A NUL-terminated string of at most `bound` bytes with its NUL, starting
// at `*at` within `size` bytes; moves `*at` behind its NUL.
bool ReadString(const BYTE* data, DWORD size, DWORD bound, DWORD* at, std::string* out) {
  // Tested first because the subtraction below is unsigned and would wrap if `*at` lay beyond the
  // end.
  if (*at >= size) return false;
  // The search stops at the field's bound or the end of the record, whichever is nearer: at offset
  // 16 of a 30-byte record with a bound of 256, 14 bytes are searched.
  const DWORD available = size - *at < bound ? size - *at : bound;
  const void* end = std::memchr(data + *at, 0, available);
  if (!end) return false;
  const DWORD length = static_cast<DWORD>(static_cast<const BYTE*>(end) - (data + *at));
  out->assign(reinterpret_cast<const char*>(data + *at), length);
  *at += length + 1;
  return true;
}

// Copied rather than read through a cast pointer, since a record's bytes need not be aligned for
// T. The caller has already checked that the value lies within the record.
template <typename T>
T ReadAt(const BYTE* data, DWORD offset) {
  T value;
  std::memcpy(&value, data + offset, sizeof value);
  return value;
}

}  // namespace

// The strings are packed: each begins right behind the NUL of the one before, not at a fixed
// offset. With a document name "ab" at 16, the printer name begins at 19. Fields are stored as
// they are read, so after a refusal *out may be partly filled and must not be used.
LPCSTR ReadStartRecord(std::span<const BYTE> record, StartRecordFields* out) {
  const BYTE* bytes = record.data();
  const auto size = static_cast<DWORD>(record.size());
  if (record.size() < kHeadSize) return "start record shorter than its head";
  if (record.size() > sizeof(VqStartDoc)) return "start record longer than its largest size";
  out->Version = ReadAt<WORD>(bytes, 0);
  out->DriverVersion = ReadAt<WORD>(bytes, 2);
  out->JobId = ReadAt<DWORD>(bytes, 4);
  out->JobType = ReadAt<WORD>(bytes, 8);
  out->ProductCode = ReadAt<WORD>(bytes, 10);
  out->ShowDlg = ReadAt<DWORD>(bytes, 12);
  DWORD at = kHeadSize;
  if (!ReadString(bytes, size, VqStartDoc::kDocNameSize, &at, &out->DocName)) {
    return "start record's document name not terminated within its field";
  }
  if (!ReadString(bytes, size, VqStartDoc::kNameSize, &at, &out->PrinterName)) {
    return "start record's printer name not terminated within its field";
  }
  if (!ReadString(bytes, size, VqStartDoc::kNameSize, &at, &out->HandlerName)) {
    return "start record's handler name not terminated within its field";
  }
  if (!IsProductHandlerLibrary(out->HandlerName.c_str())) return "start record names another handler library";
  return nullptr;
}

LPCSTR ReadEndRecord(std::span<const BYTE> record, EndRecordFields* out) {
  const BYTE* bytes = record.data();
  const auto size = static_cast<DWORD>(record.size());
  if (record.size() < kHeadSize) return "end record shorter than its head";
  if (record.size() > sizeof(VqEndDoc)) return "end record longer than its largest size";
  // The first four bytes of the head are not read; the job id begins at offset 4.
  out->JobId = ReadAt<DWORD>(bytes, 4);
  out->ReadWrite = ReadAt<DWORD>(bytes, 8);
  out->DeleteFile = ReadAt<DWORD>(bytes, 12);
  DWORD at = kHeadSize;
  if (!ReadString(bytes, size, VqEndDoc::kFileNameSize, &at, &out->FileName)) {
    return "end record's file name not terminated within its field";
  }
  if (!IsNormalJobFilePath(out->FileName.c_str())) return "end record names a file outside the jobs folder";
  return nullptr;
}

LPCSTR ReadAbortRequest(std::span<const BYTE> record, DWORD* jobId) {
  // The exact size also makes the copy below stay within the record.
  if (record.size() != sizeof(DWORD)) return "abort request is not one job id";
  std::memcpy(jobId, record.data(), sizeof *jobId);
  return nullptr;
}

// Without a configured library name nothing matches; otherwise an empty name in a record would
// equal an empty setting.
bool IsProductHandlerLibrary(LPCSTR name) {
  LPCSTR own = ProductInfo.HandlerLibrary;
  return name && own && own[0] && lstrcmpiA(name, own) == 0;
}
