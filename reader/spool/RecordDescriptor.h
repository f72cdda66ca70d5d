// RecordDescriptor: the record a spool-file object is reading, and the
// classification of a record by its opcode (what the XOR reduction and the
// image code ask of it).
#pragma once

#include "platform/base/types.h"

// The state of the record being read; zeroed before each header is read.
//
// `remaining` counts stored body bytes not yet read, `consumed` the body
// bytes placed at `data` so far (for a compressed body, what it inflated
// to). A compressed body is read whole, after which `remaining` is 0. The
// next record always starts at bodyOffset + storedLength, whatever was read:
// for a compressed body consumed + remaining is not the stored length, so
// nothing may compute the record's end from them.
struct RecordDescriptor {
  BYTE opcode;
  DWORD consumed;
  DWORD remaining;
  DWORD headerOffset;
  DWORD bodyOffset;
  BYTE* data;                // the record buffer; at least 4 zero bytes follow what was read
  BYTE codec;                // 0 stored
  DWORD uncompressedLength;  // from the header (format 10 and later, codec not 0), else 0
  DWORD storedLength;        // the body as stored in the file
};

// By the record's opcode: OpDib, OpDeviceBitmap, OpJpeg.
[[nodiscard]] bool IsImageRecord(const RecordDescriptor* record);
// OpClipReset, OpClipPath, OpClipRects, OpClipPathEx.
[[nodiscard]] bool IsClipRecord(const RecordDescriptor* record);
// The path records of both forms and OpShape.
[[nodiscard]] bool IsPathOrShapeRecord(const RecordDescriptor* record);
// OpFillRect.
[[nodiscard]] bool IsFillRectRecord(const RecordDescriptor* record);
// An image record whose raster-operation byte (its first body byte) is
// 0x66, SRCINVERT; false when no body byte has been read.
[[nodiscard]] bool IsSrcInvertImage(const RecordDescriptor* record);
// An OpFillRect whose raster-operation byte is 0x5A, PATINVERT.
[[nodiscard]] bool IsPatInvertFill(const RecordDescriptor* record);

// The integer part of the square root of dx x dx + dy x dy. The squares are
// taken in 64 bits, so no pair of 32-bit values wraps; a root above the
// largest int gives the largest int.
int Hypotenuse(int dx, int dy);
