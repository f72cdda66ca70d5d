// PdfImageCacheEntry: one image of the PDF writer's image cache: a copy of
// the image's data and palette with what else decides its object (size,
// depth and form), the number of its object's resource name ("/im" n) and
// how often it was used.
//
// The entry owns its copy. One thread at a time, as its writer.
#pragma once

#include "pdf/writer/PdfImage.h"
#include "platform/base/types.h"
#include "support/system/CGlobalBuffer.h"

class PdfImageCacheEntry {
 public:
  PdfImageCacheEntry() = default;
  PdfImageCacheEntry(const PdfImageCacheEntry&) = delete;
  PdfImageCacheEntry& operator=(const PdfImageCacheEntry&) = delete;

  // Frees the copy; every field 0.
  void Reset();
  // Copies the image's data and palette into one block; image number
  // `imageNumber`, use count 1. False when the block cannot be allocated
  // (reported), the entry then empty.
  [[nodiscard]] bool Set(const PdfImage& image, BYTE form, int imageNumber);
  // Whether `image` drawn in `form` is this entry's image: sizes, depth,
  // form, data bytes and palette bytes equal.
  bool Matches(const PdfImage& image, BYTE form) const;
  // One more use.
  void Use() { ++useCount_; }

  // The bytes charged to the cache: data and palette.
  DWORD GetSize() const { return size_; }
  int GetImageNumber() const { return imageNumber_; }
  DWORD GetUseCount() const { return useCount_; }

 private:
  CGlobalBuffer buffer_;
  DWORD size_ = 0;
  int width_ = 0;
  int height_ = 0;
  int depth_ = 0;
  BYTE form_ = kImageOpaque;
  DWORD dataSize_ = 0;
  WORD paletteSize_ = 0;
  int imageNumber_ = 0;
  DWORD useCount_ = 0;
};
