// Compressed record bodies: the output limit of a compressed body, its
// inflation through the library's codec registry with the size checks, and
// the writing of a compressed record.
//
// A compressed body is one complete deflate stream of exactly its stored
// length. Reading it is an error (never a short body with success) when the
// stream is damaged or ends before its data does, or when it inflates to a
// size other than the recorded one: the uncompressed length in formats 10
// and later; in formats 8 and 9, which do not record it, more than the TOC's
// largest-record value.
#pragma once

#include "formats/spool/RecordFraming.h"
#include "formats/spool/SpoolFormat.h"
#include "platform/base/types.h"

// No record body is inflated beyond this many bytes, whatever a file says.
constexpr DWORD kMaxInflatedRecord = 0x40000000;

// The most a deflate stream of `storedLength` bytes can inflate to (deflate
// expands by at most 1032 to 1), capped at kMaxInflatedRecord.
DWORD MaxInflatedSize(DWORD storedLength);

// The output limit of the compressed body of `header`: the uncompressed
// length when the header has it, else the TOC's largest-record value, in
// either case no more than MaxInflatedSize. NoToc without a TOC; TooLarge
// when the recorded length is above the TOC's value or the cap, DataError
// when no stream of the stored length can reach it.
RecordStatus InflationLimit(const RecordHeader& header, bool haveToc, DWORD largestRecord, DWORD* limit);

// Inflates the compressed body of `header` from the file into `out`, which
// has room for limit + 1 bytes (the extra byte shows a body that inflates
// to more than the limit); *produced receives the body length. Codec
// failures are reported by the codec; an unknown codec is not reported.
[[nodiscard]] RecordStatus InflateRecordBody(HANDLE file, const RecordHeader& header, DWORD limit, BYTE* out,
                                             DWORD* produced);

// Writes a record with a raw-deflate body at the file's current position, in
// the form of format 10 and later (size code 255, codec 2, compressed and
// uncompressed length), and leaves the file pointer after it. The lengths
// are written as 0 and patched once the body is out. *storedLength (may be
// null) receives the compressed length. 1, or 0 after a reported failure.
[[nodiscard]] int WriteCompressedRecord(HANDLE file, BYTE opcode, const void* body, DWORD length, DWORD* storedLength);
