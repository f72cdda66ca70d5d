// A single-byte code page as it applies to one font: for each code from 32
// to 255, the Unicode character it stands for and the font's glyph for it,
// and whether the characters are exactly those of Windows code page 1252.
//
// The lookups by value search from code 32 upwards, so the lowest code wins
// when a value occurs twice. One thread at a time per object; the preset
// instances (WinAnsiCodePage, MacRomanCodePage) are read-only and may be
// read by any thread.
#pragma once

#include "platform/base/types.h"

class CTtf;

constexpr int kCodePageFirstCode = 32;
constexpr int kCodePageSize = 224;

class CCodePage {
 public:
  // Both tables clear, winAnsi 0.
  CCodePage();
  virtual ~CCodePage();

  // Fills the glyphs and characters for the font selected into hdc, parsed
  // as `font`: from GDI when the font's cmap agrees with GDI, else codes 32
  // to 127 from the cmap (128 to 255 keep what they held); the character of
  // each code with a glyph is the font's first character for that glyph.
  // 0 when GDI's placement fails (the tables keep what they held).
  [[nodiscard]] int LoadFromFont(HDC hdc, CTtf* font);
  // The first code whose glyph equals `glyph`: 1 with its code and
  // character; 0 with both 0. Either output may be null.
  int FindGlyph(WORD glyph, int* code, WORD* character) const;
  // The code (32..255) of the first entry with the character; -1 when none.
  int CharToCode(WORD character) const;
  // The glyph of that code; 0 in the low 16 bits when absent.
  int CharToGlyph(WORD character) const;
  // The character of a code from 32 to 255; 0 outside.
  WORD CodeToChar(int code) const;

  WORD characters[kCodePageSize];
  WORD glyphs[kCodePageSize];
  int winAnsi;

 protected:
  void LoadCharacters(const WORD* table);
};

// The preset instances, made on first use.
const CCodePage& WinAnsiCodePage();
const CCodePage& MacRomanCodePage();
