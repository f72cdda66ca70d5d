// The heading format record: conversions, normal form and comparison.
#include "pdf/converter/HeadingFormat.h"

#include <cstring>

HeadingFormat HeadingFormatFromLogFont(const LOGFONTA& font) {
  static_assert(sizeof(HeadingFormat) == sizeof(LOGFONTA));
  HeadingFormat format;
  std::memcpy(&format, &font, sizeof format);
  return format;
}

LOGFONTA LogFontFromHeadingFormat(const HeadingFormat& format) {
  LOGFONTA font;
  std::memcpy(&font, &format, sizeof font);
  return font;
}

void NormalizeHeadingFormat(HeadingFormat* format) {
  if (format->face[0] == 0) {
    std::memset(format, 0, sizeof *format);
    return;
  }
  // Tenths to the nearest half point, in floating point as the bookmarks
  // page computes it, so that both sides round alike.
  const int halfPoints = static_cast<int>(format->height / 10.0 * 2.0 + 0.5);
  format->height = halfPoints * 5;
  format->width = 0;
  format->escapement = 0;
  format->orientation = 0;
  if (format->weight < FW_NORMAL) format->weight = 300;
  if (format->weight > FW_NORMAL) format->weight = FW_BOLD;
  format->italic = format->italic ? 1 : 0;
  format->underline = 0;
  format->strikeOut = 0;
  format->charSet = 0;
  format->unavailable = 0;
  format->clipPrecision = 0;
  format->quality = 0;
  format->pitchAndFamily = 0;
  const size_t length = strnlen(format->face, sizeof format->face);
  std::memset(format->face + length, 0, sizeof format->face - length);
}

bool SameHeadingFormat(const HeadingFormat& a, const HeadingFormat& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
