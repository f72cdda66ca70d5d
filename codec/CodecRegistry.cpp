// CodecRegistry and the library's registry with its two codecs.
#include "codec/CodecRegistry.h"

#include "codec/GzipCodec.h"
#include "codec/RawDeflateCodec.h"
#include "support/system/ErrorReporter.h"

int CodecRegistry::AddCodec(RecordCodec* codec) {
  if (!Reallocate(codecs_, (static_cast<size_t>(count_) + 1) * sizeof(RecordCodec*))) {
    ShowInternalError(TEXT("could not create a new codec"));
    return 0;
  }
  codecs_.get()[count_++] = codec;
  return 1;
}

RecordCodec* CodecRegistry::FindCodec(DWORD id) const {
  for (DWORD i = 0; i < count_; ++i) {
    if (codecs_.get()[i]->GetId() == id) return codecs_.get()[i];
  }
  return nullptr;
}

int CodecRegistry::CompressMemory(DWORD id, const void* data, DWORD size, HANDLE target, DWORD* compressedSize) {
  RecordCodec* codec = FindCodec(id);
  return codec ? codec->CompressMemory(data, size, target, compressedSize) : 0;
}

DWORD CodecRegistry::GetCompressBound(DWORD id, DWORD size) {
  RecordCodec* codec = FindCodec(id);
  return codec ? codec->GetCompressBound(size) : 0;
}

int CodecRegistry::CompressToBuffer(DWORD id, const void* data, DWORD size, void* buffer, DWORD bufferSize,
                                    DWORD* compressedSize) {
  RecordCodec* codec = FindCodec(id);
  return codec ? codec->CompressToBuffer(data, size, buffer, bufferSize, compressedSize) : 0;
}

int CodecRegistry::CompressFile(DWORD id, HANDLE source, HANDLE target, DWORD* sourceSize, DWORD* compressedSize,
                                IProgressWindow* progress) {
  RecordCodec* codec = FindCodec(id);
  return codec ? codec->CompressFile(source, target, sourceSize, compressedSize, progress) : 0;
}

int CodecRegistry::DecompressToMemory(DWORD id, HANDLE source, DWORD offset, DWORD length, void* buffer,
                                      DWORD bufferSize, DWORD* outputSize) {
  RecordCodec* codec = FindCodec(id);
  return codec ? codec->DecompressToMemory(source, offset, length, buffer, bufferSize, outputSize) : 0;
}

int CodecRegistry::DecompressToFile(DWORD id, HANDLE source, DWORD offset, DWORD length, HANDLE target,
                                    DWORD* outputSize, DWORD expectedSize, IProgressWindow* progress) {
  RecordCodec* codec = FindCodec(id);
  return codec ? codec->DecompressToFile(source, offset, length, target, outputSize, expectedSize, progress) : 0;
}

// The codecs and the registry are defined in this order in this one file, so
// that they exist before the registry is filled while the library loads.
namespace {
GzipCodec gzipCodec;
RawDeflateCodec rawDeflateCodec;
}  // namespace

CodecRegistry TheCodecRegistry;

// A module whose application object fills the registry as it starts (the
// reader library) defines this symbol; a program that links the codecs
// directly (a test, the demo, a benchmark) has no application object, and
// the registry fills itself while it loads.
extern "C" __attribute__((weak)) const int vqxModuleFillsCodecRegistry;

namespace {
struct LibraryCodecs {
  LibraryCodecs() {
    if (&vqxModuleFillsCodecRegistry != nullptr) return;
    // Two codecs of their own ids always fit the empty registry.
    (void)TheCodecRegistry.AddCodec(&gzipCodec);
    (void)TheCodecRegistry.AddCodec(&rawDeflateCodec);
  }
} libraryCodecs;
}  // namespace
