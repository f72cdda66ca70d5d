// Record framing: header decoding and encoding.
#include "formats/spool/RecordFraming.h"

#include "formats/SpanReader.h"
#include "support/base/ByteOrder.h"

// Converts between header bytes and RecordHeader. Decoding lets the size code and format version
// pick the length fields, then derives the body offset from the bytes consumed; RecordFitsInFile
// tests that body against the file size. Encoding writes only stored, uncompressed headers.
RecordStatus DecodeRecordHeader(const BYTE* bytes, size_t available, DWORD headerOffset, DWORD formatVersion,
                                RecordHeader* out) {
  *out = RecordHeader();
  if (available == 0) return RecordStatus::EndOfFile;
  LeSpanReader in(bytes, available < kMaxRecordHeaderSize ? available : kMaxRecordHeaderSize);
  RecordHeader header;
  header.headerOffset = headerOffset;
  header.opcode = in.U8();
  header.sizeCode = in.U8();
  if (header.sizeCode <= kMaxShortLength) {
    header.length = header.sizeCode;
  } else if (header.sizeCode == kSizeCodeWord) {
    header.length = in.U16();
  } else {
    if (HeaderHasCodecByte(formatVersion)) header.codec = in.U8();
    header.length = in.U32();
    if (header.codec != kCodecStored && HeaderHasUncompressedLength(formatVersion)) {
      header.uncompressedLength = in.U32();
      header.uncompressedKnown = true;
    }
  }
  // One check covers every read above; on failure the caller keeps the zeroed header, since only
  // the local one was filled.
  if (!in.Ok()) return RecordStatus::Truncated;
  const DWORD headerSize = static_cast<DWORD>(in.Pos());
  // With a 7-byte header, offset 0xFFFFFFF8 still passes and 0xFFFFFFF9 is refused, as the sum
  // would wrap to 0.
  if (headerOffset > 0xFFFFFFFF - headerSize) return RecordStatus::Truncated;
  header.bodyOffset = headerOffset + headerSize;
  *out = header;
  return RecordStatus::Ok;
}

bool RecordFitsInFile(const RecordHeader& header, DWORD fileSize) {
  // The first test keeps the subtraction from wrapping.
  return header.bodyOffset <= fileSize && fileSize - header.bodyOffset >= header.length;
}

DWORD EncodeRecordHeader(BYTE opcode, DWORD length, DWORD formatVersion, BYTE out[kMaxRecordHeaderSize]) {
  out[0] = opcode;
  // Length 254 cannot be its own size code, which would announce a WORD, so it takes the 4-byte
  // form.
  if (length <= kMaxShortLength) {
    out[1] = static_cast<BYTE>(length);
    return 2;
  }
  if (length <= 0xFFFF) {
    out[1] = kSizeCodeWord;
    StoreLittleEndian16(out + 2, static_cast<WORD>(length));
    return 4;
  }
  out[1] = kSizeCodeDword;
  DWORD size = 2;
  if (HeaderHasCodecByte(formatVersion)) out[size++] = kCodecStored;
  StoreLittleEndian32(out + size, length);
  return size + 4;
}
