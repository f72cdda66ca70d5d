// CBufferDeflater: deflates a whole block that lies in memory into a
// buffer, in one call, through libdeflate: the fast route for data that is
// compressed whole (PDF stream blocks, record bodies). Data that streams
// through goes through the wgz stream (WgzStream.h) instead.
//
// The framings are the wgz stream types: raw deflate (kWgzRawDeflate),
// gzip (kWgzGzip, one member) and zlib (kWgzZlib). The output is a
// standard stream of its framing with a 32 KB window, which every inflater
// reads (zlib's included); it is not byte for byte what zlib makes of the
// same data.
//
// The level: libdeflate's levels are not zlib's. At kDefaultLevel, on the
// data this system deflates, the output was smaller than zlib's at its
// default level with the PDF writer's 4 KB window (page contents by about
// 2%, font files by 4 to 8%, drawn and scanned page images by more), in
// about two thirds of zlib's time; the lower levels were as much as twice
// zlib's size on images with long runs, the higher ones as slow as zlib.
// It is not smaller for every block: blocks under a few kilobytes, some
// runs of numbers and some synthetic images came out up to 2% larger.
//
// The state is allocated by the first call that needs it and kept (about
// 650 KB). One object is used by one thread at a time.
#pragma once

#include "platform/base/types.h"

struct libdeflate_compressor;

class CBufferDeflater {
 public:
  static constexpr int kDefaultLevel = 7;

  // `level` 1 (fastest) to 12 (smallest).
  explicit CBufferDeflater(int level = kDefaultLevel) : level_(level) {}
  CBufferDeflater(const CBufferDeflater&) = delete;
  CBufferDeflater& operator=(const CBufferDeflater&) = delete;
  ~CBufferDeflater();

  // The size of a buffer that always holds the output for `size` bytes of
  // input; 0 for another type, when the state cannot be allocated, or when
  // the size does not fit 32 bits.
  [[nodiscard]] DWORD Bound(int type, DWORD size);
  // Deflates `size` bytes (a null `data` only with a size of 0) into the
  // buffer; *written receives the bytes placed. False, with *written 0,
  // when the output does not fit in `bufferSize` bytes (Bound(type, size)
  // bytes always suffice), for another type, or when the state cannot be
  // allocated.
  [[nodiscard]] bool Deflate(int type, const void* data, DWORD size, void* buffer, DWORD bufferSize, DWORD* written);

 private:
  [[nodiscard]] bool Ready();

  int level_;
  libdeflate_compressor* state_ = nullptr;
};
