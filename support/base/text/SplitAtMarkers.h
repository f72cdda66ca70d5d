// Cutting a text into the sections that named markers start, as the
// viewer's header and footer templates are cut into their parts.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstringarray.h"

// One section found in the text.
struct MarkerMatch {
  int markerIndex = -1;  // the marker's position in the caller's list
  int offset = -1;       // units from the text's start to the first unit after the marker
  int length = 0;        // units of the section
};

// Every marker found in the text (without regard to case) starts a section
// that runs to the next marker or to the end of the text; where two markers
// match at one place, the one first in the list wins, even when a later one
// would match more. Text before the first marker belongs to no section.
// The scan steps over double-byte characters whole (8-bit build), so a
// marker is never found inside one.
//
// `parts` is emptied and then holds one entry per marker: the marker's
// non-empty sections in text order, joined without separator (empty when it
// has none). Empty markers never match. Returns the number of markers whose
// part is not empty.
int SplitAtMarkers(LPCTSTR text, const CStringArray& markers, CStringArray& parts);
