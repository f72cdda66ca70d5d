// Channel layouts of direct-colour pixels and their conversion.
#include "driver/graphics/ColorLayout.h"

#include <bit>

namespace {

constexpr int kRed = 0, kGreen = 1, kBlue = 2;

// Derives the shifts from the masks and classifies the layout. 16-bit pixels are either 5-5-5 or
// Other, so 5-6-5 counts as Other and gets widened later.
ColorLayout LayoutOfMasks(DWORD red, DWORD green, DWORD blue, WORD bitCount) {
  ColorLayout layout;
  layout.masks[kRed] = red, layout.masks[kGreen] = green, layout.masks[kBlue] = blue;
  // countr_zero of an empty mask would be 32, so a missing channel gets shift 0.
  for (int c = 0; c < 3; ++c) layout.shifts[c] = layout.masks[c] ? std::countr_zero(layout.masks[c]) : 0;
  if (bitCount == 16) {
    layout.kind = red == 0x7C00 && green == 0x03E0 && blue == 0x001F ? LayoutKind::Standard : LayoutKind::Other;
  } else if (red == 0xFF0000 && green == 0xFF00 && blue == 0xFF) {
    layout.kind = LayoutKind::Standard;
  } else if (red == 0xFF && green == 0xFF00 && blue == 0xFF0000) {
    layout.kind = LayoutKind::Swapped;
  } else {
    layout.kind = LayoutKind::Other;
  }
  return layout;
}

// Assembles the pixel lowest byte first, reading exactly `bytes` bytes, so a 24-bit pixel at the
// end of a row is not overrun.
DWORD ReadPixel(const BYTE* p, int bytes) {
  DWORD value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<DWORD>(p[i]) << (8 * i);
  return value;
}

void WriteStandard(const ColorLayout& layout, DWORD pixel, BYTE* out) {
  out[0] = ChannelOf(pixel, layout.masks[kBlue], layout.shifts[kBlue]);
  out[1] = ChannelOf(pixel, layout.masks[kGreen], layout.shifts[kGreen]);
  out[2] = ChannelOf(pixel, layout.masks[kRed], layout.shifts[kRed]);
}

// 24 and 32-bit pixels, row by row from `in` to `out` (which may be the
// same rows).
void ConvertDirectRows(const CapturedImage& image, const ColorLayout& layout, const BYTE* in, BYTE* out) {
  const int bytes = image.header.biBitCount / 8;
  const DWORD stride = DibStride(image.header.biWidth, image.header.biBitCount);
  for (LONG y = 0; y < image.header.biHeight; ++y) {
    const BYTE* src = in + static_cast<size_t>(y) * stride;
    BYTE* dst = out + static_cast<size_t>(y) * stride;
    for (LONG x = 0; x < image.header.biWidth; ++x, src += bytes, dst += bytes) {
      if (layout.kind == LayoutKind::Swapped) {
        // All three bytes are read before the first is written, because src and dst may be the
        // same pixel.
        const BYTE first = src[0], second = src[1], third = src[2];
        dst[0] = third, dst[1] = second, dst[2] = first;
      } else {
        WriteStandard(layout, ReadPixel(src, bytes), dst);
      }
      // Clears the byte that carries no colour, whatever the source held there.
      if (bytes == 4) dst[3] = 0;
    }
  }
}

}  // namespace

ColorLayout StandardLayout(WORD bitCount) {
  return bitCount == 16 ? LayoutOfMasks(0x7C00, 0x03E0, 0x001F, 16) : LayoutOfMasks(0xFF0000, 0xFF00, 0xFF, bitCount);
}

// Finds the masks by translating pixels with a single bit set and seeing which channel of the
// result is lit. For 5-6-5, bit 11 yields some red and so joins the red mask.
ColorLayout FindColorLayout(XLATEOBJ* xlate, WORD bitCount) {
  if (xlate == nullptr) return StandardLayout(bitCount);
  DWORD masks[3] = {0, 0, 0};
  const int bits = bitCount == 32 ? 32 : bitCount;
  for (int i = 0; i < bits; ++i) {
    const DWORD bit = 1u << i;
    const ULONG colour = XLATEOBJ_iXlate(xlate, bit);
    if (colour & 0x0000FF)
      masks[kRed] |= bit;
    else if (colour & 0x00FF00)
      masks[kGreen] |= bit;
    else if (colour & 0xFF0000)
      masks[kBlue] |= bit;
  }
  // A translation that turns every probe black says nothing about the layout.
  if ((masks[0] | masks[1] | masks[2]) == 0) return StandardLayout(bitCount);
  return LayoutOfMasks(masks[kRed], masks[kGreen], masks[kBlue], bitCount);
}

// Stretches a channel to 0 to 255: with mask 0x7C00 and shift 10 the maximum is 31, so 31 gives
// 255 and 16 gives 131. The 64-bit product keeps wide masks from overflowing.
BYTE ChannelOf(DWORD pixel, DWORD mask, int shift) {
  if (mask == 0) return 0;
  const DWORD maximum = mask >> shift;
  return static_cast<BYTE>(static_cast<ULONGLONG>((pixel & mask) >> shift) * 255 / maximum);
}

BOOL ConvertToStandardLayout(CapturedImage* image, const ColorLayout& layout) {
  BITMAPINFOHEADER& header = image->header;
  if (layout.kind == LayoutKind::Standard) return TRUE;
  if (header.biBitCount == 24 || header.biBitCount == 32) {
    // Bits read in place belong to the engine's surface and must not be altered, so these get a
    // new block; owned ones are converted where they lie.
    BYTE* out = image->MutableBits();
    if (out == nullptr) {
      out = AllocateImageBits(ImageBytes(header));
      if (out == nullptr) return FALSE;
    }
    ConvertDirectRows(*image, layout, image->bits, out);
    // Adopting the block already held would free it.
    if (out != image->bits) image->Adopt(out);
    return TRUE;
  }
  // Palettised images have no channel layout to convert.
  if (header.biBitCount != 16) return TRUE;
  // The new depth is kept in a copy, so a failed allocation leaves the image and its header
  // matching.
  BITMAPINFOHEADER wide = header;
  wide.biBitCount = 24;
  BYTE* out = AllocateImageBits(ImageBytes(wide));
  if (out == nullptr) return FALSE;
  const DWORD inStride = DibStride(header.biWidth, 16), outStride = DibStride(header.biWidth, 24);
  for (LONG y = 0; y < header.biHeight; ++y) {
    const BYTE* src = image->bits + static_cast<size_t>(y) * inStride;
    BYTE* dst = out + static_cast<size_t>(y) * outStride;
    for (LONG x = 0; x < header.biWidth; ++x) WriteStandard(layout, ReadPixel(src + 2 * x, 2), dst + 3 * x);
  }
  // The old bits are the loop's input, so they may be freed only now.
  image->Adopt(out);
  header = wide;
  return TRUE;
}
