// HeadingFormat: the font of one bookmark heading level, as the bookmarks
// page keeps it and the converter recognises headings by it; HeadingFormats:
// the nine levels in the form they are stored in the registry.
//
// The record is laid out like the ANSI logical font (LOGFONTA, 60 bytes,
// little-endian, no padding) with two fields of its own: the height is the
// font size in tenths of a point (160 is 16 pt) and the output-precision
// byte says whether the level has a format at all. Records are compared
// byte for byte over all 60 bytes, so the bytes after the face's
// terminator count until the record is in normal form.
#pragma once

#include <cstddef>

#include "platform/base/types.h"
#include "platform/gdi/logfont.h"

struct HeadingFormat {
  LONG height;  // tenths of a point; positive
  LONG width;
  LONG escapement;
  LONG orientation;
  LONG weight;  // 300, 400 or 700 in normal form; 700 is bold
  BYTE italic;  // 0 or 1
  BYTE underline;
  BYTE strikeOut;
  BYTE charSet;
  // 1: the level has no format (not among the document's fonts, or the
  // user chose none); 0 otherwise.
  BYTE unavailable;
  BYTE clipPrecision;
  BYTE quality;
  BYTE pitchAndFamily;
  CHAR face[LF_FACESIZE];  // NUL-terminated and NUL-padded; empty: no format
};
static_assert(sizeof(HeadingFormat) == 60, "a heading format is 60 bytes");
static_assert(offsetof(HeadingFormat, weight) == offsetof(LOGFONTA, lfWeight), "laid out like LOGFONTA");
static_assert(offsetof(HeadingFormat, unavailable) == 24, "the unavailable flag is byte 24");
static_assert(offsetof(HeadingFormat, face) == offsetof(LOGFONTA, lfFaceName), "laid out like LOGFONTA");

constexpr int kHeadingLevelCount = 9;

// The registry form: the formats of levels 1 to 9, in order.
struct HeadingFormats {
  HeadingFormat level[kHeadingLevelCount];
};
static_assert(sizeof(HeadingFormats) == 540, "nine heading formats are 540 bytes");

// The record with the bytes of `font`, field for field (they share one
// layout), and the other way round.
HeadingFormat HeadingFormatFromLogFont(const LOGFONTA& font);
LOGFONTA LogFontFromHeadingFormat(const HeadingFormat& format);

// Puts `format` into normal form, in place: an empty face makes all 60
// bytes zero; otherwise the height is rounded to the nearest half point,
// width, escapement and orientation become 0, a weight below 400 becomes
// 300 and one above 400 becomes 700, italic becomes 0 or 1, bytes 21 to 27
// become 0 (the unavailable flag with them) and the face is NUL-padded.
void NormalizeHeadingFormat(HeadingFormat* format);

// Whether the two records are equal over all 60 bytes.
bool SameHeadingFormat(const HeadingFormat& a, const HeadingFormat& b);
