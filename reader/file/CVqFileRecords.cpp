// CVqFile: reading records (header, body, the partial reads of images,
// compressed bodies), the record buffer, the trailer and the TOC.
#include "reader/file/CVqFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codec/CBufferInflater.h"
#include "codec/CodecRegistry.h"
#include "codec/WgzStream.h"
#include "formats/spool/ImageRecords.h"
#include "formats/spool/RecordFraming.h"
#include "formats/spool/SpoolBodies.h"
#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "reader/spool/CRecordStream.h"
#include "reader/spool/CompressedRecords.h"
#include "reader/spool/SpoolToc.h"
#include "reader/spool/SpoolTrailer.h"
#include "support/base/ByteOrder.h"
#include "support/system/OwnedHandles.h"

namespace {

// Rebuilds the header for the size limits and the reports. The descriptor stores 0 for an unknown
// uncompressed length, so whether it is known is worked out again from the codec and the format
// version.
RecordHeader HeaderOf(const RecordDescriptor& record, DWORD formatVersion) {
  RecordHeader header;
  header.opcode = record.opcode;
  header.codec = record.codec;
  header.length = record.storedLength;
  header.uncompressedKnown = record.codec != kCodecStored && HeaderHasUncompressedLength(formatVersion);
  header.uncompressedLength = record.uncompressedLength;
  header.headerOffset = record.headerOffset;
  header.bodyOffset = record.bodyOffset;
  return header;
}

}  // namespace

// Hands the records of the trailer to the object as the trailer reader
// finds them.
class CVqFile::TrailerVisitor : public CTrailerVisitor {
 public:
  explicit TrailerVisitor(CVqFile& file) : file_(file) {}
  // The body is already in memory, so remaining stays 0 and consumed is the length handlers may
  // use. The data belongs to the trailer reader, not to buffer_. A handler's 0 becomes false here
  // and refuses the record.
  bool OnTrailerRecord(const SpoolRecord& record) override {
    RecordDescriptor descriptor{};
    descriptor.opcode = record.header.opcode;
    descriptor.consumed = record.length;
    descriptor.headerOffset = record.header.headerOffset;
    descriptor.bodyOffset = record.header.bodyOffset;
    descriptor.data = const_cast<BYTE*>(record.body);
    descriptor.codec = record.header.codec;
    descriptor.uncompressedLength = record.header.uncompressedLength;
    descriptor.storedLength = record.header.length;
    return file_.PlayTrailerRecord(&descriptor) != 0;
  }

 private:
  CVqFile& file_;
};

// --- The record buffer ---------------------------------------------------------

void CVqFile::ReportBufferFailure(ULONGLONG size) {
  char text[80];
  std::snprintf(text, sizeof text, "could not allocate opcode data buffer of %llu bytes",
                static_cast<unsigned long long>(size));
  ReportError(kErrorAllocation, text, nullptr);
}

// Makes room but does not carry the old contents over. A successful call may move the buffer, so
// callers set record->data again afterwards. The capacity is never below kRecordSpare, which the
// clearing in ReadRecordLeavingPointer relies on.
BYTE* CVqFile::ReserveRecordBuffer(DWORD size) {
  if (buffer_ && bufferCapacity_ >= size) return buffer_;
  // A movable block of 0 bytes cannot be locked.
  const DWORD bytes = size < kRecordSpare ? kRecordSpare : size;
  OwnedGlobal block(GlobalAlloc(GMEM_MOVEABLE, bytes));
  BYTE* data = block ? static_cast<BYTE*>(GlobalLock(block.get())) : nullptr;
  if (data == nullptr) {
    ReportBufferFailure(size);
    return nullptr;
  }
  // The old buffer goes only once the new one is locked, so a failed allocation leaves it usable.
  FreeRecordBuffer();
  bufferBlock_ = block.release();
  buffer_ = data;
  bufferCapacity_ = bytes;
  return buffer_;
}

void CVqFile::FreeRecordBuffer() {
  if (bufferBlock_) {
    GlobalUnlock(bufferBlock_);
    GlobalFree(bufferBlock_);
  }
  bufferBlock_ = nullptr;
  buffer_ = nullptr;
  bufferCapacity_ = 0;
}

// Hands the current buffer over together with the record whose data points into it. The next read
// then has to allocate its own buffer and cannot overwrite the kept body.
void CVqFile::KeepLookedAhead(const RecordDescriptor& record) {
  DropLookedAhead();
  lookedAhead_.record = record;
  lookedAhead_.buffer = buffer_;
  lookedAhead_.block = bufferBlock_;
  lookedAhead_.capacity = bufferCapacity_;
  buffer_ = nullptr;
  bufferBlock_ = nullptr;
  bufferCapacity_ = 0;
}

void CVqFile::DropLookedAhead() {
  if (lookedAhead_.block) {
    GlobalUnlock(lookedAhead_.block);
    GlobalFree(lookedAhead_.block);
  }
  lookedAhead_ = LookedAhead{};
}

int CVqFile::ReadRecordForPlaying(RecordDescriptor* record) {
  // The kept record serves only if playback stands exactly at its header. If a hook has moved the
  // position, for example, it is dropped and the record is read from the file.
  if (lookedAhead_.block == nullptr || lookedAhead_.record.headerOffset != position_) {
    DropLookedAhead();
    return ReadRecordHeader(record, ReadForPlaying);
  }
  // What ReadRecordHeader leaves for a record read whole: the position and
  // the last record's end after it, the handle's pointer untouched.
  FreeRecordBuffer();
  // The kept block becomes the current buffer, so that the record's data equals buffer_ again, as
  // ReadRecordBody requires for reading on.
  buffer_ = lookedAhead_.buffer;
  bufferBlock_ = lookedAhead_.block;
  bufferCapacity_ = lookedAhead_.capacity;
  *record = lookedAhead_.record;
  // Cleared by assignment: DropLookedAhead would free the block that buffer_ now uses.
  lookedAhead_ = LookedAhead{};
  lastRecordEnd_ = record->bodyOffset + record->storedLength;
  position_ = lastRecordEnd_;
  return 1;
}

// --- Reading records -------------------------------------------------------------

bool CVqFile::ReadHeaderBytes(RecordHeader* header) {
  if (position_ >= fileSize_) return ReportReadFailure(true);
  BYTE bytes[kMaxRecordHeaderSize];
  // Each header starts with two bytes. The second is the body length itself or a code saying that
  // a longer length follows.
  DWORD size = 2;
  if (!ReadAhead(bytes, 2)) return false;
  if (bytes[1] == kSizeCodeWord) {
    if (!ReadAhead(bytes + 2, 2)) return false;
    size = 4;
  } else if (bytes[1] == kSizeCodeDword) {
    // Formats without a codec byte have their long records treated as stored.
    BYTE codec = kCodecStored;
    if (HeaderHasCodecByte(formatVersion_)) {
      if (!ReadAhead(bytes + size, 1)) return false;
      codec = bytes[size++];
    }
    // A compressed record in newer formats carries two lengths, stored and uncompressed. The
    // longest header is thus 2 + 1 + 8 = 11 bytes.
    const DWORD lengths = codec != kCodecStored && HeaderHasUncompressedLength(formatVersion_) ? 8 : 4;
    if (!ReadAhead(bytes + size, lengths)) return false;
    size += lengths;
  }
  // ReadAhead has moved position_ past the header: at position 111 with a size of 11, the header
  // began at 100.
  const DWORD headerOffset = position_ - size;
  // Later code adds body offsets and stored lengths as plain DWORDs, relying on this check that
  // the record lies within the file.
  if (DecodeRecordHeader(bytes, size, headerOffset, formatVersion_, header) != RecordStatus::Ok ||
      !RecordFitsInFile(*header, fileSize_)) {
    return ReportReadFailure(true);
  }
  return true;
}

// Always returns 0, for callers to return directly. Statuses without a case of their own are
// reported as damage.
int CVqFile::ReportRecordStatus(RecordStatus status, const RecordHeader& header) {
  char text[96];
  switch (status) {
    case RecordStatus::TooLarge:
      std::snprintf(text, sizeof text, "the record at offset %08lx is larger than the table of contents allows",
                    static_cast<unsigned long>(header.headerOffset));
      break;
    case RecordStatus::NoToc:
      std::snprintf(text, sizeof text, "the compressed record at offset %08lx comes before the table of contents",
                    static_cast<unsigned long>(header.headerOffset));
      break;
    default:
      std::snprintf(text, sizeof text, "the compressed record at offset %08lx is damaged",
                    static_cast<unsigned long>(header.headerOffset));
      break;
  }
  ReportError(kErrorFormat, path_, text);
  return 0;
}

bool CVqFile::SizeBufferFor(const RecordHeader& header, RecordDescriptor* record) {
  // Summed in 64 bits, as a length near 0xFFFFFFFF plus the spare would wrap to a tiny buffer.
  ULONGLONG need = static_cast<ULONGLONG>(header.length) + kRecordSpare;
  if (header.codec != kCodecStored) {
    // Without a TOC there is no output limit: the body cannot be read, and
    // nothing is sized for it (see InflateBody).
    if (toc_ == nullptr) {
      // This may be null when no buffer was ever made, so the caller tests data before clearing
      // it.
      record->data = buffer_;
      return true;
    }
    DWORD limit = 0;
    const RecordStatus status = InflationLimit(header, true, toc_->largestRecord, &limit);
    if (status != RecordStatus::Ok) return ReportRecordStatus(status, header);
    // The extra byte exposes output beyond the limit: with a limit of 1000, a body that inflates
    // to 1001 bytes is recognised as too large instead of looking complete.
    need = static_cast<ULONGLONG>(limit) + 1 + kRecordSpare;
  }
  if (need > 0xFFFFFFFF) {
    ReportBufferFailure(need);
    return false;
  }
  if (!ReserveRecordBuffer(static_cast<DWORD>(need))) return false;
  record->data = buffer_;
  return true;
}

// Moves the handle's pointer only when part of the body is still unread, so a record read whole
// needs no seek here.
int CVqFile::ReadRecordHeader(RecordDescriptor* record, int mode) {
  // Code that reads the rest through the handle finds the pointer there.
  return ReadRecordLeavingPointer(record, mode) && (record->remaining == 0 || StorePosition()) ? 1 : 0;
}

int CVqFile::ReadRecordLeavingPointer(RecordDescriptor* record, int mode) {
  *record = RecordDescriptor{};
  RecordHeader header;
  if (!ReadHeaderBytes(&header)) return 0;
  record->opcode = header.opcode;
  record->headerOffset = header.headerOffset;
  record->bodyOffset = header.bodyOffset;
  record->codec = header.codec;
  // Here 0 stands for unknown as well; HeaderOf tells the two apart again.
  record->uncompressedLength = header.uncompressedKnown ? header.uncompressedLength : 0;
  record->remaining = record->storedLength = header.length;
  lastRecordEnd_ = header.bodyOffset + header.length;
  if (!SizeBufferFor(header, record)) return 0;
  // A record whose body is empty or not read then starts with zeros instead of the previous
  // record's bytes.
  if (record->data) std::memset(record->data, 0, kRecordSpare);
  int read = 1;
  // Only stored images can be read in part; a compressed one is inflated whole by ReadRecordBody.
  if (mode == ReadForPlaying && header.codec == kCodecStored && (header.opcode == OpDib || header.opcode == OpJpeg)) {
    read = ReadPartForPlaying(record);
  } else if ((header.opcode == OpEmbeddedFont || header.opcode == OpEmbeddedFontOld) &&
             embeddedFonts_.IsMarked(header.headerOffset)) {
    // Played once: its body is not read (inflated) again.
  } else if (mode != ReadHeaderOnly) {
    read = ReadRecordBody(record, record->remaining);
  }
  return read;
}

int CVqFile::ReadPartForPlaying(RecordDescriptor* record) {
  // Only the placement is read; the image data stays in the file and is counted in remaining.
  if (record->opcode == OpJpeg) {
    return ReadRecordBody(record, record->remaining < kImagePlacementSize ? record->remaining : kImagePlacementSize);
  }
  // A record no longer than the head has no separate bits to leave behind, so it is read whole.
  if (record->remaining <= kDibHeadSize) return ReadRecordBody(record, record->remaining);
  if (!ReadRecordBody(record, kDibHeadSize)) return 0;
  // Run-length bits stay in the file; the record must hold them.
  const DWORD bits = DibBitsLeftInFile(record->data);
  if (bits == 0) return ReadRecordBody(record, record->remaining);
  // Keeps the subtraction below from wrapping. With 1000 bytes remaining and 900 bytes of bits,
  // 100 more are read; bits of 1200 are refused.
  if (bits > record->remaining) {
    char text[96];
    std::snprintf(text, sizeof text, "the image bits of the record at offset %08lx run past the record",
                  static_cast<unsigned long>(record->headerOffset));
    ReportError(kErrorFormat, path_, text);
    return 0;
  }
  return ReadRecordBody(record, record->remaining - bits);
}

// Reads the next count bytes after those already consumed, so several calls can take a stored body
// piece by piece. For a compressed body the count does not matter, beyond 0 meaning nothing to do.
int CVqFile::ReadRecordBody(RecordDescriptor* record, DWORD count) {
  if (count == 0) return 1;
  if (record->codec != kCodecStored) return InflateBody(record);
  if (count > record->remaining) return ReportReadFailure(true);
  const ULONGLONG end = static_cast<ULONGLONG>(record->consumed) + count + kRecordSpare;
  // The data may point elsewhere than buffer_, or the buffer may be too small for the bytes held,
  // the new ones and the spare.
  if (record->data == nullptr || record->data != buffer_ || end > bufferCapacity_) {
    // Only a record read from its start may get a new buffer.
    if (record->consumed != 0 || end > 0xFFFFFFFF) {
      ReportBufferFailure(end);
      return 0;
    }
    if (!ReserveRecordBuffer(static_cast<DWORD>(end))) return 0;
    record->data = buffer_;
  }
  // Computed from the record each time, because position_ may have moved between two partial
  // reads.
  position_ = record->bodyOffset + record->consumed;
  if (!ReadAhead(record->data + record->consumed, count)) return 0;
  record->consumed += count;
  record->remaining -= count;
  // Handlers such as OnJobName get the data without a length; the zeros keep an earlier record's
  // bytes from following the body.
  std::memset(record->data + record->consumed, 0, kRecordSpare);
  return record->remaining == 0 || StorePosition() ? 1 : 0;
}

int CVqFile::InflateBody(RecordDescriptor* record) {
  const RecordHeader header = HeaderOf(*record, formatVersion_);
  // A compressed body is one deflate stream: it is read whole or not at all.
  if (record->consumed != 0 || record->remaining == 0) return ReportRecordStatus(RecordStatus::DataError, header);
  DWORD limit = 0;
  // SizeBufferFor lets a compressed record through when there is no TOC; the missing limit is
  // reported here, once the body is really wanted.
  const RecordStatus status = InflationLimit(header, toc_ != nullptr, toc_ ? toc_->largestRecord : 0, &limit);
  if (status != RecordStatus::Ok) return ReportRecordStatus(status, header);
  const DWORD need = limit + 1 + kRecordSpare;  // limit is at most kMaxInflatedRecord
  // Normally finds the buffer SizeBufferFor made for the same limit. If it has to grow, data must
  // follow it.
  if (!ReserveRecordBuffer(need)) return 0;
  record->data = buffer_;
  // The lookup covers raw deflate too, although InflateRawBody does not use the codec: an
  // unregistered number is refused before anything is inflated.
  RecordCodec* codec = TheCodecRegistry.FindCodec(record->codec);
  if (codec == nullptr) {
    char text[80];
    std::snprintf(text, sizeof text, "unknown compression %u in the record at offset %08lx",
                  static_cast<unsigned>(record->codec), static_cast<unsigned long>(record->headerOffset));
    ReportError(kErrorFormat, path_, text);
    return 0;
  }
  DWORD produced = 0;
  if (record->codec == kCodecRawDeflate) {
    // What writers write: inflated here from the bytes read ahead, with no
    // allocation per record.
    if (!InflateRawBody(record, limit, &produced)) return 0;
  } else {
    // The codec reads through the handle itself, so the pointer is no longer where this object
    // last put it.
    pointerKnown_ = false;
    // The codec reports a damaged stream itself.
    if (!codec->DecompressToMemory(file_.get(), record->bodyOffset, record->storedLength, record->data, limit + 1,
                                   &produced)) {
      return 0;
    }
  }
  // Where the header gives the uncompressed length, the output must match it exactly; otherwise
  // only the limit applies.
  if (produced > limit || (header.uncompressedKnown && produced != header.uncompressedLength)) {
    return ReportRecordStatus(RecordStatus::DataError, header);
  }
  // From here consumed counts inflated bytes, while the file position follows the stored length. A
  // body of 300 bytes that inflates to 1000 leaves consumed at 1000 and position_ 300 past the
  // body offset.
  record->consumed = produced;
  record->remaining = 0;
  std::memset(record->data + produced, 0, kRecordSpare);
  position_ = record->bodyOffset + record->storedLength;
  return 1;
}

bool CVqFile::InflateRawBody(RecordDescriptor* record, DWORD limit, DWORD* produced) {
  *produced = 0;
  // Created for the first raw deflate body and kept for later ones.
  if (!inflater_) inflater_.reset(new (std::nothrow) CBufferInflater);
  if (!inflater_) {
    ReportError(kErrorAllocation, "could not allocate the inflate state", nullptr);
    return false;
  }
  // Inflated in one call from the bytes read ahead, or, for a body that runs
  // past them, from a copy of the whole body.
  position_ = record->bodyOffset;
  const DWORD length = record->storedLength;
  const BYTE* body = nullptr;
  DWORD available = 0;
  if (!PeekAhead(&body, &available)) return false;
  // If 4000 bytes are available and the body has 6000, the whole body is copied; when all of it is
  // there, it is used in place.
  if (available < length) {
    if (!ReserveCompressedBuffer(length) || !ReadAhead(compressed_.get(), length)) return false;
    body = compressed_.get();
  }
  switch (inflater_->Inflate(kWgzRawDeflate, body, length, record->data, limit + 1, produced)) {
    case CBufferInflater::Result::Ok:
      return true;
    case CBufferInflater::Result::NoRoom:
      *produced = limit + 1;  // more than the limit: refused by the caller
      return true;
    case CBufferInflater::Result::NoMemory:
      ReportError(kErrorAllocation, "could not allocate the inflate state", nullptr);
      return false;
    default:
      ReportRecordStatus(RecordStatus::DataError, HeaderOf(*record, formatVersion_));
      return false;
  }
}

// The old contents are lost when it grows. After a failure the capacity is 0, so the next call
// tries again.
bool CVqFile::ReserveCompressedBuffer(DWORD size) {
  if (compressed_ && compressedCapacity_ >= size) return true;
  // With nothrow a failure is reported here with its size, instead of reaching the catch in
  // PlayRecords as an unplayable record.
  compressed_.reset(new (std::nothrow) BYTE[size]);
  compressedCapacity_ = compressed_ ? size : 0;
  if (!compressed_) ReportBufferFailure(size);
  return compressed_ != nullptr;
}

// Moves only position_, not the handle's pointer. It goes by the stored length, so it is right
// however much of the body was read.
int CVqFile::SkipRecordRest(RecordDescriptor* record) {
  if (record->remaining == 0) return 1;
  position_ = record->bodyOffset + record->storedLength;
  return 1;
}

// --- The trailer and the TOC ------------------------------------------------------

int CVqFile::ReadTrailer() {
  CRecordStream stream(file_.get(), formatVersion_);
  if (stream.Init() != RecordStatus::Ok) {
    ReportError(kErrorPosition, path_, GetLastErrorText());
    return 0;
  }
  TrailerVisitor visitor(*this);
  // Cleared before the walk, as the visitor's handlers run during it and must not rely on the
  // pointer the stream has moved.
  pointerKnown_ = false;
  // The :: picks the free function; without it the name would find this method.
  switch (::ReadTrailer(stream, visitor)) {
    case TrailerStatus::Ok:
      return 1;
    case TrailerStatus::Refused:  // the handler reported
      return 0;
    case TrailerStatus::FailedWriting:
      ReportError(kErrorFormat, path_, "the job was not recorded completely");
      return 0;
    case TrailerStatus::ReadFailed:
      ReportError(kErrorFormat, path_, "a record of the document trailer cannot be read");
      return 0;
    default:
      ReportError(kErrorFormat, path_, "the document trailer is damaged");
      return 0;
  }
}

int CVqFile::PlayTrailerRecord(RecordDescriptor* record) {
  // OnEmbFaceNames takes its length from record_ when the body is that record's data. Without this
  // copy it would see a length of 0 and find no names.
  record_ = *record;
  switch (record->opcode) {
    case OpEmbFaceNames:
      return OnEmbFaceNames(record->data);
    case OpTrailerEnd:
      return EndTrailer(record->data);
    case OpEndData:
    case OpEndDoc:
      return EndOfData();
    default:
      return PlayDocumentRecord(record);
  }
}

// Keeps the bytes exactly as stored for the four string records and ignores the others.
void CVqFile::KeepRawString(const RecordDescriptor* record) {
  RawString* raw = nullptr;
  switch (record->opcode) {
    case OpJobName:
      raw = &rawJobName_;
      break;
    case OpModuleName:
      raw = &rawModuleName_;
      break;
    case OpOpaqueString:
      raw = &rawOpaqueString_;
      break;
    case OpPrintToFile:
      raw = &rawPrintToFile_;
      break;
    default:
      return;
  }
  // A later record of the same kind replaces the earlier one. An empty body still sets present,
  // which tells an empty string from a missing one.
  raw->bytes.assign(record->data, record->data + record->consumed);
  raw->present = true;
}

int CVqFile::PlayDocumentRecord(RecordDescriptor* record) {
  // Playback passes record_ itself; a descriptor from elsewhere is copied so that handlers reading
  // record_ see the same record.
  if (record != &record_) record_ = *record;
  KeepRawString(record);
  switch (record->opcode) {
    case OpToc:
      return ReadToc(record);
    case OpOpaqueString:
      return OnOpaqueString(record->data);
    case OpJobName:
      return OnJobName(record->data);
    case OpModuleName:
      return OnModuleName(record->data);
    case OpAppDataOld:
      // A body too short for its data holds none: dropped.
      return DecodeAppDataOld(record->data, record->consumed) ? OnAppDataOld(record->data) : 1;
    case OpPrintToFile:
      return OnPrintToFile(record->data);
    case OpAppData:
      return OnAppData(record->data, record->consumed);
    case OpStringTable:
      return OnStringTable(record->data, record->consumed);
    default:
      // Other opcodes count as played, so a record with no handler here does not stop the trailer
      // or the playback.
      return 1;
  }
}

// Always returns 0, which ReadToc passes on as its own result.
int CVqFile::ReportTocStatus(TocStatus status) {
  switch (status) {
    case TocStatus::Unsupported:
      ReportError(kErrorAllocation, "unsupported TOC format", nullptr);
      break;
    case TocStatus::NoMemory:
      ReportError(kErrorAllocation, "could not allocate TOC", nullptr);
      break;
    case TocStatus::Malformed:
      ReportError(kErrorFormat, path_, "the table of contents does not hold the pages it counts");
      break;
    default:
      ReportError(kErrorFormat, path_, "a page record that the table of contents names is missing or damaged");
      break;
  }
  return 0;
}

int CVqFile::ReadToc(RecordDescriptor* record) {
  CRecordStream stream(file_.get(), formatVersion_);
  if (stream.Init() != RecordStatus::Ok) {
    ReportError(kErrorPosition, path_, GetLastErrorText());
    return 0;
  }
  // The stream and LoadToc move the handle's pointer; StorePosition below puts it back to
  // position_.
  pointerKnown_ = false;
  TocHeader* toc = nullptr;
  DWORD size = 0;
  const TocStatus status = LoadToc(record->data, record->consumed, stream, &toc, &size);
  // The conversion of an older TOC reads through the handle.
  if (!StorePosition()) {
    // The new TOC belongs to this method until AttachToc takes it, so it has to be freed here.
    FreeToc(toc);
    return 0;
  }
  if (status != TocStatus::Ok) return ReportTocStatus(status);
  // A converted TOC fills its blank pages from their neighbours; when every
  // other page is deleted, the default paper is left to fill.
  const bool converted = !TocHasFormatWord(formatVersion_) || LoadLittleEndian16(record->data) != kNativeTocFormat;
  // A TOC in the native format ends the loop at once. In a converted one, a page with neither an
  // offset nor a paper size is still blank and gets the default entry.
  for (DWORD i = 0; converted && i < toc->pageCount; ++i) {
    TocPageEntry& entry = TocEntries(toc)[i];
    if (entry.offset == 0 && entry.paperWidth == 0 && entry.paperLength == 0) InitBlankPageEntry(toc, i);
  }
  // AttachToc takes ownership and frees the previous TOC. It may also replace the record buffer,
  // so record->data must not be used after this call.
  return AttachToc(toc, static_cast<int>(size));
}
