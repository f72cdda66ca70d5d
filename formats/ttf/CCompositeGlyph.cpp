// The components of a composite glyph.
#include "formats/ttf/CCompositeGlyph.h"

#include <new>

#include "formats/ttf/TtfByteOrder.h"
#include "formats/ttf/TtfErrors.h"
#include "formats/ttf/TtfLayout.h"

using namespace ttf;

// Walks the component records of a composite glyph once, in Parse, and keeps two lists: where each
// component's glyph index lies with its old value, and the distinct indices. FirstSubglyph and
// NextSubglyph step through the distinct list with one shared cursor, while RemapComponents writes
// new numbers at the recorded positions in the borrowed bytes. A new Parse drops both lists first.
CCompositeGlyph::CCompositeGlyph() = default;

// A glyph whose components cannot be listed (reported) has none.
CCompositeGlyph::CCompositeGlyph(BYTE* glyph, DWORD size) { (void)Parse(glyph, size); }

CCompositeGlyph::~CCompositeGlyph() = default;

void CCompositeGlyph::Free() {
  components_.reset();
  distinct_.reset();
  componentCount_ = distinctCount_ = cursor_ = 0;
}

int CCompositeGlyph::Parse(BYTE* glyph, DWORD size) {
  Free();
  glyph_ = glyph;
  size_ = size;
  if (glyph == nullptr || size < kGlyphHeaderSize || static_cast<SHORT>(SwappedWord(glyph)) != -1) return 1;
  // Each component takes at least six bytes (flags, index, two byte arguments).
  const size_t capacity = (size - kGlyphHeaderSize) / 6;
  if (capacity == 0) return 1;
  components_.reset(new (std::nothrow) Reference[capacity]);
  if (components_ == nullptr) {
    ReportTtfError("could not allocate subglyph references");
    return 0;
  }
  distinct_.reset(new (std::nothrow) WORD[capacity]);
  if (distinct_ == nullptr) {
    Free();
    ReportTtfError("could not allocate subglyph list");
    return 0;
  }
  size_t position = kGlyphHeaderSize;
  // Both tests are needed. With 10 bytes after the header the capacity is 1; a first record of 6
  // bytes leaves 4, enough for the size test alone, and a second entry would be written past the
  // arrays. The subtraction cannot wrap, since position only moves by a step that fits.
  while (componentCount_ < capacity && size - position >= 4) {
    const WORD flags = SwappedWord(glyph + position);
    const WORD index = SwappedWord(glyph + position + 2);
    components_[componentCount_++] = {static_cast<DWORD>(position + 2), index};
    bool seen = false;
    for (size_t i = 0; i < distinctCount_ && !seen; ++i) seen = distinct_[i] == index;
    if (!seen) distinct_[distinctCount_++] = index;
    if (!(flags & kMoreComponents)) break;
    // Word arguments with an x and y scale give 4 + 4 + 4 = 12 bytes to the next record.
    size_t step = 4 + ((flags & kArg1And2AreWords) ? 4 : 2);
    if (flags & kWeHaveAScale)
      step += 2;
    else if (flags & kWeHaveAnXAndYScale)
      step += 4;
    else if (flags & kWeHaveATwoByTwo)
      step += 8;
    if (size - position < step) break;
    position += step;
  }
  return 1;
}

WORD CCompositeGlyph::FirstSubglyph() {
  cursor_ = 0;
  return NextSubglyph();
}

WORD CCompositeGlyph::NextSubglyph() {
  if (cursor_ >= distinctCount_) return 0;
  return distinct_[cursor_++];
}

// The search uses the indices that Parse recorded, not those now in the bytes, so a second call
// again maps from the original numbers.
void CCompositeGlyph::RemapComponents(const WORD* oldGlyphs, const WORD* newGlyphs, int count) {
  for (size_t c = 0; c < componentCount_; ++c) {
    WORD renumbered = 0;
    for (int i = 0; i < count; ++i) {
      if (oldGlyphs[i] == components_[c].glyph) {
        renumbered = newGlyphs[i];
        break;
      }
    }
    WriteBigWord(glyph_ + components_[c].offset, renumbered);
  }
}
