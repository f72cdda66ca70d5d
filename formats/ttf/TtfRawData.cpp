// Functions on a font's bytes without a CTtf.
#include "formats/ttf/TtfRawData.h"

#include <cstring>
#include <string>
#include <vector>

#include "formats/SpanReader.h"
#include "formats/ttf/TtfByteOrder.h"
#include "formats/ttf/TtfConverters.h"
#include "formats/ttf/TtfLayout.h"
#include "platform/base/codepage.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "support/base/MallocPtr.h"
#include "support/base/ProductInfo.h"
#include "support/system/HeapMemory.h"

using namespace ttf;

namespace {

// Looks up characters by glyph and reads cmap data out of a font's bytes or a DC. Both
// glyph-to-text functions run through CharactersOf and differ in the lookup they hand it, and
// BuildGlyphToCharMap fills a map of the kind GlyphsToCharsByMap reads. The functions that start
// from raw cmap bytes turn a private copy with ConvertCmap first, follow its record offsets only
// when that succeeded, and then build a TtfSegmentCmap over it.
void EmptyOutputs(LPSTR ansiOut, LPWSTR wideOut) {
  if (ansiOut) ansiOut[0] = 0;
  if (wideOut) wideOut[0] = 0;
}

// The table record of `tag` in a font's directory: its offset and length,
// checked against the font's bytes.
bool FindTableRecord(const BYTE* data, size_t size, const char* tag, size_t* offset, size_t* length) {
  BeSpanReader r(data, size);
  const size_t count = r.U16At(kNumTables);
  // The whole directory is checked here because TagEquals below is given a bare pointer, without
  // the reader's bounds.
  if (!r.Ok() || !r.Fits(kOffsetTableSize, kTableRecordSize * count)) return false;
  for (size_t i = 0; i < count; ++i) {
    const size_t record = kOffsetTableSize + kTableRecordSize * i;
    if (!TagEquals(data + record, tag)) continue;
    *offset = r.U32At(record + kRecordOffset);
    *length = r.U32At(record + kRecordLength);
    // The first record with the tag decides, even when its range leaves the font. The outputs are
    // set in that case too, so callers must look at the result first.
    return r.Fits(*offset, *length);
  }
  return false;
}

// Fills both outputs in one pass. The ANSI side can drop out while the wide side goes on: 'A'
// followed by U+F041 gives "AA" when privateUse is set, but an empty ANSI text when it is not.
template <class Output>
int CharactersOf(const WORD* glyphs, int n, LPSTR ansiOut, LPWSTR wideOut, Output characterOf, bool privateUse) {
  EmptyOutputs(ansiOut, wideOut);
  if (glyphs == nullptr) return 0;
  bool ansi = ansiOut != nullptr;
  for (int i = 0; i < n; ++i) {
    const WORD c = characterOf(glyphs[i]);
    // Zero stands for "no character", and one such glyph voids the texts written so far.
    if (c == 0) {
      EmptyOutputs(ansiOut, wideOut);
      return 0;
    }
    if (ansi) {
      if (c < 128 || (privateUse && c >= 0xF000 && c <= 0xF0FF)) {
        ansiOut[i] = static_cast<char>(c & 0xFF);
      } else {
        ansi = false;
        ansiOut[0] = 0;
      }
    }
    if (wideOut) wideOut[i] = c;
  }
  // `ansi` is also false for a null ansiOut, which keeps this write off a null pointer. A negative
  // n ends the text at index 0.
  if (ansi) ansiOut[n > 0 ? n : 0] = 0;
  if (wideOut) wideOut[n > 0 ? n : 0] = 0;
  return ansi || wideOut != nullptr;
}

}  // namespace

int GlyphsToCharsBySegments(const TtfSegmentCmap* reader, const WORD* glyphs, int n, LPSTR ansiOut, LPWSTR wideOut) {
  if (reader == nullptr) {
    EmptyOutputs(ansiOut, wideOut);
    return 0;
  }
  return CharactersOf(
      glyphs, n, ansiOut, wideOut, [reader](WORD glyph) { return SegmentGlyphToChar(reader, glyph); }, true);
}

int GlyphsToCharsByMap(const WORD* map, DWORD mapSize, const WORD* glyphs, int n, LPSTR ansiOut, LPWSTR wideOut) {
  if (map == nullptr) {
    EmptyOutputs(ansiOut, wideOut);
    return 0;
  }
  // A glyph beyond the map counts as having no character, so it empties the whole result.
  return CharactersOf(
      glyphs, n, ansiOut, wideOut, [map, mapSize](WORD glyph) -> WORD { return glyph < mapSize ? map[glyph] : 0; },
      false);
}

int BuildGlyphToCharMap(const TtfSegmentCmap* reader, WORD* map) {
  if (reader == nullptr) return 0;
  // Counts over all segments, so overlapping segments cannot multiply the work beyond
  // kMaxCmapWalk.
  size_t walked = 0;
  for (size_t i = 0; i < reader->segCount; ++i) {
    const WORD start = reader->Start(i);
    const WORD end = reader->End(i);
    if (start == 0xFFFF) continue;
    // `code` is wider than a character so that a segment ending at 0xFFFF ends the loop; a WORD
    // would wrap to 0 and stay within the bound.
    for (DWORD code = start; code <= end && walked < kMaxCmapWalk; ++code, ++walked) {
      const WORD glyph = reader->GlyphInSegment(i, static_cast<WORD>(code));
      // Glyph 0 from a glyph id array marks a hole in the segment. Segments without a range offset
      // are not filtered this way.
      if (reader->RangeOffset(i) != 0 && glyph == 0) continue;
      // Zero marks a free entry, hence the cleared map. If 0xA0 and then 0x20 lead to glyph 3,
      // map[3] goes from 0xA0 to 0x20.
      if (map[glyph] == 0 || map[glyph] > code) map[glyph] = static_cast<WORD>(code);
    }
  }
  return reader->segCount;
}

int EnumCmapChars(HDC hdc, WCHAR* characters, int capacity) {
  const DWORD cmapTag = VQX_FONT_TABLE('c', 'm', 'a', 'p');
  const DWORD size = GetFontData(hdc, cmapTag, 0, nullptr, 0);
  if (size == GDI_ERROR || size == 0) return 0;
  std::vector<BYTE> cmap(size);
  // The successful turn also shows that each record's offset points into the table, which the
  // pointer arithmetic below needs.
  if (GetFontData(hdc, cmapTag, 0, cmap.data(), size) != size || !ConvertCmap(cmap.data(), size, TtfTurn::ToNative))
    return 0;
  const BYTE* limit = cmap.data() + size;
  const WORD records = LoadWord(cmap.data() + kCmapNumTables);
  int count = 0;
  size_t walked = 0;
  for (WORD r = 0; r < records; ++r) {
    const BYTE* record = cmap.data() + kCmapHeaderSize + kEncodingRecordSize * r;
    TtfSegmentCmap reader;
    BuildSegmentCmap(record, cmap.data() + LoadDword(record + kEncodingOffset), limit, &reader);
    for (size_t i = 0; i < reader.segCount; ++i) {
      const WORD start = reader.Start(i);
      if (start == 0xFFFF) continue;
      // Records that share a subtable each list its characters again, and all of them draw on the
      // same `walked` budget.
      for (DWORD code = start; code <= reader.End(i) && walked < kMaxCmapWalk; ++code, ++walked) {
        if (characters != nullptr) {
          // A full buffer ends the listing at once, so a result equal to `capacity` may mean there
          // were more.
          if (count >= capacity) return count;
          characters[count] = static_cast<WCHAR>(code);
        }
        ++count;
      }
    }
  }
  return count;
}

int FindWindowsUnicodeCmap(const BYTE* data, size_t size, BYTE** copy, TtfSegmentCmap* reader) {
  *copy = nullptr;
  *reader = TtfSegmentCmap();
  if (data == nullptr || IsTrueTypeCollection(data, size)) return 0;
  size_t offset = 0, length = 0;
  if (!FindTableRecord(data, size, "cmap", &offset, &length)) return 1;
  // The table copy is freed on every return; only the subtable copied out of it below passes to
  // the caller. Turning the copy leaves the font's own bytes in file order.
  const MallocPtr<BYTE> table(static_cast<BYTE*>(AllocMem(length, FALSE)));
  if (!table) return 1;
  BYTE* cmap = table.get();
  std::memcpy(cmap, data + offset, length);
  if (ConvertCmap(cmap, length, TtfTurn::ToNative)) {
    const WORD records = LoadWord(cmap + kCmapNumTables);
    for (WORD r = 0; r < records; ++r) {
      const BYTE* record = cmap + kCmapHeaderSize + kEncodingRecordSize * r;
      const size_t start = LoadDword(record + kEncodingOffset);
      if (LoadWord(record) != 3 || LoadWord(record + kEncodingId) != 1 || LoadWord(cmap + start) != 4) continue;
      // The subtable's own length, as far as the table holds it.
      size_t subtableLength = length - start >= 4 ? LoadWord(cmap + start + 2) : 0;
      // With a table of 300 bytes, a subtable at 28 and a stated length of 400, the copy is cut to
      // 272 bytes.
      if (subtableLength > length - start) subtableLength = length - start;
      BYTE* subtable = static_cast<BYTE*>(AllocMem(subtableLength, FALSE));
      if (subtable != nullptr) {
        std::memcpy(subtable, cmap + start, subtableLength);
        BuildSegmentCmap(record, subtable, subtable + subtableLength, reader);
        *copy = subtable;
      }
      // The first match ends the search even when its allocation failed, in which case the copy
      // stays null.
      break;
    }
  }
  return 1;
}
