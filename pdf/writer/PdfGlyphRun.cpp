// A piece of a text run.
#include "pdf/writer/PdfGlyphRun.h"

#include "support/base/ArrayUtilities.h"

// Builds a piece glyph by glyph in parallel arrays, the codes holding one extra zero from
// construction on, so they are terminated after each append.
PdfGlyphRun::PdfGlyphRun(double x, double y, int font, int subFont)
    : Codes(1, 0), RunX(x), RunY(y), RunFont(font), RunSubFont(subFont) {}

void PdfGlyphRun::Reserve(size_t count) {
  Codes.reserve(Codes.size() + count);
  RunChars.reserve(RunChars.size() + count);
  Advances.reserve(Advances.size() + count);
}

void PdfGlyphRun::Append(BYTE code, WORD character, double advance) {
  // The old terminator becomes the new code, then a fresh zero follows it.
  Codes.back() = code;
  Codes.push_back(0);
  RunChars.push_back(character);
  Advances.push_back(advance);
  ++RunCount;
}

double PdfGlyphRun::SumAdvances(int first, int count) const {
  if (first < 0 || count <= 0 || first >= RunCount) return 0;
  if (count > RunCount - first) count = RunCount - first;
  return SumDoubles(Advances.data() + first, count);
}
