// Cropping the columns of captured rows.
#include "driver/graphics/CropBitmap.h"

#include <cstring>

namespace {

// One row of pixels narrower than a byte, starting `shift` bits into
// `in`: each output byte is put together from two input bytes, the second
// read only when it holds pixels of the row.
void ShiftRow(const BYTE* in, size_t inBytes, unsigned shift, BYTE* out, size_t outBytes) {
  for (size_t k = 0; k < outBytes; ++k) {
    unsigned value = static_cast<unsigned>(in[k]) << shift;
    if (shift != 0 && k + 1 < inBytes) value |= in[k + 1] >> (8 - shift);
    out[k] = static_cast<BYTE>(value);
  }
}

}  // namespace

BOOL CropBitmap(const BYTE* firstRow, size_t sourceStride, LONG left, CapturedImage* image) {
  const BITMAPINFOHEADER& header = image->header;
  const DWORD stride = DibStride(header.biWidth, header.biBitCount);
  BYTE* out = AllocateImageBits(ImageBytes(header));
  if (out == nullptr) return FALSE;
  const unsigned bitCount = header.biBitCount;
  const ULONGLONG firstBit = static_cast<ULONGLONG>(left) * bitCount;
  const ULONGLONG rowBits = static_cast<ULONGLONG>(header.biWidth) * bitCount;
  const size_t outBytes = static_cast<size_t>((rowBits + 7) / 8);
  // The input bytes that hold the row's pixels.
  const size_t inBytes = static_cast<size_t>((firstBit + rowBits + 7) / 8 - firstBit / 8);
  const unsigned shift = static_cast<unsigned>(firstBit % 8);
  const unsigned tailBits = static_cast<unsigned>(rowBits % 8);
  const BYTE tailMask = tailBits ? static_cast<BYTE>(0xFF << (8 - tailBits)) : 0xFF;
  for (LONG y = 0; y < header.biHeight; ++y) {
    const BYTE* in = firstRow + static_cast<size_t>(y) * sourceStride + firstBit / 8;
    BYTE* row = out + static_cast<size_t>(y) * stride;
    if (shift == 0)
      std::memcpy(row, in, outBytes);
    else
      ShiftRow(in, inBytes, shift, row, outBytes);
    row[outBytes - 1] &= tailMask;
  }
  image->Adopt(out);
  return TRUE;
}
