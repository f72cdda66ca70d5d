// CBufferInflater: inflates a whole compressed block that lies in memory
// into a buffer, in one call, through libdeflate: the fast route for data
// that is read whole (record bodies, collection members). Data that
// streams through (larger than a buffer, or written piece by piece) goes
// through the wgz stream (WgzStream.h) instead.
//
// The framings are the wgz stream types: raw deflate (kWgzRawDeflate),
// gzip (kWgzGzip: one or more whole members, one after the other, and
// nothing else; each member's CRC-32 and length are checked) and zlib
// (kWgzZlib: any window size, its Adler-32 checked). Reading stops at the
// end of the raw deflate or zlib data; bytes after it are not looked at.
//
// Results: Ok with *produced the bytes placed; Damaged for data that is not
// a whole stream of the framing (damaged, cut short, a gzip region with
// anything but whole members); NoRoom when the output does not fit in
// `room` bytes; NoMemory when libdeflate's state could not be allocated;
// Unsupported for another type. *produced is 0 unless the result is Ok, and
// what the buffer holds after a failure is undefined. A stream cut short
// may also give NoRoom: libdeflate decodes a few bytes past the end of the
// input as zero bits before it notices the end, and what they decode to can
// fill the room first.
//
// The state (about 11 KB) is allocated by the first call and kept. One
// object is used by one thread at a time.
#pragma once

#include "platform/base/types.h"

struct libdeflate_decompressor;

class CBufferInflater {
 public:
  enum class Result { Ok, Damaged, NoRoom, NoMemory, Unsupported };

  CBufferInflater() = default;
  CBufferInflater(const CBufferInflater&) = delete;
  CBufferInflater& operator=(const CBufferInflater&) = delete;
  ~CBufferInflater();

  // Whether Inflate takes the stream type.
  [[nodiscard]] static bool Handles(int type);

  [[nodiscard]] Result Inflate(int type, const BYTE* in, DWORD size, BYTE* out, DWORD room, DWORD* produced);

 private:
  Result InflateGzipMembers(const BYTE* in, DWORD size, BYTE* out, DWORD room, DWORD* produced);

  libdeflate_decompressor* state_ = nullptr;
};
