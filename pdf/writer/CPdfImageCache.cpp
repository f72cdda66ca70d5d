// The image cache of a PDF document.
#include "pdf/writer/CPdfImageCache.h"

#include <new>

#include "support/system/ErrorReporter.h"

// Keeps copies of written images so that a repeat can reuse its object number. Find returns the
// number of a matching entry and counts the use; Store appends a copy at the back and makes room
// by those use counts, keeping bytes_ within limit_.
void CPdfImageCache::Reset(DWORD limit) {
  entries_.clear();
  bytes_ = 0;
  limit_ = limit;
  caching_ = true;
}

int CPdfImageCache::Find(const PdfImage& image, BYTE form) {
  for (const auto& entry : entries_) {
    if (!entry->Matches(image, form)) continue;
    entry->Use();
    return entry->GetImageNumber();
  }
  return 0;
}

bool CPdfImageCache::Store(const PdfImage& image, BYTE form, int imageNumber) {
  if (!caching_) return true;
  const ULONGLONG size = static_cast<ULONGLONG>(image.dataSize) + (image.palette ? image.paletteSize : 0);
  // Evicting for an image that can never fit would only empty the cache.
  if (size > limit_) return true;
  // With a limit of 100 and entries of 40 (used once) and 50 (used three times), an image of 30
  // evicts the 40: 90 + 30 is too much, 50 + 30 fits.
  while (bytes_ + size > limit_) {
    auto single = entries_.begin();
    while (single != entries_.end() && (*single)->GetUseCount() > 1) ++single;
    if (single == entries_.end()) {
      // Later Store calls return at once, while Find still serves the entries kept.
      caching_ = false;
      return true;
    }
    bytes_ -= (*single)->GetSize();
    entries_.erase(single);
  }
  std::unique_ptr<PdfImageCacheEntry> entry(new (std::nothrow) PdfImageCacheEntry);
  if (!entry) {
    ShowInternalError("CPdfImageCache::Store could not allocate an entry");
    return false;
  }
  if (!entry->Set(image, form, imageNumber)) return false;
  try {
    entries_.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    ShowInternalError("CPdfImageCache::Store could not grow the cache");
    return false;
  }
  bytes_ += static_cast<DWORD>(size);
  return true;
}
