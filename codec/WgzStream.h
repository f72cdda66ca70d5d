// The wgz stream: deflate into an open file, or inflate a bounded region of
// an open file, through zlib, with 16384-byte file buffers and one of three
// framings (stream types):
//   0 raw deflate (window bits -15),
//   1 gzip: raw deflate with the 10-byte header and the CRC-32/length
//     trailer done by the stream (header 1F 8B 08 00 00000000 00 0B); the
//     only type for which the stream computes a CRC,
//   2 zlib (header and checksum by zlib; written with window bits 12,
//     read with any window size);
// any other type is given to zlib unchanged as its window bits.
//
// The stream never closes the file handle; it moves the file pointer as it
// reads or writes. One stream is used by one thread at a time.
//
// Memory: a write stream of type 0, 1 or 2 that closes without an error is
// not freed but kept, with its deflate state and buffer (about 280 KB for
// types 0 and 1, 170 KB for type 2), for the next write stream or
// wgzDeflateToBuffer of the same type on the same thread; each thread keeps
// at most one per type, and frees them when it ends. Streams open at the
// same time never share a state.
//
// Reading ends at the end of the deflate (or zlib) data; nothing after it is
// read, except that a gzip region may hold several members one after the
// other, which read as their concatenation, and a gzip region that does not
// start with 1F 8B is inflated as raw deflate data. A region that ends
// before the deflate data does, a damaged stream, or a gzip member whose
// CRC differs is a data error; a failed file read is a file error. After
// either, every wgzRead returns -1.
//
// Counts (wgzClose): for a read stream, the deflate bytes consumed and the
// bytes produced; for a write stream, the bytes taken in and the bytes
// written to the file, gzip framing included, so that the output count is
// the stored length of what the stream wrote.
#pragma once

#include "platform/base/types.h"

struct WgzStream;

constexpr int kWgzRawDeflate = 0;
constexpr int kWgzGzip = 1;
constexpr int kWgzZlib = 2;
constexpr DWORD kWgzBufferSize = 16384;

// Reads the region [offset, endOffset) of the file. None when the handle is
// missing, zlib refuses the type, memory is short or the seek fails.
[[nodiscard]] WgzStream* wgzOpenRead(HANDLE file, DWORD offset, DWORD endOffset, int type);
// Writes at the file's current position (type 1 writes the gzip header at
// once). None on the same failures, or when the header cannot be written.
[[nodiscard]] WgzStream* wgzOpenWrite(HANDLE file, int type);

// Bytes placed in the buffer (up to `length`, at most INT_MAX); 0 at the end
// of the data; -1 after a data or file error; -2 for no stream or a write
// stream. A call that meets an error after producing bytes returns them;
// the next call returns -1.
[[nodiscard]] int wgzRead(WgzStream* stream, void* buffer, unsigned length);
// Bytes taken from the buffer; fewer than `length` when writing the file
// failed (the stream is then in error and takes nothing more); -2 for no
// stream or a read stream.
[[nodiscard]] int wgzWrite(WgzStream* stream, const void* buffer, unsigned length);
// Finishes a write stream (flushes the deflate data and writes the gzip
// trailer), gives the counts (either pointer may be null) and ends the
// stream (it is freed or kept, see Memory above). 0, or a negative zlib
// code: the stream's error (Z_ERRNO -1 for a file error, Z_DATA_ERROR -3
// for damaged data) or zlib's when it ends the stream. -2 for no stream.
[[nodiscard]] int wgzClose(WgzStream* stream, DWORD* bytesIn, DWORD* bytesOut);

// Deflating from memory into memory in one call, types 0, 1 and 2 only;
// the bytes are those a write stream of the type writes for the same data,
// framing included. Any thread.
//
// The size of a buffer that always holds the output for `size` bytes of
// input; 0 for another type, when memory is short, or when the size does
// not fit 32 bits.
DWORD wgzBufferBound(int type, DWORD size);
// Deflates `size` bytes into the buffer; *written (may be null) receives
// the bytes placed. 0, or a negative zlib code with *written 0:
// Z_BUF_ERROR (-5) when the output does not fit in `bufferSize` bytes,
// Z_STREAM_ERROR (-2) for another type or a null pointer with a non-zero
// size, Z_MEM_ERROR (-4) when memory is short.
[[nodiscard]] int wgzDeflateToBuffer(int type, const void* data, DWORD size, void* buffer, DWORD bufferSize,
                                     DWORD* written);
