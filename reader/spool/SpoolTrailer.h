// The document trailer: finding it through the file's last four bytes and
// reading its records, in both trailer forms.
//
// Format 9 and later: the last DWORD is the offset of the trailer's first
// record; the records from there are read up to OpTrailerEnd, OpEndData or
// OpEndDoc (each handed to the visitor too); formats 9 and 10 also end,
// successfully, when the next record would start at the last DWORD (a
// trailer that ends with the bare offset).
// Below format 9 (back-linked): the last DWORD is the offset of the last
// trailer record and the DWORD in front of each record the offset of the
// one before it, 0 ending the chain; records are handed over last first.
//
// What is rejected, beyond records that cannot be read: a last DWORD of
// 0xFFFFFFFF (the writing failed); in format 9 and later a trailer offset
// of 0 or outside the file, and a trailer without its end record: one that
// reaches the end of the file, or one whose record other than OpTrailerEnd
// reaches into the last DWORD (so that a format-11 file that ends with the
// bare offset is not read as records made of that DWORD's bytes); a
// back-link that does not point strictly below the previous one (so no
// chain can loop), that leaves no room for the DWORD in front of it, or
// whose record runs into the next one.
#pragma once

#include "platform/base/types.h"
#include "reader/spool/CRecordStream.h"

enum class TrailerStatus { Ok, FailedWriting, BadOffset, BadChain, ReadFailed, MissingEnd, Refused };

// Receives each trailer record; false rejects the file (Refused).
class CTrailerVisitor {
 public:
  virtual ~CTrailerVisitor() = default;
  [[nodiscard]] virtual bool OnTrailerRecord(const SpoolRecord& record) = 0;
};

// Reads the trailer of the stream's file. The stream's position is left
// after the last record read.
[[nodiscard]] TrailerStatus ReadTrailer(CRecordStream& stream, CTrailerVisitor& visitor);

// The offset where the trailer starts, where a rewrite writes the new one:
// format 9 and later the offset in the last DWORD; older files the first
// record of the chain, or the end of the file when the chain is empty.
[[nodiscard]] TrailerStatus FindTrailerStart(CRecordStream& stream, DWORD* offset);
