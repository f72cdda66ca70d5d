// The reader over a format-4 (segment) cmap subtable in native order, and
// the lookups in both directions on it.
//
// The four segment arrays are validated when the reader is built: they lie
// before `limit`. Glyph runs reached through idRangeOffset are checked at
// each lookup against `limit`; an entry outside gives glyph 0. A reader
// with segCount 0 stands for "no segment cmap".
#pragma once

#include <cstddef>

#include "formats/ttf/TtfByteOrder.h"
#include "platform/base/types.h"

// A walk over a cmap's codes stops after this many: segments may overlap
// (some real fonts have them), and damaged ones without end.
constexpr size_t kMaxCmapWalk = 1 << 18;

struct TtfSegmentCmap {
  WORD encodingId = 0;
  DWORD codePage = 0;
  WORD segCount = 0;
  const BYTE* endCode = nullptr;
  const BYTE* startCode = nullptr;
  const BYTE* idDelta = nullptr;
  const BYTE* idRangeOffset = nullptr;
  const BYTE* glyphIdArray = nullptr;
  // The end of the bytes that glyph runs may be read from.
  const BYTE* limit = nullptr;

  WORD End(size_t i) const { return LoadWord(endCode + 2 * i); }
  WORD Start(size_t i) const { return LoadWord(startCode + 2 * i); }
  WORD Delta(size_t i) const { return LoadWord(idDelta + 2 * i); }
  WORD RangeOffset(size_t i) const { return LoadWord(idRangeOffset + 2 * i); }
  // The run entry of `code` in segment i (which has a range offset), or 0
  // when it lies outside the bytes.
  WORD RunEntry(size_t i, WORD code) const;
  // The glyph of `code` within segment i (code between start and end).
  WORD GlyphInSegment(size_t i, WORD code) const;
};

// Windows code page of a platform-3 encoding id: 2 gives 932, 3 gives 950,
// 4 gives 936, 5 and 6 give 949, everything else 0.
DWORD CodePageFromEncoding(WORD encodingId);

// Builds `reader` over a native-order format-4 `subtable` whose bytes end at
// `limit`. `record` is its encoding record (native) or null, which takes
// encoding 1 and code page 0. A subtable that is not format 4, or whose
// arrays do not fit, leaves segCount 0.
void BuildSegmentCmap(const BYTE* record, const BYTE* subtable, const BYTE* limit, TtfSegmentCmap* reader);

// The glyph of a character (0 = none), walking the segments in order.
WORD SegmentCharToGlyph(const TtfSegmentCmap& reader, WORD character);

// The character of the first segment, in segment order, that maps to the
// glyph; 0 when none. Null reader or glyph 0 give 0.
WORD SegmentGlyphToChar(const TtfSegmentCmap* reader, WORD glyph);
