// Record framing: decoding and encoding the record header (opcode, size
// code, codec byte and lengths by format version) and checking that a body
// lies inside its file.
//
// Header forms by format version V:
//   size code 0-253    the body length itself
//   254, WORD          a body of up to 65535 bytes
//   255, DWORD         V below 8 (no codec byte; always stored)
//   255, codec, DWORD  V 8 and later; the length is as stored
//   ... , DWORD        V 10 and later with a codec other than 0: the
//                      uncompressed length follows
#pragma once

#include <cstddef>

#include "formats/spool/SpoolFormat.h"
#include "platform/base/types.h"

// What reading a record came to.
enum class RecordStatus {
  Ok,
  EndOfFile,     // no byte left where a header would start
  Truncated,     // the header or the body runs past the end of the file
  UnknownCodec,  // no codec with the header's id
  NoToc,         // a compressed body before any TOC: no output limit known
  TooLarge,      // the recorded size is above the TOC's largest record or the cap
  DataError,     // the compressed body is damaged, ends early or inflates to another size
  IoError,       // seeking or reading the file failed (GetLastError)
  NoMemory,
};

// Decodes the header at the start of `bytes` (`available` bytes, which may
// run on into the body) of a record at `headerOffset`; fills the offsets.
// EndOfFile when `available` is 0, Truncated when the header is cut off or
// its body offset would not fit 32 bits.
[[nodiscard]] RecordStatus DecodeRecordHeader(const BYTE* bytes, size_t available, DWORD headerOffset,
                                              DWORD formatVersion, RecordHeader* out);

// Whether the stored body lies inside a file of `fileSize` bytes.
[[nodiscard]] bool RecordFitsInFile(const RecordHeader& header, DWORD fileSize);

// The header a writer puts before an uncompressed body of `length` bytes:
// the length as size code up to 253, 254 and a WORD up to 65535, else 255,
// (from format 8) codec 0, and a DWORD. Returns the header size (2 to 7).
DWORD EncodeRecordHeader(BYTE opcode, DWORD length, DWORD formatVersion, BYTE out[kMaxRecordHeaderSize]);
