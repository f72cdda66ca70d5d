// CSynthPdfFont: codes for glyphs outside a font's code page.
#include "pdf/writer/CSynthPdfFont.h"

#include <algorithm>
#include <new>
#include <vector>

#include "formats/ttf/CCompositeGlyph.h"
#include "pdf/writer/CPdfFont.h"
#include "support/system/ErrorReporter.h"

namespace {

// Composite glyphs nest; a font that nests them deeper (or in a cycle)
// gets no more components carried.
constexpr int kMaxComponentDepth = 8;

}  // namespace

bool CSynthPdfFont::HasCode(WORD glyph) const { return FindSlot(glyph) >= 0; }

size_t CSynthPdfFont::SlotPlace(WORD glyph) const {
  size_t place = glyph & (kSlotTableSize - 1);
  while (slots_[place] != 0 && Glyphs[slots_[place] - 1] != glyph) place = (place + 1) & (kSlotTableSize - 1);
  return place;
}

int CSynthPdfFont::FindSlot(WORD glyph) const { return static_cast<int>(slots_[SlotPlace(glyph)]) - 1; }

void CSynthPdfFont::AddSlot(WORD glyph, WORD character) {
  Chars[CodeCount] = character;
  Glyphs[CodeCount] = glyph;
  // A glyph that has a slot already keeps finding that one.
  BYTE& place = slots_[SlotPlace(glyph)];
  if (place == 0) place = static_cast<BYTE>(CodeCount + 1);
  ++CodeCount;
}

void CSynthPdfFont::DropSlots(int count) {
  for (; CodeCount > count; --CodeCount) {
    BYTE& place = slots_[SlotPlace(Glyphs[CodeCount - 1])];
    if (place == CodeCount) place = 0;
  }
}

bool CSynthPdfFont::IsExtra(WORD glyph) const {
  return std::find(ExtraGlyphs.begin(), ExtraGlyphs.end(), glyph) != ExtraGlyphs.end();
}

int CSynthPdfFont::AssignCode(WORD glyph, WORD displayGlyph, BYTE* code, WORD* character, int depth) {
  CTtf* font = Owner->Ttf.get();
  if (font == nullptr) return 0;
  // A glyph shown before keeps its code (the character lookup below walks
  // the whole cmap, and most glyphs of a text come again).
  const int slot = FindSlot(displayGlyph);
  if (depth == 0 && slot >= 0) {
    if (code) *code = static_cast<BYTE>(slot + kFirstSynthCode);
    if (character) *character = Chars[slot];
    return 1;
  }
  // A full sub-font takes no new glyph with a code, and at the top every
  // glyph wants one: no character lookup for it.
  if (depth == 0 && CodeCount >= kSynthCodeCount) return 2;
  const int remembered = CodeCount;
  const size_t rememberedExtras = ExtraGlyphs.size();
  WORD ch = font->GlyphToChar(displayGlyph);
  if (ch == 0 && glyph != displayGlyph) ch = font->GlyphToChar(glyph);
  BYTE assigned = 0;
  if (ch == 0 && depth > 0) {
    // A component without a character of its own: carried, without a code.
    if (IsExtra(displayGlyph)) {
      if (code) *code = 0;
      if (character) *character = 0;
      return 1;
    }
    ExtraGlyphs.push_back(displayGlyph);
  } else {
    if (slot >= 0) {
      if (code) *code = static_cast<BYTE>(slot + kFirstSynthCode);
      if (character) *character = Chars[slot];
      return 1;
    }
    if (CodeCount >= kSynthCodeCount) return 2;
    if (ch == 0) ch = 32;
    assigned = static_cast<BYTE>(CodeCount + kFirstSynthCode);
    AddSlot(displayGlyph, ch);
  }
  const int components = AssignComponents(displayGlyph, depth);
  if (components != 1) {
    // The glyph goes with its components or not at all.
    DropSlots(remembered);
    ExtraGlyphs.resize(rememberedExtras);
    return components;
  }
  if (code) *code = assigned;
  if (character) *character = assigned ? ch : 0;
  return 1;
}

// The components of a composite glyph, each by its vertical substitute,
// into this sub-font: 1, 2 (they do not fit) or 0.
int CSynthPdfFont::AssignComponents(WORD displayGlyph, int depth) {
  if (depth >= kMaxComponentDepth) return 1;
  CTtf* font = Owner->Ttf.get();
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (font->GetGlyphData(displayGlyph, &data, &size) == 0 || data == nullptr) return 1;
  // The walk only reads the glyph's bytes.
  CCompositeGlyph composite;
  if (!composite.Parse(const_cast<BYTE*>(data), size)) return 0;
  for (WORD component = composite.FirstSubglyph(); component != 0; component = composite.NextSubglyph()) {
    const WORD substitute = font->GetVerticalGlyph(component);
    if (HasCode(substitute) || IsExtra(substitute)) continue;
    const int result = AssignCode(component, substitute, nullptr, nullptr, depth + 1);
    if (result != 1) return result;
  }
  return 1;
}

int CSynthPdfFont::CreateTtf(const TtfFaceName* faceNames, int count) {
  if (Owner->Ttf == nullptr) return 0;
  Ttf.reset(new (std::nothrow) CPdfTtf(*Owner->Ttf));
  if (!Ttf) {
    ShowInternalError("CSynthPdfFont::CreateTtf could not create a CPdfTtf");
    return 0;
  }
  std::vector<WORD> characters(Chars, Chars + CodeCount);
  std::vector<WORD> glyphs(Glyphs, Glyphs + CodeCount);
  characters.resize(characters.size() + ExtraGlyphs.size(), 0);
  glyphs.insert(glyphs.end(), ExtraGlyphs.begin(), ExtraGlyphs.end());
  if (!Ttf->CreateSubset(characters.data(), glyphs.data(), static_cast<int>(glyphs.size()), 0x01)) return 0;
  std::copy(glyphs.begin(), glyphs.begin() + CodeCount, Glyphs);
  std::fill(std::begin(slots_), std::end(slots_), BYTE{0});
  const int codes = CodeCount;
  CodeCount = 0;
  while (CodeCount < codes) AddSlot(Glyphs[CodeCount], Chars[CodeCount]);
  const LOGFONTA& font = Owner->LogFont;
  if (!Ttf->RebuildNameTable(faceNames, count, font.lfWeight > 400, font.lfItalic)) return 0;
  Ttf->DropUnwantedTables();
  return 1;
}

int CSynthPdfFont::GetCodeWidth(int code, int em) const {
  const int slot = code - kFirstSynthCode;
  const CTtf* data = Ttf ? Ttf.get() : Owner->Ttf.get();
  if (slot < 0 || slot >= CodeCount || data == nullptr) return 0;
  return data->GetScaledAdvance(Glyphs[slot], em);
}
