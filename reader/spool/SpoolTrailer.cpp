// The document trailer in both forms.
#include "reader/spool/SpoolTrailer.h"

#include "formats/spool/SpoolFormat.h"

namespace {

// The smallest offset of a back-linked record: after the signature and the
// DWORD 0 (or back-link) in front of it.
constexpr DWORD kFirstBackLinkedRecord = 8;

TrailerStatus StatusOf(RecordStatus status) {
  return status == RecordStatus::EndOfFile ? TrailerStatus::MissingEnd : TrailerStatus::ReadFailed;
}

TrailerStatus LastDword(CRecordStream& stream, DWORD* value) {
  if (stream.GetFileSize() < 4) return TrailerStatus::ReadFailed;
  if (stream.ReadDwordAt(stream.GetFileSize() - 4, value) != RecordStatus::Ok) return TrailerStatus::ReadFailed;
  return *value == kFailedWritingMarker ? TrailerStatus::FailedWriting : TrailerStatus::Ok;
}

TrailerStatus TrailerOffset(CRecordStream& stream, DWORD* offset) {
  const TrailerStatus status = LastDword(stream, offset);
  if (status != TrailerStatus::Ok) return status;
  if (*offset < 4 || *offset > stream.GetFileSize() - 4) return TrailerStatus::BadOffset;
  return TrailerStatus::Ok;
}

TrailerStatus ReadRecordTrailer(CRecordStream& stream, CTrailerVisitor& visitor) {
  DWORD offset = 0;
  TrailerStatus status = TrailerOffset(stream, &offset);
  if (status != TrailerStatus::Ok) return status;
  stream.SetPosition(offset);
  const DWORD lastDword = stream.GetFileSize() - 4;
  const bool mayEndAtLastDword = TrailerMayEndAtLastDword(stream.GetFormatVersion());
  for (;;) {
    if (mayEndAtLastDword && stream.GetPosition() == lastDword) return TrailerStatus::Ok;
    SpoolRecord record;
    const RecordStatus read = stream.ReadRecord(&record);
    if (read != RecordStatus::Ok) return StatusOf(read);
    const BYTE opcode = record.header.opcode;
    // Only OpTrailerEnd holds the last DWORD: any other record that reaches
    // into it is the bare offset read as records, in a format that needs
    // the end record.
    if (opcode != OpTrailerEnd && record.header.bodyOffset + record.header.length > lastDword) {
      return TrailerStatus::MissingEnd;
    }
    if (!visitor.OnTrailerRecord(record)) return TrailerStatus::Refused;
    if (opcode == OpTrailerEnd || opcode == OpEndData || opcode == OpEndDoc) return TrailerStatus::Ok;
  }
}

// One step down a back-linked chain: checks the link `link` found in front
// of `limit` (the file's last DWORD, or the DWORD in front of the record
// read before). *done when the chain ends.
TrailerStatus CheckBackLink(DWORD link, DWORD limit, bool* done) {
  *done = false;
  if (link == kFailedWritingMarker) return TrailerStatus::FailedWriting;
  if (link == 0) {
    *done = true;
    return TrailerStatus::Ok;
  }
  if (link < kFirstBackLinkedRecord || link >= limit) return TrailerStatus::BadChain;
  return TrailerStatus::Ok;
}

// Walks the chain; with a visitor, reads and hands over every record. The
// first record's offset goes to *first (the end of the file when none).
TrailerStatus WalkBackLinks(CRecordStream& stream, CTrailerVisitor* visitor, DWORD* first) {
  if (stream.GetFileSize() < 4) return TrailerStatus::ReadFailed;
  DWORD limit = stream.GetFileSize() - 4;
  *first = stream.GetFileSize();
  DWORD link = 0;
  TrailerStatus status = LastDword(stream, &link);
  if (status == TrailerStatus::FailedWriting) return status;
  for (;;) {
    if (status != TrailerStatus::Ok) return status;
    bool done = false;
    status = CheckBackLink(link, limit, &done);
    if (status != TrailerStatus::Ok || done) return status;
    stream.SetPosition(link);
    if (visitor) {
      SpoolRecord record;
      const RecordStatus read = stream.ReadRecord(&record);
      if (read != RecordStatus::Ok) return TrailerStatus::ReadFailed;
      if (record.header.bodyOffset + record.header.length > limit) return TrailerStatus::BadChain;
      if (!visitor->OnTrailerRecord(record)) return TrailerStatus::Refused;
    }
    *first = link;
    limit = link - 4;
    if (stream.ReadDwordAt(limit, &link) != RecordStatus::Ok) return TrailerStatus::ReadFailed;
  }
}

}  // namespace

TrailerStatus ReadTrailer(CRecordStream& stream, CTrailerVisitor& visitor) {
  if (UsesBackLinkedTrailer(stream.GetFormatVersion())) {
    DWORD first = 0;
    return WalkBackLinks(stream, &visitor, &first);
  }
  return ReadRecordTrailer(stream, visitor);
}

TrailerStatus FindTrailerStart(CRecordStream& stream, DWORD* offset) {
  *offset = 0;
  if (UsesBackLinkedTrailer(stream.GetFormatVersion())) return WalkBackLinks(stream, nullptr, offset);
  return TrailerOffset(stream, offset);
}
