// The reader over a format-4 cmap subtable.
#include "formats/ttf/TtfSegmentCmap.h"

#include "formats/ttf/TtfLayout.h"

WORD TtfSegmentCmap::RunEntry(size_t i, WORD code) const {
  // A range offset counts from the address of its own field, so the run entry is located from
  // there. With offset 8 and a code 3 past the segment's start, at is 8 + 6 = 14.
  const BYTE* field = idRangeOffset + 2 * i;
  const size_t available = static_cast<size_t>(limit - field);
  const size_t at = static_cast<size_t>(RangeOffset(i)) + 2 * static_cast<size_t>(code - Start(i));
  // The first test keeps the subtraction from wrapping; at 14 needs 16 available bytes.
  if (at > available || available - at < 2) return 0;
  return LoadWord(field + at);
}

WORD TtfSegmentCmap::GlyphInSegment(size_t i, WORD code) const {
  // The sum wraps modulo 65536: code 0x41 with delta 0xFFE3 gives glyph 0x24.
  if (RangeOffset(i) == 0) return static_cast<WORD>(code + Delta(i));
  const WORD entry = RunEntry(i, code);
  // A stored 0 means no glyph, and adding the delta would turn it into a real one.
  return entry == 0 ? 0 : static_cast<WORD>(entry + Delta(i));
}

DWORD CodePageFromEncoding(WORD encodingId) {
  switch (encodingId) {
    case 2:
      return 932;
    case 3:
      return 950;
    case 4:
      return 936;
    case 5:
    case 6:
      return 949;
    default:
      return 0;
  }
}

void BuildSegmentCmap(const BYTE* record, const BYTE* subtable, const BYTE* limit, TtfSegmentCmap* reader) {
  *reader = TtfSegmentCmap();
  if (subtable == nullptr || limit == nullptr || limit < subtable) return;
  const size_t available = static_cast<size_t>(limit - subtable);
  if (available < ttf::kFormat4EndCode || LoadWord(subtable) != 4) return;
  const size_t segCount = LoadWord(subtable + ttf::kSegCountX2) / 2;
  // Four arrays of 2 * segCount bytes plus the 2 bytes between endCode and startCode: 2 segments
  // need 18.
  if (available - ttf::kFormat4EndCode < 8 * segCount + 2) return;
  const WORD encoding = record ? LoadWord(record + ttf::kEncodingId) : 1;
  reader->encodingId = encoding;
  reader->codePage = record ? CodePageFromEncoding(encoding) : 0;
  reader->segCount = static_cast<WORD>(segCount);
  reader->endCode = subtable + ttf::kFormat4EndCode;
  reader->startCode = reader->endCode + 2 * segCount + 2;
  reader->idDelta = reader->startCode + 2 * segCount;
  reader->idRangeOffset = reader->idDelta + 2 * segCount;
  reader->glyphIdArray = reader->idRangeOffset + 2 * segCount;
  reader->limit = limit;
}

WORD SegmentCharToGlyph(const TtfSegmentCmap& reader, WORD character) {
  for (size_t i = 0; i < reader.segCount; ++i) {
    // Segments are taken as ascending, so a character below this start lies in a gap and ends the
    // search.
    if (character < reader.Start(i)) return 0;
    if (character <= reader.End(i)) return reader.GlyphInSegment(i, character);
  }
  return 0;
}

WORD SegmentGlyphToChar(const TtfSegmentCmap* reader, WORD glyph) {
  if (reader == nullptr || glyph == 0) return 0;
  size_t walked = 0;
  for (size_t i = 0; i < reader->segCount; ++i) {
    const WORD start = reader->Start(i);
    const WORD end = reader->End(i);
    if (start == 0xFFFF || end < start) continue;
    // Undoes the delta modulo 65536. In a segment without a range offset this is the character
    // itself, otherwise the run entry to look for.
    const WORD v = static_cast<WORD>(glyph - reader->Delta(i));
    if (reader->RangeOffset(i) == 0) {
      if (v >= start && v <= end) return v;
      continue;
    }
    // The counter is wider than WORD because an end of 0xFFFF would otherwise wrap to 0 and never
    // finish. The walked count is shared by all segments of the call.
    for (DWORD code = start; code <= end && walked < kMaxCmapWalk; ++code, ++walked) {
      const WORD entry = reader->RunEntry(i, static_cast<WORD>(code));
      if (entry != 0 && entry == v) return static_cast<WORD>(code);
    }
  }
  return 0;
}
