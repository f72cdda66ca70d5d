// The byte-order converters of the TrueType structures.
#include "formats/ttf/TtfConverters.h"

#include <set>

#include "formats/ttf/TtfLayout.h"
#include "formats/ttf/TtfSwapper.h"

namespace {

using namespace ttf;

// The Walk functions visit the multi-byte fields of a structure through a TtfSwapper, and each
// Convert function hands its walk to Run, which translates the TtfTurn into the two flags of
// RunConverter. The same walk serves all three turns, so it takes counts and offsets from the
// values the swapper returns and does not read the bytes itself. What the structure does not say
// about itself comes through the context pointer, and the walk's cast must match the type its
// Convert function passes. A walk that finds damage calls Fail.
void WalkOffsetTable(TtfSwapper& s, const void* context) {
  const bool withRecords = *static_cast<const bool*>(context);
  s.Dword(0);
  const size_t count = s.Word(kNumTables);
  s.Words(6, 3);
  if (!withRecords) return;
  for (size_t i = 0; i < count && s.Ok(); ++i) s.Dwords(kOffsetTableSize + kTableRecordSize * i + kRecordCheckSum, 3);
}

void WalkCollectionHeader(TtfSwapper& s, const void*) {
  s.Dword(4);
  const size_t count = s.Dword(kCollectionNumFonts);
  // The count is tested before the array is visited, so a damaged header cannot ask for a walk of
  // up to 2^32 - 1 offsets.
  if (count > kMaxCollectionFonts) return s.Fail();
  s.Dwords(kCollectionOffsets, count);
}

void WalkHead(TtfSwapper& s, const void*) {
  if (!s.Fits(0, kHeadSize)) return s.Fail();
  s.Dwords(0, 4);
  s.Words(16, 2);
  // The words at 16 end at byte 20, and the walk resumes at 36: the dates between keep file order
  // in every turn, so code that reads them must swap them itself.
  s.Words(kHeadXMin, 4);
  s.Words(kHeadMacStyle, 5);
}

void WalkHhea(TtfSwapper& s, const void*) {
  if (!s.Fits(0, kHheaSize)) return s.Fail();
  s.Dword(0);
  s.Words(4, 9);
  // The nine words at 4 end at byte 22, and the ten bytes from there to 32 are passed over.
  s.Words(kHheaMetricDataFormat, 2);
}

void WalkMaxp(TtfSwapper& s, const void*) {
  const DWORD version = s.Dword(0);
  if (version == 0x00010000 && s.Fits(0, kMaxpFullSize)) {
    s.Words(kMaxpNumGlyphs, 14);
  } else {
    s.Word(kMaxpNumGlyphs);
  }
}

void WalkOs2(TtfSwapper& s, const void*) {
  if (!s.Fits(0, kOs2Version0Size)) return s.Fail();
  const WORD version = s.Word(0);
  if (version != 0 && !s.Fits(0, kOs2Version1Size)) return s.Fail();
  s.Words(2, 3);
  // These twelve words end at byte 32, where ten single PANOSE bytes follow. The second gap, bytes
  // 58 to 61 before fsSelection, is the vendor tag, which is bytes too.
  s.Words(kOs2FsType, 12);
  s.Dwords(kOs2UnicodeRange, 4);
  s.Words(kOs2FsSelection, 8);
  if (version != 0) s.Dwords(kOs2CodePageRange, 2);
}

void WalkPost(TtfSwapper& s, const void*) {
  if (!s.Fits(0, kPostHeaderSize)) return s.Fail();
  const DWORD version = s.Dword(0);
  s.Dword(4);
  s.Words(8, 2);
  s.Dwords(12, 5);
  if (version != kPostVersion2) return;
  const size_t count = s.Word(kPostNumGlyphs);
  // With a count of 3 this visits the words at 34, 36 and 38. The names stored behind the array
  // are byte strings and need no turning.
  s.Words(kPostNameIndex, count);
}

void WalkName(TtfSwapper& s, const void* context) {
  const bool withStrings = *static_cast<const bool*>(context);
  s.Word(0);
  const size_t count = s.Word(kNameCount);
  const size_t strings = s.Word(kNameStringOffset);
  if (!s.Fits(kNameHeaderSize, count * kNameRecordSize)) return s.Fail();
  for (size_t i = 0; i < count && s.Ok(); ++i) {
    const size_t record = kNameHeaderSize + kNameRecordSize * i;
    const WORD platform = s.Word(record + kNamePlatform);
    s.Words(record + kNameEncoding, 3);
    const size_t length = s.Word(record + kNameLength);
    const size_t offset = s.Word(record + kNameOffset);
    // Strings of the other platforms are left as bytes. For those turned, length / 2 leaves the
    // last byte of an odd length alone.
    if (!withStrings || (platform != 0 && platform != 3)) continue;
    // A string outside the table is left alone; readers refuse it too.
    if (s.Fits(strings + offset, length)) s.Words(strings + offset, length / 2);
  }
}

// Turns the glyph ids that segments reach through idRangeOffset. With segCount 2 and the subtable
// at 0, endCode lies at 14, startCode at 20 (after a pad word), idDelta at 24 and idRangeOffset at
// 28. WalkCmapSubtable has visited these arrays already, so reading them again here relies on the
// swapper turning a word only once per walk.
void WalkFormat4Runs(TtfSwapper& s, size_t subtable, size_t segCount) {
  const size_t endCode = subtable + kFormat4EndCode;
  const size_t startCode = endCode + 2 * segCount + 2;
  const size_t idRangeOffset = startCode + 4 * segCount;
  size_t codes = 0;
  for (size_t i = 0; i < segCount && s.Ok(); ++i) {
    const size_t field = idRangeOffset + 2 * i;
    const WORD range = s.Word(field);
    const WORD first = s.Word(startCode + 2 * i);
    const WORD last = s.Word(endCode + 2 * i);
    // A zero range means the glyph comes from idDelta alone, so there is no run to turn. A segment
    // that starts at 0xFFFF is the closing marker.
    if (range == 0 || first == 0xFFFF || last < first) continue;
    const size_t count = static_cast<size_t>(last - first) + 1;
    codes += count;
    // The sum runs over all segments, which bounds the work when damaged segments overlap.
    if (codes > kMaxCodesPerSubtable) return s.Fail();
    // idRangeOffset counts from its own field: a field at 28 with range 4 has its first glyph id
    // at 32. The loop ends quietly at the table's end instead of failing.
    for (size_t k = 0; k < count && s.Fits(field + range + 2 * k, 2); ++k) s.Word(field + range + 2 * k);
  }
}

void WalkCmapSubtable(TtfSwapper& s, size_t subtable) {
  const WORD format = s.Word(subtable);
  // A format word outside the table gives no usable value, so the switch must not act on it.
  if (!s.Ok()) return;
  switch (format) {
    case 0:
      if (!s.Fits(subtable, kByteCmapSize)) return s.Fail();
      // Only length and language are left to turn, because the 256 glyph ids of format 0 are
      // single bytes.
      s.Words(subtable + 2, 2);
      break;
    case 2:
      s.Words(subtable + 2, 2);
      break;
    case 4: {
      s.Words(subtable + 2, 2);
      // The field holds twice the segment count.
      const size_t segCount = s.Word(subtable + kSegCountX2) / 2;
      s.Words(subtable + 8, 3);
      const size_t endCode = subtable + kFormat4EndCode;
      s.Words(endCode, segCount);
      // The 2 skips the pad word after endCode, and the three arrays startCode, idDelta and
      // idRangeOffset follow each other without a gap.
      s.Words(endCode + 2 * segCount + 2, 3 * segCount);
      WalkFormat4Runs(s, subtable, segCount);
      break;
    }
    case 6: {
      s.Words(subtable + 2, 3);
      const size_t count = s.Word(subtable + kFormat6EntryCount);
      s.Words(subtable + kFormat6Glyphs, count);
      break;
    }
    default:
      break;
  }
}

void WalkCmap(TtfSwapper& s, const void*) {
  s.Word(0);
  const size_t count = s.Word(kCmapNumTables);
  if (!s.Fits(kCmapHeaderSize, count * kEncodingRecordSize)) return s.Fail();
  // Every record's subtable is walked (and so checked) once; records that
  // share a subtable skip the walk only when it was a subtable's walk.
  std::set<size_t> walked;
  for (size_t i = 0; i < count && s.Ok(); ++i) {
    const size_t record = kCmapHeaderSize + kEncodingRecordSize * i;
    s.Words(record, 2);
    const size_t subtable = s.Dword(record + kEncodingOffset);
    // The key is the start offset alone, so subtables that overlap but start at different offsets
    // are each walked.
    if (!walked.insert(subtable).second) continue;
    WalkCmapSubtable(s, subtable);
  }
}

struct MetricCounts {
  size_t pairs;
  size_t bearings;
};

void WalkHmtx(TtfSwapper& s, const void* context) {
  const MetricCounts& counts = *static_cast<const MetricCounts*>(context);
  // A pair is an advance width and a bearing, four bytes. With 3 pairs and 2 bearings the pairs
  // fill bytes 0 to 11 and the bearings bytes 12 to 15.
  s.Words(0, 2 * counts.pairs);
  s.Words(4 * counts.pairs, counts.bearings);
}

struct LocaForm {
  size_t entries;
  bool longForm;
};

void WalkLoca(TtfSwapper& s, const void* context) {
  const LocaForm& form = *static_cast<const LocaForm*>(context);
  if (form.longForm) {
    s.Dwords(0, form.entries);
  } else {
    s.Words(0, form.entries);
  }
}

// Runs a walk the way `turn` asks.
bool Run(void (*walk)(TtfSwapper&, const void*), BYTE* data, size_t size, TtfTurn turn, const void* context = nullptr) {
  // ToNative passes true and true, ToFileOrder false and true, CheckNative false and false: a
  // check reads native values as ToFileOrder does but writes nothing.
  return RunConverter(walk, data, size, turn == TtfTurn::ToNative, turn != TtfTurn::CheckNative, context);
}

}  // namespace

bool ConvertOffsetTable(BYTE* data, size_t size, bool withRecords, TtfTurn turn) {
  if (size < kOffsetTableSize) return false;
  return Run(WalkOffsetTable, data, size, turn, &withRecords);
}

bool ConvertCollectionHeader(BYTE* data, size_t size, TtfTurn turn) {
  return Run(WalkCollectionHeader, data, size, turn);
}

bool ConvertHead(BYTE* data, size_t size, TtfTurn turn) { return Run(WalkHead, data, size, turn); }
bool ConvertHhea(BYTE* data, size_t size, TtfTurn turn) { return Run(WalkHhea, data, size, turn); }
bool ConvertMaxp(BYTE* data, size_t size, TtfTurn turn) { return Run(WalkMaxp, data, size, turn); }
bool ConvertOs2(BYTE* data, size_t size, TtfTurn turn) { return Run(WalkOs2, data, size, turn); }
bool ConvertPost(BYTE* data, size_t size, TtfTurn turn) { return Run(WalkPost, data, size, turn); }
bool ConvertCmap(BYTE* data, size_t size, TtfTurn turn) { return Run(WalkCmap, data, size, turn); }

bool ConvertName(BYTE* data, size_t size, bool withStrings, TtfTurn turn) {
  return Run(WalkName, data, size, turn, &withStrings);
}

bool ConvertHmtx(BYTE* data, size_t size, size_t pairs, size_t bearings, TtfTurn turn) {
  const MetricCounts counts{pairs, bearings};
  return Run(WalkHmtx, data, size, turn, &counts);
}

bool ConvertLoca(BYTE* data, size_t size, size_t entries, bool longForm, TtfTurn turn) {
  const LocaForm form{entries, longForm};
  return Run(WalkLoca, data, size, turn, &form);
}
