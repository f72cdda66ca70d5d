// CTtf: the queries on the parsed tables: character mapping, glyph data,
// metrics, vertical forms, styles and names.
#include <cstring>

#include "formats/ttf/CMacRomanCodePage.h"
#include "formats/ttf/CTtf.h"
#include "formats/ttf/TtfByteOrder.h"
#include "formats/ttf/TtfLayout.h"

using namespace ttf;

// Without maxp the count is 0, so every glyph fails the range tests of the other queries.
WORD CTtf::NumGlyphs() const { return maxp_.data ? LoadWord(maxp_.data + kMaxpNumGlyphs) : 0; }

WORD CTtf::CharToGlyph(WORD character) const {
  // The segment map takes precedence: a character it lacks is not looked up in the byte map.
  if (segmentCmap_.segCount != 0) return SegmentCharToGlyph(segmentCmap_, character);
  if (HasByteCmap()) {
    const int code = MacRomanCodePage().CharToCode(character);
    // Skips the subtable's 6-byte header. 'A' is Mac OS Roman code 65, so its glyph is the byte at
    // 71.
    return code < 0 ? 0 : byteCmap_[6 + code];
  }
  return 0;
}

// Returns 1 only if every character has a glyph, which holds for an empty run too. It does not
// stop at a missing one, so all of the output is filled.
int CTtf::CharsToGlyphs(const WCHAR* characters, int count, WORD* glyphs) const {
  int all = 1;
  for (int i = 0; i < count; ++i) {
    glyphs[i] = CharToGlyph(characters[i]);
    if (glyphs[i] == 0) all = 0;
  }
  return all;
}

WORD CTtf::GlyphToChar(WORD glyph) const {
  // Glyph 0 stands for any unmapped character, so it has no character to return.
  if (glyph == 0) return 0;
  if (segmentCmap_.segCount != 0) return SegmentGlyphToChar(&segmentCmap_, glyph);
  if (HasByteCmap() && glyph < 256) {
    // Codes below 32 have no Mac OS Roman character here, so they give 0.
    for (int code = 0; code < 256; ++code) {
      // The lowest code with this glyph decides, even when it is below 32 and a later code maps to
      // the same glyph.
      if (byteCmap_[6 + code] == glyph) return code >= 32 ? MacRomanCodePage().CodeToChar(code) : 0;
    }
  }
  return 0;
}

WCHAR* CTtf::GlyphsToChars(const WORD* glyphs, int count, WCHAR* characters) const {
  for (int i = 0; i < count; ++i) characters[i] = GlyphToChar(glyphs[i]);
  // The buffer needs room for count + 1 characters. The result points at the terminator, so a
  // caller can append there.
  characters[count > 0 ? count : 0] = 0;
  return characters + (count > 0 ? count : 0);
}

DWORD CTtf::GetGlyphData(WORD glyph, const BYTE** data, DWORD* size) const {
  if (data) *data = nullptr;
  if (size) *size = 0;
  // The entry after the glyph's own is needed as well, because it marks the end of the data.
  if (maxp_.data == nullptr || loca_.data == nullptr || glyph >= NumGlyphs() ||
      static_cast<size_t>(glyph) + 1 >= locaEntries_) {
    return 0;
  }
  DWORD start, end;
  if (longLoca_) {
    start = LoadDword(loca_.data + 4 * glyph);
    end = LoadDword(loca_.data + 4 * (glyph + 1));
  } else {
    // The short form stores offsets halved: entries 16 and 48 mean bytes 32 to 96, a glyph of 64
    // bytes.
    start = 2u * LoadWord(loca_.data + 2 * glyph);
    end = 2u * LoadWord(loca_.data + 2 * (glyph + 1));
  }
  // Entries that run backwards or leave glyf give no data.
  if (end <= start || glyf_.data == nullptr || start > glyf_.length || end > glyf_.length) return 0;
  if (data) *data = glyf_.data + start;
  if (size) *size = end - start;
  return end - start;
}

int CTtf::GetHorzMetrics(WORD glyph, TtfHorzMetrics* metrics) const {
  metrics->advanceWidth = 0;
  metrics->lsb = 0;
  if (hhea_.data == nullptr || maxp_.data == nullptr || hmtx_.data == nullptr || glyph >= NumGlyphs()) return 0;
  if (glyph < hmtxPairs_) {
    metrics->advanceWidth = LoadWord(hmtx_.data + 4 * glyph);
    metrics->lsb = static_cast<SHORT>(LoadWord(hmtx_.data + 4 * glyph + 2));
    return 1;
  }
  // Glyphs past the pairs share the last advance and have only a bearing of their own. With 4
  // pairs, glyph 6 takes its advance from pair 3 and its bearing from index 2, at byte 16 + 4 =
  // 20.
  metrics->advanceWidth = LoadWord(hmtx_.data + 4 * (hmtxPairs_ - 1));
  const size_t bearing = glyph - hmtxPairs_;
  if (bearing < hmtxBearings_) metrics->lsb = static_cast<SHORT>(LoadWord(hmtx_.data + 4 * hmtxPairs_ + 2 * bearing));
  return 1;
}

WORD CTtf::GetUnitsPerEm() const { return head_.data ? LoadWord(head_.data + kHeadUnitsPerEm) : 0; }

int CTtf::GetScaledAdvance(WORD glyph, int emSize) const {
  const int unitsPerEm = GetUnitsPerEm();
  TtfHorzMetrics metrics;
  if (unitsPerEm == 0 || !GetHorzMetrics(glyph, &metrics)) return 0;
  // Half the divisor is added to round to nearest. At size 12, an advance of 1139 in 2048 units is
  // (13668 + 1024) / 2048 = 7, where plain division would give 6.
  return (emSize * static_cast<int>(metrics.advanceWidth) + unitsPerEm / 2) / unitsPerEm;
}

WORD CTtf::GetSpaceGlyph() {
  if (spaceGlyph_ != 0) return spaceGlyph_;
  const WORD glyph = CharToGlyph(0x20);
  // A glyph that draws something is not accepted as the space. Since 0 also means "not found yet",
  // a failed search is repeated on the next call.
  if (glyph == 0 || GetGlyphData(glyph, nullptr, nullptr) != 0) return 0;
  spaceGlyph_ = glyph;
  return glyph;
}

WORD CTtf::GetVerticalGlyph(WORD glyph) const {
  for (size_t i = 0; i < verticalCount_; ++i) {
    if (verticalFrom_[i] == glyph) return verticalTo_[i];
  }
  // A glyph without a vertical form stands for itself, so the result can be used without a test.
  return glyph;
}

const BYTE* CTtf::GetOS2CharRange(WORD* first, WORD* last) const {
  *first = *last = 0;
  if (os2_.data == nullptr) return nullptr;
  *first = LoadWord(os2_.data + kOs2FirstCharIndex);
  *last = LoadWord(os2_.data + kOs2LastCharIndex);
  return os2_.data;
}

int CTtf::IsBold() const {
  // Bit 5 of fsSelection in OS/2 means bold, as does bit 0 of macStyle in head; either one is
  // enough.
  if (os2_.data && (LoadWord(os2_.data + kOs2FsSelection) & 0x20)) return 1;
  return head_.data && (LoadWord(head_.data + kHeadMacStyle) & 0x01) ? 1 : 0;
}

int CTtf::IsItalic() const {
  // The italic bits are placed differently: bit 0 in fsSelection, bit 1 in macStyle.
  if (os2_.data && (LoadWord(os2_.data + kOs2FsSelection) & 0x01)) return 1;
  return head_.data && (LoadWord(head_.data + kHeadMacStyle) & 0x02) ? 1 : 0;
}

int CTtf::GetNameString(WORD platformId, WORD encodingId, WORD languageId, WORD nameId, void* out, int outSize) const {
  // Two bytes are always kept for the terminator, so a smaller buffer cannot be served.
  if (name_.data == nullptr || out == nullptr || outSize < 2) return 0;
  // Counts are checked again here: in a damaged font another table may
  // overlap this one and have been turned after it was checked.
  const size_t count = LoadWord(name_.data + kNameCount);
  const size_t strings = LoadWord(name_.data + kNameStringOffset);
  if ((name_.length - kNameHeaderSize) / kNameRecordSize < count) return 0;
  for (size_t i = 0; i < count; ++i) {
    const BYTE* record = name_.data + kNameHeaderSize + kNameRecordSize * i;
    if (LoadWord(record + kNamePlatform) != platformId || LoadWord(record + kNameEncoding) != encodingId ||
        LoadWord(record + kNameLanguage) != languageId || LoadWord(record + kNameId) != nameId) {
      continue;
    }
    const size_t start = strings + LoadWord(record + kNameOffset);
    size_t length = LoadWord(record + kNameLength);
    // A string outside the table is no string.
    if (start > name_.length || name_.length - start < length) return 0;
    const bool wide = platformId == 0 || platformId == 3;
    const size_t room = static_cast<size_t>(outSize) - 2;
    // A long string is cut to the room left, and for platforms 0 and 3 to whole 2-byte units: an
    // outSize of 9 leaves 7 bytes, of which 6 are used. The returned length is the one after the
    // cut.
    if (length > room) length = wide ? room & ~size_t{1} : room;
    BYTE* target = static_cast<BYTE*>(out);
    std::memcpy(target, name_.data + start, length);
    target[length] = 0;
    target[length + 1] = 0;
    return static_cast<int>(length);
  }
  return 0;
}
