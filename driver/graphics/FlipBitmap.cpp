// Flipping captured images.
#include "driver/graphics/FlipBitmap.h"

#include <algorithm>
#include <cstring>

BOOL FlipBitmap(CapturedImage* image) {
  const LONG height = image->header.biHeight;
  const size_t stride = DibStride(image->header.biWidth, image->header.biBitCount);
  BYTE* own = image->MutableBits();
  if (own == nullptr) {
    BYTE* out = AllocateImageBits(ImageBytes(image->header));
    if (out == nullptr) return FALSE;
    // Row y of the copy comes from row height - 1 - y: with three rows, 0 takes 2, 1 takes 1 and 2
    // takes 0.
    for (LONG y = 0; y < height; ++y)
      std::memcpy(out + static_cast<size_t>(y) * stride, image->bits + static_cast<size_t>(height - 1 - y) * stride,
                  stride);
    // Adopted only after the last row has been read from image->bits.
    image->Adopt(out);
    return TRUE;
  }
  // The middle row of an odd height stays put.
  for (LONG top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    BYTE* a = own + static_cast<size_t>(top) * stride;
    std::swap_ranges(a, a + stride, own + static_cast<size_t>(bottom) * stride);
  }
  return TRUE;
}
