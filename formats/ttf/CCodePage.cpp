// A single-byte code page as it applies to one font.
#include "formats/ttf/CCodePage.h"

#include <cstring>

#include "formats/ttf/CMacRomanCodePage.h"
#include "formats/ttf/CTtf.h"
#include "formats/ttf/CWinAnsiCodePage.h"
#include "platform/gdi/font.h"
#include "support/base/ArrayUtilities.h"

CCodePage::CCodePage() : characters{}, glyphs{}, winAnsi(0) {}

CCodePage::~CCodePage() = default;

// Copies the whole array, so `table` must hold 224 entries, the first being for code 32.
void CCodePage::LoadCharacters(const WORD* table) { std::memcpy(characters, table, sizeof characters); }

int CCodePage::LoadFromFont(HDC hdc, CTtf* font) {
  if (font->MatchesGdiGlyphs(hdc)) {
    char codes[kCodePageSize];
    // Index 0 is code 32 and index 223 is code 255. Codes from 128 up may be negative as char, but
    // the byte GDI receives is the same.
    for (int i = 0; i < kCodePageSize; ++i) codes[i] = static_cast<char>(kCodePageFirstCode + i);
    WCHAR placed[kCodePageSize] = {};
    GCP_RESULTSA results = {};
    // The structure is zeroed first, so GDI is asked for the glyphs only; the other output arrays
    // stay null.
    results.lStructSize = sizeof results;
    results.lpGlyphs = placed;
    results.nGlyphs = kCodePageSize;
    // The glyphs go to the local array first, so a failure returns before either table has
    // changed.
    if (GetCharacterPlacementA(hdc, codes, kCodePageSize, 0, &results, GetFontLanguageInfo(hdc) & FLI_MASK) == 0) {
      return 0;
    }
    for (int i = 0; i < kCodePageSize; ++i) glyphs[i] = placed[i];
  } else {
    // Below 128 a code equals its Unicode value and can go to the cmap directly; higher codes
    // would first need a mapping.
    for (int code = kCodePageFirstCode; code < 128; ++code) {
      glyphs[code - kCodePageFirstCode] = font->CharToGlyph(static_cast<WORD>(code));
    }
  }
  for (int i = 0; i < kCodePageSize; ++i) {
    // The character is derived from the glyph, so two codes sharing a glyph get the same
    // character, and CharToCode then finds the lower code.
    if (glyphs[i] != 0) characters[i] = font->GlyphToChar(glyphs[i]);
  }
  // All 224 entries must match; a single different character gives 0.
  winAnsi = std::memcmp(characters, WinAnsiCodePage().characters, sizeof characters) == 0;
  return 1;
}

int CCodePage::FindGlyph(WORD glyph, int* code, WORD* character) const {
  const int index = FindShortIndex(glyphs, kCodePageSize, glyph);
  // The table index is shifted back to a code: index 33 is code 65. Since 0 lies outside the code
  // range, it cannot be mistaken for a match.
  if (code) *code = index < 0 ? 0 : index + kCodePageFirstCode;
  if (character) *character = index < 0 ? 0 : characters[index];
  return index >= 0;
}

int CCodePage::CharToCode(WORD character) const {
  const int index = FindShortIndex(characters, kCodePageSize, character);
  return index < 0 ? -1 : index + kCodePageFirstCode;
}

int CCodePage::CharToGlyph(WORD character) const {
  const int index = FindShortIndex(characters, kCodePageSize, character);
  // A result of 0 can also mean that the character is in the table but its code has no glyph;
  // CharToCode tells the two apart.
  return index < 0 ? 0 : glyphs[index];
}

WORD CCodePage::CodeToChar(int code) const {
  if (code < kCodePageFirstCode || code >= kCodePageFirstCode + kCodePageSize) return 0;
  return characters[code - kCodePageFirstCode];
}

const CCodePage& WinAnsiCodePage() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const CWinAnsiCodePage instance;
  return instance;
}

const CCodePage& MacRomanCodePage() {
  static const CMacRomanCodePage instance;
  return instance;
}
