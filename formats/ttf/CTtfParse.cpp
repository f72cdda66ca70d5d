// CTtf: the table parsers of the two parse passes.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "formats/SpanReader.h"
#include "formats/ttf/CTtf.h"
#include "formats/ttf/TtfByteOrder.h"
#include "formats/ttf/TtfConverters.h"
#include "formats/ttf/TtfErrors.h"
#include "formats/ttf/TtfLayout.h"

using namespace ttf;

namespace {

// Turns a table to native order once; false when it is damaged. A table
// in native order already is checked again, as the queries trust what was
// checked: in a damaged font another table may overlap it and have been
// turned since.
bool MakeNative(CTtfTable* table, bool (*convert)(BYTE*, size_t, TtfTurn)) {
  // Converting again would swap the bytes back, so a table already turned is only checked.
  if (table->native) return convert(table->data, table->length, TtfTurn::CheckNative);
  if (!convert(table->data, table->length, TtfTurn::ToNative)) return false;
  // Set only after a successful turn, as this flag decides whether the next parse swaps or checks.
  table->native = 1;
  return true;
}

// Fits ConvertName to the three-argument form MakeNative takes, asking for the strings to be
// converted along with the records.
bool ConvertNameWithStrings(BYTE* data, size_t size, TtfTurn turn) { return ConvertName(data, size, true, turn); }

// Limits on the GSUB walk: the structures visited and the pairs kept.
constexpr size_t kMaxGsubSubtables = 1 << 16;
// At 1048576 pairs the two WORD arrays take 2 MB each.
constexpr size_t kMaxVerticalPairs = 1 << 20;

}  // namespace

// First pass: tables that can be read on their own. Absent, shadowed and unlisted tables count as
// success, so 0 always comes from one of the parsers called here.
int CTtf::ParseTable(CTtfTable* table) {
  if (table == nullptr || table->shadowed) return 1;
  if (table->HasTag("cmap")) return ParseCmap(table);
  if (table->HasTag("EBLC")) return ParseEBLC(table);
  if (table->HasTag("glyf")) return ParseGlyf(table);
  if (table->HasTag("GSUB")) return ParseGlyphSubs(table);
  if (table->HasTag("head")) return ParseHead(table);
  if (table->HasTag("hhea")) return ParseHhea(table);
  if (table->HasTag("maxp")) return ParseMaxp(table);
  if (table->HasTag("name")) return ParseName(table);
  if (table->HasTag("OS/2")) return ParseOS2(table);
  if (table->HasTag("post")) return ParsePost(table);
  return 1;
}

// Second pass, to be run once ParseTable has seen head, hhea and maxp: loca takes its entry form
// from head and its size from maxp, and hmtx takes its pair count from hhea and the glyph count
// from maxp.
int CTtf::ParseDependentTable(CTtfTable* table) {
  if (table == nullptr || table->shadowed) return 1;
  if (table->HasTag("hmtx")) return ParseHmtx(table);
  if (table->HasTag("loca")) return ParseLoca(table);
  return 1;
}

int CTtf::ParseEBLC(CTtfTable*) { return 1; }

int CTtf::ParseHead(CTtfTable* table) {
  // The view is emptied before anything can fail, so a damaged or missing table leaves a null
  // pointer, which the queries test before they read. The other parsers follow the same pattern.
  head_ = TableView();
  if (table->data == nullptr) return 1;
  if (!MakeNative(table, ConvertHead)) return ReportDamaged(table->tag);
  head_ = {table->data, table->length};
  return 1;
}

int CTtf::ParseHhea(CTtfTable* table) {
  hhea_ = TableView();
  if (table->data == nullptr) return 1;
  if (!MakeNative(table, ConvertHhea)) return ReportDamaged(table->tag);
  hhea_ = {table->data, table->length};
  return 1;
}

int CTtf::ParseMaxp(CTtfTable* table) {
  maxp_ = TableView();
  if (table->data == nullptr) return 1;
  // The length is tested first, so a table too short for the smallest maxp never reaches the
  // converter.
  if (table->length < kMaxpShortSize || !MakeNative(table, ConvertMaxp)) return ReportDamaged(table->tag);
  maxp_ = {table->data, table->length};
  return 1;
}

int CTtf::ParseOS2(CTtfTable* table) {
  // An OS/2 table shorter than its version implies is left as it is and
  // not used; the style queries fall back to head.
  os2_ = TableView();
  if (table->data == nullptr || !MakeNative(table, ConvertOs2)) return 1;
  os2_ = {table->data, table->length};
  return 1;
}

int CTtf::ParseGlyf(CTtfTable* table) {
  // Glyph data is not turned: GetGlyphData hands out the bytes as they stand in the font.
  glyf_ = table->data ? TableView{table->data, table->length} : TableView();
  return 1;
}

int CTtf::ParseName(CTtfTable* table) {
  name_ = TableView();
  if (table->data == nullptr) return 1;
  if (!MakeNative(table, ConvertNameWithStrings)) return ReportDamaged(table->tag);
  name_ = {table->data, table->length};
  const WORD count = LoadWord(name_.data + kNameCount);
  for (WORD i = 0; i < count; ++i) {
    // The handler can end the parse by returning 0; name_ is already set by then and stays set.
    if (!OnNameRecord(name_.data, name_.data + kNameHeaderSize + kNameRecordSize * i)) return 0;
  }
  return 1;
}

// Accepts every record, so with this handler the loop in ParseName runs to its end.
int CTtf::OnNameRecord(const BYTE*, const BYTE*) { return 1; }

int CTtf::ParsePost(CTtfTable* table) {
  glyphNames_.reset();
  glyphNameCount_ = 0;
  post_ = TableView();
  if (table->data == nullptr) return 1;
  if (!MakeNative(table, ConvertPost)) return ReportDamaged(table->tag);
  post_ = {table->data, table->length};
  // Only version 2 carries its own names. For other versions the post view is usable while
  // glyphNames_ stays null and the count 0.
  if (LoadDword(post_.data) != kPostVersion2) return 1;
  const size_t count = LoadWord(post_.data + kPostNumGlyphs);
  int highest = -1;
  for (size_t i = 0; i < count; ++i) {
    // Indices are unsigned: a font of many glyphs names glyphs past 32767.
    const int index = LoadWord(post_.data + kPostNameIndex + 2 * i);
    // Indices below kPostStandardNames stand for the fixed standard names and have no string in
    // the table.
    if (index >= static_cast<int>(kPostStandardNames) && index > highest) highest = index;
  }
  // Sizes the array by the highest index used, not by the number of strings. With the format's 258
  // standard names, a highest index of 260 gives 3 slots, for 258, 259 and 260. With no custom
  // index one slot is still made.
  const size_t names = highest < 0 ? 1 : static_cast<size_t>(highest) - kPostStandardNames + 1;
  glyphNames_.reset(new (std::nothrow) const BYTE*[names]);
  if (glyphNames_ == nullptr) {
    ReportTtfError("could not allocate PostScript glyph names");
    return 0;
  }
  glyphNameCount_ = names;
  // Length-prefixed strings follow the index array; names past the table's
  // end are missing.
  size_t position = kPostNameIndex + 2 * count;
  for (size_t k = 0; k < names; ++k) {
    // The length byte and the characters it announces must both lie inside: with 5 bytes left, a
    // string of 4 fits and one of 5 does not.
    const bool fits = position < post_.length && post_.length - position > post_.data[position];
    // Points at the length byte inside the post table, without a copy, so the names are valid only
    // as long as the table's data stays in place.
    glyphNames_[k] = fits ? post_.data + position : nullptr;
    // After the first string that does not fit, the position stays at the end, which makes all
    // later names null as well.
    position = fits ? position + post_.data[position] + 1 : post_.length;
  }
  return 1;
}

int CTtf::ParseCmap(CTtfTable* table) {
  // Everything derived from an earlier cmap is cleared before the first return, so a failed parse
  // cannot leave old mappings in use.
  cmap_ = TableView();
  std::memset(byteCmap_, 0, sizeof byteCmap_);
  segmentCmap_ = TtfSegmentCmap();
  sharedCmapSubtables_ = 0;
  if (table->data == nullptr) return 1;
  if (!MakeNative(table, ConvertCmap)) return ReportDamaged(table->tag);
  cmap_ = {table->data, table->length};
  const WORD count = LoadWord(cmap_.data + kCmapNumTables);
  if (!CountSharedCmapSubtables(count)) return 0;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* record = cmap_.data + kCmapHeaderSize + kEncodingRecordSize * i;
    // Subtable offsets count from the start of the cmap table, not from the record.
    if (!ParseCmapSubtable(record, cmap_.data + LoadDword(record + kEncodingOffset))) return 0;
  }
  return 1;
}

// Records sharing a subtable: the records less the distinct offsets (a
// sort, as a damaged cmap may hold tens of thousands of records).
int CTtf::CountSharedCmapSubtables(WORD count) {
  std::unique_ptr<DWORD[]> offsets(new (std::nothrow) DWORD[count > 0 ? count : 1]);
  if (offsets == nullptr) {
    ReportTtfError("could not allocate the cmap records");
    return 0;
  }
  for (WORD i = 0; i < count; ++i)
    offsets[i] = LoadDword(cmap_.data + kCmapHeaderSize + kEncodingRecordSize * i + kEncodingOffset);
  // std::unique drops only neighbouring equals, hence the sort. Offsets 300, 20, 20 become 20, 20,
  // 300 with 2 distinct values, so 3 - 2 = 1 is stored.
  std::sort(offsets.get(), offsets.get() + count);
  sharedCmapSubtables_ = count - static_cast<int>(std::unique(offsets.get(), offsets.get() + count) - offsets.get());
  return 1;
}

int CTtf::ParseCmapSubtable(const BYTE* record, const BYTE* subtable) {
  switch (LoadWord(subtable)) {
    case 0:
      return ParseCmapFormat0(record, subtable);
    case 4:
      return ParseCmapFormat4(record, subtable);
    case 6:
      return ParseCmapFormat6(record, subtable);
    default:
      // Other formats are passed over without an error, so that one unsupported subtable does not
      // reject the font.
      return 1;
  }
}

int CTtf::ParseCmapFormat0(const BYTE*, const BYTE* subtable) {
  // The first format 0 subtable wins. It is copied with its 6-byte header, which is why the
  // queries read the glyph of a code at 6 + code.
  if (!HasByteCmap()) std::memcpy(byteCmap_, subtable, kByteCmapSize);
  return 1;
}

int CTtf::ParseCmapFormat4(const BYTE* record, const BYTE* subtable) {
  // Takes the first platform 3 (Windows) subtable that yields segments; while segCount is 0, the
  // next record gets its turn.
  if (segmentCmap_.segCount == 0 && LoadWord(record + kEncodingPlatform) == 3) {
    BuildSegmentCmap(record, subtable, cmap_.data + cmap_.length, &segmentCmap_);
  }
  return 1;
}

int CTtf::ParseCmapFormat6(const BYTE*, const BYTE*) { return 1; }

int CTtf::ParseLoca(CTtfTable* table) {
  loca_ = TableView();
  if (table->data == nullptr) return 1;
  // Without head or maxp the entry form and count are unknown, so the parse fails here without a
  // damage report.
  if (head_.data == nullptr || maxp_.data == nullptr) return 0;
  const bool longForm = LoadWord(head_.data + kHeadIndexToLocFormat) != 0;
  // One entry more than there are glyphs, since a glyph ends where the next entry starts. 100
  // glyphs need 101 entries: 404 bytes in the long form, 202 in the short one.
  const size_t entries = static_cast<size_t>(NumGlyphs()) + 1;
  if (table->length / (longForm ? 4 : 2) < entries) return ReportDamaged(table->tag);
  if (!table->native) {
    // Called directly because MakeNative has no way to pass the entry count and form.
    if (!ConvertLoca(table->data, table->length, entries, longForm, TtfTurn::ToNative))
      return ReportDamaged(table->tag);
    table->native = 1;
  }
  // The view, form and entry count belong together and are set only after all checks, so
  // GetGlyphData never sees a view with stale counts.
  loca_ = {table->data, table->length};
  longLoca_ = longForm;
  locaEntries_ = entries;
  return 1;
}

int CTtf::ParseHmtx(CTtfTable* table) {
  hmtx_ = TableView();
  if (table->data == nullptr) return 1;
  if (hhea_.data == nullptr || maxp_.data == nullptr) return 0;
  const size_t pairs = LoadWord(hhea_.data + kHheaNumberOfHMetrics);
  const size_t glyphs = NumGlyphs();
  // At least one pair is required because GetHorzMetrics takes the advance of later glyphs from
  // pair hmtxPairs_ - 1. The second test also keeps the subtraction for the room below from
  // wrapping.
  if (pairs == 0 || table->length / 4 < pairs) return ReportDamaged(table->tag);
  // Bearings the table does not hold read as 0, as in other readers.
  size_t bearings = glyphs > pairs ? glyphs - pairs : 0;
  const size_t room = (table->length - 4 * pairs) / 2;
  // For 10 glyphs, 4 pairs and a table of 24 bytes, 6 bearings are wanted but (24 - 16) / 2 = 4
  // are there; glyphs 8 and 9 then get a bearing of 0.
  if (bearings > room) bearings = room;
  if (!table->native) {
    if (!ConvertHmtx(table->data, table->length, pairs, bearings, TtfTurn::ToNative)) return ReportDamaged(table->tag);
    table->native = 1;
  }
  hmtx_ = {table->data, table->length};
  hmtxPairs_ = pairs;
  hmtxBearings_ = bearings;
  return 1;
}

int CTtf::ParseGlyphSubs(CTtfTable* table) {
  verticalFrom_.reset();
  verticalTo_.reset();
  verticalCount_ = 0;
  if (table->data == nullptr) return 1;
  // GSUB does not go through MakeNative; only the pairs copied out of it are turned to native
  // order.
  return BuildVerticalPairs(table->data, table->length);
}

namespace {

// One SingleSubst format-2 subtable with a format-1 coverage: where its two
// arrays start and how many pairs they give.
struct VerticalRun {
  // Both starts are offsets from the beginning of GSUB, and the arrays there are big-endian: the
  // glyph at position m is replaced by the substitute at position m.
  size_t glyphs;
  size_t substitutes;
  size_t count;
};

// Visits the runs of every 'vert' feature's type-1 lookups, in feature
// order; stops when the visitor returns false. GSUB stays big-endian and is
// read through the bounded reader; structures outside the table are skipped.
template <class Visit>
void WalkVerticalRuns(const BYTE* data, size_t length, Visit visit) {
  BeSpanReader r(data, length);
  // The GSUB header holds the offset of the feature list at 6 and of the lookup list at 8, both
  // from the table start.
  const size_t features = r.U16At(6);
  const size_t lookups = r.U16At(8);
  if (!r.Ok()) return;
  const size_t featureCount = r.U16At(features);
  const size_t lookupCount = r.U16At(lookups);
  size_t visited = 0;
  for (size_t f = 0; f < featureCount && r.Ok(); ++f) {
    const size_t record = features + 2 + 6 * f;
    // memcmp reads the table directly, past the bounded reader, so the record must be shown to fit
    // first.
    if (!r.Fits(record, 6) || std::memcmp(data + record, "vert", 4) != 0) continue;
    const size_t feature = features + r.U16At(record + 4);
    const size_t indexCount = r.U16At(feature + 2);
    for (size_t i = 0; i < indexCount && r.Ok(); ++i) {
      const size_t index = r.U16At(feature + 4 + 2 * i);
      if (index >= lookupCount) continue;
      // Each offset counts from the structure that holds it: features from the feature list,
      // lookups from the lookup list, subtables from their lookup.
      const size_t lookup = lookups + r.U16At(lookups + 2 + 2 * index);
      if (r.U16At(lookup) != 1) continue;
      const size_t subtables = r.U16At(lookup + 4);
      for (size_t s = 0; s < subtables && r.Ok(); ++s) {
        // The count runs across all features and lookups. Records may share lookups, so a small
        // damaged table could otherwise ask for an enormous number of visits.
        if (++visited > kMaxGsubSubtables) return;
        const size_t subtable = lookup + r.U16At(lookup + 6 + 2 * s);
        // A reader of its own for each subtable: a failed read here skips this subtable, while a
        // failure in r would end the loops.
        BeSpanReader probe(data, length);
        if (probe.U16At(subtable) != 2) continue;
        const size_t coverage = subtable + probe.U16At(subtable + 2);
        const size_t glyphCount = probe.U16At(subtable + 4);
        if (!probe.Ok() || probe.U16At(coverage) != 1) continue;
        const size_t covered = probe.U16At(coverage + 2);
        // Coverage and substitutes each state a count; the smaller one is used so that every glyph
        // has a partner.
        const size_t count = glyphCount < covered ? glyphCount : covered;
        if (!probe.Ok() || !probe.Fits(coverage + 4, 2 * count) || !probe.Fits(subtable + 6, 2 * count)) continue;
        if (!visit(VerticalRun{coverage + 4, subtable + 6, count})) return;
      }
    }
  }
}

}  // namespace

int CTtf::BuildVerticalPairs(const BYTE* data, DWORD length) {
  size_t total = 0;
  WalkVerticalRuns(data, length, [&](const VerticalRun& run) {
    // A run that would pass the limit ends the count, and the runs before it are kept.
    if (total + run.count > kMaxVerticalPairs) return false;
    total += run.count;
    return true;
  });
  if (total == 0) return 1;
  verticalFrom_.reset(new (std::nothrow) WORD[total]);
  verticalTo_.reset(new (std::nothrow) WORD[total]);
  if (verticalFrom_ == nullptr || verticalTo_ == nullptr) {
    verticalFrom_.reset();
    verticalTo_.reset();
    ReportTtfError("CTtf::ParseGlyphSubs could not allocate glyph arrays");
    return 0;
  }
  size_t filled = 0;
  WalkVerticalRuns(data, length, [&](const VerticalRun& run) {
    // The second walk meets the same runs in the same order. If the first one stopped at the
    // limit, this test stops at the same run, so the arrays are filled exactly.
    if (filled + run.count > total) return false;
    for (size_t m = 0; m < run.count; ++m) {
      verticalFrom_[filled] = SwappedWord(data + run.glyphs + 2 * m);
      verticalTo_[filled] = SwappedWord(data + run.substitutes + 2 * m);
      ++filled;
    }
    return true;
  });
  // Set only once both arrays are filled, as GetVerticalGlyph relies on this count alone. Repeated
  // glyphs are kept, and the search there takes the first.
  verticalCount_ = filled;
  return 1;
}
