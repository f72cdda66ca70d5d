// The wgz stream over zlib.
#include "codec/WgzStream.h"

#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "support/base/ByteOrder.h"

struct WgzStream {
  z_stream zlib;
  int error;        // the last zlib result; 1 = end of the data
  bool endOfInput;  // the region (or the file) has no more bytes
  bool headerCut;   // the input ended inside a gzip header or trailer
  HANDLE file;
  DWORD endOffset;  // read streams: the first offset not to read
  BYTE* input;
  BYTE* output;
  uLong crc;
  bool reading;
  int type;
  DWORD written;  // write streams: bytes written to the file
  bool zlibReady;
  bool finished;  // write streams: deflate has ended the data
};

namespace {

constexpr BYTE kGzipHeader[10] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 11};
constexpr DWORD kGzipTrailerSize = 8;
constexpr int kGzipFlagReserved = 0xE0;
constexpr int kGzipFlagExtra = 0x04;
constexpr int kGzipFlagName = 0x08;
constexpr int kGzipFlagComment = 0x10;
constexpr int kGzipFlagHeaderCrc = 0x02;

int WindowBits(int type) {
  switch (type) {
    case kWgzRawDeflate:
    case kWgzGzip:
      return -15;
    case kWgzZlib:
      return 12;
    default:
      return type;
  }
}

// Reading a zlib stream takes any window its header names (the whole-buffer
// deflater writes 32 KB windows); 12 would refuse every window above 4 KB.
int ReadWindowBits(int type) { return type == kWgzZlib ? 15 : WindowBits(type); }

void Destroy(WgzStream* stream) {
  if (stream->zlibReady) {
    if (stream->reading) {
      inflateEnd(&stream->zlib);
    } else {
      deflateEnd(&stream->zlib);
    }
  }
  std::free(stream->input);
  std::free(stream->output);
  std::free(stream);
}

struct StreamDestroyer {
  void operator()(WgzStream* stream) const { Destroy(stream); }
};
// The owner of a stream until it is handed to the caller or kept.
using StreamPtr = std::unique_ptr<WgzStream, StreamDestroyer>;

// The types whose write streams are kept; any other type is window bits
// chosen by the caller.
bool IsKeptType(int type) { return type >= kWgzRawDeflate && type <= kWgzZlib; }

// A write stream whose use has ended is kept, zlib state and output buffer
// included, for the next write stream of its type on the same thread.
// Setting deflate up takes about 150 KB (type 2) or 260 KB (types 0 and 1);
// allocating and freeing that for every stream cost more than deflating a
// page of PDF content, because the allocator handed it back to the system
// each time. Per thread, so that streams never share a state across
// threads; the kept streams are freed when their thread ends.
class KeptWriteStreams {
 public:
  KeptWriteStreams() = default;
  KeptWriteStreams(const KeptWriteStreams&) = delete;
  KeptWriteStreams& operator=(const KeptWriteStreams&) = delete;

  // The kept stream of the type, ready to deflate from the start, or null.
  StreamPtr Take(int type) {
    if (!IsKeptType(type)) return nullptr;
    return std::move(streams_[type]);
  }

  // Keeps a write stream that is ready to deflate from the start, unless
  // one of its type is kept already: then it is freed.
  void Put(StreamPtr stream) {
    if (IsKeptType(stream->type) && !streams_[stream->type]) streams_[stream->type] = std::move(stream);
  }

 private:
  StreamPtr streams_[kWgzZlib + 1];
};

thread_local KeptWriteStreams keptWriteStreams;

// The file pointer as a 64-bit position; false when it cannot be taken.
bool CurrentPosition(HANDLE file, ULONGLONG* position) {
  LONG high = 0;
  const DWORD low = SetFilePointer(file, 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
  *position = (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
  return true;
}

bool SeekTo(HANDLE file, DWORD offset) {
  LONG high = 0;
  const DWORD low = SetFilePointer(file, static_cast<LONG>(offset), &high, FILE_BEGIN);
  return !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

// Moves the unread input to the front of the buffer and reads more of the
// region behind it. False after a file error (the error state is then -1).
bool FillInput(WgzStream* stream) {
  z_stream& z = stream->zlib;
  if (stream->endOfInput) return true;
  if (z.avail_in > 0 && z.next_in != stream->input) std::memmove(stream->input, z.next_in, z.avail_in);
  z.next_in = stream->input;
  const DWORD room = kWgzBufferSize - z.avail_in;
  if (room == 0) return true;
  ULONGLONG position = 0;
  if (!CurrentPosition(stream->file, &position)) {
    stream->error = Z_ERRNO;
    return false;
  }
  if (position >= stream->endOffset) {
    stream->endOfInput = true;
    return true;
  }
  const DWORD left = stream->endOffset - static_cast<DWORD>(position);
  const DWORD wanted = left < room ? left : room;
  DWORD got = 0;
  if (!ReadFile(stream->file, stream->input + z.avail_in, wanted, &got, nullptr)) {
    stream->error = Z_ERRNO;
    return false;
  }
  if (got == 0) stream->endOfInput = true;
  z.avail_in += got;
  return true;
}

// One byte of input, refilling the buffer; -1 at the end of the input.
int TakeByte(WgzStream* stream) {
  z_stream& z = stream->zlib;
  if (z.avail_in == 0 && (!FillInput(stream) || z.avail_in == 0)) {
    stream->headerCut = true;
    return -1;
  }
  --z.avail_in;
  return *z.next_in++;
}

void SkipZeroTerminated(WgzStream* stream) {
  int c;
  do {
    c = TakeByte(stream);
  } while (c > 0);
}

// Looks for a gzip header at the input. Not there: nothing is taken, and the
// error state is 1 when no input remains (the data ends), else 0 (the bytes
// are inflated as raw deflate data). There: the header is passed and the
// state is 0, or -3 when it is damaged or cut off.
void CheckGzipHeader(WgzStream* stream) {
  z_stream& z = stream->zlib;
  if (z.avail_in < 2 && !FillInput(stream)) return;
  if (z.avail_in < 2 || z.next_in[0] != 0x1F || z.next_in[1] != 0x8B) {
    stream->error = z.avail_in == 0 ? Z_STREAM_END : Z_OK;
    return;
  }
  z.next_in += 2;
  z.avail_in -= 2;
  stream->headerCut = false;
  const int method = TakeByte(stream);
  const int flags = TakeByte(stream);
  if (method != Z_DEFLATED || flags < 0 || (flags & kGzipFlagReserved) != 0) {
    stream->error = Z_DATA_ERROR;
    return;
  }
  for (int i = 0; i < 6; ++i) TakeByte(stream);
  if (flags & kGzipFlagExtra) {
    const int low = TakeByte(stream);
    const int high = TakeByte(stream);
    int length = low < 0 || high < 0 ? 0 : low | (high << 8);
    while (length-- > 0 && TakeByte(stream) >= 0) {
    }
  }
  if (flags & kGzipFlagName) SkipZeroTerminated(stream);
  if (flags & kGzipFlagComment) SkipZeroTerminated(stream);
  if (flags & kGzipFlagHeaderCrc) {
    TakeByte(stream);
    TakeByte(stream);
  }
  stream->error = stream->headerCut ? Z_DATA_ERROR : Z_OK;
}

DWORD TakeDword(WgzStream* stream) {
  DWORD value = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int c = TakeByte(stream);
    value |= static_cast<DWORD>(c < 0 ? 0 : c) << shift;
  }
  return value;
}

// At the end of a gzip member: checks its trailer, then starts the next
// member when one follows.
void EndGzipMember(WgzStream* stream) {
  stream->headerCut = false;
  const DWORD storedCrc = TakeDword(stream);
  TakeDword(stream);  // the length modulo 2^32: not compared
  if (stream->headerCut || storedCrc != stream->crc) {
    stream->error = Z_DATA_ERROR;
    return;
  }
  CheckGzipHeader(stream);
  if (stream->error != Z_OK) return;
  z_stream& z = stream->zlib;
  const uLong totalIn = z.total_in;
  const uLong totalOut = z.total_out;
  if (inflateReset(&z) != Z_OK) {
    stream->error = Z_STREAM_ERROR;
    return;
  }
  z.total_in = totalIn;
  z.total_out = totalOut;
  stream->crc = crc32(0L, Z_NULL, 0);
}

// One inflate step; turns "no progress at the end of the region" into the
// data error it is: the region ended inside the deflate data.
void InflateStep(WgzStream* stream) {
  const int result = inflate(&stream->zlib, Z_NO_FLUSH);
  if (result == Z_BUF_ERROR) {
    if (stream->endOfInput && stream->zlib.avail_in == 0) stream->error = Z_DATA_ERROR;
    return;
  }
  stream->error = result == Z_NEED_DICT ? Z_DATA_ERROR : result;
}

bool WriteOutput(WgzStream* stream, const void* bytes, DWORD count) {
  DWORD done = 0;
  if (!WriteFile(stream->file, bytes, count, &done, nullptr) || done != count) {
    stream->error = Z_ERRNO;
    return false;
  }
  stream->written += count;
  return true;
}

bool FlushOutput(WgzStream* stream) {
  z_stream& z = stream->zlib;
  const DWORD pending = kWgzBufferSize - z.avail_out;
  if (pending > 0 && !WriteOutput(stream, stream->output, pending)) return false;
  z.next_out = stream->output;
  z.avail_out = kWgzBufferSize;
  return true;
}

void PutGzipTrailer(BYTE* out, DWORD crc, DWORD length) {
  StoreLittleEndian32(out, crc);
  StoreLittleEndian32(out + 4, length);
}

// Runs deflate with Z_FINISH until it reports the end, writing the buffer
// out before every call; at least one finishing call always runs.
int FinishWrite(WgzStream* stream) {
  if (stream->error < 0) return stream->error;
  for (;;) {
    if (!FlushOutput(stream)) return stream->error;
    const int result = deflate(&stream->zlib, Z_FINISH);
    stream->finished = result == Z_STREAM_END;
    if (result == Z_STREAM_END || result == Z_BUF_ERROR) break;
    if (result != Z_OK) return stream->error = result;
  }
  if (!FlushOutput(stream)) return stream->error;
  if (stream->type == kWgzGzip) {
    BYTE trailer[kGzipTrailerSize];
    PutGzipTrailer(trailer, static_cast<DWORD>(stream->crc), static_cast<DWORD>(stream->zlib.total_in));
    if (!WriteOutput(stream, trailer, sizeof trailer)) return stream->error;
  }
  stream->error = Z_OK;
  return Z_OK;
}

StreamPtr NewWriteStream(int type) {
  StreamPtr stream(static_cast<WgzStream*>(std::calloc(1, sizeof(WgzStream))));
  if (stream == nullptr) return nullptr;
  stream->crc = crc32(0L, Z_NULL, 0);
  stream->type = type;
  stream->output = static_cast<BYTE*>(std::malloc(kWgzBufferSize));
  if (stream->output == nullptr ||
      deflateInit2(&stream->zlib, Z_DEFAULT_COMPRESSION, Z_DEFLATED, WindowBits(type), 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return nullptr;
  }
  stream->zlibReady = true;
  stream->zlib.next_out = stream->output;
  stream->zlib.avail_out = kWgzBufferSize;
  return stream;
}

// A write stream of the type, ready to deflate from the start: the thread's
// kept one, or a new one; null when memory is short.
StreamPtr TakeWriteStream(int type) {
  StreamPtr stream = keptWriteStreams.Take(type);
  return stream ? std::move(stream) : NewWriteStream(type);
}

// Ends the use of a write stream: resets it and keeps it for the thread's
// next one, or frees it.
void ReleaseWriteStream(StreamPtr stream) {
  if (deflateReset(&stream->zlib) == Z_OK) {
    stream->file = nullptr;
    stream->error = Z_OK;
    stream->written = 0;
    stream->finished = false;
    stream->crc = crc32(0L, Z_NULL, 0);
    stream->zlib.next_in = Z_NULL;
    stream->zlib.avail_in = 0;
    stream->zlib.next_out = stream->output;
    stream->zlib.avail_out = kWgzBufferSize;
    keptWriteStreams.Put(std::move(stream));
  }
}

}  // namespace

WgzStream* wgzOpenRead(HANDLE file, DWORD offset, DWORD endOffset, int type) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE) return nullptr;
  StreamPtr stream(static_cast<WgzStream*>(std::calloc(1, sizeof(WgzStream))));
  if (stream == nullptr) return nullptr;
  stream->crc = crc32(0L, Z_NULL, 0);
  stream->endOffset = endOffset;
  stream->reading = true;
  stream->type = type;
  stream->file = file;
  stream->input = static_cast<BYTE*>(std::malloc(kWgzBufferSize));
  if (stream->input == nullptr || inflateInit2(&stream->zlib, ReadWindowBits(type)) != Z_OK) return nullptr;
  stream->zlibReady = true;
  stream->zlib.next_in = stream->input;
  if (!SeekTo(file, offset)) return nullptr;
  if (type == kWgzGzip) CheckGzipHeader(stream.get());
  return stream.release();
}

WgzStream* wgzOpenWrite(HANDLE file, int type) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE) return nullptr;
  StreamPtr stream = TakeWriteStream(type);
  if (stream == nullptr) return nullptr;
  stream->file = file;
  if (type == kWgzGzip && !WriteOutput(stream.get(), kGzipHeader, sizeof kGzipHeader)) return nullptr;
  return stream.release();
}

int wgzRead(WgzStream* stream, void* buffer, unsigned length) {
  if (stream == nullptr || !stream->reading) return -2;
  if (stream->error < 0) return -1;
  if (stream->error == Z_STREAM_END || length == 0) return 0;
  if (length > INT_MAX) length = INT_MAX;
  z_stream& z = stream->zlib;
  // Output is added to the CRC from `start` on, so that a member's end and
  // the end of the call never count the same bytes twice.
  Bytef* start = static_cast<Bytef*>(buffer);
  z.next_out = start;
  z.avail_out = length;
  while (stream->error == Z_OK && z.avail_out > 0) {
    if (z.avail_in == 0 && !FillInput(stream)) break;
    InflateStep(stream);
    if (stream->error == Z_STREAM_END && stream->type == kWgzGzip) {
      stream->crc = crc32(stream->crc, start, static_cast<uInt>(z.next_out - start));
      start = z.next_out;
      EndGzipMember(stream);
    }
  }
  // Only the gzip framing has a CRC; zlib checks its own framing's Adler-32.
  if (stream->type == kWgzGzip) stream->crc = crc32(stream->crc, start, static_cast<uInt>(z.next_out - start));
  const unsigned produced = length - z.avail_out;
  if (produced == 0 && stream->error < 0) return -1;
  return static_cast<int>(produced);
}

int wgzWrite(WgzStream* stream, const void* buffer, unsigned length) {
  if (stream == nullptr || stream->reading) return -2;
  if (stream->error < 0 || length == 0) return 0;
  if (length > INT_MAX) length = INT_MAX;
  z_stream& z = stream->zlib;
  z.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
  z.avail_in = length;
  for (;;) {
    if (z.avail_out == 0 && !FlushOutput(stream)) break;
    stream->error = deflate(&z, Z_NO_FLUSH);
    if (stream->error != Z_OK || z.avail_in == 0) break;
  }
  const unsigned taken = length - z.avail_in;
  if (stream->type == kWgzGzip) stream->crc = crc32(stream->crc, static_cast<const Bytef*>(buffer), taken);
  z.next_in = Z_NULL;
  z.avail_in = 0;
  return static_cast<int>(taken);
}

int wgzClose(WgzStream* closed, DWORD* bytesIn, DWORD* bytesOut) {
  if (closed == nullptr) return -2;
  StreamPtr stream(closed);
  int result = stream->reading ? Z_OK : FinishWrite(stream.get());
  if (bytesIn) *bytesIn = static_cast<DWORD>(stream->zlib.total_in);
  if (bytesOut) *bytesOut = stream->reading ? static_cast<DWORD>(stream->zlib.total_out) : stream->written;
  if (result == Z_OK && stream->error < 0) result = stream->error;
  if (result == Z_OK && !stream->reading && stream->finished) {
    ReleaseWriteStream(std::move(stream));
    return Z_OK;
  }
  if (result == Z_OK) {
    result = stream->reading ? inflateEnd(&stream->zlib) : deflateEnd(&stream->zlib);
    stream->zlibReady = false;
  }
  return result;
}

DWORD wgzBufferBound(int type, DWORD size) {
  if (!IsKeptType(type)) return 0;
  StreamPtr stream = TakeWriteStream(type);
  if (stream == nullptr) return 0;
  uLong bound = deflateBound(&stream->zlib, size);
  if (type == kWgzGzip) bound += sizeof kGzipHeader + kGzipTrailerSize;
  // Untouched: it needs no reset.
  keptWriteStreams.Put(std::move(stream));
  return bound > 0xFFFFFFFF ? 0 : static_cast<DWORD>(bound);
}

int wgzDeflateToBuffer(int type, const void* data, DWORD size, void* buffer, DWORD bufferSize, DWORD* written) {
  if (written) *written = 0;
  if (!IsKeptType(type) || (size > 0 && data == nullptr) || (bufferSize > 0 && buffer == nullptr))
    return Z_STREAM_ERROR;
  const DWORD header = type == kWgzGzip ? sizeof kGzipHeader : 0;
  const DWORD framing = type == kWgzGzip ? header + kGzipTrailerSize : 0;
  if (bufferSize < framing) return Z_BUF_ERROR;
  StreamPtr stream = TakeWriteStream(type);
  if (stream == nullptr) return Z_MEM_ERROR;
  BYTE* out = static_cast<BYTE*>(buffer);
  if (header > 0) std::memcpy(out, kGzipHeader, header);
  z_stream& z = stream->zlib;
  z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  z.avail_in = size;
  z.next_out = out + header;
  z.avail_out = bufferSize - framing;
  const int result = deflate(&z, Z_FINISH);
  DWORD placed = header + static_cast<DWORD>(z.total_out);
  ReleaseWriteStream(std::move(stream));
  // Z_OK or Z_BUF_ERROR: deflate ran out of room before the end.
  if (result != Z_STREAM_END) return result == Z_OK ? Z_BUF_ERROR : result;
  if (type == kWgzGzip) {
    PutGzipTrailer(out + placed, static_cast<DWORD>(crc32(crc32(0L, Z_NULL, 0), static_cast<const Bytef*>(data), size)),
                   size);
    placed += kGzipTrailerSize;
  }
  if (written) *written = placed;
  return Z_OK;
}
