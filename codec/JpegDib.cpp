// JPEG streams decoded into packed DIBs.
#include "codec/JpegDib.h"

#include <cstring>

#include <jerror.h>

#include "platform/base/memory.h"
#include "platform/gdi/bitmap.h"

namespace {

constexpr DWORD kGreyPaletteBytes = 256 * sizeof(RGBQUAD);
// This is the value of the JFIF density unit field that means dots per centimetre.
constexpr DWORD kDotsPerCentimetre = 2;

// Needs dest.grey, dest.dib and the output dimensions already set, and room behind dest.dib for
// the palette as well as the header.
void WriteHeader(j_decompress_ptr cinfo, const JpegDibWriter& dest) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = static_cast<LONG>(cinfo->output_width);
  header.biHeight = static_cast<LONG>(cinfo->output_height);
  header.biPlanes = 1;
  header.biBitCount = dest.grey ? 8 : 24;
  header.biCompression = BI_RGB;
  // Dots per centimetre times 100 are pixels per metre, so 28 becomes 2800. With another unit both
  // fields keep the 0 of the initializer.
  if (cinfo->density_unit == kDotsPerCentimetre) {
    header.biXPelsPerMeter = static_cast<LONG>(cinfo->X_density) * 100;
    header.biYPelsPerMeter = static_cast<LONG>(cinfo->Y_density) * 100;
  }
  header.biClrUsed = dest.grey ? 256 : 0;
  std::memcpy(dest.dib, &header, sizeof header);
  if (!dest.grey) return;
  RGBQUAD* palette = reinterpret_cast<RGBQUAD*>(dest.dib + sizeof header);
  for (int i = 0; i < 256; ++i) {
    const BYTE level = static_cast<BYTE>(i);
    palette[i] = RGBQUAD{level, level, level, 0};
  }
}

// Only plain data lives in the frame of the jump: longjmp skips
// destructors. `block` is in the caller's frame, so it survives the jump.
BYTE* Decode(HANDLE file, DWORD limit, HGLOBAL volatile* block) {
  jpeg_decompress_struct cinfo;
  JpegJumpError error;
  cinfo.err = jpeg_jmp_error(&error);
  // The jump point has to stand before the first library call, since creating the decompressor can
  // already fail.
  if (setjmp(error.jump)) return nullptr;  // the error exit destroyed cinfo
  jpeg_create_decompress(&cinfo);
  jpeg_handle_src(&cinfo, file, limit);
  (void)jpeg_read_header(&cinfo, TRUE);
  // The module is made between reading the header, which sets the colour space it checks, and
  // starting decompression, which uses the quantize_colors it clears. If it jumps, *block is still
  // null and it has freed its own block.
  JpegDibWriter* dest = jinit_write_dib(&cinfo);
  *block = dest->block;
  (void)jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    // jpeg_read_scanlines advances output_scanline, so the row number is taken before the call.
    const JDIMENSION row = cinfo.output_scanline;
    // Our source never suspends: a row comes back or the library jumps.
    if (jpeg_read_scanlines(&cinfo, dest->buffer, 1) != 1) break;
    jpeg_put_dib_row(&cinfo, dest, row);
  }
  // The module lies in the image pool, which jpeg_finish_decompress releases, so the pointer is
  // copied out first. *block keeps the handle: if finishing jumps, DecodeJpegToDib still frees the
  // block.
  BYTE* dib = dest->dib;
  dest->block = nullptr;
  (void)jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return dib;
}

}  // namespace

JpegDibWriter* jinit_write_dib(j_decompress_ptr cinfo) {
  j_common_ptr common = reinterpret_cast<j_common_ptr>(cinfo);
  if (cinfo->out_color_space != JCS_GRAYSCALE && cinfo->out_color_space != JCS_RGB)
    ERREXIT(cinfo, JERR_CONVERSION_NOTIMPL);
  // With quantizing on, jpeg_calc_output_dimensions would report one palette index per pixel, so
  // this must be cleared before that call.
  cinfo->quantize_colors = FALSE;
  JpegDibWriter* dest =
      static_cast<JpegDibWriter*>((*cinfo->mem->alloc_small)(common, JPOOL_IMAGE, sizeof(JpegDibWriter)));
  std::memset(dest, 0, sizeof *dest);
  dest->grey = cinfo->out_color_space == JCS_GRAYSCALE;
  jpeg_calc_output_dimensions(cinfo);
  const unsigned long long samples =
      static_cast<unsigned long long>(cinfo->output_width) * static_cast<unsigned>(cinfo->output_components);
  // Rounds up to a multiple of 4: a colour row of 5 pixels has 15 samples, rowBytes 16 and pad 1.
  const unsigned long long rowBytes = (samples + 3) & ~3ull;
  // The sum is kept in 64 bits because a large colour image, such as 65500 by 65500 pixels, needs
  // more bytes than 32 bits can count. After the limit check the narrowing casts below lose
  // nothing.
  const unsigned long long total =
      sizeof(BITMAPINFOHEADER) + (dest->grey ? kGreyPaletteBytes : 0) + rowBytes * cinfo->output_height;
  if (samples == 0 || total > kJpegMaxDibBytes) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  dest->rowBytes = static_cast<DWORD>(rowBytes);
  dest->pad = static_cast<DWORD>(rowBytes - samples);
  dest->buffer = (*cinfo->mem->alloc_sarray)(common, JPOOL_IMAGE, static_cast<JDIMENSION>(samples), 1);
  // The block comes last: nothing of the library can fail while the caller
  // does not yet know of it.
  dest->block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(total));
  dest->dib = dest->block ? static_cast<BYTE*>(GlobalLock(dest->block)) : nullptr;
  if (!dest->dib) {
    // Decode has not received the handle yet, so a block that cannot be locked must be freed here
    // before the jump.
    if (dest->block) (void)GlobalFree(dest->block);
    dest->block = nullptr;
    ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  }
  WriteHeader(cinfo, *dest);
  // The rows begin at byte 1064 for grey (40 + 1024) and at byte 40 for colour.
  dest->bits = dest->dib + sizeof(BITMAPINFOHEADER) + (dest->grey ? kGreyPaletteBytes : 0);
  // Rows a stream cut short never delivers stay white.
  std::memset(dest->bits, 0xFF, static_cast<size_t>(rowBytes * cinfo->output_height));
  return dest;
}

void jpeg_put_dib_row(j_decompress_ptr cinfo, JpegDibWriter* dest, JDIMENSION row) {
  // Turns the top-down row number into a bottom-up place: with 3 rows, row 0 goes to offset 2 *
  // rowBytes and row 2 to offset 0.
  BYTE* out = dest->bits + static_cast<size_t>(cinfo->output_height - 1 - row) * dest->rowBytes;
  const JSAMPLE* in = dest->buffer[0];
  const JDIMENSION width = cinfo->output_width;
  if (dest->grey) {
    // A grey sample serves directly as palette index, because entry i of the palette is grey level
    // i.
    std::memcpy(out, in, width);
    out += width;
  } else {
    for (JDIMENSION x = 0; x < width; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  std::memset(out, 0, dest->pad);
}

BYTE* DecodeJpegToDib(HANDLE file, DWORD limit) {
  HGLOBAL volatile block = nullptr;
  BYTE* dib = Decode(file, limit, &block);
  // A null dib with a block means the library failed after the allocation. Without a block there
  // is nothing to free.
  if (!dib && block) {
    (void)GlobalUnlock(block);
    (void)GlobalFree(block);
  }
  return dib;
}

void FreeJpegDib(BYTE* dib) {
  if (!dib) return;
  // The handle is recovered from the address, so `dib` must be the very pointer DecodeJpegToDib
  // returned, not one into its rows.
  HGLOBAL block = GlobalHandle(dib);
  (void)GlobalUnlock(block);
  (void)GlobalFree(block);
}
