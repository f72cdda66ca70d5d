// DeflateCodec: memory and files through wgz streams.
#include "codec/DeflateCodec.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

#include "codec/CBufferInflater.h"
#include "codec/WgzStream.h"
#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "platform/kernel/files.h"
#include "support/system/CGlobalBuffer.h"
#include "support/system/ErrorReporter.h"
#include "support/system/IProgressWindow.h"

namespace {

// The bar counts whole pieces (the size rounded up to a multiple of the
// piece size, clamped to the bar's range).
void SetProgressRange(IProgressWindow* progress, DWORD size, DWORD pieceSize) {
  const unsigned long long rounded = (static_cast<unsigned long long>(size) + pieceSize - 1) / pieceSize * pieceSize;
  progress->SetRangeStep(0, static_cast<int>(std::min<unsigned long long>(rounded, INT_MAX)),
                         static_cast<int>(pieceSize));
}

// Steps the bar; false once the user cancelled (or a WM_QUIT arrived).
bool StepProgress(IProgressWindow* progress) {
  if (!progress) return true;
  progress->StepIt();
  return progress->PumpMessages() != 0;
}

// wgzRead takes at most INT_MAX bytes a call.
constexpr DWORD kLargestRead = 0x40000000;

void SetOutput(DWORD* out, DWORD value) {
  if (out) *out = value;
}

// Writes `size` bytes through the stream in pieces; every piece must be
// taken whole, or the data in the file is incomplete.
bool WritePieces(WgzStream* stream, const BYTE* data, DWORD size) {
  while (size > 0) {
    const DWORD piece = size < kCodecPieceSize ? size : kCodecPieceSize;
    if (wgzWrite(stream, data, piece) != static_cast<int>(piece)) {
      ShowInternalError(TEXT("wgzWrite failed"));
      return false;
    }
    data += piece;
    size -= piece;
  }
  return true;
}

// Closes a write stream; a stream that could not be finished means the
// compressed data in the file is incomplete, which is a failure even when
// every piece was taken.
bool CloseWriteStream(WgzStream* stream, bool ok, DWORD* compressedSize) {
  DWORD written = 0;
  const int closed = wgzClose(stream, nullptr, &written);
  SetOutput(compressedSize, written);
  if (ok && closed < 0) {
    ShowInternalError(TEXT("wgzClose failed"));
    return false;
  }
  return ok;
}

// The one-call route's inflate state, one per thread.
thread_local CBufferInflater wholeInflater;

// Outcomes of reading a region whole.
enum class RegionRead { Done, Failed, Short };

// Reads [offset, offset + length) of the file into `into`. Failed: a
// system call failed (reported); Short: the file ends inside the region.
RegionRead ReadRegion(HANDLE file, DWORD offset, DWORD length, BYTE* into) {
  LONG high = 0;
  if (SetFilePointer(file, static_cast<LONG>(offset), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    ShowApiError(TEXT("SetFilePointer"));
    return RegionRead::Failed;
  }
  DWORD got = 0;
  if (!ReadFile(file, into, length, &got, nullptr)) {
    ShowApiError(TEXT("ReadFile"));
    return RegionRead::Failed;
  }
  return got == length ? RegionRead::Done : RegionRead::Short;
}

// The end of a region, or false when offset + length does not fit 32 bits.
bool RegionEnd(DWORD offset, DWORD length, DWORD* end) {
  if (length > 0xFFFFFFFF - offset) return false;
  *end = offset + length;
  return true;
}

}  // namespace

int DeflateCodec::CompressMemory(const void* data, DWORD size, HANDLE target, DWORD* compressedSize) {
  SetOutput(compressedSize, 0);
  if (size == 0) return 1;
  WgzStream* stream = wgzOpenWrite(target, streamType_);
  if (stream == nullptr) {
    ShowInternalError(TEXT("wgzOpenWrite failed"));
    return 0;
  }
  const bool written = WritePieces(stream, static_cast<const BYTE*>(data), size);
  return CloseWriteStream(stream, written, compressedSize) ? 1 : 0;
}

DWORD DeflateCodec::GetCompressBound(DWORD size) { return wgzBufferBound(streamType_, size); }

int DeflateCodec::CompressToBuffer(const void* data, DWORD size, void* buffer, DWORD bufferSize,
                                   DWORD* compressedSize) {
  SetOutput(compressedSize, 0);
  if (size == 0) return 1;
  DWORD written = 0;
  if (wgzDeflateToBuffer(streamType_, data, size, buffer, bufferSize, &written) != 0) {
    ShowInternalError(TEXT("wgzDeflateToBuffer failed"));
    return 0;
  }
  SetOutput(compressedSize, written);
  return 1;
}

int DeflateCodec::CompressFile(HANDLE source, HANDLE target, DWORD* sourceSize, DWORD* compressedSize,
                               IProgressWindow* progress) {
  SetOutput(sourceSize, 0);
  SetOutput(compressedSize, 0);
  const DWORD size = GetFileSize(source, nullptr);
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    ShowApiError(TEXT("GetFileSize"));
    return 0;
  }
  SetOutput(sourceSize, size);
  if (size == 0) return 1;
  if (SetFilePointer(source, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
    ShowApiError(TEXT("SetFilePointer"));
    return 0;
  }
  const DWORD pieceSize = size < kCodecPieceSize ? size : kCodecPieceSize;
  CGlobalBuffer piece;
  if (!piece.Alloc(pieceSize, GMEM_MOVEABLE, 0)) return 0;
  WgzStream* stream = wgzOpenWrite(target, streamType_);
  if (stream == nullptr) {
    ShowInternalError(TEXT("wgzOpenWrite failed"));
    return 0;
  }
  if (progress) SetProgressRange(progress, size, pieceSize);
  bool ok = true;
  for (DWORD left = size; ok && left > 0;) {
    if (!StepProgress(progress)) {
      ok = false;
      break;
    }
    const DWORD wanted = left < pieceSize ? left : pieceSize;
    DWORD got = 0;
    if (!ReadFile(source, piece.GetData(), wanted, &got, nullptr) || got != wanted) {
      // A source that ends early (it shrank while being read) is a failed read too.
      if (GetLastError() == NO_ERROR) SetLastError(ERROR_HANDLE_EOF);
      ShowApiError(TEXT("ReadFile"));
      ok = false;
    } else {
      ok = WritePieces(stream, piece.GetData(), got);
      left -= got;
    }
  }
  return CloseWriteStream(stream, ok, compressedSize) ? 1 : 0;
}

int DeflateCodec::DecompressWholeToMemory(HANDLE source, DWORD offset, DWORD length, void* buffer, DWORD bufferSize,
                                          DWORD* outputSize) {
  DWORD end = 0;
  if (!CBufferInflater::Handles(streamType_) || length > kLargestWholeRegion || !RegionEnd(offset, length, &end)) {
    return -1;
  }
  // A region that runs past the end of the file is the stream's to report.
  const DWORD fileSize = GetFileSize(source, nullptr);
  if (fileSize == INVALID_FILE_SIZE || end > fileSize) return -1;
  std::unique_ptr<BYTE[]> region(new (std::nothrow) BYTE[length]);
  if (!region) return -1;
  const RegionRead read = ReadRegion(source, offset, length, region.get());
  if (read != RegionRead::Done) return read == RegionRead::Failed ? 0 : -1;
  DWORD produced = 0;
  if (wholeInflater.Inflate(streamType_, region.get(), length, static_cast<BYTE*>(buffer), bufferSize, &produced) !=
      CBufferInflater::Result::Ok) {
    return -1;
  }
  SetOutput(outputSize, produced);
  return 1;
}

int DeflateCodec::DecompressToMemory(HANDLE source, DWORD offset, DWORD length, void* buffer, DWORD bufferSize,
                                     DWORD* outputSize) {
  SetOutput(outputSize, 0);
  if (length == 0) return 1;
  const int whole = DecompressWholeToMemory(source, offset, length, buffer, bufferSize, outputSize);
  if (whole >= 0) return whole;
  DWORD end = 0;
  WgzStream* stream = RegionEnd(offset, length, &end) ? wgzOpenRead(source, offset, end, streamType_) : nullptr;
  if (stream == nullptr) {
    ShowInternalError(TEXT("wgzOpenRead failed"));
    return 0;
  }
  BYTE* out = static_cast<BYTE*>(buffer);
  DWORD room = bufferSize;
  bool ok = true;
  while (room > 0) {
    const int got = wgzRead(stream, out, room < kLargestRead ? room : kLargestRead);
    if (got < 0) ok = false;
    if (got <= 0) break;
    out += got;
    room -= static_cast<DWORD>(got);
  }
  DWORD produced = 0;
  // A read that met a data error after producing bytes shows it only here.
  if (wgzClose(stream, nullptr, &produced) < 0) ok = false;
  if (!ok) {
    ShowInternalError(TEXT("wgzRead failed"));
    return 0;
  }
  SetOutput(outputSize, produced);
  return 1;
}

int DeflateCodec::DecompressWholeToFile(HANDLE source, DWORD offset, DWORD length, HANDLE target, DWORD* outputSize,
                                        DWORD expectedSize) {
  // No more than deflate can expand the region to (1032 to 1).
  if (expectedSize == 0 || expectedSize > kLargestWholeOutput || expectedSize > 1032ULL * length) return -1;
  std::unique_ptr<BYTE[]> output(new (std::nothrow) BYTE[expectedSize]);
  if (!output) return -1;
  DWORD produced = 0;
  const int inflated = DecompressWholeToMemory(source, offset, length, output.get(), expectedSize, &produced);
  // Another size is reported by the stream, with what it finds.
  if (inflated != 1 || produced != expectedSize) return inflated == 0 ? 0 : -1;
  DWORD written = 0;
  if (!WriteFile(target, output.get(), produced, &written, nullptr) || written != produced) {
    ShowApiError(TEXT("WriteFile"));
    return 0;
  }
  SetOutput(outputSize, produced);
  return 1;
}

int DeflateCodec::DecompressToFile(HANDLE source, DWORD offset, DWORD length, HANDLE target, DWORD* outputSize,
                                   DWORD expectedSize, IProgressWindow* progress) {
  SetOutput(outputSize, 0);
  if (length == 0) {
    // Nothing inflates to nothing: a size given is not met.
    if (expectedSize == 0) return 1;
    ShowInternalError(TEXT("DeflateCodec::DecompressToFile: size differs"));
    return 0;
  }
  // In one piece there is nothing to show progress by.
  if (!progress) {
    const int whole = DecompressWholeToFile(source, offset, length, target, outputSize, expectedSize);
    if (whole >= 0) return whole;
  }
  CGlobalBuffer piece;
  if (!piece.Alloc(kCodecPieceSize, GMEM_MOVEABLE, 0)) return 0;
  DWORD end = 0;
  WgzStream* stream = RegionEnd(offset, length, &end) ? wgzOpenRead(source, offset, end, streamType_) : nullptr;
  if (stream == nullptr) {
    ShowInternalError(TEXT("wgzOpenRead failed"));
    return 0;
  }
  if (progress && expectedSize != 0) SetProgressRange(progress, expectedSize, kCodecPieceSize);
  bool ok = true;
  bool reported = false;
  DWORD total = 0;
  for (;;) {
    // With a size given, no more than one byte past it is ever inflated: a
    // stream that would grow far beyond it (a bomb) ends there, before it
    // fills the disk.
    DWORD want = kCodecPieceSize;
    if (expectedSize != 0) want = std::min<DWORD>(want, expectedSize - std::min(total, expectedSize) + 1);
    const int got = wgzRead(stream, piece.GetData(), want);
    if (got < 0) ok = false;
    if (got <= 0) break;
    total += static_cast<DWORD>(got);
    if (expectedSize != 0 && total > expectedSize) break;
    if (!StepProgress(progress)) {
      // Cancelled: nothing to report.
      ok = false;
      reported = true;
      break;
    }
    DWORD written = 0;
    if (!WriteFile(target, piece.GetData(), static_cast<DWORD>(got), &written, nullptr) ||
        written != static_cast<DWORD>(got)) {
      ShowApiError(TEXT("WriteFile"));
      ok = false;
      reported = true;
      break;
    }
  }
  DWORD produced = 0;
  const bool tooLong = expectedSize != 0 && total > expectedSize;
  // A stream given up before its end is not finished.
  if (wgzClose(stream, nullptr, &produced) < 0 && !tooLong) ok = false;
  if (tooLong) produced = total;
  SetOutput(outputSize, produced);
  if (!ok) {
    if (!reported) ShowInternalError(TEXT("wgzRead failed"));
    return 0;
  }
  if (expectedSize != 0 && produced != expectedSize) {
    ShowInternalError(TEXT("DeflateCodec::DecompressToFile: size differs"));
    return 0;
  }
  return 1;
}
