// CBlockDeflater: deflates a block that lies in memory, with zlib framing,
// as the PDF writer's streams are deflated: libdeflate at its default level
// (CBufferDeflater), and for blocks shorter than kShortBlock, for which
// libdeflate's output is often a few bytes longer, zlib as well, keeping the
// shorter output. The same block always gives the same bytes, on whichever
// thread it is deflated.
//
// The object owns both deflaters' state (libdeflate's about 650 KB once
// used; zlib's is kept per thread, WgzStream.h) and zlib's output buffer
// for short blocks. Deflate returns false when a state cannot be allocated
// or a deflater fails, and reports nothing itself except zlib's own
// failures. One thread at a time.
#pragma once

#include <vector>

#include "codec/CBufferDeflater.h"
#include "codec/ZlibCodec.h"
#include "platform/base/types.h"

class CBlockDeflater {
 public:
  // Blocks shorter than this are deflated by zlib too.
  static constexpr DWORD kShortBlock = 4096;
  // libdeflate's level.
  static constexpr int kLevel = CBufferDeflater::kDefaultLevel;

  CBlockDeflater() = default;
  CBlockDeflater(const CBlockDeflater&) = delete;
  CBlockDeflater& operator=(const CBlockDeflater&) = delete;

  // The size of a buffer that always holds the output for `size` bytes;
  // 0 when the state cannot be allocated or the size is too large.
  [[nodiscard]] DWORD Bound(DWORD size);
  // Deflates `size` bytes into `out`, which holds at least Bound(size)
  // bytes; *compressed receives the bytes placed.
  [[nodiscard]] bool Deflate(const void* data, DWORD size, BYTE* out, DWORD capacity, DWORD* compressed);

 private:
  CBufferDeflater deflater_{kLevel};
  ZlibCodec zlib_;
  std::vector<BYTE> shortBlock_;
};
