// The conversion options: defaults and copies.
#include "pdf/converter/CConversionOptions.h"

#include <algorithm>
#include <cstring>

// Holds the conversion settings; construction zeroes the heading formats, and copying goes through
// Assign, which takes over the tracked bookmarks' pointer and count without duplicating the
// bookmarks.
CConversionOptions::CConversionOptions() { std::memset(HeadingFormats, 0, sizeof HeadingFormats); }

CConversionOptions::CConversionOptions(const CConversionOptions& other) : CPdfOptions(other) { Assign(&other); }

CConversionOptions& CConversionOptions::operator=(const CConversionOptions& other) {
  // Assign clears HeadingFormats before reading the source, so copying onto itself would lose
  // them.
  if (this != &other) Assign(&other);
  return *this;
}

void CConversionOptions::Assign(const CConversionOptions* other) {
  std::memset(HeadingFormats, 0, sizeof HeadingFormats);
  if (!other) {
    OwnerWindow = nullptr;
    BookmarkEachJob = 0;
    HeadingLevelCount = 0;
    TrackedBookmarks = nullptr;
    TrackedBookmarkCount = 0;
    return;
  }
  CPdfOptions::operator=(*other);
  OwnerWindow = other->OwnerWindow;
  BookmarkEachJob = other->BookmarkEachJob;
  // The clamp bounds the copy below to the table; entries past the count stay zero.
  HeadingLevelCount = std::clamp(other->HeadingLevelCount, 0, kHeadingLevelCount);
  std::memcpy(HeadingFormats, other->HeadingFormats, sizeof(HeadingFormat) * static_cast<size_t>(HeadingLevelCount));
  TrackedBookmarks = other->TrackedBookmarks;
  TrackedBookmarkCount = other->TrackedBookmarkCount;
}
