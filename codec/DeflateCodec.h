// DeflateCodec: a record codec over wgz streams of one stream type
// (WgzStream.h); GzipCodec and RawDeflateCodec only choose id and type.
//
// Data moves in pieces of at most kCodecPieceSize bytes (from memory into
// memory in one piece). Failures are reported once, here: "wgzOpenWrite
// failed", "wgzWrite failed", "wgzDeflateToBuffer failed",
// "wgzOpenRead failed", "wgzRead failed" (also for data that is damaged or
// ends early), "wgzClose failed" (the compressed data could not be
// finished) and "DeflateCodec::DecompressToFile: size differs" through
// ShowInternalError; failed system calls ("GetFileSize", "SetFilePointer",
// "ReadFile", "WriteFile") through ShowApiError. The codec holds no state
// between calls; any thread may use it. (The wgz layer keeps a finished
// deflate state per thread for the next compression: WgzStream.h.)
#pragma once

#include "codec/RecordCodec.h"

constexpr DWORD kCodecPieceSize = 32767;

class DeflateCodec : public RecordCodec {
 public:
  DeflateCodec(DWORD id, int streamType) : RecordCodec(id), streamType_(streamType) {}

  int GetStreamType() const { return streamType_; }

  [[nodiscard]] int CompressMemory(const void* data, DWORD size, HANDLE target, DWORD* compressedSize) override;
  DWORD GetCompressBound(DWORD size) override;
  [[nodiscard]] int CompressToBuffer(const void* data, DWORD size, void* buffer, DWORD bufferSize,
                                     DWORD* compressedSize) override;
  [[nodiscard]] int CompressFile(HANDLE source, HANDLE target, DWORD* sourceSize, DWORD* compressedSize,
                                 CProgressWnd* progress) override;
  [[nodiscard]] int DecompressToMemory(HANDLE source, DWORD offset, DWORD length, void* buffer, DWORD bufferSize,
                                       DWORD* outputSize) override;
  [[nodiscard]] int DecompressToFile(HANDLE source, DWORD offset, DWORD length, HANDLE target, DWORD* outputSize,
                                     DWORD expectedSize, CProgressWnd* progress) override;

 private:
  int streamType_;
};
