// The outlines of a font with CFF outlines (the "CFF " table of an OpenType
// font) as a PDF document carries them: the table is the program of a
// CIDFont (FontFile3 of subtype CIDFontType0C), whose CIDs select glyphs.
// In a font named by glyph names a CID is the glyph id itself; in a
// CID-keyed font the charset gives each glyph its CID.
//
// The table comes from a font of the system or of a job: it is outside
// input, and every offset and count is checked against its bytes.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/base/types.h"

class CPdfCffProgram {
 public:
  // Reads the header, the top DICT, the glyph count and, for a CID-keyed
  // font, the charset. False for a table this cannot read (nothing kept).
  [[nodiscard]] bool Parse(const BYTE* data, size_t size);

  int GlyphCount() const { return glyphCount_; }
  bool IsCidKeyed() const { return cidKeyed_; }
  // The CID that shows `glyph`; 0 (.notdef) for a glyph the font lacks.
  WORD CidOf(WORD glyph) const;

 private:
  int glyphCount_ = 0;
  bool cidKeyed_ = false;
  // The CID of each glyph, for a CID-keyed font.
  std::vector<WORD> cids_;
};
