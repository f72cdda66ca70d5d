// Decoding a JPEG stream into a packed DIB through the IJG JPEG library
// (JpegGlue.h), for drawing it with StretchDIBits.
//
// The DIB is one movable global block, locked: a 40-byte BITMAPINFOHEADER
// (positive height, so rows are bottom-up; 8 bits with a 256-entry grey
// palette for grey images, 24 bits in blue, green, red order for colour
// ones; densities in pixels per metre when the JFIF unit is dots per
// centimetre, else 0), the palette, then the rows padded with zero bytes to
// a multiple of 4. Other colour spaces (CMYK) are refused. Re-entrant; the
// file is used by the calling thread alone meanwhile.
#pragma once

#include "codec/JpegGlue.h"
#include "platform/base/types.h"

// The largest DIB a stream may decode to: a corrupt header cannot make the
// decoder ask for more.
constexpr unsigned long long kJpegMaxDibBytes = 512ull << 20;

// The DIB output module: it writes each decoded row into its place in the
// result block, which it allocates (after the library's own buffers) when it
// is made.
struct JpegDibWriter {
  JSAMPARRAY buffer;  // one row of samples, in the image pool
  HGLOBAL block;      // the result, null once the caller took it
  BYTE* dib;          // the locked block
  BYTE* bits;         // the first byte of the bottom row
  DWORD rowBytes;     // padded
  DWORD pad;          // zero bytes at the end of each row
  bool grey;
};

// Makes the module for a decompressor whose header was read; the library
// error JERR_CONVERSION_NOTIMPL for an output colour space other than grey
// or RGB, JERR_OUT_OF_MEMORY when the block is larger than
// kJpegMaxDibBytes or cannot be allocated. The module lives in the image
// pool; the block is the caller's to free when decoding fails after this.
JpegDibWriter* jinit_write_dib(j_decompress_ptr cinfo);
// Puts the row in the buffer, output row `row` (0 the top one), into the
// block.
void jpeg_put_dib_row(j_decompress_ptr cinfo, JpegDibWriter* dest, JDIMENSION row);

// Decodes the stream at the file's position, reading at most `limit` bytes
// (0: up to the file's size). The locked packed DIB, or null when the stream
// is no JPEG image the library decodes to grey or RGB, or memory runs out;
// nothing stays allocated then. A stream cut short decodes up to its end.
// Free the DIB with FreeJpegDib.
[[nodiscard]] BYTE* DecodeJpegToDib(HANDLE file, DWORD limit);
// Unlocks and frees a DIB of DecodeJpegToDib; null does nothing.
void FreeJpegDib(BYTE* dib);
