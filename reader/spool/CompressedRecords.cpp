// Compressed record bodies: limits, inflation and writing.
#include "reader/spool/CompressedRecords.h"

#include "codec/CodecRegistry.h"
#include "codec/WgzStream.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "support/ByteOrder.h"
#include "support/ErrorReporter.h"

namespace {

// Deflate's largest expansion: a 258-byte match coded in two bits.
constexpr ULONGLONG kDeflateMaxRatio = 1032;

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
  if (*position == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
    ShowApiError(TEXT("SetFilePointer"));
    return false;
  }
  return true;
}

bool SeekTo(HANDLE file, DWORD offset) {
  LONG high = 0;
  if (SetFilePointer(file, static_cast<LONG>(offset), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    ShowApiError(TEXT("SetFilePointer"));
    return false;
  }
  return true;
}

// Streams the body through raw deflate; *in and *out receive the counts.
bool DeflateBody(HANDLE file, const BYTE* body, DWORD length, DWORD* in, DWORD* out) {
  WgzStream* stream = wgzOpenWrite(file, kWgzRawDeflate);
  if (stream == nullptr) {
    ShowInternalError(TEXT("wgzOpenWrite failed"));
    return false;
  }
  bool ok = true;
  for (DWORD done = 0; ok && done < length;) {
    const DWORD piece = length - done < 0x40000000 ? length - done : 0x40000000;
    ok = wgzWrite(stream, body + done, piece) == static_cast<int>(piece);
    done += piece;
  }
  if (!ok) ShowInternalError(TEXT("wgzWrite failed"));
  if (wgzClose(stream, in, out) < 0 && ok) {
    ShowInternalError(TEXT("wgzClose failed"));
    ok = false;
  }
  return ok;
}

}  // namespace

DWORD MaxInflatedSize(DWORD storedLength) {
  const ULONGLONG most = static_cast<ULONGLONG>(storedLength) * kDeflateMaxRatio;
  return most < kMaxInflatedRecord ? static_cast<DWORD>(most) : kMaxInflatedRecord;
}

RecordStatus InflationLimit(const RecordHeader& header, bool haveToc, DWORD largestRecord, DWORD* limit) {
  *limit = 0;
  if (!haveToc) return RecordStatus::NoToc;
  if (header.uncompressedKnown) {
    if (header.uncompressedLength > largestRecord || header.uncompressedLength > kMaxInflatedRecord) {
      return RecordStatus::TooLarge;
    }
    if (header.uncompressedLength > MaxInflatedSize(header.length)) return RecordStatus::DataError;
    *limit = header.uncompressedLength;
    return RecordStatus::Ok;
  }
  const DWORD reach = MaxInflatedSize(header.length);
  *limit = largestRecord < reach ? largestRecord : reach;
  return RecordStatus::Ok;
}

RecordStatus InflateRecordBody(HANDLE file, const RecordHeader& header, DWORD limit, BYTE* out, DWORD* produced) {
  *produced = 0;
  RecordCodec* codec = TheCodecRegistry.FindCodec(header.codec);
  if (codec == nullptr) return RecordStatus::UnknownCodec;
  DWORD got = 0;
  if (!codec->DecompressToMemory(file, header.bodyOffset, header.length, out, limit + 1, &got)) {
    return RecordStatus::DataError;
  }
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
  DWORD lengths = 0;
  if (!WriteAll(file, head, sizeof head) || !Position(file, &lengths) || !WriteAll(file, zeros, sizeof zeros)) {
    return 0;
  }
  DWORD taken = 0;
  DWORD written = 0;
  if (!DeflateBody(file, static_cast<const BYTE*>(body), length, &taken, &written)) return 0;
  DWORD end = 0;
  if (!Position(file, &end)) return 0;
  BYTE patch[8];
  StoreLittleEndian32(patch, written);
  StoreLittleEndian32(patch + 4, taken);
  if (!SeekTo(file, lengths) || !WriteAll(file, patch, sizeof patch) || !SeekTo(file, end)) return 0;
  if (storedLength) *storedLength = written;
  return 1;
}
