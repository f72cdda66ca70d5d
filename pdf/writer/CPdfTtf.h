// CPdfTtf: the TrueType data of a PDF font, keeping only the tables an
// embedded font needs: cmap, cvt, fpgm, glyf, head, hhea, hmtx, loca,
// maxp, name, post and prep; OS/2 and GSUB while the font is read (the
// queries use them), dropped by DropUnwantedTables before it is written.
// One thread at a time.
#pragma once

#include "formats/ttf/CTtf.h"

class CPdfTtf : public CTtf {
 public:
  // Reads the font selected into the DC table by table (ReadFromDC mode
  // 2); a failure (reported) leaves the font empty, so Parse gives 0.
  explicit CPdfTtf(HDC hdc);
  CPdfTtf(const CTtf& other) : CTtf(other) {}
  ~CPdfTtf() override;

  int KeepTable(const char* tableTag, int reading) override;
  // The font has TrueType outlines (a glyf table with data): it can be
  // embedded and subset. A font with CFF outlines has none.
  bool HasTrueTypeOutlines();
};
