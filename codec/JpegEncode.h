// Encoding a DIB held in memory as a JFIF stream through the IJG JPEG
// library (JpegGlue.h), written straight into an open file or handed to
// the caller's write function.
//
// The DIB input module takes a header of 40 bytes (also the 12-byte core
// and the 64-byte extended forms), 1 plane, no compression, 8 or 24 bits
// per pixel and a positive height (bottom-up rows, padded to 4 bytes).
// 8-bit images are one grey component, the index values themselves (the
// colour table is not read: callers encode grey-ramp images only); 24-bit
// images are RGB, from the DIB's blue, green, red bytes. Rows go to the
// library top row first. Pixels per metre of at least 100 become the
// JFIF density in dots per centimetre. Re-entrant.
#pragma once

#include "codec/JpegGlue.h"
#include "platform/base/types.h"

// The input module: where the next row comes from and the library's row
// buffer (in the image pool).
struct JpegDibReader {
  const BYTE* bits;
  DWORD stride;
  JDIMENSION nextRow;  // counted from the top
  bool rgb;
  JSAMPARRAY buffer;  // one row
};

// Sets the compressor's image size, components, colour space and density
// from the DIB at `header` (its bytes, of the length its first DWORD
// says) whose rows are at `bits`, and makes the reader (image pool). The
// library error JERR_BAD_IN_COLORSPACE (depth) or JERR_EMPTY_IMAGE (header
// form, planes, compression, size) for a DIB it does not take.
JpegDibReader* jinit_read_dib(j_compress_ptr cinfo, const BYTE* header, const BYTE* bits);
// Fills the reader's buffer with the next row.
void jpeg_get_dib_row(j_compress_ptr cinfo, JpegDibReader* reader);

// Encodes the DIB (8-bit grey or 24-bit, as above) at quality 1-100
// (baseline) into `file` at its position; *size gets the bytes written.
// FALSE on any library error (a DIB it does not take, a failed write,
// memory), with nothing left allocated; what was written stays in the file.
[[nodiscard]] BOOL EncodeJpegImage(const BYTE* header, const BYTE* bits, int quality, HANDLE file, DWORD* size);
// The same into the caller's write function (JpegGlue.h).
[[nodiscard]] BOOL EncodeJpegImage(const BYTE* header, const BYTE* bits, int quality, const JpegSink& sink,
                                   DWORD* size);
