// The components of a composite glyph in glyf format: listing them and
// renumbering them in place.
//
// The glyph's bytes are outside input: the component walk stops at the end
// of the glyph's bytes, and a glyph whose walk runs past them keeps the
// components read before (Parse still gives 1). The bytes are borrowed and
// must outlive the object. One thread at a time.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/base/types.h"

class CCompositeGlyph {
 public:
  CCompositeGlyph();
  // Parse(glyph, size).
  CCompositeGlyph(BYTE* glyph, DWORD size);
  ~CCompositeGlyph();
  CCompositeGlyph(const CCompositeGlyph&) = delete;
  CCompositeGlyph& operator=(const CCompositeGlyph&) = delete;

  // Lists the components; 1 on success, also for a simple glyph (no
  // components). 0 when memory is short (reported).
  [[nodiscard]] int Parse(BYTE* glyph, DWORD size);
  // The distinct component glyphs in order of first appearance: the first,
  // then the next; 0 after the last.
  WORD FirstSubglyph();
  WORD NextSubglyph();
  // Rewrites each component's glyph index, big-endian, in the glyph's
  // bytes: the new number is newGlyphs[i] for the first i whose oldGlyphs[i]
  // is the old index. A component whose old index is not among the old
  // glyphs becomes glyph 0, so that a subset never refers to a glyph it
  // does not have.
  void RemapComponents(const WORD* oldGlyphs, const WORD* newGlyphs, int count);

  // At most a sixth of a glyph's bytes.
  int ComponentCount() const { return static_cast<int>(componentCount_); }

 private:
  struct Reference {
    DWORD offset;  // of the glyphIndex field from the glyph's start
    WORD glyph;
  };
  void Free();

  BYTE* glyph_ = nullptr;
  DWORD size_ = 0;
  std::unique_ptr<Reference[]> components_;
  size_t componentCount_ = 0;
  std::unique_ptr<WORD[]> distinct_;
  size_t distinctCount_ = 0;
  size_t cursor_ = 0;
};
