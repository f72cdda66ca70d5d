/*
 * Turns an uncompressed bottom-up DIB into a JPEG stream, one row at a time. Both public overloads
 * end in Encode, which parses the header, sets up the compressor and its destination, and then
 * alternates between fetching a row and handing it to the library. The reader made from the header
 * carries the row position and a one-row buffer between those steps. Library errors come back
 * through the setjmp in Encode, so the helpers that take the compressor may raise them only while
 * that frame is active. Defaults, reader, colour space, quality and destination must be set in
 * that order before compression starts.
 */
#include "codec/JpegEncode.h"

#include <jerror.h>

#include "support/base/ByteOrder.h"

namespace {

// The DIB header forms taken: the core header, the information header and
// the extended form, whose first 40 bytes are laid out as the information
// header's.
constexpr DWORD kCoreHeaderSize = 12;
constexpr DWORD kInfoHeaderSize = 40;
constexpr DWORD kExtendedHeaderSize = 64;
constexpr LONG kPixelsPerMetrePerDotsPerCm = 100;

// The zero defaults matter for the core header, which has no compression or density fields: it
// then counts as uncompressed and without density.
struct DibHeader {
  LONG width = 0;
  LONG height = 0;
  WORD planes = 0;
  WORD bitCount = 0;
  DWORD compression = 0;
  LONG xPelsPerMeter = 0;
  LONG yPelsPerMeter = 0;
};

// Takes the form from the first DWORD and reads only fields inside that form, so the caller must
// supply as many bytes as that DWORD says. Another size gives false before anything else is read.
bool ReadHeader(const BYTE* bytes, DibHeader* out) {
  const DWORD size = LoadLittleEndian32(bytes);
  if (size == kCoreHeaderSize) {
    // Core dimensions are unsigned 16-bit values, so they cannot come out negative.
    out->width = LoadLittleEndian16(bytes + 4);
    out->height = LoadLittleEndian16(bytes + 6);
    out->planes = LoadLittleEndian16(bytes + 8);
    out->bitCount = LoadLittleEndian16(bytes + 10);
    return true;
  }
  if (size != kInfoHeaderSize && size != kExtendedHeaderSize) return false;
  out->width = static_cast<LONG>(LoadLittleEndian32(bytes + 4));
  // The sign is kept, so a top-down DIB arrives with a negative height and jinit_read_dib refuses
  // it.
  out->height = static_cast<LONG>(LoadLittleEndian32(bytes + 8));
  out->planes = LoadLittleEndian16(bytes + 12);
  out->bitCount = LoadLittleEndian16(bytes + 14);
  out->compression = LoadLittleEndian32(bytes + 16);
  out->xPelsPerMeter = static_cast<LONG>(LoadLittleEndian32(bytes + 24));
  out->yPelsPerMeter = static_cast<LONG>(LoadLittleEndian32(bytes + 28));
  return true;
}

// Encodes into the sink, or into the file when there is none.
BOOL Encode(const BYTE* header, const BYTE* bits, int quality, HANDLE file, const JpegSink* sink, DWORD* size) {
  *size = 0;
  DibHeader dib;
  // The depth is checked before a compressor exists because the colour settings below are chosen
  // from it. The remaining header checks are left to jinit_read_dib.
  if (header == nullptr || !ReadHeader(header, &dib) || (dib.bitCount != 8 && dib.bitCount != 24)) return FALSE;
  jpeg_compress_struct cinfo;
  JpegJumpError error;
  cinfo.err = jpeg_jmp_error(&error);
  // The error exit has destroyed the compressor when it jumps here.
  if (setjmp(error.jump)) return FALSE;
  jpeg_create_compress(&cinfo);
  // jpeg_set_defaults requires the input colour space to be set beforehand.
  cinfo.in_color_space = dib.bitCount == 24 ? JCS_RGB : JCS_GRAYSCALE;
  cinfo.input_components = dib.bitCount == 24 ? 3 : 1;
  jpeg_set_defaults(&cinfo);
  // Must follow jpeg_set_defaults, which would reset the density the reader takes from the header.
  JpegDibReader* reader = jinit_read_dib(&cinfo, header, bits);
  jpeg_default_colorspace(&cinfo);
  // TRUE limits the quantization tables to the 8-bit entries baseline JPEG allows.
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (sink != nullptr) {
    jpeg_sink_dest(&cinfo, *sink, size);
  } else {
    jpeg_handle_dest(&cinfo, file, size);
  }
  jpeg_start_compress(&cinfo, TRUE);
  // next_scanline and the reader's nextRow advance separately, so each pass must fetch one row and
  // write one row to keep them in step.
  while (cinfo.next_scanline < cinfo.image_height) {
    jpeg_get_dib_row(&cinfo, reader);
    (void)jpeg_write_scanlines(&cinfo, reader->buffer, 1);
  }
  // Finishing writes out the last partly filled buffer, so a write can still fail here and end in
  // FALSE.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return TRUE;
}

}  // namespace

JpegDibReader* jinit_read_dib(j_compress_ptr cinfo, const BYTE* header, const BYTE* bits) {
  DibHeader dib;
  if (header == nullptr || bits == nullptr || !ReadHeader(header, &dib) || dib.planes != 1 || dib.compression != 0 ||
      dib.width <= 0 || dib.height <= 0 || dib.width > JPEG_MAX_DIMENSION || dib.height > JPEG_MAX_DIMENSION) {
    ERREXIT(cinfo, JERR_EMPTY_IMAGE);
  }
  if (dib.bitCount != 8 && dib.bitCount != 24) ERREXIT(cinfo, JERR_BAD_IN_COLORSPACE);
  const bool rgb = dib.bitCount == 24;
  auto* reader = static_cast<JpegDibReader*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, sizeof(JpegDibReader)));
  reader->bits = bits;
  // Rounds the row's bits up to whole DWORDs: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
  // 4, so 16 bytes.
  reader->stride = ((static_cast<DWORD>(dib.width) * dib.bitCount + 31) / 32) * 4;
  reader->nextRow = 0;
  reader->rgb = rgb;
  cinfo->image_width = static_cast<JDIMENSION>(dib.width);
  cinfo->image_height = static_cast<JDIMENSION>(dib.height);
  cinfo->input_components = rgb ? 3 : 1;
  cinfo->in_color_space = rgb ? JCS_RGB : JCS_GRAYSCALE;
  // The division truncates: 3780 pixels per metre give 37 dots per centimetre, and 50 give 0.
  const LONG xDensity = dib.xPelsPerMeter / kPixelsPerMetrePerDotsPerCm;
  const LONG yDensity = dib.yPelsPerMeter / kPixelsPerMetrePerDotsPerCm;
  // A density of 0 is no density: the library's 1:1 aspect stays.
  if (xDensity >= 1 && yDensity >= 1 && xDensity <= 0xFFFF && yDensity <= 0xFFFF) {
    cinfo->density_unit = 2;
    cinfo->X_density = static_cast<UINT16>(xDensity);
    cinfo->Y_density = static_cast<UINT16>(yDensity);
  }
  reader->buffer =
      (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                  cinfo->image_width * static_cast<JDIMENSION>(cinfo->input_components), 1);
  return reader;
}

void jpeg_get_dib_row(j_compress_ptr cinfo, JpegDibReader* reader) {
  // With 3 rows, successive calls read stored rows 2, 1 and 0. A call beyond the last row would
  // wrap the unsigned result and read outside the image.
  const JDIMENSION fromBottom = cinfo->image_height - 1 - reader->nextRow++;
  const BYTE* row = reader->bits + static_cast<size_t>(fromBottom) * reader->stride;
  JSAMPLE* out = reader->buffer[0];
  if (!reader->rgb) {
    for (JDIMENSION x = 0; x < cinfo->image_width; ++x) out[x] = row[x];
    return;
  }
  for (JDIMENSION x = 0; x < cinfo->image_width; ++x, row += 3, out += 3) {
    out[0] = row[2];
    out[1] = row[1];
    out[2] = row[0];
  }
}

BOOL EncodeJpegImage(const BYTE* header, const BYTE* bits, int quality, HANDLE file, DWORD* size) {
  return Encode(header, bits, quality, file, nullptr, size);
}

BOOL EncodeJpegImage(const BYTE* header, const BYTE* bits, int quality, const JpegSink& sink, DWORD* size) {
  // A non-null sink makes Encode ignore the file argument.
  return Encode(header, bits, quality, nullptr, &sink, size);
}
