// Run-length encoding of 8- and 4-bit DIB rows in the BMP RLE8 and RLE4
// formats, for the image records of the job file.
//
// Each row becomes runs (count, value) and absolute groups (0, n, n
// values, padded to a WORD), ended by the end-of-line escape (0, 0); the
// image ends with the end-of-bitmap escape (0, 1). The padding bytes of a
// row are not encoded. A row is walked run by run (a run is a maximal
// stretch of equal bytes) with a pending literal:
// - RLE8: a literal of 1 or 2 bytes takes bytes from the next run until it
//   holds 3; a run then shorter than 2, or shorter than 5 behind a literal,
//   joins the literal. When only 1 byte or 2 unequal bytes follow a repeat
//   at the end of a row, a repeat shorter than 5 joins them, a longer one
//   gives up its last bytes so that the row ends with a literal of 3.
//   Absolute groups hold 3 to 255 bytes, repeat pieces at most 255.
// - RLE4 works on pixel pairs with 2, 3 and 2 in place of 3, 5 and 3, and
//   at most 127 bytes a group or piece; counts are in pixels, and the run
//   that passes the row's width (the last of an odd-width row) is one
//   pixel shorter than its bytes hold.
// A literal too short for an absolute group (a row of 1 or 2 bytes, or of
// one byte pair) is written as repeats of one byte each.
//
// The encoders are re-entrant; the output decides where the bytes go.
#pragma once

#include "platform/base/types.h"

class CRecordWriter;

// Where encoded bytes go; counts what it was handed.
class RleOutput {
 public:
  virtual ~RleOutput() = default;
  // FALSE stops the encoding.
  [[nodiscard]] BOOL Write(const BYTE* data, DWORD length) {
    count_ += length;
    return Put(data, length);
  }
  DWORD Count() const { return count_; }

 protected:
  [[nodiscard]] virtual BOOL Put(const BYTE* data, DWORD length) = 0;

 private:
  DWORD count_ = 0;
};

// Into the record stream, as the driver's own data (StreamWriteData).
class StreamRleOutput final : public RleOutput {
 public:
  explicit StreamRleOutput(CRecordWriter& writer) : writer_(writer) {}

 protected:
  BOOL Put(const BYTE* data, DWORD length) override;

 private:
  CRecordWriter& writer_;
};

// `imageSize` bytes of bottom-up rows `stride` bytes apart (imageSize /
// stride rows), of which the first `rowLength` bytes are pixels (RLE8:
// the width; the stride must hold them). FALSE when the output refuses or
// the geometry is inconsistent (nothing is written then).
[[nodiscard]] BOOL EncodeRle8(const BYTE* bits, DWORD imageSize, DWORD rowLength, DWORD stride, RleOutput& out);
// The same for 4-bit rows of `width` pixels, (width + 1) / 2 bytes each.
[[nodiscard]] BOOL EncodeRle4(const BYTE* bits, DWORD imageSize, DWORD width, DWORD stride, RleOutput& out);
