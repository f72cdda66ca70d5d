// CodecRegistry: the list of record codecs of the library, looked up by id.
//
// The library's registry, TheCodecRegistry, holds GzipCodec (id 1) and
// RawDeflateCodec (id 2) once the module is loaded: a module with an
// application object that registers them as it starts (the reader library,
// reader/vqxdes1a/CReaderApp.h) defines vqxModuleFillsCodecRegistry, and
// in any other module or program the registry fills itself while it loads.
// It is only read afterwards, so any thread may use it. Codec id 0 (stored) has no
// codec object; codec id 3 (ZlibCodec) is not valid in spool files and is
// not registered.
//
// The registry does not own its codecs (they are static objects of their
// libraries). The operations forward to the codec with the given id and
// return its result, or 0 without a message when no codec has the id.
#pragma once

#include "codec/RecordCodec.h"
#include "platform/base/types.h"
#include "support/base/MallocPtr.h"

class CodecRegistry {
 public:
  CodecRegistry() = default;
  CodecRegistry(const CodecRegistry&) = delete;
  CodecRegistry& operator=(const CodecRegistry&) = delete;

  // 1, or 0 after reporting "could not create a new codec".
  [[nodiscard]] int AddCodec(RecordCodec* codec);
  // The first codec registered with the id, or null.
  RecordCodec* FindCodec(DWORD id) const;
  DWORD GetCount() const { return count_; }

  [[nodiscard]] int CompressMemory(DWORD id, const void* data, DWORD size, HANDLE target, DWORD* compressedSize);
  DWORD GetCompressBound(DWORD id, DWORD size);
  [[nodiscard]] int CompressToBuffer(DWORD id, const void* data, DWORD size, void* buffer, DWORD bufferSize,
                                     DWORD* compressedSize);
  [[nodiscard]] int CompressFile(DWORD id, HANDLE source, HANDLE target, DWORD* sourceSize, DWORD* compressedSize,
                                 IProgressWindow* progress);
  [[nodiscard]] int DecompressToMemory(DWORD id, HANDLE source, DWORD offset, DWORD length, void* buffer,
                                       DWORD bufferSize, DWORD* outputSize);
  [[nodiscard]] int DecompressToFile(DWORD id, HANDLE source, DWORD offset, DWORD length, HANDLE target,
                                     DWORD* outputSize, DWORD expectedSize, IProgressWindow* progress);

 private:
  DWORD count_ = 0;
  MallocPtr<RecordCodec*> codecs_;
};

extern CodecRegistry TheCodecRegistry;
