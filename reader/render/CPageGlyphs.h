// CPageGlyphs: the glyph bitmaps and character widths the renderer asked
// GDI for on a page, kept so that a glyph drawn or measured again is not
// asked of GDI again. A page repeats its few dozen glyphs thousands of
// times, and each GetGlyphOutline or GetCharWidth looks up the DC and its
// font, and GetGlyphOutline copies the glyph's rows.
//
// A font is told by a key of the caller's (the serial of a kept font,
// CKeptFonts); a glyph by its font, its code, whether the code was narrow
// and the format. What GDI gives also depends on the DC, and
// GetGlyphOutline on its mapping, which the renderer leaves alone while it
// draws a page but which may differ on the next: the renderer clears what
// is kept at every page. The matrix of a font follows from its description
// (its escapement), so it is no part of the key. One thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/glyph_metrics.h"

class CPageGlyphs {
 public:
  // A glyph as FetchGlyphBitmap gave it: its size (0 for one that draws
  // nothing, GDI_ERROR for one that cannot be had), metrics and rows.
  struct Glyph {
    DWORD size;
    GLYPHMETRICS metrics;
    const BYTE* bits;  // valid until the next Fetch or Clear
  };

  void Clear();
  // The glyph of `code` in the font with `serial`, fetched from `dc` (whose
  // font that is) on first use.
  Glyph Fetch(HDC dc, DWORD serial, UINT code, bool narrow, UINT format, const MAT2& matrix);
  // GetTextCharWidthsW's widths of `text` in the font with key `font`
  // selected into `dc`: those of the first kKnownWidths characters asked
  // once for each font, the others each time.
  void CharWidths(HDC dc, DWORD font, LPCWSTR text, int count, int* widths);
  static constexpr WCHAR kKnownWidths = 256;

  // Glyphs kept at most; more forget them all.
  static constexpr size_t kMaxGlyphs = 4096;

 private:
  struct Kept {
    uint64_t key;
    DWORD size;
    GLYPHMETRICS metrics;
    size_t offset;  // of its rows in bits_
  };
  static constexpr size_t kSlots = 2 * kMaxGlyphs;  // a power of two
  static_assert((kSlots & (kSlots - 1)) == 0);

  std::vector<Kept> kept_;
  std::vector<uint32_t> slots_;  // 1 + index into kept_, 0 free
  std::vector<BYTE> bits_;
  std::vector<BYTE> fetched_;
  struct Widths {
    DWORD font;
    bool known;  // GetCharWidthW gave them
    int width[kKnownWidths];
  };
  std::vector<Widths> widths_;
};
