// Whole blocks deflated as the PDF writer's streams are.
#include "pdf/writer/CBlockDeflater.h"

#include <cstring>

DWORD CBlockDeflater::Bound(DWORD size) { return deflater_.Bound(kWgzZlib, size); }

bool CBlockDeflater::Deflate(const void* data, DWORD size, BYTE* out, DWORD capacity, DWORD* compressed) {
  *compressed = 0;
  if (!deflater_.Deflate(kWgzZlib, data, size, out, capacity, compressed)) return false;
  if (size >= kShortBlock) return true;
  // zlib writes to a buffer of its own, because `out` already holds libdeflate's result and must
  // keep it if zlib's is no shorter.
  const DWORD bound = zlib_.GetCompressBound(size);
  if (bound == 0) return false;
  shortBlock_.resize(bound);
  DWORD zlibSize = 0;
  // The codec reports its own failure.
  if (!zlib_.CompressToBuffer(data, size, shortBlock_.data(), bound, &zlibSize)) return false;
  // On a tie libdeflate's bytes stay; a shorter result surely fits where the longer one was.
  if (zlibSize < *compressed) {
    std::memcpy(out, shortBlock_.data(), zlibSize);
    *compressed = zlibSize;
  }
  return true;
}
