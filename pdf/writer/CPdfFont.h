// CPdfFont: one font of a PDF document, for each distinct face, weight
// class and italic flag the job uses (the font key); with the TrueType data
// and the single-byte code page read at its first selection on the
// writer's measuring DC, the codes shown through it, and the companion
// sub-fonts (CSynthPdfFont) that carry glyphs its code page cannot reach.
//
// The writer (CPdfFile) owns its fonts; a font owns its code page, its
// TrueType data, its face names and its sub-fonts. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/ttf/CCodePage.h"
#include "formats/ttf/TtfFaceName.h"
#include "pdf/writer/CPdfTtf.h"
#include "pdf/writer/CSynthPdfFont.h"
#include "pdf/writer/PdfCffProgram.h"
#include "platform/gdi/logfont.h"
#include "platform/mfc/cstring.h"

class CMetricsDC;

enum PdfFontType { PdfFontUndecided = 0, PdfFontType1 = 1, PdfFontTrueType = 2 };

// The identity of a font: the face name without blanks (double-byte
// aware), then ",Bold", ",Italic" or ",BoldItalic" for a weight above 400
// or the italic flag: "TimesNewRoman,BoldItalic".
CStringA MakeFontKey(const LOGFONTA& font);

class CPdfFont {
 public:
  // A font of the description (an "@" face loses its '@' and is vertical),
  // its embedding mode and its embedded face name (may be null).
  CPdfFont(const LOGFONTA& font, int embed, LPCSTR embeddedFaceName);
  ~CPdfFont();
  CPdfFont(const CPdfFont&) = delete;
  CPdfFont& operator=(const CPdfFont&) = delete;

  // Reads the TrueType data of the font selected into the DC, once, and
  // its family names: name ID 1 for (1, 0, 0), (3, 1, 0x409) and (3, 1,
  // the system language) when no embedded face name is set, else the
  // embedded face name as the one (1, 0, 0) entry; a name longer than 64
  // bytes is cut there (whole UTF-16 units). 1, or 0 after a report. A font
  // without TrueType outlines (CFF) or without a name table loads, but is
  // not embedded: Embed is cleared and IsEmbeddable is false.
  [[nodiscard]] int LoadFont(CMetricsDC& dc);

  // The sub-font, code and character that show `glyph` (drawn as
  // `displayGlyph`): tries each sub-font in order; when all are full, a new
  // one. 1, or 0 (a failure, reported).
  [[nodiscard]] int GetSynthCode(WORD glyph, WORD displayGlyph, int* subFont, BYTE* code, WORD* character);

  // The advance of a single-byte code (32 to 255) at em 1000, as GetCharWidth
  // gives it on `dc`, which must hold this font at em 1000; measured once.
  int CodeWidth(CMetricsDC& dc, BYTE code);
  // What CodePage->FindGlyph says of `glyph` (the first code from 32 up
  // that has it: 1 with its code and character; 0 with both 0), from an
  // index of the code page made at the first call: text asks it of every
  // glyph it shows. The code page is read once, at the font's first
  // selection, and not changed after.
  int FindCode(WORD glyph, int* code, WORD* character);
  // Whether `glyph` has an outline in the font's data (Ttf, which must be
  // loaded), kept for the glyphs asked last at each place of a small table:
  // text asks it of every glyph it shows. The data is read once.
  bool HasOutline(WORD glyph);

  // Cuts `ttf` (this font's data, parsed) down to the glyphs of the used
  // codes, with the components of composite glyphs: a component the code
  // page knows gets its code marked as used, one it does not know is
  // carried without a code. `flags` as CTtf::CreateSubset. 1, or 0 (the
  // reader reported why).
  [[nodiscard]] int BuildSubset(CTtf* ttf, int flags);

  int GetSynthFontCount() const { return static_cast<int>(SynthFonts.size()); }
  CSynthPdfFont* GetSynthFont(int index) { return SynthFonts[static_cast<size_t>(index)].get(); }
  // Appends a sub-font; its index, -1 when memory is short.
  int AddSynthFont();
  bool IsEmbeddable() const { return embeddable_; }

  int FontType = PdfFontUndecided;
  int ObjectNumber = 0;
  LOGFONTA LogFont;
  int Vertical = 0;
  CStringA EmbeddedFaceName;
  int Embed = 0;
  std::unique_ptr<CCodePage> CodePage;
  std::unique_ptr<CPdfTtf> Ttf;
  std::vector<std::unique_ptr<CSynthPdfFont>> SynthFonts;
  BYTE UsedCodes[kCodePageSize] = {};
  CStringA FontKey;
  std::unique_ptr<TtfFaceName[]> FaceNames;
  int FaceNameCount = 0;
  // A font with CFF outlines, at the finish: its "CFF " table, read for
  // its sub-fonts, which show their glyphs as CIDs of that program, and the
  // object of the program they share (0 until a sub-font refers to it).
  std::vector<BYTE> CffTable;
  CPdfCffProgram CffProgram;
  int CffFileObject = 0;
  bool CffFileWritten = false;

 private:
  struct SubsetSlots;
  [[nodiscard]] int ReadFaceNames();
  // Puts `code` into the slots and walks its glyph's components.
  void AddSubsetGlyph(CTtf* ttf, int code, WORD character, WORD glyph, SubsetSlots& slots);
  void AddSubsetComponents(CTtf* ttf, WORD glyph, SubsetSlots& slots, int depth);
  bool embeddable_ = true;
  int codeWidths_[kCodePageSize] = {};
  bool codeWidthsRead_ = false;
  // FindCode's index: open slots of (glyph << 8 | code - 32) + 1, 0 free.
  static constexpr size_t kCodeIndexSlots = 512;  // a power of two above kCodePageSize
  std::vector<uint32_t> codeIndex_;
  // HasOutline's table: glyph << 2 | known << 1 | has, at glyph % size.
  static constexpr size_t kOutlineSlots = 256;
  uint32_t outlines_[kOutlineSlots] = {};
};
