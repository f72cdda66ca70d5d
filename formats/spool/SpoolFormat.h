// The spool-file format: signature, version word, version gates, opcodes,
// size codes and codec ids, object ids, and the on-disk geometry and TOC
// types shared by the writer and every reader.
//
// A spool file is little-endian throughout. SRect, SPoint and the TOC
// records are kept in memory in file order, so a TOC block read from a file
// (after its validation, SpoolToc.h) is written back byte for byte; this
// holds because the host is little-endian (checked below). Record bodies
// are never aliased as these structures: they are decoded through
// LeSpanReader.
#pragma once

#include <bit>

#include "codec/CodecIds.h"
#include "platform/base/types.h"

static_assert(std::endian::native == std::endian::little, "TOC blocks are kept in file order");

// --- Signature and version word ---------------------------------------------

constexpr DWORD kSpoolSignature = 0x4C495551;       // "QUIL"
constexpr DWORD kCollectionSignature = 0x53495551;  // "QUIS"

// The DWORD of OpVersion: format version in bits 0-23, flags in 24-31.
constexpr DWORD kFormatVersionMask = 0x00FFFFFF;
constexpr DWORD kVersionFlagsMask = 0xFF000000;
constexpr DWORD kVersionFlagUnicode = 0x80000000;   // every string is UTF-16LE
constexpr DWORD kVersionFlagUserMode = 0x40000000;  // written by the user-mode driver; no reader tests it

// What the system's writers write.
constexpr DWORD kCurrentFormatVersion = 12;
constexpr WORD kCurrentDriverVersion = 320;

// Version gates (format version = bits 0-23 of the version word).
[[nodiscard]] inline bool TocHasFormatWord(DWORD formatVersion) { return formatVersion >= 5; }
[[nodiscard]] inline bool HeaderHasCodecByte(DWORD formatVersion) { return formatVersion >= 8; }
[[nodiscard]] inline bool UsesBackLinkedTrailer(DWORD formatVersion) { return formatVersion < 9; }
[[nodiscard]] inline bool TrailerMayEndAtLastDword(DWORD formatVersion) {
  return formatVersion == 9 || formatVersion == 10;
}
[[nodiscard]] inline bool HeaderHasUncompressedLength(DWORD formatVersion) { return formatVersion >= 10; }

// The last DWORD of a file whose writing failed.
constexpr DWORD kFailedWritingMarker = 0xFFFFFFFF;

// --- Records ----------------------------------------------------------------

// Size codes: 0-253 are the body length itself.
constexpr BYTE kMaxShortLength = 253;
constexpr BYTE kSizeCodeWord = 254;   // a WORD length follows
constexpr BYTE kSizeCodeDword = 255;  // (codec byte from format 8,) DWORD length
// Opcode, size code, codec, stored and uncompressed lengths.
constexpr DWORD kMaxRecordHeaderSize = 11;

// Codec ids of a record header (and of a collection member): codec/CodecIds.h.

enum SpoolOpcode : BYTE {
  OpEndData = 0,
  OpVersion = 1,
  OpStartDoc = 2,
  OpEndDoc = 3,
  OpStartPage = 5,
  OpEndPage = 6,
  OpBrush = 7,
  OpEmbeddedFontOld = 8,
  OpFont = 9,
  OpClipReset = 10,
  OpClipPath = 11,
  OpClipRects = 12,
  OpDrawStateShort = 13,
  OpFillRect = 14,
  OpStrokePath = 15,
  OpFillPath = 16,
  OpStrokeFillPath = 17,
  OpDib = 18,
  OpTextState = 19,
  OpText = 20,
  OpToc = 21,
  OpOpaqueString = 22,
  OpJobName = 23,
  OpModuleName = 24,
  OpAppDataOld = 25,
  OpShape = 26,
  OpDeviceBitmap = 27,
  OpEmbeddedFont = 28,
  OpPrintToFile = 29,
  OpTextEx = 30,
  OpJpeg = 31,
  OpFixups = 32,
  OpClipPathEx = 33,
  OpStrokePathEx = 34,
  OpFillPathEx = 35,
  OpStrokeFillPathEx = 36,
  OpTrailerEnd = 38,
  OpDrawState = 39,
  OpEmbFaceNames = 40,
  OpSaveClip = 41,
  OpRestoreClip = 42,
  OpAppData = 43,
  OpStartPageEx = 44,
  OpStringTable = 45,
};

// The records the trailer reading hands to the document handlers.
[[nodiscard]] inline bool IsDocumentRecord(BYTE opcode) {
  switch (opcode) {
    case OpToc:
    case OpOpaqueString:
    case OpJobName:
    case OpModuleName:
    case OpAppDataOld:
    case OpPrintToFile:
    case OpAppData:
    case OpStringTable:
      return true;
    default:
      return false;
  }
}

// A decoded record header. `length` is the body length as stored (the
// compressed length when `codec` is not 0); `uncompressedLength` is
// recorded (uncompressedKnown) from format 10 on for compressed bodies and
// is 0 otherwise. The next record starts at bodyOffset + length.
struct RecordHeader {
  BYTE opcode = 0;
  BYTE sizeCode = 0;
  BYTE codec = kCodecStored;
  bool uncompressedKnown = false;
  DWORD length = 0;
  DWORD uncompressedLength = 0;
  DWORD headerOffset = 0;
  DWORD bodyOffset = 0;
};

// The body of OpVersion, decoded.
struct VersionRecord {
  DWORD versionWord = 0;
  WORD driverVersion = 0;  // 0 when the body is shorter than 6 bytes
  DWORD FormatVersion() const { return versionWord & kFormatVersionMask; }
  DWORD Flags() const { return versionWord & kVersionFlagsMask; }
  [[nodiscard]] bool IsUnicode() const { return (versionWord & kVersionFlagUnicode) != 0; }
};

// --- Object ids -------------------------------------------------------------

// An id with this bit holds the file offset of the object's record in its
// low 28 bits; writers use it for records below kObjectOffsetLimit.
constexpr DWORD kObjectIdIsOffset = 0x20000000;
constexpr DWORD kObjectOffsetMask = 0x0FFFFFFF;
constexpr DWORD kObjectOffsetLimit = 0x10000000;

// --- Geometry ---------------------------------------------------------------

#pragma pack(push, 1)
// Device pixels at the document resolution.
struct SRect {
  SHORT left;
  SHORT top;
  SHORT right;
  SHORT bottom;
};
struct SPoint {
  SHORT x;
  SHORT y;
};
#pragma pack(pop)
static_assert(sizeof(SRect) == 8 && sizeof(SPoint) == 4, "file layout");

// The empty content rectangle that writers start every union with.
constexpr SRect kEmptyContentRect = {32767, 32767, -32768, -32768};

// --- Table of contents ------------------------------------------------------

#pragma pack(push, 1)
struct TocHeader {
  WORD format;              // 5 in a native TOC
  DWORD flags;              // kTocIdsAreOffsets, kTocAllDeleted
  DWORD largestRecord;      // largest uncompressed body up to and including the TOC
  DWORD brushCount;         // OpBrush records
  DWORD fontCount;          // OpFont records
  DWORD embeddedFontCount;  // OpEmbeddedFont records
  DWORD largestSubpath;     // points in the largest subpath of a path or clip-path record
  DWORD largestClipList;    // rectangles in the largest OpClipRects record
  WORD resolution;          // dots per inch of every page coordinate
  SRect portraitContent;
  SRect landscapeContent;
  DWORD pageCount;
};
struct TocPageEntry {
  DWORD offset;       // of the page's OpStartPage; 0 = blank page
  WORD paperId;       // DMPAPER value; 256 and above: custom size
  BYTE orientation;   // 1 portrait, 2 landscape
  BYTE flags;         // kPageReadsDestination, kPageDeleted
  SHORT paperWidth;   // device pixels
  SHORT paperLength;  // device pixels
  SRect pageRect;     // printable area
  SRect contentRect;  // union of what the page's records draw
};
#pragma pack(pop)
static_assert(sizeof(TocHeader) == 52 && sizeof(TocPageEntry) == 28, "file layout");

constexpr WORD kNativeTocFormat = 5;
constexpr DWORD kTocIdsAreOffsets = 0x01;  // every object id is an offset
constexpr DWORD kTocAllDeleted = 0x02;     // every page is deleted
// Page-entry flags. Bit 0 is set by the driver when a raster operation on
// the page reads the destination; the renderer draws such pages offscreen.
constexpr BYTE kPageReadsDestination = 0x01;
constexpr BYTE kPageDeleted = 0x02;
