// Whole blocks inflated through libdeflate.
#include "codec/CBufferInflater.h"

#include <libdeflate.h>

#include "codec/WgzStream.h"

namespace {

// Inflates a whole block in one call, with a decompressor allocated on first use and kept for
// later calls. Inflate gives raw deflate and zlib data straight to libdeflate and hands gzip to a
// loop that decodes member after member into one buffer. The produced count stays 0 until
// everything has succeeded.
bool IsGzipMagic(const BYTE* at, DWORD left) { return left >= 2 && at[0] == 0x1F && at[1] == 0x8B; }

CBufferInflater::Result ResultOf(libdeflate_result result) {
  switch (result) {
    case LIBDEFLATE_SUCCESS:
      return CBufferInflater::Result::Ok;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return CBufferInflater::Result::NoRoom;
    // SHORT_OUTPUT is only given to callers that name the exact output
    // size, which this class never does; any other result is damaged data.
    default:
      return CBufferInflater::Result::Damaged;
  }
}

}  // namespace

CBufferInflater::~CBufferInflater() { libdeflate_free_decompressor(state_); }

bool CBufferInflater::Handles(int type) { return type == kWgzRawDeflate || type == kWgzGzip || type == kWgzZlib; }

CBufferInflater::Result CBufferInflater::Inflate(int type, const BYTE* in, DWORD size, BYTE* out, DWORD room,
                                                 DWORD* produced) {
  *produced = 0;
  if (!Handles(type)) return Result::Unsupported;
  if (state_ == nullptr) state_ = libdeflate_alloc_decompressor();
  if (state_ == nullptr) return Result::NoMemory;
  // This follows the allocation because InflateGzipMembers uses state_ without checking it.
  if (type == kWgzGzip) return InflateGzipMembers(in, size, out, room, produced);
  size_t made = 0;
  // Passing &made allows output shorter than room; with a null there libdeflate would demand that
  // room be filled exactly.
  const libdeflate_result result = type == kWgzZlib ? libdeflate_zlib_decompress(state_, in, size, out, room, &made)
                                                    : libdeflate_deflate_decompress(state_, in, size, out, room, &made);
  if (result != LIBDEFLATE_SUCCESS) return ResultOf(result);
  *produced = static_cast<DWORD>(made);
  return Result::Ok;
}

CBufferInflater::Result CBufferInflater::InflateGzipMembers(const BYTE* in, DWORD size, BYTE* out, DWORD room,
                                                            DWORD* produced) {
  DWORD at = 0;
  DWORD total = 0;
  // The body runs before the test, so an empty input fails the magic check and gives Damaged.
  do {
    if (!IsGzipMagic(in + at, size - at)) return Result::Damaged;
    size_t used = 0;
    size_t made = 0;
    // Each member gets the room the earlier ones left: with room 100 and a first member of 60
    // bytes, the second goes to out + 60 with 40 bytes left.
    const libdeflate_result result =
        libdeflate_gzip_decompress_ex(state_, in + at, size - at, out + total, room - total, &used, &made);
    if (result != LIBDEFLATE_SUCCESS) return ResultOf(result);
    at += static_cast<DWORD>(used);
    total += static_cast<DWORD>(made);
  } while (at < size);
  *produced = total;
  return Result::Ok;
}
