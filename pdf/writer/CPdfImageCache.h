// CPdfImageCache: the images a PDF document has written, kept so that an
// identical image drawn again reuses its object (logos, backgrounds, the
// same bitmap on every page) instead of being written again.
//
// The cache holds copies of image data and palettes up to a limit in bytes
// (the ImageCacheSize setting). To make room it evicts images used only
// once, oldest first; when every image in it has been used more than once
// and there is still no room, it stops caching for the rest of the
// document. An image larger than the whole limit is not kept and changes
// nothing.
//
// Lives for one document: Reset at each Open. One thread at a time, as its
// writer.
#pragma once

#include <memory>
#include <vector>

#include "pdf/writer/PdfImageCacheEntry.h"
#include "platform/base/types.h"

class CPdfImageCache {
 public:
  // Empty, caching on, holding up to `limit` bytes.
  void Reset(DWORD limit);
  // The image number of an image drawn before in the same form, counting
  // one more use; 0 when there is none.
  int Find(const PdfImage& image, BYTE form);
  // Keeps image number `imageNumber` just written, making room as said
  // above. False only when the copy cannot be allocated (reported).
  [[nodiscard]] bool Store(const PdfImage& image, BYTE form, int imageNumber);

  bool IsCaching() const { return caching_; }
  DWORD GetBytes() const { return bytes_; }
  size_t GetCount() const { return entries_.size(); }

 private:
  std::vector<std::unique_ptr<PdfImageCacheEntry>> entries_;
  DWORD bytes_ = 0;
  DWORD limit_ = 0;
  bool caching_ = true;
};
