// Heading detection: which of the user's heading formats the font of a text
// run has, so that the run becomes a bookmark at that level.
#pragma once

#include "pdf/converter/HeadingFormat.h"
#include "platform/base/types.h"
#include "platform/gdi/logfont.h"

// A logical-font height in device units at `resolution` dots per inch as
// tenths of a point, rounded up; 0 for a resolution of 0 or less.
LONG HeadingHeightOf(LONG height, int resolution);

// The heading level (1 to `count`) of the first of `formats` that the font
// matches, 0 for none. The font's record is taken with its height in tenths
// of a point and in normal form and compared over all 60 bytes; a format
// whose unavailable byte is set is skipped, and one with an empty face
// matches any face. When `embeddedFace` is given (the font is a job's
// embedded font, installed under a name of its own) and the record does not
// match, it is tried again with that face, the font's own name.
int MatchHeadingFormat(const LOGFONTA& font, int resolution, const HeadingFormat* formats, int count,
                       LPCSTR embeddedFace);
