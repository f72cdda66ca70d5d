// DeflateCodec: a record codec over wgz streams of one stream type
// (WgzStream.h); GzipCodec and RawDeflateCodec only choose id and type.
//
// Data moves in pieces of at most kCodecPieceSize bytes (from memory into
// memory in one piece). Decompressing a region of at most kLargestWholeRegion
// bytes into memory, or into a file when the expected size is given and at
// most kLargestWholeOutput bytes, first reads the region whole and inflates
// it in one call (CBufferInflater, types 0, 1 and 2); whatever that route
// does not finish (damaged data, output that does not fit the buffer, a
// gzip region that is not a row of whole members, a region that ends
// early, short memory) is decompressed again through the stream, which
// gives the result and the report it always gave. Failures are reported
// once, here: "wgzOpenWrite
// failed", "wgzWrite failed", "wgzDeflateToBuffer failed",
// "wgzOpenRead failed", "wgzRead failed" (also for data that is damaged or
// ends early), "wgzClose failed" (the compressed data could not be
// finished) and "DeflateCodec::DecompressToFile: size differs" through
// ShowInternalError (a stream that inflates past the expected size is given
// up one byte past it, without writing that piece); failed system calls ("GetFileSize", "SetFilePointer",
// "ReadFile", "WriteFile") through ShowApiError. The codec holds no state
// between calls; any thread may use it. (The wgz layer keeps a finished
// deflate state per thread for the next compression: WgzStream.h; the
// one-call route keeps an inflate state per thread.)
#pragma once

#include "codec/RecordCodec.h"

constexpr DWORD kCodecPieceSize = 32767;
// The largest region read whole for the one-call route, and the largest
// expected size it inflates into memory before writing a file.
constexpr DWORD kLargestWholeRegion = 32 * 1024 * 1024;
constexpr DWORD kLargestWholeOutput = 64 * 1024 * 1024;

class DeflateCodec : public RecordCodec {
 public:
  DeflateCodec(DWORD id, int streamType) : RecordCodec(id), streamType_(streamType) {}

  int GetStreamType() const { return streamType_; }

  [[nodiscard]] int CompressMemory(const void* data, DWORD size, HANDLE target, DWORD* compressedSize) override;
  DWORD GetCompressBound(DWORD size) override;
  [[nodiscard]] int CompressToBuffer(const void* data, DWORD size, void* buffer, DWORD bufferSize,
                                     DWORD* compressedSize) override;
  [[nodiscard]] int CompressFile(HANDLE source, HANDLE target, DWORD* sourceSize, DWORD* compressedSize,
                                 IProgressWindow* progress) override;
  [[nodiscard]] int DecompressToMemory(HANDLE source, DWORD offset, DWORD length, void* buffer, DWORD bufferSize,
                                       DWORD* outputSize) override;
  [[nodiscard]] int DecompressToFile(HANDLE source, DWORD offset, DWORD length, HANDLE target, DWORD* outputSize,
                                     DWORD expectedSize, IProgressWindow* progress) override;

 private:
  // The one-call route: 1 done, 0 failed and reported, -1 not done (the
  // stream takes over).
  [[nodiscard]] int DecompressWholeToMemory(HANDLE source, DWORD offset, DWORD length, void* buffer, DWORD bufferSize,
                                            DWORD* outputSize);
  [[nodiscard]] int DecompressWholeToFile(HANDLE source, DWORD offset, DWORD length, HANDLE target, DWORD* outputSize,
                                          DWORD expectedSize);

  int streamType_;
};
