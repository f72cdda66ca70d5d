// Heading detection by the heading formats.
#include "pdf/converter/HeadingMatch.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int64_t kTenthsPerInch = 720;

void SetFace(HeadingFormat* format, LPCSTR face) {
  // Clears the whole field first, since records are compared past the face's terminator too.
  std::memset(format->face, 0, sizeof format->face);
  std::strncpy(format->face, face, sizeof format->face - 1);
}

}  // namespace

LONG HeadingHeightOf(LONG height, int resolution) {
  if (resolution <= 0) return 0;
  // The sign of the height is ignored. 67 units at 600 dpi are 80.4 tenths, rounded up to 81;
  // NormalizeHeadingFormat then brings that to 80, which is 8 pt.
  const int64_t tenths = (std::llabs(height) * kTenthsPerInch + resolution - 1) / resolution;
  return tenths > INT32_MAX ? INT32_MAX : static_cast<LONG>(tenths);
}

int MatchHeadingFormat(const LOGFONTA& font, int resolution, const HeadingFormat* formats, int count,
                       LPCSTR embeddedFace) {
  if (count > kHeadingLevelCount) count = kHeadingLevelCount;
  HeadingFormat run = HeadingFormatFromLogFont(font);
  run.height = HeadingHeightOf(font.lfHeight, resolution);
  NormalizeHeadingFormat(&run);
  for (int i = 0; i < count; ++i) {
    const HeadingFormat& format = formats[i];
    if (format.unavailable != 0) continue;
    HeadingFormat candidate = run;
    // Only the copy loses its face, so later formats still meet the run's own; size, weight and
    // italic must agree even here.
    if (format.face[0] == 0) SetFace(&candidate, "");
    if (SameHeadingFormat(candidate, format)) return i + 1;
    if (candidate.face[0] != 0 && embeddedFace) {
      SetFace(&candidate, embeddedFace);
      if (SameHeadingFormat(candidate, format)) return i + 1;
    }
  }
  return 0;
}
