// The shared bookmark record: copying and anchor matching.
#include "pdf/converter/CBookmark.h"

// Copies a bookmark record whole, or resets all of it but the two anchors, and matches a record to
// an anchor, where an empty anchor matches nothing.
void CBookmark::Assign(const CBookmark* other) {
  if (other) {
    *this = *other;
    return;
  }
  const BookmarkAnchor parentKept = parentAnchor;
  const BookmarkAnchor previousKept = previousAnchor;
  *this = CBookmark();
  parentAnchor = parentKept;
  previousAnchor = previousKept;
}

bool CBookmark::IsAt(const BookmarkAnchor& anchor) const {
  return !anchor.IsEmpty() && spoolFile.CompareNoCase(anchor.spoolFile) == 0 && pageInFile == anchor.pageInFile &&
         y == anchor.y;
}
