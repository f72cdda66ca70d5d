// Record classification by opcode.
#include "reader/spool/RecordDescriptor.h"

#include <cmath>

#include "formats/spool/SpoolFormat.h"

namespace {

// Sorts records by opcode, and for images and rectangle fills also by the raster operation in
// their first body byte. The opcode tests need only a decoded header, while the raster-operation
// tests also need body bytes already read into the descriptor. An integer square root for
// distances stands beside them and shares no state with them.
constexpr BYTE kRopSrcInvert = 0x66;
constexpr BYTE kRopPatInvert = 0x5A;

bool FirstBodyByteIs(const RecordDescriptor* record, BYTE value) {
  // The count is tested first because `data` is a reused record buffer: before this body is read,
  // its first byte says nothing about this record.
  return record->consumed > 0 && record->data != nullptr && record->data[0] == value;
}

}  // namespace

bool IsImageRecord(const RecordDescriptor* record) {
  const BYTE op = record->opcode;
  return op == OpDib || op == OpDeviceBitmap || op == OpJpeg;
}

bool IsClipRecord(const RecordDescriptor* record) {
  const BYTE op = record->opcode;
  return op == OpClipReset || op == OpClipPath || op == OpClipRects || op == OpClipPathEx;
}

bool IsPathOrShapeRecord(const RecordDescriptor* record) {
  switch (record->opcode) {
    case OpStrokePath:
    case OpFillPath:
    case OpStrokeFillPath:
    case OpShape:
    case OpStrokePathEx:
    case OpFillPathEx:
    case OpStrokeFillPathEx:
      return true;
    default:
      return false;
  }
}

bool IsFillRectRecord(const RecordDescriptor* record) { return record->opcode == OpFillRect; }

bool IsSrcInvertImage(const RecordDescriptor* record) {
  return IsImageRecord(record) && FirstBodyByteIs(record, kRopSrcInvert);
}

bool IsPatInvertFill(const RecordDescriptor* record) {
  return IsFillRectRecord(record) && FirstBodyByteIs(record, kRopPatInvert);
}

int Hypotenuse(int dx, int dy) {
  const LONGLONG x = dx;
  const LONGLONG y = dy;
  // Each square is at most 2^62, so the sum is at most 2^63, which fits unsigned but not signed 64
  // bits.
  const ULONGLONG sum = static_cast<ULONGLONG>(x * x) + static_cast<ULONGLONG>(y * y);
  // The double's square root can land one above or below for large sums;
  // the integer steps settle it exactly.
  ULONGLONG root = static_cast<ULONGLONG>(std::sqrt(static_cast<double>(sum)));
  while (root > 0 && root * root > sum) --root;
  while ((root + 1) * (root + 1) <= sum) ++root;
  // The root is rounded down, so (1, 1) gives 1. Two values of -2^31 give 3,037,000,499, which is
  // cut to 0x7FFFFFFF.
  return root > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(root);
}
