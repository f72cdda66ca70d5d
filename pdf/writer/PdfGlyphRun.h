// PdfGlyphRun: one piece of a text run that one PDF font (the current font
// or one of its sub-fonts) shows: the single-byte codes with their
// characters and advances, where the piece starts, and whether it is
// turned by an angle of its own: one upright double-byte glyph of a
// vertical face (900), or glyphs of a sub-font that turn with a vertical
// line (2700).
//
// A plain value: it owns its buffers and copies them with itself.
#pragma once

#include <vector>

#include "platform/base/types.h"

class PdfGlyphRun {
 public:
  // An empty piece at (x, y) of font `font`, sub-font `subFont` (-1 the
  // font itself).
  PdfGlyphRun(double x, double y, int font, int subFont);

  // Room for `count` more glyphs, so that appending them allocates nothing.
  void Reserve(size_t count);
  void Append(BYTE code, WORD character, double advance);
  // The codes, zero-terminated.
  const BYTE* GetCodes() const { return Codes.data(); }
  // The sum of the advances of `count` glyphs from `first`, in order.
  double SumAdvances(int first, int count) const;
  double Width() const { return SumAdvances(0, RunCount); }

  std::vector<BYTE> Codes;       // RunCount + 1, zero-terminated
  std::vector<WORD> RunChars;    // RunCount
  std::vector<double> Advances;  // RunCount, in points
  double RunX;
  double RunY;
  int RunCount = 0;
  int RunFont;
  int RunSubFont;
  int RunRotate = 0;
  double RunAngle = 0;
};
