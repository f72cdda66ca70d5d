// Whole blocks deflated through libdeflate.
#include "codec/CBufferDeflater.h"

#include <libdeflate.h>

#include "codec/WgzStream.h"

namespace {

// Compresses a whole block in one libdeflate call, with the stream type choosing the framing.
// Bound and Deflate both turn away other types first and then have Ready create the compressor on
// first use, so the default case of their switches can only be zlib. The compressor stays with the
// object until the destructor frees it.
bool IsFraming(int type) { return type == kWgzRawDeflate || type == kWgzGzip || type == kWgzZlib; }

}  // namespace

CBufferDeflater::~CBufferDeflater() { libdeflate_free_compressor(state_); }

bool CBufferDeflater::Ready() {
  // After a failed allocation state_ stays null, so the next call tries again.
  if (state_ == nullptr) state_ = libdeflate_alloc_compressor(level_);
  return state_ != nullptr;
}

DWORD CBufferDeflater::Bound(int type, DWORD size) {
  if (!IsFraming(type) || !Ready()) return 0;
  size_t bound = 0;
  switch (type) {
    case kWgzRawDeflate:
      bound = libdeflate_deflate_compress_bound(state_, size);
      break;
    case kWgzGzip:
      bound = libdeflate_gzip_compress_bound(state_, size);
      break;
    default:
      bound = libdeflate_zlib_compress_bound(state_, size);
      break;
  }
  // The bound is a size_t and can pass 32 bits for an input near 4 GB; a bare cast would wrap it
  // to a small size.
  return bound > 0xFFFFFFFF ? 0 : static_cast<DWORD>(bound);
}

bool CBufferDeflater::Deflate(int type, const void* data, DWORD size, void* buffer, DWORD bufferSize, DWORD* written) {
  *written = 0;
  if (!IsFraming(type) || (data == nullptr && size > 0) || (buffer == nullptr && bufferSize > 0) || !Ready()) {
    return false;
  }
  size_t placed = 0;
  switch (type) {
    case kWgzRawDeflate:
      placed = libdeflate_deflate_compress(state_, data, size, buffer, bufferSize);
      break;
    case kWgzGzip:
      placed = libdeflate_gzip_compress(state_, data, size, buffer, bufferSize);
      break;
    default:
      placed = libdeflate_zlib_compress(state_, data, size, buffer, bufferSize);
      break;
  }
  // libdeflate gives 0 for output that does not fit; every framing's
  // output has at least one byte.
  *written = static_cast<DWORD>(placed);
  return placed > 0;
}
