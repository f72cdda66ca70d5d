// CTtf: cutting a font down to the glyphs a document uses (CreateSubset).
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "formats/ttf/CCompositeGlyph.h"
#include "formats/ttf/CTtf.h"
#include "formats/ttf/TtfByteOrder.h"
#include "formats/ttf/TtfErrors.h"
#include "formats/ttf/TtfLayout.h"

using namespace ttf;

namespace {

// numGlyphs is 16-bit and a subset adds its two empty glyphs.
constexpr int kMaxSubsetSlots = 0xFFFF - 2;
// Beyond this total the 16-bit loca (offset / 2) cannot address the glyphs.
constexpr DWORD kShortLocaLimit = 0x1FFFE;
// Slot c, the index into the caller's arrays, answers to code c + 32 in the single-byte subtables,
// so slots 0 to 223 have such a code and later ones do not.
constexpr int kFirstSlotCode = 32;
constexpr int kLastSingleByteCode = 255;

}  // namespace

// The blocks CreateSubset builds; what is not yet handed to a table is
// freed with this object.
struct SubsetBlocks {
  BYTE* post = nullptr;
  DWORD postSize = 0;
  BYTE* glyf = nullptr;
  DWORD glyfSize = 0;
  BYTE* loca = nullptr;
  DWORD locaSize = 0;
  bool longLoca = false;
  BYTE* hmtx = nullptr;
  DWORD hmtxSize = 0;
  BYTE* cmap = nullptr;
  DWORD cmapSize = 0;
  // Runs on every exit from CreateSubset. InstallSubset nulls each pointer it hands over, so only
  // blocks that no table has taken are freed.
  ~SubsetBlocks() {
    for (BYTE* block : {post, glyf, loca, hmtx, cmap}) FreeTableBlock(block);
  }
};

// What CreateSubset decides before it builds anything. newIds has one entry per slot, 0 for a slot
// without a glyph: glyphs {5, 0, 9} give newIds {2, 0, 3} and used 2.
struct SubsetPlan {
  std::vector<WORD> newIds;
  std::vector<DWORD> characters;  // character << 16 | newId, sorted
  int used = 0;
  // Highest single-byte code whose slot has both a glyph and a character. It stays 0 when there is
  // none, and the loops over codes then do nothing.
  int highestCode = 0;
  DWORD glyphBytes = 0;
  // Set when at least one glyph has an odd length, since loca's short form stores offset / 2 and
  // would lose the last bit.
  bool odd = false;
};

namespace {

// Format 4 from the sorted character list: segments of characters at most
// four apart, each with its own run of glyph ids, and the final 0xFFFF.
std::vector<BYTE> BuildFormat4(const std::vector<DWORD>& characters, bool* fits) {
  struct Segment {
    WORD start, end;
    size_t run;
  };
  std::vector<Segment> segments;
  std::vector<WORD> runs;
  // A step of up to 4 is bridged because three zero entries cost 6 bytes and a new segment 8.
  // Characters 0x41, 0x42 and 0x45 form one segment with a run of five ids, where 0x43 and 0x44
  // stay 0, the missing glyph.
  for (size_t i = 0; i < characters.size();) {
    const WORD start = static_cast<WORD>(characters[i] >> 16);
    size_t j = i + 1;
    while (j < characters.size() && (characters[j] >> 16) - (characters[j - 1] >> 16) <= 4) ++j;
    const WORD end = static_cast<WORD>(characters[j - 1] >> 16);
    const size_t run = runs.size();
    runs.resize(run + (end - start) + 1, 0);
    // Sorted by character and then newId, so the later entry wins.
    for (size_t k = i; k < j; ++k) runs[run + ((characters[k] >> 16) - start)] = static_cast<WORD>(characters[k]);
    segments.push_back({start, end, run});
    i = j;
  }
  const size_t count = segments.size() + 1;
  // 14 header bytes and a pad word, four words per segment, one word per run entry. The example of
  // one segment and five ids, plus the final segment, takes 16 + 16 + 10 = 42 bytes. The length
  // field has 16 bits, so a longer table is refused.
  const size_t length = 16 + 8 * count + 2 * runs.size();
  *fits = length <= 0xFFFF && count <= 0x7FFF;
  std::vector<BYTE> table(*fits ? length : 0);
  if (!*fits) return table;
  BYTE* p = table.data();
  // The search fields use the largest power of two not above count: 5 segments give power 4 and
  // selector 2, stored as 10, 8, 2 and 2.
  size_t power = 1, selector = 0;
  while (power * 2 <= count) power *= 2, ++selector;
  StoreWord(p, 4);
  StoreWord(p + 2, static_cast<WORD>(length));
  StoreWord(p + 4, 0);
  StoreWord(p + 6, static_cast<WORD>(2 * count));
  StoreWord(p + 8, static_cast<WORD>(2 * power));
  StoreWord(p + 10, static_cast<WORD>(selector));
  StoreWord(p + 12, static_cast<WORD>(2 * count - 2 * power));
  BYTE* endCode = p + kFormat4EndCode;
  // The extra 2 skips the pad word that format 4 has between endCode and startCode; the table
  // starts zeroed, so it is already 0.
  BYTE* startCode = endCode + 2 * count + 2;
  BYTE* idDelta = startCode + 2 * count;
  BYTE* idRangeOffset = idDelta + 2 * count;
  BYTE* glyphIds = idRangeOffset + 2 * count;
  // idRangeOffset counts bytes from its own word. With count 2, segment 0 and run 0 it is 4, which
  // steps over both offset words to the first glyph id. The runs hold final ids, so idDelta is 0;
  // the last segment's delta of 1 wraps 0xFFFF to glyph 0.
  for (size_t s = 0; s < count; ++s) {
    const bool last = s + 1 == count;
    StoreWord(endCode + 2 * s, last ? 0xFFFF : segments[s].end);
    StoreWord(startCode + 2 * s, last ? 0xFFFF : segments[s].start);
    StoreWord(idDelta + 2 * s, last ? 1 : 0);
    // From the segment's own idRangeOffset word to its run.
    StoreWord(idRangeOffset + 2 * s, last ? 0 : static_cast<WORD>(2 * (count - s) + 2 * segments[s].run));
  }
  for (size_t r = 0; r < runs.size(); ++r) StoreWord(glyphIds + 2 * r, runs[r]);
  return table;
}

}  // namespace

// Builds a version 2 post table in two passes over the slots, one to size it and one to fill it.
// Both ask nameIndex, so the strings written match the space counted. Needs glyphNames_, which
// CreateSubset checks before the call.
int CTtf::BuildSubsetPost(const WORD* glyphs, const WORD* newIds, int count, int used, SubsetBlocks& blocks) {
  const size_t sourceGlyphs = LoadWord(post_.data + kPostNumGlyphs);
  // The name index of a source glyph; custom names the table does not hold
  // get the index of ".notdef".
  // Bounds are checked again at use: in a damaged font an overlapping
  // table may have been turned after post was checked.
  auto nameIndex = [&](WORD glyph) -> WORD {
    if (glyph >= sourceGlyphs || (post_.length - kPostNameIndex) / 2 <= glyph) return 0;
    const WORD index = LoadWord(post_.data + kPostNameIndex + 2 * glyph);
    if (index < kPostStandardNames) return index;
    const size_t k = index - kPostStandardNames;
    if (k >= glyphNameCount_ || glyphNames_[k] == nullptr) return 0;
    // A name is a length byte followed by its text, so it fits only if more bytes remain from its
    // start than the length byte says.
    const size_t at = static_cast<size_t>(glyphNames_[k] - post_.data);
    return post_.length - at > glyphNames_[k][0] ? index : 0;
  };
  size_t size = kPostNameIndex + 2 * (static_cast<size_t>(used) + 2);
  for (int c = 0; c < count; ++c) {
    const WORD index = newIds[c] ? nameIndex(glyphs[c]) : 0;
    if (index >= kPostStandardNames) size += glyphNames_[index - kPostStandardNames][0] + 1u;
  }
  blocks.post = AllocTableBlock(size);
  if (blocks.post == nullptr) {
    ReportTtfError("could not create PostScript name table");
    return 0;
  }
  blocks.postSize = static_cast<DWORD>(size);
  BYTE* post = blocks.post;
  // Carries over the source's other header fields; the version and glyph count are replaced below.
  std::memcpy(post, post_.data, kPostHeaderSize);
  StoreDword(post, kPostVersion2);
  StoreWord(post + kPostNumGlyphs, static_cast<WORD>(used + 2));
  // Glyphs 0 and 1 are the subset's empty ones, and both take name index 0.
  StoreWord(post + kPostNameIndex, 0);
  StoreWord(post + kPostNameIndex + 2, 0);
  size_t strings = kPostNameIndex + 2 * (static_cast<size_t>(used) + 2);
  WORD custom = 0;
  for (int c = 0; c < count; ++c) {
    if (newIds[c] == 0) continue;
    WORD index = nameIndex(glyphs[c]);
    if (index >= kPostStandardNames) {
      const BYTE* name = glyphNames_[index - kPostStandardNames];
      std::memcpy(post + strings, name, name[0] + 1u);
      strings += name[0] + 1u;
      // Custom names are renumbered in the order their strings are appended: the first gets
      // kPostStandardNames, the next one more, whatever their indexes were in the source.
      index = static_cast<WORD>(kPostStandardNames + custom++);
    }
    StoreWord(post + kPostNameIndex + 2 * newIds[c], index);
  }
  return 1;
}

// Plans the new ids, builds the new tables in separate blocks and only then installs them, so a
// failure while building leaves the font's tables and glyphs as they were. On success glyphs[c]
// holds the new id of slot c.
int CTtf::CreateSubset(const WORD* unicodes, WORD* glyphs, int count, int flags) {
  if (count < 0 || count > kMaxSubsetSlots) return 0;
  if (!head_.data || !hhea_.data || !maxp_.data || !FindTable("cmap") || !FindTable("glyf") || !FindTable("hmtx") ||
      !FindTable("loca")) {
    // A font without TrueType outlines (CFF) cannot be cut down here: the
    // caller learns why instead of losing the font without a word.
    ReportTtfError("CTtf::CreateSubset found no TrueType outlines to subset");
    return 0;
  }
  SubsetPlan plan;
  try {
    plan.newIds.assign(static_cast<size_t>(count), 0);
    // Reserving for each slot here means the push_back calls below, outside this try, never need
    // to allocate.
    plan.characters.reserve(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    ReportTtfError("CTtf::CreateSubset");
    return 0;
  }
  // Wider than DWORD so that the sum cannot wrap before it is checked against the limit below.
  unsigned long long total = 0;
  for (int c = 0; c < count; ++c) {
    if (glyphs[c] == 0) continue;
    // Ids start at 2 behind the two empty glyphs and rise with the slot. A glyph listed in two
    // slots gets two ids and two copies of its outline.
    const WORD newId = static_cast<WORD>(2 + plan.used++);
    plan.newIds[static_cast<size_t>(c)] = newId;  // 0 <= c < count
    // A slot without a character still gets its glyph, but no format 4 entry, and it does not
    // raise highestCode.
    if (unicodes[c] != 0) {
      if (c + kFirstSlotCode <= kLastSingleByteCode) plan.highestCode = c + kFirstSlotCode;
      plan.characters.push_back((static_cast<DWORD>(unicodes[c]) << 16) | newId);
    }
    const DWORD size = GetGlyphData(glyphs[c], nullptr, nullptr);
    total += size;
    if (size & 1) plan.odd = true;
  }
  if (total > 0xFFFFFFF0ull) {
    ReportTtfError("CTtf::CreateSubset");
    return 0;
  }
  plan.glyphBytes = static_cast<DWORD>(total);
  // BuildFormat4 subtracts neighbouring characters as unsigned values and needs them ascending.
  std::sort(plan.characters.begin(), plan.characters.end());

  SubsetBlocks blocks;
  // Without parsed glyph names blocks.post stays null, and InstallSubset then leaves the font's
  // post table alone.
  if (glyphNames_ != nullptr && !BuildSubsetPost(glyphs, plan.newIds.data(), count, plan.used, blocks)) return 0;
  if (!BuildSubsetGlyphs(glyphs, plan, blocks) || !BuildSubsetCmap(plan, flags, blocks)) return 0;
  return InstallSubset(blocks, plan, glyphs, count);
}

// Fills glyf, loca and hmtx in one pass. New ids rise with the slot, so the outlines lie in id
// order and the loca offsets never decrease.
int CTtf::BuildSubsetGlyphs(const WORD* glyphs, const SubsetPlan& plan, SubsetBlocks& blocks) {
  const size_t slots = static_cast<size_t>(plan.used) + 2;
  // A subset without outlines still gets 4 zero bytes, because WriteFontFile leaves out a table of
  // length 0.
  blocks.glyfSize = plan.glyphBytes ? plan.glyphBytes : 4;
  blocks.glyf = AllocTableBlock(blocks.glyfSize);
  if (blocks.glyf == nullptr) {
    ReportTtfError("could not allocate glyph data");
    return 0;
  }
  std::memset(blocks.glyf, 0, blocks.glyfSize);
  blocks.longLoca = plan.odd || plan.glyphBytes > kShortLocaLimit;
  // One entry more than there are glyphs, as a glyph's length is the next offset minus its own: 3
  // used glyphs make 5 slots and 6 entries, 12 bytes short or 24 long.
  blocks.locaSize = static_cast<DWORD>((blocks.longLoca ? 4 : 2) * (slots + 1));
  blocks.loca = AllocTableBlock(blocks.locaSize);
  if (blocks.loca == nullptr) {
    ReportTtfError("could not allocate glyph locations");
    return 0;
  }
  // Zeroed entries 0 and 1 equal the start of glyph 2, which makes the first two glyphs empty.
  std::memset(blocks.loca, 0, blocks.locaSize);
  blocks.hmtxSize = static_cast<DWORD>(4 * slots);
  blocks.hmtx = AllocTableBlock(blocks.hmtxSize);
  if (blocks.hmtx == nullptr) {
    ReportTtfError("could not allocate TtfHorzMetrics array");
    return 0;
  }
  std::memset(blocks.hmtx, 0, blocks.hmtxSize);
  auto setLoca = [&](size_t entry, DWORD position) {
    if (blocks.longLoca)
      StoreDword(blocks.loca + 4 * entry, position);
    else
      StoreWord(blocks.loca + 2 * entry, static_cast<WORD>(position / 2));
  };
  DWORD position = 0;
  const int count = static_cast<int>(plan.newIds.size());
  for (int c = 0; c < count; ++c) {
    const WORD newId = plan.newIds[static_cast<size_t>(c)];
    if (newId == 0) continue;
    // Set before position moves on, so a glyph without data shares its offset with the next entry
    // and reads as empty.
    setLoca(newId, position);
    const BYTE* source = nullptr;
    const DWORD size = GetGlyphData(glyphs[c], &source, nullptr);
    if (size != 0) {
      BYTE* copy = blocks.glyf + position;
      std::memcpy(copy, source, size);
      // Components are named by glyph id, and the copied bytes still hold the source font's ids.
      // The remapping works on the copy, so the source outline stays intact.
      CCompositeGlyph composite;
      if (!composite.Parse(copy, size)) return 0;
      if (composite.ComponentCount() > 0) composite.RemapComponents(glyphs, plan.newIds.data(), count);
      position += size;
    }
    TtfHorzMetrics metrics;
    GetHorzMetrics(glyphs[c], &metrics);
    StoreWord(blocks.hmtx + 4 * newId, metrics.advanceWidth);
    StoreWord(blocks.hmtx + 4 * newId + 2, static_cast<WORD>(metrics.lsb));
  }
  setLoca(slots, position);
  return 1;
}

// Flag 0x01 adds a format 0 and 0x40 a format 6 subtable, both for platform 1 (Macintosh) and
// indexed by slot code; 0x10 adds a format 4 one for platform 3 (Windows), indexed by character.
int CTtf::BuildSubsetCmap(const SubsetPlan& plan, int flags, SubsetBlocks& blocks) {
  std::vector<std::vector<BYTE>> subtables;
  std::vector<WORD> platforms, encodings;
  if (flags & 0x01) {
    std::vector<BYTE> table(kByteCmapSize, 0);
    StoreWord(table.data(), 0);
    StoreWord(table.data() + 2, static_cast<WORD>(kByteCmapSize));
    // Format 0 has one byte per id, which is enough here: code 255 is slot 223, whose id is at
    // most 225.
    for (int code = kFirstSlotCode; code <= plan.highestCode; ++code) {
      // kFirstSlotCode <= code <= highestCode, whose slot the plan holds.
      table[static_cast<size_t>(6 + code)] = static_cast<BYTE>(plan.newIds[static_cast<size_t>(code - kFirstSlotCode)]);
    }
    subtables.push_back(std::move(table));
    platforms.push_back(1);
    encodings.push_back(0);
  }
  if (flags & 0x10) {
    bool fits = false;
    std::vector<BYTE> table = BuildFormat4(plan.characters, &fits);
    if (!fits) {
      ReportTtfError("could not create TtfCmapList");
      return 0;
    }
    // The encoding of the source's first Windows subtable, else Unicode.
    WORD encoding = 1;
    size_t records = cmap_.data ? LoadWord(cmap_.data + kCmapNumTables) : 0;
    // A record count larger than the table can hold is treated as no records, which leaves
    // encoding at 1.
    if (records > (cmap_.length - kCmapHeaderSize) / kEncodingRecordSize) records = 0;
    for (size_t i = 0; i < records; ++i) {
      const BYTE* record = cmap_.data + kCmapHeaderSize + kEncodingRecordSize * i;
      if (LoadWord(record + kEncodingPlatform) == 3) {
        encoding = LoadWord(record + kEncodingId);
        break;
      }
    }
    subtables.push_back(std::move(table));
    platforms.push_back(3);
    encodings.push_back(encoding);
  }
  if (flags & 0x40) {
    // Counts the codes from 32 up to highestCode: 34 gives 3 entries, for 32, 33 and 34.
    const size_t entries = plan.highestCode >= kFirstSlotCode ? static_cast<size_t>(plan.highestCode - 31) : 0;
    std::vector<BYTE> table(kFormat6Glyphs + 2 * entries, 0);
    StoreWord(table.data(), 6);
    StoreWord(table.data() + 2, static_cast<WORD>(table.size()));
    StoreWord(table.data() + kFormat6FirstCode, static_cast<WORD>(kFirstSlotCode));
    StoreWord(table.data() + kFormat6EntryCount, static_cast<WORD>(entries));
    for (size_t e = 0; e < entries; ++e) StoreWord(table.data() + kFormat6Glyphs + 2 * e, plan.newIds[e]);
    subtables.push_back(std::move(table));
    platforms.push_back(1);
    encodings.push_back(0);
  }
  size_t size = kCmapHeaderSize + kEncodingRecordSize * subtables.size();
  for (const auto& table : subtables) size += table.size();
  blocks.cmap = AllocTableBlock(size);
  if (blocks.cmap == nullptr) {
    ReportTtfError("could not create TtfCmapList");
    return 0;
  }
  blocks.cmapSize = static_cast<DWORD>(size);
  BYTE* cmap = blocks.cmap;
  StoreWord(cmap, 0);
  StoreWord(cmap + kCmapNumTables, static_cast<WORD>(subtables.size()));
  // Subtables follow the records directly, and their offsets count from the start of the cmap
  // table.
  size_t offset = kCmapHeaderSize + kEncodingRecordSize * subtables.size();
  for (size_t t = 0; t < subtables.size(); ++t) {
    BYTE* record = cmap + kCmapHeaderSize + kEncodingRecordSize * t;
    StoreWord(record + kEncodingPlatform, platforms[t]);
    StoreWord(record + kEncodingId, encodings[t]);
    StoreDword(record + kEncodingOffset, static_cast<DWORD>(offset));
    std::memcpy(cmap + offset, subtables[t].data(), subtables[t].size());
    offset += subtables[t].size();
  }
  return 1;
}

// Hands the blocks to the font's tables. glyphs is rewritten last, so it holds new ids only once
// every table is in.
int CTtf::InstallSubset(SubsetBlocks& blocks, const SubsetPlan& plan, WORD* glyphs, int count) {
  const WORD numGlyphs = static_cast<WORD>(plan.used + 2);
  // Each block belongs to its table from the moment it is handed over.
  auto install = [&](const char* tag, BYTE*& block, DWORD size, int native) {
    CTtfTable* table = FindTable(tag);
    BYTE* handed = block;
    // Cleared before the handover so that ~SubsetBlocks cannot free it too. SetTableData stores
    // the block as owned before it parses, so the table keeps it even when parsing fails.
    block = nullptr;
    if (table == nullptr) {
      FreeTableBlock(handed);
      return 0;
    }
    return SetTableData(table, handed, size, native, 1);
  };
  if (blocks.post != nullptr && !install("post", blocks.post, blocks.postSize, 1)) return 0;
  // The counts and the loca format go in first, because SetTableData parses each table as it
  // arrives. Every glyph has a full hmtx entry, so both counts are the same.
  StoreWord(hhea_.data + kHheaNumberOfHMetrics, numGlyphs);
  StoreWord(maxp_.data + kMaxpNumGlyphs, numGlyphs);
  StoreWord(head_.data + kHeadIndexToLocFormat, blocks.longLoca ? 1 : 0);
  if (!install("loca", blocks.loca, blocks.locaSize, 1)) return 0;
  // Outlines were copied as raw font bytes, hence native 0; the other blocks were written in
  // native order with StoreWord and StoreDword.
  if (!install("glyf", blocks.glyf, blocks.glyfSize, 0)) return 0;
  if (!install("hmtx", blocks.hmtx, blocks.hmtxSize, 1)) return 0;
  if (!install("cmap", blocks.cmap, blocks.cmapSize, 1)) return 0;
  std::memcpy(glyphs, plan.newIds.data(), sizeof(WORD) * static_cast<size_t>(count));
  return 1;
}
