// One image of the PDF writer's image cache.
#include "pdf/writer/PdfImageCacheEntry.h"

#include <cstring>

#include "platform/base/memory.h"

// Keeps a copy of an image in one block, the palette directly behind the data, and compares later
// images with it byte for byte. Setting an entry empties it first, so a failed attempt leaves
// sizes and use count at 0.
void PdfImageCacheEntry::Reset() {
  buffer_.Free();
  size_ = dataSize_ = 0;
  width_ = height_ = depth_ = imageNumber_ = 0;
  form_ = kImageOpaque;
  paletteSize_ = 0;
  useCount_ = 0;
}

bool PdfImageCacheEntry::Set(const PdfImage& image, BYTE form, int imageNumber) {
  Reset();
  // A palette size without a palette pointer counts as 0, here and in Matches, so both judge such
  // an image alike.
  const DWORD palette = image.palette ? image.paletteSize : 0;
  // The caller charges data and palette to a cache limit of 32 bits.
  if (image.dataSize > 0xFFFFFFFF - palette || !buffer_.Alloc(image.dataSize + palette, GMEM_MOVEABLE, 0)) return false;
  std::memcpy(buffer_.GetData(), image.data, image.dataSize);
  if (palette) std::memcpy(buffer_.GetData() + image.dataSize, image.palette, palette);
  size_ = image.dataSize + palette;
  width_ = image.width;
  height_ = image.height;
  depth_ = image.depth;
  form_ = form;
  dataSize_ = image.dataSize;
  paletteSize_ = static_cast<WORD>(palette);
  imageNumber_ = imageNumber;
  useCount_ = 1;
  return true;
}

bool PdfImageCacheEntry::Matches(const PdfImage& image, BYTE form) const {
  const WORD palette = image.palette ? image.paletteSize : 0;
  if (!buffer_.GetData() || image.dataSize != dataSize_ || palette != paletteSize_ || image.width != width_ ||
      image.height != height_ || image.depth != depth_ || form != form_)
    return false;
  // The sizes are known to be equal here, so neither comparison runs past the copy.
  return std::memcmp(buffer_.GetData(), image.data, dataSize_) == 0 &&
         (palette == 0 || std::memcmp(buffer_.GetData() + dataSize_, image.palette, palette) == 0);
}
