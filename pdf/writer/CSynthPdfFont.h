// CSynthPdfFont: a companion font of a PDF font that gives single-byte
// codes (32 to 127) to up to 96 glyphs the font's own code page cannot
// reach, with the character each stands for; composite glyphs take their
// components along (as extra glyphs without a code when they have no
// character). Its TrueType data is a copy of its owner's, cut down to its
// glyphs when the document is finished. Owned by its CPdfFont; one thread.
#pragma once

#include <memory>
#include <vector>

#include "pdf/writer/CPdfTtf.h"
#include "platform/base/types.h"

class CPdfFont;
struct TtfFaceName;

constexpr int kSynthCodeCount = 96;
constexpr int kFirstSynthCode = 32;

class CSynthPdfFont {
 public:
  explicit CSynthPdfFont(CPdfFont* owner) : Owner(owner) {}

  // Gives `displayGlyph` (shown for `glyph`) a code: 1 with the code and
  // its character (a component without a character gets code 0 and is
  // carried as an extra glyph); 2 when the sub-font is full, also when the
  // glyph's components do not fit with it (nothing of it is kept then); 0
  // on a failure (reported). A glyph without a character gets the
  // character 32. `code` and `character` may be null.
  [[nodiscard]] int AssignCode(WORD glyph, WORD displayGlyph, BYTE* code, WORD* character, int depth);

  // Makes Ttf: a copy of the owner's data cut down to this sub-font's
  // glyphs (codes from 32 up in a Macintosh byte cmap, the extra glyphs
  // without codes), renamed with the face names (bold and italic by the
  // owner's description) and without the tables a PDF font does not keep.
  // Glyphs then holds the subset's glyph ids (and AssignCode finds codes
  // by them). 1, or 0 after a report.
  [[nodiscard]] int CreateTtf(const TtfFaceName* faceNames, int count);
  // The advance of a code's glyph at an em of `em` units, rounded: from the
  // subset once it is made, else from the owner's data; 0 for a code the
  // sub-font does not have or without metrics.
  int GetCodeWidth(int code, int em) const;

  CPdfFont* Owner;
  std::unique_ptr<CPdfTtf> Ttf;
  int ObjectNumber = 0;
  int CodeCount = 0;
  WORD Chars[kSynthCodeCount] = {};
  // Written only here: the slot index below follows them.
  WORD Glyphs[kSynthCodeCount] = {};
  std::vector<WORD> ExtraGlyphs;

 private:
  bool HasCode(WORD glyph) const;
  // The slot of `glyph` in Glyphs[0, CodeCount), -1 when it has none.
  int FindSlot(WORD glyph) const;
  // Gives `glyph` the next slot.
  void AddSlot(WORD glyph, WORD character);
  // Drops the slots from `count` on.
  void DropSlots(int count);
  bool IsExtra(WORD glyph) const;
  [[nodiscard]] int AssignComponents(WORD displayGlyph, int depth);

  // Glyphs[i] -> i: most glyphs of a text come again, and a search of the
  // codes per glyph shows in the time of a long job. An open table of
  // slot + 1 (0 for none) by the glyph, probed onwards from the glyph's
  // low bits: it is at most kSynthCodeCount / kSlotTableSize full, and as
  // slots are dropped only from the last added on, dropping one restores
  // the table as it was before it was added.
  static constexpr size_t kSlotTableSize = 256;
  static_assert(kSlotTableSize >= 2 * kSynthCodeCount && (kSlotTableSize & (kSlotTableSize - 1)) == 0);
  // Where `glyph` is, or the free place where it would go.
  size_t SlotPlace(WORD glyph) const;
  BYTE slots_[kSlotTableSize] = {};
};
